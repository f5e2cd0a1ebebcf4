/*
 * Makes text readable on a console. shownText walks the bytes one decoded character at a time, and
 * both it and namedCharacter ask shownByCodePoint which characters must appear as their code point
 * name.
 */
#include "format/shown_text.h"

#include "support/numbers.h"
#include "support/utf8.h"

namespace z4 {

bool shownByCodePoint(std::uint32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0xAD || (c >= 0x2000 && c <= 0x200F) ||
         (c >= 0x2028 && c <= 0x202F) || (c >= 0x205F && c <= 0x206F) || c == 0x3000 || c == 0xFEFF;
}

std::string shownText(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto character = z4::decodeUtf8(text, i);
    if (!character) {
      shown += "\\x" + z4::hex(static_cast<unsigned char>(text[i]), 2);
      // Only the one bad byte is passed over, so decoding resumes at the next byte and a valid
      // character there is still shown.
      ++i;
      continue;
    }
    if (shownByCodePoint(character->value)) {
      shown += z4::codePointName(character->value);
    } else {
      shown.append(text, i, character->length);
    }
    i += character->length;
  }
  return shown;
}

std::string namedCharacter(std::uint32_t codePoint, std::string_view utf8) {
  const std::string name = z4::codePointName(codePoint);
  return shownByCodePoint(codePoint) ? name : std::string(utf8) + " (" + name + ")";
}

}  // namespace z4
