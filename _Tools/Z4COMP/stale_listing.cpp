#include "stale_listing.h"

#include <algorithm>
#include <array>
#include <vector>

#include "cli/game_files.h"
#include "format/class_layout.h"
#include "format/game_text.h"
#include "support/file_io.h"
#include "support/names.h"
#include "support/numbers.h"

namespace z4comp {

namespace {

// A string line of a listing: its entry and its line number.
struct StringLine {
  const z4::ListingEntry* entry;
  int line;
};

// The string lines of a listing in address order. A listing as the tools
// write it is in that order already: its lines are then walked in place,
// and only a listing out of order is gathered and sorted.
class StringLines {
 public:
  explicit StringLines(const z4::EntryTable& entries) : entries_(entries) {
    const z4::ListingEntry* last = nullptr;
    bool rising = true;
    for (const z4::ListingEntry& e : entries) {
      if (e.type != z4::kString) continue;
      if (last != nullptr && e.address < last->address) {
        rising = false;
        break;
      }
      last = &e;
    }
    if (rising) {
      skipToString();
      return;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].type == z4::kString) {
        sorted_.push_back({&entries[i], static_cast<int>(i) + 1});
      }
    }
    std::stable_sort(sorted_.begin(), sorted_.end(), [](const StringLine& a, const StringLine& b) {
      return a.entry->address < b.entry->address;
    });
    inPlace_ = false;
  }

  bool done() const { return inPlace_ ? next_ == entries_.size() : next_ == sorted_.size(); }
  StringLine at() const {
    return inPlace_ ? StringLine{&entries_[next_], static_cast<int>(next_) + 1} : sorted_[next_];
  }
  void next() {
    ++next_;
    if (inPlace_) skipToString();
  }

 private:
  void skipToString() {
    while (next_ < entries_.size() && entries_[next_].type != z4::kString) ++next_;
  }

  const z4::EntryTable& entries_;
  std::vector<StringLine> sorted_;
  bool inPlace_ = true;
  std::size_t next_ = 0;
};

// Whether a text holds a byte above 7F, so that it may be saved as UTF-8;
// a text of seven-bit bytes never is.
bool mayBeUtf8(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// Each byte's game byte through table.txt (z4::substituteCharacters), for
// comparing a text not saved as UTF-8 with game bytes without converting
// it first.
class GameBytes {
 public:
  explicit GameBytes(const z4::CharacterTable& table) {
    std::string everyByte(gameByte_.size(), '\0');
    for (std::size_t byte = 0; byte < everyByte.size(); ++byte) {
      everyByte[byte] = static_cast<char>(byte);
    }
    z4::substituteCharacters(everyByte, table);
    std::copy(everyByte.begin(), everyByte.end(), gameByte_.begin());
    for (std::size_t byte = 0; byte < gameByte_.size(); ++byte) {
      leavesEveryByte_ = leavesEveryByte_ && gameByte_[byte] == static_cast<char>(byte);
    }
  }
  bool same(std::string_view text, std::string_view game) const {
    if (leavesEveryByte_) return text == game;  // no table.txt, or one of no use
    if (text.size() != game.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (gameByte_[static_cast<unsigned char>(text[i])] != game[i]) return false;
    }
    return true;
  }

 private:
  std::array<char, 256> gameByte_{};
  bool leavesEveryByte_ = true;
};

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

ListingTextFiles loadListingTextFiles() {
  z4::CharacterTableFile table;
  z4::CharMapFile charmap;
  return {table.load(), charmap.load()};
}

namespace {

// The words every refusal of a stale listing is made of: the recalculated
// listing, the edited one beside it, how a difference starts and how it ends.
struct StaleWords {
  std::string listingName;
  std::string edited;
  std::string head;
  std::string again;
};

// The texts of `listing` saved as UTF-8, each replaced by its game bytes and
// marked in `converted` (left empty when there is none), in line order so
// that a refusal comes first as ever. The refusal, or empty.
std::string convertUtf8Texts(z4::EntryTable& listing, const std::optional<std::string>& original,
                             const z4::CharacterTable& characters,
                             const z4::Outcome<std::optional<z4::CharMap>>& map,
                             const StaleWords& words, std::vector<bool>& converted) {
  for (std::size_t i = 0; i < listing.size(); ++i) {
    z4::ListingEntry& e = listing[i];
    if (e.type != z4::kString || !mayBeUtf8(e.text)) continue;
    const std::string_view classText = classTextOf(e, original);
    if (z4::savedAsUtf8(e.text, classText).empty()) continue;
    if (!map.ok()) {
      return map.refusal + "Error: " + words.listingName + " cannot be checked against " +
             words.edited + ", whose line " + std::to_string(i + 1) +
             " is saved as UTF-8, without charmap.txt. No class file written.\n";
    }
    z4::Outcome<std::string> bytes =
        z4::gameBytesOfText(e.text, classText, characters, map.value() ? &*map.value() : nullptr);
    // z4calc refuses such a text, so it made the .new of another listing.
    if (!bytes.ok()) {
      return words.head + "line " + std::to_string(i + 1) + ", the string at [" +
             z4::hex(e.address) + "], cannot go into the game: " + bytes.refusal + ")" +
             words.again;
    }
    e.text = std::move(bytes.value());
    if (converted.empty()) converted.resize(listing.size());
    converted[i] = true;
  }
  return {};
}

// The string lines of the edited listing `now` against those of the
// recalculated one `made`, by address: the first string that is in one and
// not the other, or whose game bytes differ, is refused; empty when none.
// A text not `converted` is compared through table.txt as it is read.
std::string compareStringLines(const z4::EntryTable& now, const z4::EntryTable& made,
                               const std::vector<bool>& converted,
                               const z4::CharacterTable& characters, const StaleWords& words) {
  const GameBytes gameBytes(characters);
  const auto sameText = [&](const StringLine& edited, const StringLine& recalculated) {
    const std::size_t i = static_cast<std::size_t>(edited.line) - 1;
    if (!converted.empty() && converted[i]) return edited.entry->text == recalculated.entry->text;
    return gameBytes.same(edited.entry->text, recalculated.entry->text);
  };
  StringLines fromNow(now);
  StringLines fromMade(made);
  while (!fromNow.done() || !fromMade.done()) {
    if (fromMade.done() ||
        (!fromNow.done() && fromNow.at().entry->address < fromMade.at().entry->address)) {
      return words.head + "line " + std::to_string(fromNow.at().line) + ", the string at [" +
             z4::hex(fromNow.at().entry->address) + "], is not in " + words.listingName + ")" +
             words.again;
    }
    if (fromNow.done() || fromMade.at().entry->address < fromNow.at().entry->address) {
      return words.head + "the string at [" + z4::hex(fromMade.at().entry->address) + "], line " +
             std::to_string(fromMade.at().line) + " of " + words.listingName + ", is not in " +
             words.edited + ")" + words.again;
    }
    if (!sameText(fromNow.at(), fromMade.at())) {
      return words.head + "line " + std::to_string(fromNow.at().line) + ", the string at [" +
             z4::hex(fromNow.at().entry->address) + "], differs)" + words.again;
    }
    fromNow.next();
    fromMade.next();
  }
  return {};
}

}  // namespace

std::string staleListingRefusal(const std::string& listingName, const z4::EntryTable& recalculated,
                                const std::optional<std::string>& original,
                                const ListingTextFiles& files) {
  const std::optional<std::string> editedName = z4::z4compEditedListingOf(listingName);
  if (!editedName) return {};
  const std::string& edited = *editedName;
  const z4::Input input = z4::readInput(edited);
  if (input.missing) return {};
  // A text typed into the .txt.new itself would be lost by the next run of
  // z4calc, which keeps such a file only as a backup.
  const StaleWords words{
      listingName, edited,
      "Error: " + listingName + " is not the recalculation of " + edited + " as it is now (",
      "; edits belong in " + edited + ": run z4calc -c " + edited +
          " -l (or z4calc -a) again. No class file written.\n"};
  if (!input.bytes) {
    return "Error opening " + edited + " for reading, so " + listingName +
           " cannot be checked against it. No class file written.\n";
  }
  z4::Outcome<z4::EntryTable> listing = z4::parseListing(*input.bytes, edited);
  if (!listing.ok()) return words.head + edited + " does not read as a listing)" + words.again;
  const z4::Outcome<z4::CharacterTable>& characters = files.table;
  if (!characters.ok()) {
    return characters.refusal + "Error: " + listingName + " cannot be checked against " + edited +
           " without table.txt. No class file written.\n";
  }
  // Only a text saved as UTF-8 is converted first; every other text's game
  // bytes are its bytes through table.txt, which the comparison applies.
  std::vector<bool> converted;
  std::string refusal = convertUtf8Texts(listing.value(), original, characters.value(),
                                         files.charmap, words, converted);
  if (!refusal.empty()) return refusal;
  return compareStringLines(listing.value(), recalculated, converted, characters.value(), words);
}

}  // namespace z4comp
