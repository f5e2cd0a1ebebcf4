// What the game gets of a string text typed in a listing, and what a listing
// line must hold for the game to get given bytes. z4calc writes every text
// through gameBytesOfText, z4comp's stale check compares through it, z4po
// export decodes what it gives and z4po import writes what it takes back:
// so the game's bytes are the charmap.txt encoding of the translator's
// text, whether table.txt is there or not.
//
// A text is taken as the game's 8-bit bytes, each character table.txt names
// replaced by its code, unless an editor saved it as UTF-8: a text that is
// valid UTF-8 and holds a multi-byte sequence that the class's own text of
// that string does not hold. Such a text is encoded through charmap.txt,
// character by character (a character of one byte is a byte of the game,
// through table.txt as ever); without charmap.txt it is refused.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "format/character_table.h"
#include "format/charmap.h"
#include "support/outcome.h"

namespace z4 {

// A multi-byte UTF-8 sequence of a text: where it starts, its length and
// its code point.
struct Utf8Character {
  std::size_t at;
  std::size_t length;
  std::uint32_t codePoint;
};

// The multi-byte sequences of `text` when it is valid UTF-8 and at least one
// of them is not found in `classText`; empty otherwise, when the text is to
// be taken as the game's bytes.
std::vector<Utf8Character> savedAsUtf8(std::string_view text, std::string_view classText);

// The game's bytes of a text that is not saved as UTF-8 (savedAsUtf8 gives
// nothing), made in place: its bytes through table.txt. False, the text left
// as it is, for a text saved as UTF-8, whose bytes only gameBytesOfText
// makes, through charmap.txt. Spares the copy of the text most strings are.
bool gameBytesInPlace(std::string& text, std::string_view classText, const CharacterTable& table);

// The game's bytes of a listing text; `classText` is the class's own text of
// the same string (empty when there is no class file), `charmap` null when
// there is no charmap.txt. Refused, naming every character at fault: a
// UTF-8 text without a charmap, or with characters the map gives no byte.
// The refusal is the fault alone ("the text holds ..."), for the caller's
// message, which names the file and the line.
z4::Outcome<std::string> gameBytesOfText(std::string_view text, std::string_view classText,
                                         const CharacterTable& table, const CharMap* charmap);

// A listing text that table.txt turns into `bytes`: each byte itself where
// the table leaves it be, else the first character the table turns into
// it. `unreachable` holds the bytes no character gives, each once, in the
// order met; `text` is then of no use.
struct ListingTextFor {
  std::string text;
  std::string unreachable;
};
ListingTextFor listingTextFor(std::string_view bytes, const CharacterTable& table);

}  // namespace z4
