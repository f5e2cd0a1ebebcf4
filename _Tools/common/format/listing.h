// A listing nnnn.txt: one text line per instruction of a class that a change
// of string lengths can affect. Line form, with every number as four
// upper-case hexadecimal digits:
//
//   01|0080|0080                 routine start: its routine value
//   02|0082|0005|Hello           string: stated length, then the text
//   03|008B|0010                 jump (also 04, 08, 09, 10): offset
//   05|0090|0044:0080            call (also 06 spawn): class, routine
//   07|00A0|0044:0080|0012       spawn 0x58: class, routine, span
//
// Columns: type 0-1, address 3-6, first field 8-11, second field or text
// from 13, third field 18-21. Each type's form (its fields and separators)
// is one row of a table that the writer and the reader both follow; the
// reader refuses a line that is not exactly in its form, so that a lost '|'
// or digit never shifts a text or a number. Addresses and stated string
// lengths are always those of the original class file, also in
// nnnn.txt.new.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/class_layout.h"
#include "support/outcome.h"
#include "support/text_lines.h"

namespace z4 {

struct ListingEntry {
  std::int32_t type = 0;
  std::int32_t address = 0;
  std::string text;  // string entries: the game's 8-bit characters
  std::int32_t length = 0;
  std::int32_t offset = 0;
  std::int32_t classNumber = 0;
  std::int32_t routine = 0;
  std::int32_t span = 0;
  // Set only by parseListingNumbers, which keeps no text: the length the
  // text of the line had. -1 when the text is here. (32 bits keep an entry
  // at 64 bytes; a listing holds up to 65535 of them.)
  std::int32_t unreadTextLength = -1;

  // The length of the string's text in the game, which every address after
  // it moves by: derived from the text itself, so no change of a text can
  // leave it behind.
  std::int64_t textLength() const {
    return unreadTextLength >= 0 ? unreadTextLength : static_cast<std::int64_t>(text.size());
  }
};

// How many bytes a string entry's instruction grows by: its text's length
// against the stated length of the original. Zero for every other entry.
// The recalculation and the rebuild both move addresses by this.
inline std::int64_t growthOf(const ListingEntry& entry) {
  return entry.type == kString ? entry.textLength() - entry.length : 0;
}

// Listings are text files: CR LF line ends on Windows, LF elsewhere. The
// readers take either kind on every platform.
#ifdef _WIN32
inline constexpr std::string_view kListingLineEnd = "\r\n";
#else
inline constexpr std::string_view kListingLineEnd = "\n";
#endif

// Entries in line order; a listing made by the decompile tool rises in
// address.
using EntryTable = std::vector<ListingEntry>;

// Whether the line of `entry` ends in CR before its line end: only a string
// line can (every other line ends in a digit or '|').
inline bool lineEndsInCr(const ListingEntry& entry) {
  return entry.type == kString && !entry.text.empty() && entry.text.back() == '\r';
}

// Whether lines written with the line ends of this platform would be read
// by the line-end rule of text files (LineEndTally) as ending in CR LF when
// they end in CR: so with LF line ends. (CR LF line ends keep such a CR:
// the reader takes only one.)
inline constexpr bool kCrEndedLinesReadAsCrLf = kListingLineEnd == "\n";

// Whether the listing of these entries would not read back as written: the
// line-end rule, over lines that are never blank, would take their CRs for
// parts of CR LF line ends, cutting the last character off every text.
inline bool linesWouldLoseTheirCrs(const EntryTable& entries) {
  if (!kCrEndedLinesReadAsCrLf) return false;
  LineEndTally tally;
  for (const ListingEntry& entry : entries) {
    const bool endsInCr = lineEndsInCr(entry);
    tally.countEnd(endsInCr);
    // One line without a CR leaves LF or mixed line ends, whatever follows;
    // nearly every listing starts with one.
    if (!endsInCr) break;
  }
  return tally.lineEnds() == LineEnds::kCrLf;
}

// The byte a listing line cannot carry in its text: a line feed ends the
// line. Every tool that puts bytes into a listing text asks one of these.
inline constexpr char kByteNoListingLineCarries = '\n';
inline constexpr bool listingLineCanCarry(char byte) { return byte != kByteNoListingLineCarries; }
// Whether a listing line can carry the whole text.
inline bool listingLineCanCarry(std::string_view text) {
  return text.find(kByteNoListingLineCarries) == std::string_view::npos;
}

inline constexpr std::size_t kMaxEntries = 65535;
// The longest text a listing line carries.
inline constexpr std::size_t kMaxTextLength = 8191;
// The longest listing line, its line end included.
inline constexpr std::size_t kMaxLineLength = 65534;

// The entry at `address` of a table in address order (what the decompile
// tool lists), or null.
const ListingEntry* findEntryAt(const EntryTable& entries, std::int32_t address);

// The value column of a line: the field after the address (a routine
// start's value, a string's stated length, a jump's offset, a call's class),
// which a caller of the line's address reads. Nothing for other types.
std::optional<std::int32_t> valueColumnOf(const ListingEntry& entry);

// The line of one entry, with its line end.
std::string formatListingLine(const ListingEntry& entry);
void appendListingLine(std::string& out, const ListingEntry& entry);

// The most bytes the lines of the entries take: for buffers sized before
// the lines are written into them.
std::size_t formattedSizeBound(const EntryTable& entries);

// The lines of the entries, in one buffer sized for them.
std::string formatListing(const EntryTable& entries);

// Whether the reader can say something of the line formatListing writes
// for `entry` besides the entry: a note for a type with no form of its own,
// or a warning of mixed line ends, which only a text holding a CR can make.
// A writer that prints what a reading would say reads back only then.
bool readingCanSayOf(const ListingEntry& entry);

// Reads a listing held in memory; `name` is only for messages. A listing
// that does not fit (a text longer than kMaxTextLength, a line longer than
// kMaxLineLength, more than kMaxEntries lines) is refused.
Outcome<EntryTable> parseListing(std::string_view data, std::string_view name);

// The same without the texts of string lines (their lengths are set): for
// readers that need the numbers alone, such as the lookups into other
// classes' recalculated listings. Texts and lines of any length are taken:
// a text too long for the game must still give the numbers of the lines
// around it (the compile tool refuses the text itself).
Outcome<EntryTable> parseListingNumbers(std::string_view data, std::string_view name);

// A line of a listing as the readers of its texts alone need it: its type
// and address, and for a string line its stated length and where its text
// lies in the listing's bytes (an offset, so that the bytes may move).
struct ListedLine {
  std::int32_t type = 0;
  std::int32_t address = 0;
  std::int32_t length = 0;
  std::uint32_t textAt = 0;
  std::uint32_t textSize = 0;
  std::string_view textIn(std::string_view listing) const {
    return listing.substr(textAt, textSize);
  }
};

// The lines of a listing by every rule of parseListing, with its messages
// and its refusal, but with no entry made: for the readers that need only
// the texts of the string lines and where they stand (z4po export, and
// z4comp's check of a listing against its recalculation).
Outcome<std::vector<ListedLine>> parseListingLines(std::string_view data, std::string_view name);

// The message of a listing that cannot be opened for reading.
std::string listingOpenForReadingMessage(std::string_view name);

// Why `lines`, the formatted listing of `entries`, would not read back as
// those very entries (every text losing its last CR, a field that does not
// fit its digits, ...) as a bare reason with no end of sentence, or empty
// when they would. Every tool that writes a
// listing asks this before the file is put in place.
std::string readBackFault(const EntryTable& entries, std::string_view lines);

}  // namespace z4
