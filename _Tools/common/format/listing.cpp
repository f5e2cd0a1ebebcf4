#include "format/listing.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <utility>

#include "format/class_layout.h"
#include "support/numbers.h"
#include "support/text_lines.h"

namespace z4 {

namespace {

// The line form of each entry type, character by character: 'D' a decimal
// digit, 'H' a hexadecimal digit (either case), anything else itself. The
// groups of 'H' after the type are the address and then the type's fields,
// in the order of `fields`, each the member of the entry it holds. A string
// line's text follows its form.
using Field = std::int32_t ListingEntry::*;
namespace Fields {
constexpr Field kAddress = &ListingEntry::address;
constexpr Field kRoutine = &ListingEntry::routine;
constexpr Field kLength = &ListingEntry::length;
constexpr Field kOffset = &ListingEntry::offset;
constexpr Field kClassNumber = &ListingEntry::classNumber;
constexpr Field kSpan = &ListingEntry::span;
}  // namespace Fields

struct LineForm {
  std::string_view pattern;
  std::string_view shown;  // the form as a message names it
  std::array<Field, 4> fields;
  int fieldCount;
};

constexpr LineForm kRoutineForm{
    "DD|HHHH|HHHH", "01|AAAA|RRRR", {Fields::kAddress, Fields::kRoutine}, 2};
constexpr LineForm kStringForm{
    "DD|HHHH|HHHH|", "02|AAAA|LLLL|text", {Fields::kAddress, Fields::kLength}, 2};
constexpr LineForm kJumpForm{
    "DD|HHHH|HHHH", "TT|AAAA|OOOO", {Fields::kAddress, Fields::kOffset}, 2};
constexpr LineForm kCallForm{"DD|HHHH|HHHH:HHHH",
                             "TT|AAAA|CCCC:RRRR",
                             {Fields::kAddress, Fields::kClassNumber, Fields::kRoutine},
                             3};
constexpr LineForm kSpawn58Form{
    "DD|HHHH|HHHH:HHHH|HHHH",
    "07|AAAA|CCCC:RRRR|SSSS",
    {Fields::kAddress, Fields::kClassNumber, Fields::kRoutine, Fields::kSpan},
    4};
// Types that are no entry type: only the type and the address are read.
constexpr LineForm kOtherForm{"DD|HHHH|", "TT|AAAA|", {Fields::kAddress}, 1};

// The most characters a listing line holds besides its text: the numbers of
// a 0x58 spawn's line and a CR LF line end.
constexpr std::size_t kLongestLineNumbers = 24;

constexpr const char* kUpperHexDigits = "0123456789ABCDEF";

const LineForm& lineFormOf(int type) {
  switch (type) {
    case kRoutineStart:
      return kRoutineForm;
    case kString:
      return kStringForm;
    case kJump52:
    case kJump51:
    case kOutOfRangeJump8:
    case kOutOfRangeJump9:
    case kJump75:
      return kJumpForm;
    case kCall:
    case kSpawn57:
      return kCallForm;
    case kSpawn58:
      return kSpawn58Form;
    default:
      return kOtherForm;
  }
}

std::int32_t fieldValue(const ListingEntry& entry, Field field) { return entry.*field; }

}  // namespace

namespace {

// Writes `value`, at most FFFF, as four upper-case hexadecimal digits at `out`.
void writeHex4(char* out, std::uint32_t value) {
  out[0] = kUpperHexDigits[value >> 12];
  out[1] = kUpperHexDigits[(value >> 8) & 0xF];
  out[2] = kUpperHexDigits[(value >> 4) & 0xF];
  out[3] = kUpperHexDigits[value & 0xF];
}

// Writes the line of an entry whose type has two digits and whose numbers
// four each, as nearly every line has, at `out` (room for
// kLongestLineNumbers characters and the text): the form's separators as
// they stand, each field's digits in its group, the text of a string line
// and the line end. How many characters it wrote, or 0 for any other entry,
// which appendAnyLine writes.
std::size_t writeFittingLine(char* out, const ListingEntry& entry) {
  static_assert(kSpawn58Form.pattern.size() + kListingLineEnd.size() <= kLongestLineNumbers);
  if (entry.type < 0 || entry.type > 99) return 0;
  const LineForm& form = lineFormOf(entry.type);
  out[0] = static_cast<char>('0' + entry.type / 10);
  out[1] = static_cast<char>('0' + entry.type % 10);
  // Each field is its separator and its four digits (isGroupedForm); a
  // string's form ends in one separator more.
  std::size_t at = 2;
  for (int field = 0; field < form.fieldCount; ++field) {
    // A negative number is out of range too, as an unsigned value.
    const auto value = static_cast<std::uint32_t>(fieldValue(entry, form.fields[field]));
    if (value > 0xFFFF) return 0;
    out[at] = form.pattern[at];
    writeHex4(out + at + 1, value);
    at += 5;
  }
  if (at < form.pattern.size()) out[at++] = form.pattern.back();
  if (entry.type == kString && !entry.text.empty()) {
    std::copy(entry.text.begin(), entry.text.end(), out + at);
    at += entry.text.size();
  }
  std::memcpy(out + at, kListingLineEnd.data(), kListingLineEnd.size());
  return at + kListingLineEnd.size();
}

// The room writeFittingLine takes for the line of `entry`.
std::size_t lineRoom(const ListingEntry& entry) { return kLongestLineNumbers + entry.text.size(); }

// The line of any entry, appended: digits beyond four and types beyond two
// digits as they come.
void appendAnyLine(std::string& line, const ListingEntry& entry) {
  appendDec2(line, entry.type);
  // The separators and fields of the type's form, in order; the text of a
  // string line after them.
  const LineForm& form = lineFormOf(entry.type);
  std::size_t field = 0;
  for (std::size_t i = 2; i < form.pattern.size(); ++i) {
    if (form.pattern[i] != 'H') {
      line += form.pattern[i];
      continue;
    }
    appendHex(line, fieldValue(entry, form.fields[field++]));
    i += 3;  // the group's other digits
  }
  if (entry.type == kString) line += entry.text;
  line += kListingLineEnd;
}

}  // namespace

void appendListingLine(std::string& line, const ListingEntry& entry) {
  const std::size_t at = line.size();
  line.resize(at + lineRoom(entry));
  const std::size_t written = writeFittingLine(line.data() + at, entry);
  line.resize(at + written);
  if (written == 0) appendAnyLine(line, entry);
}

const ListingEntry* findEntryAt(const EntryTable& entries, std::int32_t address) {
  const auto found = std::lower_bound(
      entries.begin(), entries.end(), address,
      [](const ListingEntry& e, std::int32_t wanted) { return e.address < wanted; });
  return found != entries.end() && found->address == address ? &*found : nullptr;
}

std::optional<std::int32_t> valueColumnOf(const ListingEntry& entry) {
  const LineForm& form = lineFormOf(entry.type);
  if (form.fieldCount < 2) return std::nullopt;
  return fieldValue(entry, form.fields[1]);
}

std::string formatListingLine(const ListingEntry& entry) {
  std::string line;
  appendListingLine(line, entry);
  return line;
}

namespace {

bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return hexDigitValue(c) >= 0; }

// Whether the line is in the form: the check every line of every listing
// takes, so it is kept to a loop over the pattern; `formFault` says what is
// wrong only when it is not.
//
// After its two type digits, which the reader checks first, every form is a
// separator and four hexadecimal digits, repeated, and a string's ends in
// its separator: the check takes a group of four digits at a time.
constexpr bool isGroupedForm(std::string_view pattern) {
  if (pattern.size() < 3 || pattern.substr(0, 2) != "DD") return false;
  for (std::size_t column = 2; column < pattern.size(); column += 5) {
    if (pattern[column] == 'H' || pattern[column] == 'D') return false;
    if (column + 1 == pattern.size()) return true;  // the closing separator
    if (pattern.substr(column + 1, 4) != "HHHH") return false;
  }
  return true;
}
static_assert(isGroupedForm(kRoutineForm.pattern) && isGroupedForm(kStringForm.pattern) &&
              isGroupedForm(kJumpForm.pattern) && isGroupedForm(kCallForm.pattern) &&
              isGroupedForm(kSpawn58Form.pattern) && isGroupedForm(kOtherForm.pattern));

// Each group of four digits is one field of the form, in order.
constexpr bool hasAGroupPerField(const LineForm& form) {
  int groups = 0;
  for (std::size_t column = 3; column < form.pattern.size(); column += 5) ++groups;
  return groups == form.fieldCount;
}
static_assert(hasAGroupPerField(kRoutineForm) && hasAGroupPerField(kStringForm) &&
              hasAGroupPerField(kJumpForm) && hasAGroupPerField(kCallForm) &&
              hasAGroupPerField(kSpawn58Form) && hasAGroupPerField(kOtherForm));

// The check, with each field's value put into `entry` as its digits are
// seen (a line that fails leaves `entry` to be dropped). One copy per form,
// so that its columns and fields are constants.
template <const LineForm& kForm>
bool readFormOf(std::string_view line, ListingEntry& entry) {
  constexpr std::string_view pattern = kForm.pattern;
  if (line.size() < pattern.size()) return false;
  // Any character that is no hexadecimal digit has a value of 16 or more.
  const auto digit = [&](std::size_t at) {
    return std::uint32_t{kDigitValues[static_cast<unsigned char>(line[at])]};
  };
  const auto readField = [&](std::size_t f) {
    const std::size_t column = 2 + 5 * f;  // the separator before the field's digits
    const std::uint32_t d1 = digit(column + 1);
    const std::uint32_t d2 = digit(column + 2);
    const std::uint32_t d3 = digit(column + 3);
    const std::uint32_t d4 = digit(column + 4);
    entry.*kForm.fields[f] = static_cast<std::int32_t>(d1 << 12 | d2 << 8 | d3 << 4 | d4);
    // Nonzero when the field is out of its form.
    return (d1 | d2 | d3 | d4) >> 4 | static_cast<std::uint32_t>(line[column] != pattern[column]);
  };
  // Every field is read, with no branch between them.
  const bool fieldsFit = [&]<std::size_t... F>(std::index_sequence<F...>) {
    return (readField(F) | ...) == 0;
  }
  (std::make_index_sequence<kForm.fieldCount>{});
  if (pattern.back() == '|') return fieldsFit && line[pattern.size() - 1] == '|';
  return fieldsFit && isBlank(line.substr(pattern.size()));
}

bool readForm(std::string_view line, const LineForm& form, ListingEntry& entry) {
  if (&form == &kStringForm) return readFormOf<kStringForm>(line, entry);
  if (&form == &kJumpForm) return readFormOf<kJumpForm>(line, entry);
  if (&form == &kCallForm) return readFormOf<kCallForm>(line, entry);
  if (&form == &kRoutineForm) return readFormOf<kRoutineForm>(line, entry);
  if (&form == &kSpawn58Form) return readFormOf<kSpawn58Form>(line, entry);
  return readFormOf<kOtherForm>(line, entry);
}

// What is wrong with the line against the form, or empty.
std::string formFault(std::string_view line, std::string_view pattern) {
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const auto where = [i] { return "character " + std::to_string(i + 1); };
    if (i >= line.size()) return "the line ends before " + where();
    const char want = pattern[i];
    const char got = line[i];
    if (want == 'D' && !isDecimalDigit(got)) return where() + " is no decimal digit";
    if (want == 'H' && !isHexDigit(got)) return where() + " is no hexadecimal digit";
    if (want != 'D' && want != 'H' && got != want) {
      return where() + " is not '" + std::string(1, want) + "'";
    }
  }
  // Numbers-only lines may end in blanks (and the CRs of a file with mixed
  // line ends); anything else after them is no part of the form.
  if (pattern.back() != '|' && !isBlank(line.substr(pattern.size()))) {
    return "the line goes on after character " + std::to_string(pattern.size());
  }
  return {};
}

}  // namespace

namespace {

// Reads the lines of a listing: tells `sink` how many lines it has
// (`expect`) and gives it each line's entry and, for a string line, its text
// as a view into `data` (`take`); the entry's own text is left empty.
// `result` gets the messages and the refusal; its value is only cleared on a
// refusal. The readers that keep the entries and the read-back check, which
// compares them with what was written, share every rule here.
// The lines of a listing as nearly every listing is: LF line ends with no CR
// before them, no byte-order mark, no blank line and every line in its
// form, within the limits. For such a listing the rules below come to
// taking each line as it is, so it is read in one pass over the bytes with
// nothing kept but the entries; false, the sink having taken some of its
// lines, for any other (the reader then starts again by every rule).
template <typename Sink>
bool readPlainLines(std::string_view data, bool withTexts, Sink& sink) {
  if (data.empty() || data[0] == '\xEF') return false;  // a byte-order mark may be there
  // The shortest line in a form other than kOtherForm's and its line end.
  constexpr std::size_t kShortestLine = kRoutineForm.pattern.size() + 1;
  sink.expect(std::min(data.size() / kShortestLine + 1, kMaxEntries));
  const char* next = data.data();
  const char* const end = next + data.size();
  std::size_t count = 0;
  bool sawLf = false;
  while (next < end) {
    const auto* lf =
        static_cast<const char*>(std::memchr(next, '\n', static_cast<std::size_t>(end - next)));
    const std::string_view line(next, static_cast<std::size_t>((lf ? lf : end) - next));
    sawLf = sawLf || lf;
    next = lf ? lf + 1 : end;
    // A blank line starts with no digit; a CR before the line end may make
    // the file's line ends CR LF.
    if (++count > kMaxEntries || line.size() < 2 || !isDecimalDigit(line[0]) ||
        !isDecimalDigit(line[1]) || line.back() == '\r') {
      return false;
    }
    if (withTexts && line.size() + 1 > kMaxLineLength) return false;
    ListingEntry entry;
    entry.type = (line[0] - '0') * 10 + (line[1] - '0');
    const LineForm& form = lineFormOf(entry.type);
    if (&form == &kOtherForm || !readForm(line, form, entry)) return false;
    std::string_view carried;
    if (entry.type == kString) {
      const std::string_view text = line.substr(form.pattern.size());
      if (withTexts) {
        if (text.size() > kMaxTextLength) return false;
        carried = text;
      } else {
        constexpr std::size_t kLongestCounted = 0x7FFFFFFF;  // as readAnyLines counts
        entry.unreadTextLength = static_cast<std::int32_t>(std::min(text.size(), kLongestCounted));
      }
    }
    sink.take(std::move(entry), carried);
  }
  // A file of one line may have CR-only line ends.
  return sawLf;
}

// One line of a listing by every rule, into `entry` and the text it
// carries: why the line is refused, or empty. A blank line or one of a type
// with no form of its own reads with a note in `messages`.
std::string readAnyLine(std::string_view line, bool withTexts, ListingEntry& entry,
                        std::string_view& carried, std::string& messages) {
  // The line end counts as one character of the line. A reader of the
  // numbers alone takes lines of any length: their texts are only counted.
  if (withTexts && line.size() + 1 > kMaxLineLength) {
    return "is longer than " + std::to_string(kMaxLineLength) + " characters";
  }
  if (isBlank(line)) {
    // A blank line among the entries is no entry of any type.
    messages += "This should not happen.\n";
    return {};
  }
  if (line.size() < 2 || !isDecimalDigit(line[0]) || !isDecimalDigit(line[1])) {
    return "does not start with a two-digit entry type";
  }
  entry.type = (line[0] - '0') * 10 + (line[1] - '0');
  const LineForm& form = lineFormOf(entry.type);
  if (!readForm(line, form, entry)) {
    return "does not have the form " + std::string(form.shown) + ": " +
           formFault(line, form.pattern);
  }
  if (entry.type == kString) {
    const std::string_view text = line.substr(form.pattern.size());
    if (withTexts && text.size() > kMaxTextLength) {
      return "holds a text longer than " + std::to_string(kMaxTextLength) + " characters";
    }
    if (withTexts) {
      carried = text;
    } else {
      // Only a numbers reader meets a text past 32 bits; any length that
      // large puts every address it moves out of range alike.
      constexpr std::size_t kLongestCounted = 0x7FFFFFFF;
      entry.unreadTextLength = static_cast<std::int32_t>(std::min(text.size(), kLongestCounted));
    }
  } else if (&form == &kOtherForm) {
    messages += "This should not happen.\n";
  }
  return {};
}

// Every rule, for any listing.
template <typename Sink>
void readAnyLines(std::string_view data, std::string_view name, bool withTexts,
                  Outcome<EntryTable>& result, Sink& sink) {
  SplitText split = splitText(data);
  const LineEnds lineEnds = split.lineEnds;
  if (lineEnds == LineEnds::kCrOnly) {
    result.refuse(crOnlyLineEndsMessage("listing " + std::string(name)));
    return;
  }
  if (lineEnds == LineEnds::kMixed) {
    result.messages = "Warning: listing " + std::string(name) +
                      " mixes CR LF and LF line ends; the CRs before its LF-only line ends "
                      "stay in its texts.\n";
  }
  // Blank lines at the very end are not lines of the listing.
  std::vector<std::string_view>& lines = split.lines;
  while (!lines.empty() && isBlank(lines.back())) lines.pop_back();
  if (lines.size() > kMaxEntries) {
    result.refuse("Error: listing " + std::string(name) + " has more than " +
                  std::to_string(kMaxEntries) + " lines; it is not read.\n");
    return;
  }
  auto refuse = [&](int lineNumber, const std::string& why) {
    result.refuse("Error: line " + std::to_string(lineNumber) + " of listing " + std::string(name) +
                  " " + why + "; it is not read.\n");
  };
  sink.expect(lines.size());
  int lineNumber = 0;
  for (std::string_view line : lines) {
    ++lineNumber;
    ListingEntry entry;
    std::string_view carried;
    const std::string fault = readAnyLine(line, withTexts, entry, carried, result.messages);
    if (!fault.empty()) return refuse(lineNumber, fault);
    sink.take(std::move(entry), carried);
  }
}

template <typename Sink>
void readLines(std::string_view data, std::string_view name, bool withTexts,
               Outcome<EntryTable>& result, Sink& sink) {
  if (readPlainLines(data, withTexts, sink)) return;
  sink.restart();
  readAnyLines(data, name, withTexts, result, sink);
}

// The reader's sink: keeps every entry with its text.
struct KeptEntries {
  EntryTable& entries;
  void expect(std::size_t count) { entries.reserve(count); }
  void restart() { entries.clear(); }
  void take(ListingEntry&& entry, std::string_view text) {
    entry.text = std::string(text);  // made at its size at once: cheaper than assign
    entries.push_back(std::move(entry));
  }
};

}  // namespace

bool readingCanSayOf(const ListingEntry& entry) {
  if (&lineFormOf(entry.type) == &kOtherForm) return true;
  return entry.type == kString && entry.text.find('\r') != std::string::npos;
}

namespace {

Outcome<EntryTable> parse(std::string_view data, std::string_view name, bool withTexts) {
  Outcome<EntryTable> result;
  KeptEntries kept{result.emplace()};
  readLines(data, name, withTexts, result, kept);
  return result;
}

// The line reader's sink: keeps each line's type, address, stated length
// and text place.
struct KeptLines {
  std::string_view data;
  std::vector<ListedLine>& lines;
  void expect(std::size_t count) { lines.reserve(count); }
  void restart() { lines.clear(); }
  void take(ListingEntry&& entry, std::string_view text) {
    // Every text the readers give is a view into `data`.
    const auto at = text.empty() ? 0 : static_cast<std::uint32_t>(text.data() - data.data());
    lines.push_back(
        {entry.type, entry.address, entry.length, at, static_cast<std::uint32_t>(text.size())});
  }
};

// The read-back check's sink: compares each line read with the entry it was
// written from, keeping nothing; notes the first line that differs and how
// many lines there were.
struct ComparedEntries {
  const EntryTable& written;
  std::size_t count = 0;
  std::size_t firstDiffering = 0;  // 1-based; 0 while every line matches
  void expect(std::size_t /*count*/) {}
  void restart() {
    count = 0;
    firstDiffering = 0;
  }
  void take(ListingEntry&& b, std::string_view text) {
    ++count;
    if (firstDiffering != 0) return;
    if (count > written.size()) {
      firstDiffering = count;
      return;
    }
    const ListingEntry& a = written[count - 1];
    if (a.type != b.type || a.address != b.address || a.text != text || a.length != b.length ||
        a.offset != b.offset || a.classNumber != b.classNumber || a.routine != b.routine ||
        a.span != b.span) {
      firstDiffering = count;
    }
  }
};

}  // namespace

Outcome<EntryTable> parseListing(std::string_view data, std::string_view name) {
  return parse(data, name, true);
}

Outcome<std::vector<ListedLine>> parseListingLines(std::string_view data, std::string_view name) {
  Outcome<EntryTable> read;  // the messages and the refusal, as the reader gives them
  Outcome<std::vector<ListedLine>> result;
  KeptLines kept{data, result.emplace()};
  readLines(data, name, true, read, kept);
  result.messages = std::move(read.messages);
  if (!read.ok()) {
    result.refuse(read.refusal);
  }
  return result;
}

Outcome<EntryTable> parseListingNumbers(std::string_view data, std::string_view name) {
  return parse(data, name, false);
}

std::string listingOpenForReadingMessage(std::string_view name) {
  return "Error opening class " + std::string(name) + " for reading.\n";
}

std::size_t formattedSizeBound(const EntryTable& entries) {
  std::size_t size = 0;
  for (const ListingEntry& entry : entries) size += lineRoom(entry);
  return size;
}

std::string formatListing(const EntryTable& entries) {
  // One buffer at the room of every line, written in place and cut to the
  // lines' length; a line that writeFittingLine leaves is appended where it
  // stands, and the room of the lines after it is made again.
  std::size_t left = formattedSizeBound(entries);
  std::string lines(left, '\0');
  std::size_t at = 0;
  for (const ListingEntry& entry : entries) {
    left -= lineRoom(entry);
    const std::size_t written = writeFittingLine(lines.data() + at, entry);
    at += written;
    if (written != 0) continue;
    lines.resize(at);
    appendAnyLine(lines, entry);
    at = lines.size();
    lines.resize(at + left);
  }
  lines.resize(at);
  return lines;
}

std::string readBackFault(const EntryTable& entries, std::string_view lines) {
  if (linesWouldLoseTheirCrs(entries)) {
    return "every line would end in CR, which reads back as a CR LF line end";
  }
  Outcome<EntryTable> read;
  ComparedEntries compared{entries};
  readLines(lines, "", true, read, compared);
  if (!read.ok()) {
    // The reader's refusal as a bare reason: "line 3 does not have the form ...".
    std::string why = read.refusal;
    for (const std::string_view piece :
         {std::string_view("Error: "), std::string_view("of listing  "),
          std::string_view("listing  "), std::string_view("; it is not read.\n")}) {
      if (const std::size_t at = why.find(piece); at != std::string::npos)
        why.erase(at, piece.size());
    }
    while (!why.empty() && (why.back() == '\n' || why.back() == '.')) why.pop_back();
    return why;
  }
  if (compared.count != entries.size()) {
    return "it would read back as " + std::to_string(compared.count) + " lines, not " +
           std::to_string(entries.size());
  }
  if (compared.firstDiffering != 0) {
    return "line " + std::to_string(compared.firstDiffering) +
           " would read back otherwise than written";
  }
  return {};
}

}  // namespace z4
