// The optional table.txt: lines "CC x" that make a character x typed in a
// listing stand for the byte CC (two hexadecimal digits, either case; the
// character at position 2 is not looked at, everything after position 3 is
// ignored). The substitution is byte for byte, so no length changes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "format/listing.h"

namespace z4 {

inline constexpr const char* kCharacterTableName = "table.txt";

struct CharacterTable {
  // The code for each character, or -1 where no line names the character.
  // The earlier line for a character wins.
  std::array<std::int16_t, 256> codeFor;
  int pairCount = 0;

  CharacterTable() { codeFor.fill(-1); }
};

// Reads the lines of a table.txt held in memory. A line too short to hold
// its character, or whose code is a byte a listing line cannot carry (00,
// 0A, 0D), is skipped with a message. A file that cannot be read as a table
// (CR-only line ends) is refused: a recalculation with it would put the
// typed characters into the game unsubstituted.
z4::Outcome<CharacterTable> parseCharacterTable(std::string_view data);

// A listing text in the game's 8-bit bytes as the game gets it: every
// character the table names replaced by its code. A byte is looked up once,
// with its value as read, so substitutions never chain. The tools take a
// listing's texts to the game's bytes through z4::gameBytesOfText
// (game_text.h), which applies this to every text not saved as UTF-8.
void substituteCharacters(std::string& text, const CharacterTable& table);

// The entries with the table substituted in the text of every string
// entry; a byte is looked up once, with its value as read, so substitutions
// never chain.
z4::EntryTable applyCharacterTable(z4::EntryTable entries, const CharacterTable& table);

}  // namespace z4
