#include "text_codec.h"

#include "numbers.h"

namespace z4po {

namespace {

bool isUpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

int hexValue(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

// Whether an escape {xNN} starts at `at`.
bool escapeAt(std::string_view text, std::size_t at) {
  return at + 5 <= text.size() && text[at] == '{' && text[at + 1] == 'x' &&
         isUpperHex(text[at + 2]) && isUpperHex(text[at + 3]) && text[at + 4] == '}';
}

std::string escape(std::uint8_t byte) { return "{x" + z4::hex(byte, 2) + "}"; }

}  // namespace

std::string decodeText(std::string_view bytes, const CharMap& map) {
  // Each byte's piece of text: its character, or its escape.
  std::vector<std::string> pieces;
  pieces.reserve(bytes.size());
  for (char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    const std::string& character = map.characterOf[byte];
    pieces.push_back(character.empty() ? escape(byte) : character);
  }
  std::string text;
  text.reserve(bytes.size() + bytes.size() / 4);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    // A '{' that the text after it would turn into an escape is escaped
    // itself, so that it comes back as one byte.
    if (pieces[i] == "{") {
      std::string after;
      for (std::size_t j = i + 1; j < pieces.size() && after.size() < 4; ++j) after += pieces[j];
      if (escapeAt("{" + after, 0)) {
        text += escape(static_cast<std::uint8_t>(bytes[i]));
        continue;
      }
    }
    text += pieces[i];
  }
  return text;
}

Encoded encodeText(std::string_view text, const CharMap& map) {
  Encoded encoded;
  std::string& bytes = encoded.bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (escapeAt(text, i)) {
      const auto byte = static_cast<std::uint8_t>(hexValue(text[i + 2]) * 16 + hexValue(text[i + 3]));
      if (byte == 0x0A) {
        encoded.fault = "the escape {x0A} is a line feed, which a listing line cannot carry";
        return encoded;
      }
      bytes += static_cast<char>(byte);
      i += 5;
      continue;
    }
    if (text[i] == '\n') {
      encoded.fault = "it holds a line feed, which a listing line cannot carry";
      return encoded;
    }
    const auto character = decodeUtf8(text, i);
    if (!character) {
      encoded.fault = "it is not UTF-8 at byte " + std::to_string(i + 1);
      return encoded;
    }
    const auto found = map.byteOf.find(character->value);
    if (found == map.byteOf.end()) {
      encoded.fault = "the character " + std::string(text.substr(i, character->length)) + " (" +
                      codePointName(character->value) + ") has no byte in the character map";
      return encoded;
    }
    bytes += static_cast<char>(found->second);
    i += character->length;
  }
  encoded.ok = true;
  return encoded;
}

std::vector<std::uint8_t> escapesOf(std::string_view text) {
  std::vector<std::uint8_t> escapes;
  for (std::size_t i = 0; i + 5 <= text.size(); ++i) {
    if (escapeAt(text, i)) {
      escapes.push_back(static_cast<std::uint8_t>(hexValue(text[i + 2]) * 16 + hexValue(text[i + 3])));
      i += 4;
    }
  }
  return escapes;
}

}  // namespace z4po
