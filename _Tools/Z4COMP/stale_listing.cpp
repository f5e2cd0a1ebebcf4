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

// A string line of a listing (a z4::ListingEntry or a z4::ListedLine): the
// line and its line number.
template <typename Line>
struct StringLine {
  const Line* line;
  int number;
};

// The string lines of a listing in address order. A listing as the tools
// write it is in that order already: its lines are then walked in place,
// and only a listing out of order is gathered and sorted.
template <typename Line>
class StringLines {
 public:
  explicit StringLines(const std::vector<Line>& lines) : lines_(lines) {
    const Line* last = nullptr;
    bool rising = true;
    for (const Line& e : lines) {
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
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].type == z4::kString) sorted_.push_back({&lines[i], static_cast<int>(i) + 1});
    }
    std::stable_sort(sorted_.begin(), sorted_.end(), [](const auto& a, const auto& b) {
      return a.line->address < b.line->address;
    });
    inPlace_ = false;
  }

  bool done() const { return inPlace_ ? next_ == lines_.size() : next_ == sorted_.size(); }
  StringLine<Line> at() const {
    return inPlace_ ? StringLine<Line>{&lines_[next_], static_cast<int>(next_) + 1}
                    : sorted_[next_];
  }
  std::int32_t address() const { return at().line->address; }
  void next() {
    ++next_;
    if (inPlace_) skipToString();
  }

 private:
  void skipToString() {
    while (next_ < lines_.size() && lines_[next_].type != z4::kString) ++next_;
  }

  const std::vector<Line>& lines_;
  std::vector<StringLine<Line>> sorted_;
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

// The class's own text of the string at `address` with the stated length
// `length`, or empty where the class does not hold it (which the rebuild
// refuses).
std::string_view classTextOf(std::int32_t address, std::int32_t length,
                             const std::optional<std::string>& original) {
  if (!original || address < 0 || length < 0) return {};
  const std::size_t at = static_cast<std::size_t>(address) + z4::kAddressBase + z4::kStringTextAt;
  if (at > original->size() || original->size() - at < static_cast<std::size_t>(length)) {
    return {};
  }
  return std::string_view(*original).substr(at, static_cast<std::size_t>(length));
}

}  // namespace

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

// The lines of the edited listing: their bytes, each line's place in them,
// and the game bytes of each text saved as UTF-8 (`converted`, left empty
// when there is none), which replace its text.
struct EditedLines {
  std::string_view bytes;
  std::vector<z4::ListedLine> lines;
  std::vector<std::optional<std::string>> converted;
};

// Converts the texts of `edited` saved as UTF-8 to their game bytes, in line
// order so that a refusal comes first as ever. The refusal, or empty.
std::string convertUtf8Texts(EditedLines& edited, const std::optional<std::string>& original,
                             const z4::CharacterTable& characters,
                             const z4::Outcome<std::optional<z4::CharMap>>& map,
                             const StaleWords& words) {
  for (std::size_t i = 0; i < edited.lines.size(); ++i) {
    const z4::ListedLine& e = edited.lines[i];
    const std::string_view text = e.textIn(edited.bytes);
    if (e.type != z4::kString || !mayBeUtf8(text)) continue;
    const std::string_view classText = classTextOf(e.address, e.length, original);
    if (z4::savedAsUtf8(text, classText).empty()) continue;
    if (!map.ok()) {
      return map.refusal + "Error: " + words.listingName + " cannot be checked against " +
             words.edited + ", whose line " + std::to_string(i + 1) +
             " is saved as UTF-8, without charmap.txt. No class file written.\n";
    }
    z4::Outcome<std::string> bytes =
        z4::gameBytesOfText(text, classText, characters, map.value() ? &*map.value() : nullptr);
    // z4calc refuses such a text, so it made the .new of another listing.
    if (!bytes.ok()) {
      return words.head + "line " + std::to_string(i + 1) + ", the string at [" +
             z4::hex(e.address) + "], cannot go into the game: " + bytes.refusal + ")" +
             words.again;
    }
    if (edited.converted.empty()) edited.converted.resize(edited.lines.size());
    edited.converted[i] = std::move(bytes.value());
  }
  return {};
}

// The string lines of the edited listing against those of the
// recalculated one `made`, by address: the first string that is in one and
// not the other, or whose game bytes differ, is refused; empty when none.
// A text not converted is compared through table.txt as it is read.
std::string compareStringLines(const EditedLines& now, const z4::EntryTable& made,
                               const z4::CharacterTable& characters, const StaleWords& words) {
  const GameBytes gameBytes(characters);
  const auto sameText = [&](const StringLine<z4::ListedLine>& edited,
                            const StringLine<z4::ListingEntry>& recalculated) {
    const std::size_t i = static_cast<std::size_t>(edited.number) - 1;
    if (!now.converted.empty() && now.converted[i]) {
      return *now.converted[i] == recalculated.line->text;
    }
    return gameBytes.same(edited.line->textIn(now.bytes), recalculated.line->text);
  };
  StringLines fromNow(now.lines);
  StringLines fromMade(made);
  while (!fromNow.done() || !fromMade.done()) {
    if (fromMade.done() || (!fromNow.done() && fromNow.address() < fromMade.address())) {
      return words.head + "line " + std::to_string(fromNow.at().number) + ", the string at [" +
             z4::hex(fromNow.address()) + "], is not in " + words.listingName + ")" + words.again;
    }
    if (fromNow.done() || fromMade.address() < fromNow.address()) {
      return words.head + "the string at [" + z4::hex(fromMade.address()) + "], line " +
             std::to_string(fromMade.at().number) + " of " + words.listingName + ", is not in " +
             words.edited + ")" + words.again;
    }
    if (!sameText(fromNow.at(), fromMade.at())) {
      return words.head + "line " + std::to_string(fromNow.at().number) + ", the string at [" +
             z4::hex(fromNow.address()) + "], differs)" + words.again;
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
  // Only the texts of the edited listing are compared, but each of its
  // lines is read by every rule of the reader.
  z4::Outcome<std::vector<z4::ListedLine>> listing = z4::parseListingLines(*input.bytes, edited);
  if (!listing.ok()) return words.head + edited + " does not read as a listing)" + words.again;
  const z4::Outcome<z4::CharacterTable>& characters = files.table;
  if (!characters.ok()) {
    return characters.refusal + "Error: " + listingName + " cannot be checked against " + edited +
           " without table.txt. No class file written.\n";
  }
  // Only a text saved as UTF-8 is converted first; every other text's game
  // bytes are its bytes through table.txt, which the comparison applies.
  EditedLines lines{*input.bytes, std::move(listing.value()), {}};
  std::string refusal = convertUtf8Texts(lines, original, characters.value(), files.charmap, words);
  if (!refusal.empty()) return refusal;
  return compareStringLines(lines, recalculated, characters.value(), words);
}

}  // namespace z4comp
