// A message that lost its msgctxt on the way through another tool is found
// by its #: reference alone, and its msgid must then be the text on the
// line it names. translate-toolkit's po2csv and csv2po, which drop the
// msgctxt, also write every backslash of msgid and msgstr twice: such a
// message is taken with the doubling undone where the msgid shows it, and
// refused where nothing tells a tool's doubling from a translator's.
// csv2po -t, which takes the msgid and msgctxt from the template, doubles
// the backslashes of the msgstr alone: a message that kept its context is
// read against its msgid so.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace z4po {

// A text with every backslash of it written twice, undone; nothing when a
// run of backslashes has an odd length, so that no text gives it.
std::optional<std::string> undoubledBackslashes(std::string_view text);

struct ReferencedMessage {
  enum class Kind {
    kAsItIs,     // the msgid is the text
    kUndoubled,  // the msgid is the text with its backslashes doubled
    kOtherText,  // the msgid is another text
    kRefused,    // the doubling cannot be told: `refusal` says why
  };
  Kind kind = Kind::kAsItIs;
  std::string id;  // kUndoubled: the msgid and msgstr with the doubling undone
  std::string str;
  std::string refusal;
};

// Reads the msgid `id` and msgstr `str` of a message found by reference
// against `text`, the msgid that export writes for the text on that line.
ReferencedMessage readByReference(std::string_view text, std::string_view id, std::string_view str);

// The translation `str` of a message that kept its msgctxt, read against
// its msgid `id`: as it is where its backslashes are the msgid's, or none
// is doubled; with the doubling undone where every backslash of it is
// doubled and, undone, they are the msgid's (csv2po -t), the one reading
// that keeps them; refused where a translator could have meant the doubled
// ones. `str` of the result holds the undone translation.
struct ContextTranslation {
  enum class Kind { kAsItIs, kUndoubled, kRefused };
  Kind kind = Kind::kAsItIs;
  std::string str;      // kUndoubled
  std::string refusal;  // kRefused
};
ContextTranslation readWithContext(std::string_view id, std::string_view str);

}  // namespace z4po
