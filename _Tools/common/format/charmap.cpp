/*
 * Builds the two-way map between game bytes and Unicode characters, from charmap.txt or from
 * printable ASCII alone. Both builders enter pairs through add and finish with markPlain, which
 * derives the quick tables from the finished pairs and so has to run last. The first bad line ends
 * parseCharMap with a refusal.
 */
#include "format/charmap.h"

#include "format/listing.h"
#include "support/numbers.h"
#include "support/text_lines.h"

namespace z4 {

namespace {

// The two directions are filled independently: after 82=é and E9=é both bytes show é, but é
// encodes to 82.
void add(CharMap& map, std::uint8_t byte, std::uint32_t codePoint, std::string_view utf8) {
  if (map.characterOf[byte].empty()) map.characterOf[byte] = std::string(utf8);
  map.byteOf.emplace(codePoint, byte);
}

// Marks the bytes that decode as themselves, and the bytes of ASCII.
void markPlain(CharMap& map) {
  for (std::size_t c = 0; c < map.byteOfAscii.size(); ++c) {
    const auto found = map.byteOf.find(static_cast<std::uint32_t>(c));
    map.byteOfAscii[c] = found == map.byteOf.end() ? std::int16_t{-1} : std::int16_t{found->second};
  }
  for (std::size_t byte = 0; byte < map.plain.size(); ++byte) {
    const std::string& character = map.characterOf[byte];
    // A byte mapped to another character fails this test, and so does any byte from 80 up, whose
    // UTF-8 form is longer than one byte. '{' is kept out even when it maps to itself.
    map.plain[byte] = character.size() == 1 && static_cast<unsigned char>(character[0]) == byte &&
                      character[0] != '{';
  }
}

}  // namespace

CharMap asciiCharMap() {
  CharMap map;
  for (int c = 0x20; c <= 0x7E; ++c) {
    const char ch = static_cast<char>(c);
    add(map, static_cast<std::uint8_t>(c), static_cast<std::uint32_t>(c), std::string_view(&ch, 1));
  }
  markPlain(map);
  return map;
}

z4::Outcome<CharMap> parseCharMap(std::string_view data, std::string_view name) {
  z4::Outcome<CharMap> read;
  CharMap& map = read.emplace();
  const std::string where = std::string(name) + " line ";
  for (const z4::TextLine& line : z4::splitTextLines(data, z4::CrRule::kAlways)) {
    const std::string_view text = line.text;
    if (z4::isBlank(text) || text[0] == '#') continue;
    const std::string at = where + std::to_string(line.number);
    // Short lines get -1 here, so the condition below stops before it reads text[2].
    const int high = text.size() > 3 ? z4::hexDigitValue(text[0]) : -1;
    const int low = text.size() > 3 ? z4::hexDigitValue(text[1]) : -1;
    const auto character = text.size() > 3 ? z4::decodeUtf8(text, 3) : std::nullopt;
    // The length comparison refuses anything after the one character, as in 82=ab, where 3 + 1 is
    // not 5.
    if (high < 0 || low < 0 || text[2] != '=' || !character ||
        3 + character->length != text.size()) {
      read.refuse("Error: " + at +
                  " is not of the form XX=c (two hexadecimal digits, '=', one character); the "
                  "map is not used.\n");
      return read;
    }
    const auto byte = static_cast<std::uint8_t>(high * 16 + low);
    if (!z4::listingLineCanCarry(static_cast<char>(byte))) {
      read.refuse("Error: " + at +
                  " gives a character to byte 0A, which no listing line can carry; the map is "
                  "not used.\n");
      return read;
    }
    add(map, byte, character->value, text.substr(3));
  }
  // Printable ASCII stands for itself where no line says otherwise.
  for (int c = 0x20; c <= 0x7E; ++c) {
    const char ch = static_cast<char>(c);
    // Both directions must be free. After 41=α byte 41 is taken, so A gets no byte; after 82=A the
    // letter already has a byte, so byte 41 gets no character.
    if (map.characterOf[static_cast<std::size_t>(c)].empty() &&
        !map.byteOf.count(static_cast<std::uint32_t>(c))) {
      add(map, static_cast<std::uint8_t>(c), static_cast<std::uint32_t>(c),
          std::string_view(&ch, 1));
    }
  }
  markPlain(map);
  return read;
}

}  // namespace z4
