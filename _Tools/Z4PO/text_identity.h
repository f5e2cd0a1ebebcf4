// Which string of a class (or text of a quote file) a repeated text is, by
// what a patch that adds or removes a copy elsewhere cannot shift: the
// nearest text before it that is not repeated, and how many copies of its
// text came since. A text that comes once needs nothing more than its
// class and its msgid. The contexts read:
//
//   0044                     a text that comes once in class 0044
//   0044 after "Maybe." #1   the first copy of its text after "Maybe."
//   0044 #2                  the second copy, with no unrepeated text before
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace z4po {

struct TextIdentity {
  bool repeated = false;              // its text comes more than once
  std::optional<std::size_t> anchor;  // the index of the unrepeated text before it
  std::size_t count = 0;              // repeated: its copy since `anchor` (or the start), from 1
};

// The identity of each of `texts`; empty texts, which have no message,
// count as none.
// A count of a context or a reference, written in decimal with no leading
// zero, at most six digits; 0 when `digits` is none.
std::size_t decimalCount(std::string_view digits);

std::vector<TextIdentity> identitiesOf(const std::vector<std::string_view>& texts);

// What follows the file's part of a context ("0044"): nothing for a text
// that comes once, ` after "ANCHOR" #N` or ` #N` for a repeated one, with
// `anchor` the msgid of the text it names.
void appendIdentity(std::string& context, const TextIdentity& identity, std::string_view anchor);

// The anchor and count of such a tail; nothing when `tail` is not one.
struct IdentityTail {
  std::optional<std::string_view> anchor;
  std::size_t count = 0;
};
std::optional<IdentityTail> parseIdentity(std::string_view tail);

// The texts of a class or a quote file (which must outlive it) by their
// bytes, and each repeated one by its identity.
class TextIndex {
 public:
  explicit TextIndex(const std::vector<std::string_view>& texts);
  // The indices of the texts with these bytes, in order; none when there
  // is none.
  std::span<const std::size_t> withBytes(std::string_view bytes) const;
  // The repeated text with these bytes that the identity names.
  std::optional<std::size_t> withIdentity(std::optional<std::string_view> anchor, std::size_t count,
                                          std::string_view bytes) const;

 private:
  std::vector<std::string_view> texts_;
  // The indices of the texts but the empty ones, sorted by size, bytes and
  // order: a map of a vector per text, made and freed for each class, took
  // 330 M of an import's 4,475 M instructions, these 200 M (callgrind).
  std::vector<std::size_t> byBytes_;
  // The identity of each text, made for the first look-up by identity: a
  // key string for each repeated text, made at once, took 3% of an
  // import's instructions (callgrind), most of them for no look-up.
  mutable std::vector<TextIdentity> identities_;
};

}  // namespace z4po
