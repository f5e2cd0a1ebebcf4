// The texts of a class as both z4po commands read them (the strings of its
// class file and the lines of its listing), the tables they go through on
// their way into the game (charmap.txt, table.txt), and the counts their
// messages print.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "format/character_table.h"
#include "format/class_scan.h"
#include "format/listing.h"
#include "support/file_io.h"
#include "support/outcome.h"
#include "text_codec.h"

namespace z4po {

// The tables of the current folder that a listing's texts go through on
// their way into the game.
struct GameTables {
  CharMap map;               // charmap.txt, or printable ASCII alone
  bool mapFromFile = false;  // whether charmap.txt is there
  z4::CharacterTable table;  // table.txt, or the empty table

  // The map for z4::gameBytesOfText: none without charmap.txt.
  const CharMap* charmap() const { return mapFromFile ? &map : nullptr; }
};

// charmap.txt and table.txt of the current folder; nothing, after the
// report, when either is there and broken.
std::optional<GameTables> loadGameTables(std::ostream& out);

// What replacing the file `name` would meet, found without writing a
// byte: z4po check refuses a listing there as import would. An existing
// file that cannot be opened for writing, or a folder that takes no new
// file (which the temporary and the backup need), cannot be written; a
// symbolic link is followed, as the write follows it.
z4::WriteResult wouldWrite(const std::string& name);

// Why a text of a message (`what`: "the msgid") that charmap.txt cannot
// encode (`refusal` says why) is refused: charmap.txt lost a character
// since the export.
std::string noTextOfTheGameFault(std::string_view what, const std::string& refusal);

// 1203 as "1,203".
std::string withThousands(std::size_t value);

// "1 message", "2 messages", "1,203 classes".
std::string counted(std::size_t n, const char* one, const char* many);

// "0044:0085": the class and the address of a string, which an extracted
// comment of its message shows, and which older exports gave as context.
std::string contextOf(std::int32_t classNumber, std::int32_t address);

// The entries of a table by address: the index of the first entry of each
// address (the line number less one, in a listing).
class ByAddress {
 public:
  template <typename Table>
  explicit ByAddress(const Table& entries) {
    index_.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) index_.emplace_back(entries[i].address, i);
    // Tables mostly come in address order already.
    const auto byAddress = [](const auto& a, const auto& b) { return a.first < b.first; };
    if (std::is_sorted(index_.begin(), index_.end(), byAddress)) return;
    std::stable_sort(index_.begin(), index_.end(), byAddress);
  }
  std::optional<std::size_t> find(std::int32_t address) const {
    const auto it =
        std::lower_bound(index_.begin(), index_.end(), address,
                         [](const auto& pair, std::int32_t a) { return pair.first < a; });
    if (it == index_.end() || it->first != address) return std::nullopt;
    return it->second;
  }

 private:
  std::vector<std::pair<std::int32_t, std::size_t>> index_;
};

// A class as both commands read it: its strings from the class file, its
// texts from the listing.
struct ClassTexts {
  std::string className;
  std::string listingName;
  std::string bytes;                       // the class file
  std::vector<z4::ScannedString> strings;  // its strings, seen in `bytes`
  z4::EntryTable listing;                  // the listing as it is (ListingDetail::kEntries)
  std::vector<z4::ListedLine> lines;       // or its lines alone (ListingDetail::kLines)
  std::string listingBytes;                // and its file
  // With the refusal of readClass: the class file or its listing is not
  // there (not read, rather than unreadable or broken).
  bool missing = false;
};

// How much of the listing readClass keeps: its entries, for import, which
// writes it anew; or its lines' types, addresses and texts, all export needs.
enum class ListingDetail { kEntries, kLines };

// Reads the class file and its listing; refused when either is missing or
// cannot be read, or when the class holds a string no listing can carry.
z4::Outcome<ClassTexts> readClass(const std::string& className,
                                  ListingDetail detail = ListingDetail::kEntries);

}  // namespace z4po
