/*
 * Turns the string entries of a listing into the bytes the game will hold, and warns of texts with
 * a zero byte inside. Messages name entry i as line i + 1 of the listing. The conversion works on
 * its own table and hands it on only when no string was refused.
 */
#include "game_texts.h"

#include <string_view>

#include "game_text.h"
#include "numbers.h"

namespace z4calc {

std::string zeroByteWarnings(const z4::EntryTable& entries, const std::string& listingName) {
  std::string messages;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const z4::ListingEntry& e = entries[i];
    if (e.type != z4::kString || e.text.find('\0') == std::string::npos) continue;
    messages += "Warning: " + listingName + " line " + std::to_string(i + 1) + ": the string at [" +
                z4::hex(e.address) + "] holds a zero byte; the game will end its text there.\n";
  }
  return messages;
}


z4::Outcome<z4::EntryTable> textsForTheGame(z4::EntryTable entries, const z4::EntryTable* fromClass,
                                            const z4::CharacterTable& table,
                                            z4::CharMapFile& charmapFile,
                                            const std::string& listingName) {
  z4::Outcome<z4::EntryTable> shipped;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    z4::ListingEntry& e = entries[i];
    if (e.type != z4::kString) continue;
    const auto where = [&] {
      return "Error: " + listingName + " line " + std::to_string(i + 1) + ": ";
    };
    std::string_view classText;
    // Without a class to compare with, classText stays empty, so UTF-8 in a text counts as typed
    // by an editor.
    if (fromClass != nullptr) {
      if (const z4::ListingEntry* found = z4::findEntryAt(*fromClass, e.address)) {
        classText = found->text;
      }
    }
    const z4::CharMap* charmap = nullptr;
    if (!z4::savedAsUtf8(e.text, classText).empty()) {
      const z4::Outcome<std::optional<z4::CharMap>>& map = charmapFile.load();
      if (!map.ok()) {
        shipped.refuse(map.refusal + where() +
                       "the text is UTF-8, as an editor saves it, and charmap.txt, which says "
                       "which byte of the game each character is, cannot be used.\n");
        // The character map serves every string, so the first failure to load it ends the loop; a
        // fault in one text only moves on, so that one run names each bad line.
        return shipped;
      }
      if (map.value) charmap = &*map.value;
    }
    z4::Outcome<std::string> bytes = z4::gameBytesOfText(e.text, classText, table, charmap);
    if (!bytes.ok()) {
      shipped.refuse(where() + bytes.refusal + ".\n");
      continue;
    }
    e.text = std::move(bytes.value);
    // Counted after the conversion, which can shorten a text: C3 A9 as typed may become one byte.
    e.textLength = static_cast<std::int32_t>(e.text.size());
  }
  if (shipped.ok()) shipped.value = std::move(entries);
  return shipped;
}

}  // namespace z4calc
