#include "stale_listing.h"

#include <algorithm>
#include <vector>

#include "class_layout.h"
#include "file_io.h"
#include "game_text.h"
#include "numbers.h"

namespace z4comp {

namespace {

// A string line of a listing: its entry and its line number.
struct StringLine {
  const z4::ListingEntry* entry;
  int line;
};

std::vector<StringLine> stringLines(const z4::EntryTable& entries) {
  std::vector<StringLine> lines;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].type == z4::kString) lines.push_back({&entries[i], static_cast<int>(i) + 1});
  }
  const auto byAddress = [](const StringLine& a, const StringLine& b) {
    return a.entry->address < b.entry->address;
  };
  // A listing as the tools write it is in address order already.
  if (!std::is_sorted(lines.begin(), lines.end(), byAddress)) {
    std::stable_sort(lines.begin(), lines.end(), byAddress);
  }
  return lines;
}

}  // namespace

// The class's own text of a string of the listing, or empty where the class
// does not hold it (which the rebuild refuses).
std::string_view classTextOf(const z4::ListingEntry& e,
                             const std::optional<std::string>& original) {
  if (!original || e.address < 0 || e.length < 0) return {};
  const std::size_t at = static_cast<std::size_t>(e.address) + z4::kAddressBase + z4::kStringTextAt;
  if (at > original->size() || original->size() - at < static_cast<std::size_t>(e.length)) {
    return {};
  }
  return std::string_view(*original).substr(at, static_cast<std::size_t>(e.length));
}

std::string staleListingRefusal(const std::string& listingName, const z4::EntryTable& recalculated,
                                const std::optional<std::string>& original,
                                ListingTextFiles& files) {
  constexpr std::string_view kNew = ".new";
  if (listingName.size() <= kNew.size() ||
      listingName.compare(listingName.size() - kNew.size(), kNew.size(), kNew) != 0) {
    return {};
  }
  const std::string edited = listingName.substr(0, listingName.size() - kNew.size());
  const z4::Input input = z4::readInput(edited);
  if (input.missing) return {};
  const std::string again = "; run z4calc -c " + edited +
                            " -l (or z4calc -a) again. No class "
                            "file written.\n";
  const std::string head =
      "Error: " + listingName + " is not the recalculation of " + edited + " as it is now (";
  if (!input.bytes) {
    return "Error opening " + edited + " for reading, so " + listingName +
           " cannot be checked against it. No class file written.\n";
  }
  z4::Outcome<z4::EntryTable> listing = z4::parseListing(*input.bytes, edited);
  if (!listing.ok()) return head + edited + " does not read as a listing)" + again;
  const z4::Outcome<z4::CharacterTable> characters = files.table.load();
  if (!characters.ok()) {
    return characters.refusal + "Error: " + listingName + " cannot be checked against " + edited +
           " without table.txt. No class file written.\n";
  }
  for (std::size_t i = 0; i < listing.value.size(); ++i) {
    z4::ListingEntry& e = listing.value[i];
    if (e.type != z4::kString) continue;
    const std::string_view classText = classTextOf(e, original);
    const z4::CharMap* charmap = nullptr;
    if (!z4::savedAsUtf8(e.text, classText).empty()) {
      const z4::Outcome<std::optional<z4::CharMap>>& map = files.charmap.load();
      if (!map.ok()) {
        return map.refusal + "Error: " + listingName + " cannot be checked against " + edited +
               ", whose line " + std::to_string(i + 1) +
               " is saved as UTF-8, without charmap.txt. No class file written.\n";
      }
      if (map.value) charmap = &*map.value;
    }
    z4::Outcome<std::string> bytes =
        z4::gameBytesOfText(e.text, classText, characters.value, charmap);
    // z4calc refuses such a text, so it made the .new of another listing.
    if (!bytes.ok()) {
      return head + "line " + std::to_string(i + 1) + ", the string at [" + z4::hex(e.address) +
             "], cannot go into the game: " + bytes.refusal + ")" + again;
    }
    e.text = std::move(bytes.value);
  }
  const std::vector<StringLine> now = stringLines(listing.value);
  const std::vector<StringLine> made = stringLines(recalculated);
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < now.size() || j < made.size()) {
    if (j == made.size() || (i < now.size() && now[i].entry->address < made[j].entry->address)) {
      return head + "line " + std::to_string(now[i].line) + ", the string at [" +
             z4::hex(now[i].entry->address) + "], is not in " + listingName + ")" + again;
    }
    if (i == now.size() || made[j].entry->address < now[i].entry->address) {
      return head + "the string at [" + z4::hex(made[j].entry->address) + "], line " +
             std::to_string(made[j].line) + " of " + listingName + ", is not in " + edited + ")" +
             again;
    }
    if (now[i].entry->text != made[j].entry->text) {
      return head + "line " + std::to_string(now[i].line) + ", the string at [" +
             z4::hex(now[i].entry->address) + "], differs)" + again;
    }
    ++i;
    ++j;
  }
  return {};
}

}  // namespace z4comp
