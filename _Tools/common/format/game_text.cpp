/*
 * Translates between the text of a listing and the bytes of the game, in both directions.
 * savedAsUtf8 decides how a text is read: an empty result sends it through the character table
 * alone, while a filled one lists, in rising order of position, the sequences gameBytesOfText
 * looks up in the charmap. gameBytesInPlace and gameBytesOfText both ask it, so they take the same
 * texts as 8-bit. listingTextFor goes the other way and inverts the table, so that substituting
 * its text yields the given bytes again.
 */
#include "format/game_text.h"

#include <algorithm>

#include "format/shown_text.h"
#include "support/numbers.h"
#include "support/utf8.h"

namespace z4 {

namespace {

// The game's bytes of a text not saved as UTF-8: its own bytes, each through
// table.txt.
void gameBytesOfEightBitText(std::string& text, const CharacterTable& table) {
  substituteCharacters(text, table);
}

// "the character é (U+00E9)", "the characters é (U+00E9) and U+00A0": each
// character once, in the order met.
std::string charactersPhrase(std::string_view text, const std::vector<Utf8Character>& characters) {
  std::vector<std::uint32_t> named;
  std::vector<std::string> names;
  for (const Utf8Character& c : characters) {
    if (std::find(named.begin(), named.end(), c.codePoint) != named.end()) continue;
    named.push_back(c.codePoint);
    // The offsets of c count into the text savedAsUtf8 scanned, so the caller must pass that same
    // text here.
    names.push_back(namedCharacter(c.codePoint, text.substr(c.at, c.length)));
  }
  std::string phrase = names.size() == 1 ? "the character " : "the characters ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The last name is joined by " and ", the others by ", ": three names come out as "a, b and
    // c", two as "a and b".
    if (i > 0) phrase += i + 1 == names.size() ? " and " : ", ";
    phrase += names[i];
  }
  return phrase;
}

}  // namespace

std::vector<Utf8Character> savedAsUtf8(std::string_view text, std::string_view classText) {
  std::vector<Utf8Character> characters;
  bool newToTheClass = false;
  for (std::size_t at = 0; at < text.size();) {
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      ++at;
      continue;
    }
    const std::optional<CodePoint> c = decodeUtf8(text, at);
    // One sequence that does not decode throws away those gathered before it: in C3 A9 82 the
    // first two bytes decode, but the lone 82 makes the whole text 8-bit.
    if (!c) return {};  // 8-bit text: the game's bytes
    characters.push_back({at, c->length, c->value});
    // The search compares raw bytes, so an empty classText makes every sequence new.
    newToTheClass =
        newToTheClass || classText.find(text.substr(at, c->length)) == std::string_view::npos;
    at += c->length;
  }
  // A single new sequence keeps the whole list, those the class also holds included, since the
  // text is then encoded as UTF-8 throughout.
  if (!newToTheClass) characters.clear();
  return characters;
}

bool gameBytesInPlace(std::string& text, std::string_view classText, const CharacterTable& table) {
  if (!savedAsUtf8(text, classText).empty()) return false;
  gameBytesOfEightBitText(text, table);
  return true;
}

z4::Outcome<std::string> gameBytesOfText(std::string_view text, std::string_view classText,
                                         const CharacterTable& table, const CharMap* charmap) {
  z4::Outcome<std::string> bytes;
  const std::vector<Utf8Character> characters = savedAsUtf8(text, classText);
  if (characters.empty()) {
    bytes.give(std::string(text));
    gameBytesOfEightBitText(bytes.value(), table);
    return bytes;
  }
  if (charmap == nullptr) {
    bytes.refuse("the text is UTF-8, as an editor saves it, with " +
                 charactersPhrase(text, characters) +
                 ", and there is no charmap.txt to say which byte of the game each character "
                 "is; add charmap.txt (lines XX=c), or save the listing in the game's 8-bit "
                 "encoding");
    return bytes;
  }
  std::vector<Utf8Character> lacking;
  std::string& out = bytes.emplace();
  out.reserve(text.size());
  std::size_t next = 0;  // the next multi-byte character
  for (std::size_t at = 0; at < text.size();) {
    // The list is sorted by position and covers every byte from 80 up, so one index is enough and
    // only bytes below 80 reach the table lookup further down.
    if (next < characters.size() && characters[next].at == at) {
      const Utf8Character& c = characters[next++];
      const auto found = charmap->byteOf.find(c.codePoint);
      if (found == charmap->byteOf.end()) {
        // The loop goes on after a miss so that the refusal can name all the lacking characters at
        // once.
        lacking.push_back(c);
      } else {
        out += static_cast<char>(found->second);
      }
      at += c.length;
      continue;
    }
    // A negative code means the table has no entry, and the byte stays. Bytes from the charmap
    // skip this step, so they are not substituted a second time.
    const std::int16_t code = table.codeFor[static_cast<unsigned char>(text[at])];
    out += code >= 0 ? static_cast<char>(code) : text[at];
    ++at;
  }
  if (!lacking.empty()) {
    out.clear();
    bytes.refuse("the text is UTF-8, as an editor saves it, with " +
                 charactersPhrase(text, lacking) +
                 ", which charmap.txt gives no byte of the game; add a line XX=c for " +
                 (lacking.size() == 1 ? "it" : "each") + " to charmap.txt, or type another");
  }
  return bytes;
}

ListingTextFor listingTextFor(std::string_view bytes, const CharacterTable& table) {
  ListingTextFor listing;
  listing.text = std::string(bytes);
  if (table.pairCount == 0) return listing;
  // The character that gives each byte, where the byte itself does not.
  std::array<std::int16_t, 256> giving{};
  bool inverted = false;
  for (char& c : listing.text) {
    const auto byte = static_cast<unsigned char>(c);
    const std::int16_t code = table.codeFor[byte];
    // Substitution leaves such a byte alone, so it can stand for itself.
    if (code < 0 || code == byte) continue;
    if (!inverted) {
      // Filled with -1 because 0 would read as "given by character 0". The inverse is built only
      // once a byte needs it, and the lowest character wins where several give the same code.
      giving.fill(-1);
      for (std::size_t from = 0; from < table.codeFor.size(); ++from) {
        const std::int16_t to = table.codeFor[from];
        if (to >= 0 && giving[static_cast<std::size_t>(to)] < 0) {
          giving[static_cast<std::size_t>(to)] = static_cast<std::int16_t>(from);
        }
      }
      inverted = true;
    }
    // With '#' giving 82 and '$' giving 23, byte 23 is written as '$'; byte 24 has no giver, so it
    // is noted as unreachable.
    if (giving[byte] >= 0) {
      c = static_cast<char>(giving[byte]);
    } else if (listing.unreachable.find(c) == std::string::npos) {
      listing.unreachable += c;
    }
  }
  return listing;
}

}  // namespace z4
