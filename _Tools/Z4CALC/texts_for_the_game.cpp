#include "texts_for_the_game.h"

#include <algorithm>
#include <string_view>

#include "cli/game_files.h"
#include "format/game_text.h"
#include "support/numbers.h"

namespace z4calc {

namespace {

// The class's entries by address, as z4::findEntryAt finds them; a listing
// in address order (what an edit of texts leaves) asks for rising
// addresses, which are found by walking on from the last one.
class ClassEntries {
 public:
  explicit ClassEntries(const z4::EntryTable* entries)
      : entries_(entries),
        sorted_(entries != nullptr &&
                std::is_sorted(entries->begin(), entries->end(), [](const auto& a, const auto& b) {
                  return a.address < b.address;
                })) {}

  const z4::ListingEntry* at(std::int32_t address) {
    if (entries_ == nullptr) return nullptr;
    if (!sorted_) return z4::findEntryAt(*entries_, address);
    const z4::EntryTable& entries = *entries_;
    const auto below = [](const z4::ListingEntry& e, std::int32_t a) { return e.address < a; };
    // A few steps on from the last one, else by halves: a listing out of
    // order costs no more than a search each.
    const bool behind = next_ > 0 && entries[next_ - 1].address >= address;
    std::size_t steps = 0;
    while (!behind && next_ < entries.size() && entries[next_].address < address && steps < 8) {
      ++next_;
      ++steps;
    }
    if (behind || (next_ < entries.size() && entries[next_].address < address)) {
      const auto from = entries.begin() + static_cast<std::ptrdiff_t>(behind ? 0 : next_);
      next_ = static_cast<std::size_t>(std::lower_bound(from, entries.end(), address, below) -
                                       entries.begin());
    }
    return next_ < entries.size() && entries[next_].address == address ? &entries[next_] : nullptr;
  }

 private:
  const z4::EntryTable* entries_;
  bool sorted_;
  std::size_t next_ = 0;  // the first entry whose address may be asked for next
};

}  // namespace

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
                                            const z4::CharMapFile& charmapFile,
                                            const std::string& listingName) {
  z4::Outcome<z4::EntryTable> shipped;
  ClassEntries classEntries(fromClass);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    z4::ListingEntry& e = entries[i];
    if (e.type != z4::kString) continue;
    const auto where = [&] {
      return "Error: " + listingName + " line " + std::to_string(i + 1) + ": ";
    };
    std::string_view classText;
    if (const z4::ListingEntry* found = classEntries.at(e.address)) classText = found->text;
    // Most texts are the game's 8-bit bytes, made in place.
    if (z4::gameBytesInPlace(e.text, classText, table)) continue;
    const z4::Outcome<std::optional<z4::CharMap>>& map = charmapFile.load();
    if (!map.ok()) {
      shipped.refuse(map.refusal + where() +
                     "the text is UTF-8, as an editor saves it, and charmap.txt, which says "
                     "which byte of the game each character is, cannot be used.\n");
      return shipped;
    }
    const z4::CharMap* charmap = map.value() ? &*map.value() : nullptr;
    z4::Outcome<std::string> bytes = z4::gameBytesOfText(e.text, classText, table, charmap);
    if (!bytes.ok()) {
      shipped.refuse(where() + bytes.refusal + ".\n");
      continue;
    }
    e.text = std::move(bytes.value());
  }
  if (shipped.ok()) shipped.give(std::move(entries));
  return shipped;
}

}  // namespace z4calc
