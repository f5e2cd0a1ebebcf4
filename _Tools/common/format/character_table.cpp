/*
 * Reads table.txt into an array indexed by the typed byte, and rewrites listing texts through it.
 * parseCharacterTable drops unusable lines with a warning and goes on; CR-only data alone refuses
 * the whole table. applyCharacterTable hands the string entries to substituteCharacters and leaves
 * other entries alone.
 */
#include "format/character_table.h"

#include "format/class_layout.h"
#include "format/listing.h"
#include "support/numbers.h"
#include "support/text_lines.h"

namespace z4 {

namespace {
// A longer line is cut into pieces, and the loop below reads each piece as a line of its own.
constexpr std::size_t kTableReadSize = 256;
constexpr std::size_t kCharacterAt = 3;
}  // namespace

z4::Outcome<CharacterTable> parseCharacterTable(std::string_view data) {
  z4::Outcome<CharacterTable> load;
  CharacterTable& table = load.emplace();
  if (z4::lineEndsOf(data) == z4::LineEnds::kCrOnly) {
    load.refuse(z4::crOnlyLineEndsMessage(kCharacterTableName));
    return load;
  }
  for (const z4::TextLine& line : z4::splitIntoPieces(data, kTableReadSize)) {
    const std::string where = "line " + std::to_string(line.number) + " of table.txt";
    if (line.text.size() <= kCharacterAt) {
      load.messages += "Warning: " + where + " is too short to hold its character; skipped.\n";
      continue;
    }
    const int code = z4::parseNumber(line.text.substr(0, 2), 16) & 0xFF;
    if (code == 0x00 || !z4::listingLineCanCarry(static_cast<char>(code)) || code == '\r') {
      load.messages += "Warning: " + where + " would put the byte " + z4::hex(code, 2) +
                       " into a text, which a listing cannot carry; skipped.\n";
      continue;
    }
    // The cast keeps bytes from 80 up from becoming negative indexes where char is signed.
    std::int16_t& slot = table.codeFor[static_cast<std::uint8_t>(line.text[kCharacterAt])];
    if (slot < 0) slot = static_cast<std::int16_t>(code);
    // Repeated lines for one character count too, so this is not the number of filled slots;
    // applyCharacterTable relies only on zero meaning no substitutions.
    ++table.pairCount;
  }
  return load;
}

void substituteCharacters(std::string& text, const CharacterTable& table) {
  for (char& c : text) {
    const std::int16_t code = table.codeFor[static_cast<std::uint8_t>(c)];
    if (code >= 0) c = static_cast<char>(code);
  }
}

z4::EntryTable applyCharacterTable(z4::EntryTable entries, const CharacterTable& table) {
  if (table.pairCount == 0) return entries;
  for (z4::ListingEntry& entry : entries) {
    if (entry.type == z4::kString) substituteCharacters(entry.text, table);
  }
  return entries;
}

}  // namespace z4
