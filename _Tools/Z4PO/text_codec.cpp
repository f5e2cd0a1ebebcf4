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

void appendEscape(std::string& out, std::uint8_t byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out += "{x";
  out += kDigits[byte >> 4];
  out += kDigits[byte & 15];
  out += '}';
}

}  // namespace

std::string decodeText(std::string_view bytes, const CharMap& map) {
  std::string text;
  decodeTextInto(bytes, map, text);
  return text;
}

void decodeTextInto(std::string_view bytes, const CharMap& map, std::string& text) {
  text.clear();
  text.reserve(bytes.size() + bytes.size() / 4);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // A run of bytes that stand for themselves goes over as it is.
    std::size_t run = i;
    while (run < bytes.size() && map.plain[static_cast<std::uint8_t>(bytes[run])]) ++run;
    if (run > i) {
      text.append(bytes, i, run - i);
      i = run - 1;
      continue;
    }
    const auto byte = static_cast<std::uint8_t>(bytes[i]);
    const std::string& character = map.characterOf[byte];
    if (character.empty()) {
      appendEscape(text, byte);
      continue;
    }
    if (character == "{") {
      // A '{' that the text after it would turn into an escape is escaped
      // itself, so that it comes back as one byte.
      std::string after = "{";
      for (std::size_t j = i + 1; j < bytes.size() && after.size() < 5; ++j) {
        const std::string& next = map.characterOf[static_cast<std::uint8_t>(bytes[j])];
        if (next.empty()) {
          appendEscape(after, static_cast<std::uint8_t>(bytes[j]));
        } else {
          after += next;
        }
      }
      if (escapeAt(after, 0)) {
        appendEscape(text, byte);
        continue;
      }
    }
    if (character.size() == 1) {
      text += character[0];
    } else {
      text += character;
    }
  }
}

z4::Outcome<std::string> encodeText(std::string_view text, const CharMap& map) {
  z4::Outcome<std::string> encoded;
  std::string& bytes = encoded.value;
  // Every character, escape or not, gives one byte and takes at least one
  // of the text: the bytes are written in place, with no growth.
  bytes.resize(text.size());
  std::size_t count = 0;
  const auto fail = [&encoded](const std::string& fault) {
    encoded.value.clear();
    encoded.refuse(fault);
    return encoded;
  };
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80 && lead != '{' && lead != '\n' && map.byteOfAscii[lead] >= 0) {
      bytes[count++] = static_cast<char>(map.byteOfAscii[lead]);
      ++i;
      continue;
    }
    if (escapeAt(text, i)) {
      const auto byte =
          static_cast<std::uint8_t>(hexValue(text[i + 2]) * 16 + hexValue(text[i + 3]));
      if (byte == 0x0A) {
        return fail("the escape {x0A} is a line feed, which a listing line cannot carry");
      }
      bytes[count++] = static_cast<char>(byte);
      i += 5;
      continue;
    }
    if (text[i] == '\n') return fail("it holds a line feed, which a listing line cannot carry");
    if (lead < 0x80 && map.byteOfAscii[lead] >= 0) {
      bytes[count++] = static_cast<char>(map.byteOfAscii[lead]);
      ++i;
      continue;
    }
    const auto character = z4::decodeUtf8(text, i);
    if (!character) return fail("it is not UTF-8 at byte " + std::to_string(i + 1));
    const auto found = map.byteOf.find(character->value);
    if (found == map.byteOf.end()) {
      return fail("the character " + std::string(text.substr(i, character->length)) + " (" +
                  z4::codePointName(character->value) + ") has no byte in the character map");
    }
    bytes[count++] = static_cast<char>(found->second);
    i += character->length;
  }
  bytes.resize(count);
  return encoded;
}

std::vector<std::uint8_t> escapesOf(std::string_view text) {
  std::vector<std::uint8_t> escapes;
  for (std::size_t i = text.find('{'); i != std::string_view::npos; i = text.find('{', i + 1)) {
    if (escapeAt(text, i)) {
      escapes.push_back(
          static_cast<std::uint8_t>(hexValue(text[i + 2]) * 16 + hexValue(text[i + 3])));
      i += 4;
    }
  }
  return escapes;
}

namespace {

// The position of the next escape at or after `from`, or npos.
std::size_t nextEscape(std::string_view text, std::size_t from) {
  for (std::size_t i = text.find('{', from); i != std::string_view::npos;
       i = text.find('{', i + 1)) {
    if (escapeAt(text, i)) return i;
  }
  return std::string_view::npos;
}

}  // namespace

bool sameEscapes(std::string_view a, std::string_view b) {
  std::size_t i = nextEscape(a, 0);
  std::size_t j = nextEscape(b, 0);
  while (i != std::string_view::npos && j != std::string_view::npos) {
    if (a.substr(i, 5) != b.substr(j, 5)) return false;
    i = nextEscape(a, i + 5);
    j = nextEscape(b, j + 5);
  }
  return i == j;  // both at the end
}

}  // namespace z4po
