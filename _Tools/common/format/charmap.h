// The character map charmap.txt: which byte of the game's character set a
// PO file (z4po) or a listing saved as UTF-8 (z4calc, z4comp) shows as which
// Unicode character. It is a table file as the ROM-translation community
// writes them, in UTF-8:
//
//   # comment
//   82=é
//   E9=é
//
// one byte as two hexadecimal digits, '=', then the character (one code
// point). A UTF-8 byte-order mark and CR LF line ends are taken; blank lines
// and lines starting with '#' are skipped. Printable ASCII (20 to 7E) stands
// for itself unless a line says otherwise. The first line for a byte, and
// the first for a character, win.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "support/outcome.h"
#include "support/utf8.h"

namespace z4 {

inline constexpr const char* kCharMapName = "charmap.txt";

struct CharMap {
  // The character (as UTF-8) of each byte; empty where the byte has none.
  std::array<std::string, 256> characterOf;
  // The byte of each character, by code point.
  std::unordered_map<std::uint32_t, std::uint8_t> byteOf;
  // Bytes that stand for themselves as one character (other than '{'):
  // text of them is copied as it is.
  std::array<bool, 256> plain{};
  // The byte of each ASCII character, or -1: the common case of encoding
  // without a lookup by code point.
  std::array<std::int16_t, 128> byteOfAscii{};
};

// The map of printable ASCII alone, for a game without charmap.txt.
CharMap asciiCharMap();

// Reads charmap.txt held in memory; `name` is for messages. A line that is
// not of the form, or that gives byte 0A (which no listing line carries),
// refuses the map: a translation encoded through a broken map would put
// wrong bytes into the game.
z4::Outcome<CharMap> parseCharMap(std::string_view data, std::string_view name);

}  // namespace z4
