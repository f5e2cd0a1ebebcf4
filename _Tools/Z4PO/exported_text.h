// A text of the game as export writes it into a message: the body between
// the quotes of its msgid, made straight from the game's bytes in one pass,
// and the escapes it shows. Export writes some hundred thousand of them, and
// decoding each (text_codec), then quoting it (po_file), then looking for
// its escapes would go over every text three times: callgrind counts 22%
// more instructions for the export of the 2,000-class bench game that way.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "text_codec.h"

namespace z4po {

class ExportedText {
 public:
  explicit ExportedText(const CharMap& map);

  // Appends to `quoted` what quoting decodeText(bytes) gives between the
  // quotes, and to `escapes` the byte of each escape it shows, in order,
  // but for an escaped '{' (0x7B), which is no control byte of the game.
  void append(std::string_view bytes, std::string& quoted, std::string& escapes) const;

 private:
  // What one byte becomes in the quoted text.
  struct Piece {
    char text[6];
    std::uint8_t size;
    std::uint8_t kind;  // kShown, kEscaped or kBrace
  };
  static constexpr std::uint8_t kShown = 0;    // its character, quoted
  static constexpr std::uint8_t kEscaped = 1;  // no character: {xNN}
  static constexpr std::uint8_t kBrace = 2;    // '{': escaped itself before an 'x'

  const CharMap& map_;
  // Whether quoting a decoded text comes to quoting each character apart:
  // so when each character is one whole UTF-8 sequence, as charmap.txt's
  // reader makes them. Otherwise texts are decoded and quoted in turn.
  bool byPieces_ = true;
  std::array<Piece, 256> pieces_{};
  std::array<bool, 256> isX_{};   // bytes whose character is 'x'
  std::array<bool, 256> asIs_{};  // bytes quoted as themselves
};

}  // namespace z4po
