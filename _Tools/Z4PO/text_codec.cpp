#include "text_codec.h"

#include <array>
#include <cstring>
#include <variant>

#include "format/listing.h"
#include "support/numbers.h"
#include "support/utf8.h"

namespace z4po {

namespace {

bool isUpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// Takes only what isUpperHex accepts: a lower-case 'e' would give 46, not 14.
int hexValue(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

// Whether an escape {xNN} starts at `at`.
bool escapeAt(std::string_view text, std::size_t at) {
  return at + 5 <= text.size() && text[at] == '{' && text[at + 1] == 'x' &&
         isUpperHex(text[at + 2]) && isUpperHex(text[at + 3]) && text[at + 4] == '}';
}

void appendEscape(std::string& out, std::uint8_t byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const char escape[] = {'{', 'x', kDigits[byte >> 4], kDigits[byte & 15], '}'};
  // The array has no terminating zero, so its size is the five characters themselves: byte E9
  // gives {xE9}.
  out.append(escape, sizeof escape);
}

// Why "{x..." at the start of `from` is no escape: a translator's typing
// error, which would go into the game as literal text.
std::string malformedEscapeFault(std::string_view from) {
  // The caller has seen "{x", so the scan begins behind it. It ends at a brace, a control
  // character or the eighth character, so the message quotes a short piece even when no } follows.
  std::size_t end = 2;
  while (end < from.size() && end < 8 && from[end] != '}' && from[end] != '{' &&
         static_cast<unsigned char>(from[end]) >= 0x20) {
    ++end;
  }
  const bool closed = end < from.size() && from[end] == '}';
  const std::string_view shown = from.substr(0, closed ? end + 1 : end);
  const std::string_view digits = from.substr(2, end - 2);
  std::string fault = "it holds " + shownText(shown) + (closed ? "" : "...") +
                      ", which is no escape: an escape is {x, two upper-case hexadecimal "
                      "digits and }";
  // Two hexadecimal digits and a } that still failed escapeAt mean a lower-case letter: {xe9} gets
  // the hint (write {xE9}), {xZZ} gets none.
  if (closed && digits.size() == 2 && z4::hexDigitValue(digits[0]) >= 0 &&
      z4::hexDigitValue(digits[1]) >= 0) {
    std::string upper(digits);
    for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'f' ? c - 'a' + 'A' : c);
    fault += " (write {x" + upper + "})";
  }
  return fault + "; a { before an x is written {x7B}";
}

// Whether a character is an accent or another mark that combines with the
// character before it, as decomposed (NFD) text writes accented letters.
bool isCombiningMark(std::uint32_t c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) ||
         (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) ||
         (c >= 0xFE20 && c <= 0xFE2F) || c == 0x3099 || c == 0x309A;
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
      // The loop's own ++i then lands on the byte after the run.
      i = run - 1;
      continue;
    }
    const auto byte = static_cast<std::uint8_t>(bytes[i]);
    const std::string& character = map.characterOf[byte];
    if (character.empty()) {
      appendEscape(text, byte);
      continue;
    }
    // The characters are compared, not the bytes, since the characters are what encoding will
    // read.
    if (character == "{" && i + 1 < bytes.size() &&
        map.characterOf[static_cast<std::uint8_t>(bytes[i + 1])] == "x") {
      // "{x" starts an escape in a PO text, so a '{' before an 'x' is
      // escaped itself, so that it comes back as one byte.
      appendEscape(text, byte);
      continue;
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
  const std::string refusal = encodeTextInto(text, map, encoded.emplace());
  if (!refusal.empty()) encoded.refuse(refusal);
  return encoded;
}

namespace {

// Copies the run of ASCII characters that have bytes from `i` on, the most
// of a text, into `out` at `count`; where the run ends. Read and written
// through pointers: through the string's operator[], the compiler read the
// text's size again for each byte (encoding took 564 M of an import's
// 4,316 M instructions, now 478 M; callgrind).
std::size_t copyAsciiRun(std::string_view text, std::size_t i, const CharMap& map, char* out,
                         std::size_t& count) {
  const char* const in = text.data();
  const std::size_t size = text.size();
  const std::array<std::int16_t, 128>& ascii = map.byteOfAscii;
  while (i < size) {
    const auto c = static_cast<unsigned char>(in[i]);
    if (c >= 0x80 || c == '{' || !z4::listingLineCanCarry(in[i]) || ascii[c] < 0) break;
    out[count++] = static_cast<char>(ascii[c]);
    ++i;
  }
  return i;
}

// The byte of a character past ASCII, or why it has none.
std::variant<std::uint8_t, std::string> byteOfCharacter(std::string_view character,
                                                        std::uint32_t codePoint,
                                                        const CharMap& map) {
  const auto found = map.byteOf.find(codePoint);
  if (found != map.byteOf.end()) return found->second;
  if (isCombiningMark(codePoint)) {
    // An editor or a converter that decomposes (NFD) writes e and an
    // accent where charmap.txt knows the one character é.
    return "the accent " + z4::codePointName(codePoint) +
           ", typed apart from the letter before it (the text is decomposed, NFD), has "
           "no byte in the character map; save the PO file with composed characters "
           "(NFC), where a letter and its accent are one character";
  }
  return "the character " + z4::namedCharacter(codePoint, character) +
         " has no byte in the character map";
}

}  // namespace

std::string encodeTextInto(std::string_view text, const CharMap& map, std::string& bytes) {
  // Every character, escape or not, gives one byte and takes at least one
  // of the text: the bytes are written in place, with no growth.
  bytes.resize(text.size());
  std::size_t count = 0;
  const auto fail = [&bytes](std::string fault) {
    bytes.clear();
    return fault;
  };
  for (std::size_t i = 0; i < text.size();) {
    i = copyAsciiRun(text, i, map, bytes.data(), count);
    if (i == text.size()) break;
    const auto lead = static_cast<unsigned char>(text[i]);
    if (escapeAt(text, i)) {
      const auto byte =
          static_cast<std::uint8_t>(hexValue(text[i + 2]) * 16 + hexValue(text[i + 3]));
      if (!z4::listingLineCanCarry(static_cast<char>(byte))) {
        return fail("the escape {x0A} is a line feed, which a listing line cannot carry");
      }
      bytes[count++] = static_cast<char>(byte);
      i += 5;
      continue;
    }
    if (text[i] == '{' && i + 1 < text.size() && text[i + 1] == 'x') {
      return fail(malformedEscapeFault(text.substr(i)));
    }
    if (!z4::listingLineCanCarry(text[i]))
      return fail("it holds a line feed, which a listing line cannot carry");
    if (lead < 0x80 && map.byteOfAscii[lead] >= 0) {
      bytes[count++] = static_cast<char>(map.byteOfAscii[lead]);
      ++i;
      continue;
    }
    const auto character = z4::decodeUtf8(text, i);
    if (!character) return fail("it is not UTF-8 at byte " + std::to_string(i + 1));
    auto byte = byteOfCharacter(text.substr(i, character->length), character->value, map);
    if (std::string* const fault = std::get_if<std::string>(&byte)) return fail(std::move(*fault));
    bytes[count++] = static_cast<char>(std::get<std::uint8_t>(byte));
    i += character->length;
  }
  bytes.resize(count);
  return {};
}

namespace {

// Whether all bytes of `text` are ASCII, looked at eight at a time (the
// last eight overlapping the ones before): most texts and lines are.
bool allAscii(std::string_view text) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080U;
  std::uint64_t word = 0;
  if (text.size() < sizeof word) {
    for (const char c : text) {
      if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
  }
  std::uint64_t high = 0;
  for (std::size_t i = 0; i + sizeof word <= text.size(); i += sizeof word) {
    std::memcpy(&word, text.data() + i, sizeof word);
    high |= word;
  }
  // Thirteen bytes are read as 0 to 7 and then 5 to 12. Reading a byte twice does no harm, as only
  // its high bit is asked for.
  std::memcpy(&word, text.data() + text.size() - sizeof word, sizeof word);
  return ((high | word) & kHighBits) == 0;
}

}  // namespace

std::size_t firstNonUtf8(std::string_view text) {
  if (allAscii(text)) return 0;
  for (std::size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const auto character = z4::decodeUtf8(text, i);
    if (!character) return i + 1;
    i += character->length;
  }
  return 0;
}

std::string nonUtf8Fault(std::string_view what, std::size_t at) {
  return std::string(what) + " is not valid UTF-8 (at byte " + std::to_string(at) +
         "); save the file as UTF-8, with no escapes such as \\351 for a character.";
}

std::optional<std::uint8_t> escapeByteAt(std::string_view text, std::size_t at) {
  if (!escapeAt(text, at)) return std::nullopt;
  return static_cast<std::uint8_t>(hexValue(text[at + 2]) * 16 + hexValue(text[at + 3]));
}

std::vector<std::uint8_t> escapesOf(std::string_view text) {
  std::vector<std::uint8_t> escapes;
  for (std::size_t i = text.find('{'); i != std::string_view::npos; i = text.find('{', i + 1)) {
    if (const auto byte = escapeByteAt(text, i)) {
      escapes.push_back(*byte);
      // Leaves i on the }, so that the search goes on behind the escape.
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
    // Escapes hold upper-case digits only, so two are the same byte exactly when their five
    // characters are equal.
    if (a.substr(i, 5) != b.substr(j, 5)) return false;
    i = nextEscape(a, i + 5);
    j = nextEscape(b, j + 5);
  }
  // At least one of the two is npos here, so they are equal only when neither text has an escape
  // left: "a{x01}" against "a" gives false.
  return i == j;  // both at the end
}

}  // namespace z4po
