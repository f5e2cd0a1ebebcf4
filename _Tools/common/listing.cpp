/*
 * Converts entries to and from the listing's text, one line per entry. Writing goes from
 * writeListing through appendListingLine to writeListingFile; reading goes from readListing
 * through listingLines to parseListing, which cuts fields at fixed columns. The two switches over
 * the entry type must therefore agree on which fields a type has and where they stand. Failures
 * come back as message text.
 */
#include "listing.h"

#include "class_layout.h"
#include "file_io.h"
#include "numbers.h"
#include "text_lines.h"

namespace z4 {

void clearEntries(EntryTable& entries) { entries.clear(); }

// Type takes columns 0-1, address 3-6, the next field 8-11, then 13-16 and 18-21, with one
// separator between them. parseListing relies on these positions, so a value above FFFF, which
// takes more than four digits, would shift what follows.
void appendListingLine(std::string& line, const ListingEntry& entry) {
  appendDec2(line, entry.type);
  line += '|';
  appendHex(line, entry.address);
  line += '|';
  switch (entry.type) {
    case kRoutineStart:
      appendHex(line, entry.routine);
      break;
    case kString:
      appendHex(line, entry.length);
      line += '|';
      line += entry.text;
      break;
    case kJump52:
    case kJump51:
    case kOutOfRangeJump8:
    case kOutOfRangeJump9:
    case kJump75:
      appendHex(line, entry.offset);
      break;
    case kCall:
    case kSpawn57:
    case kSpawn58:
      appendHex(line, entry.classNumber);
      line += ':';
      appendHex(line, entry.routine);
      if (entry.type == kSpawn58) {
        line += '|';
        appendHex(line, entry.span);
      }
      break;
    // Other types get a line of type and address alone.
    default:
      break;
  }
  line += kListingLineEnd;
}

std::string formatListingLine(const ListingEntry& entry) {
  std::string line;
  appendListingLine(line, entry);
  return line;
}

// Blank lines are dropped at the end only; one in the middle stays, so that positions in the
// result still match line numbers. The views point into data, which must outlive them.
std::vector<std::string_view> listingLines(std::string_view data) {
  std::vector<TextLine> lines = splitTextLines(data);
  while (!lines.empty() && isBlank(lines.back().text)) lines.pop_back();
  std::vector<std::string_view> texts;
  texts.reserve(lines.size());
  for (const TextLine& line : lines) texts.push_back(line.text);
  return texts;
}

std::string_view listingField(std::string_view line, std::size_t column, std::size_t width) {
  // substr throws when the column lies past the end, so a short line gives an empty field here,
  // which parseNumber then reads as 0.
  if (column >= line.size()) return {};
  return line.substr(column, width);
}

namespace {

std::int32_t hexField(std::string_view line, std::size_t column) {
  return parseNumber(listingField(line, column, 4), 16);
}

}  // namespace

ListingReadResult parseListing(std::string_view data, std::string_view name) {
  ListingReadResult result;
  const std::vector<std::string_view> lines = listingLines(data);
  // Trailing blank lines are already gone and do not count towards the limit.
  if (lines.size() > kMaxEntries) {
    result.messages = "Error: listing " + std::string(name) + " has more than " +
                      std::to_string(kMaxEntries) + " lines; it is not read.\n";
    return result;
  }
  result.entries.reserve(lines.size());
  int lineNumber = 0;
  for (std::string_view line : lines) {
    ++lineNumber;
    // The line end counts as one character of the line.
    if (line.size() + 1 > kMaxLineLength) {
      result.messages += "Error: line " + std::to_string(lineNumber) + " of listing " +
                         std::string(name) + " is longer than " +
                         std::to_string(kMaxLineLength) + " characters; it is not read.\n";
      // A refused listing hands back no entries, not even the good ones before the line, but keeps
      // the messages gathered so far.
      result.entries.clear();
      return result;
    }
    ListingEntry entry;
    entry.type = static_cast<std::int16_t>(parseNumber(listingField(line, 0, 2), 10));
    entry.address = hexField(line, 3);
    switch (entry.type) {
      case kRoutineStart:
        entry.routine = hexField(line, 8);
        break;
      case kString: {
        entry.length = hexField(line, 8);
        // The text runs to the end of the line, so a '|' inside it is kept as text.
        const std::string_view text = listingField(line, 13, std::string_view::npos);
        if (text.size() > kMaxTextLength) {
          result.messages += "Error: line " + std::to_string(lineNumber) + " of listing " +
                             std::string(name) + " holds a text longer than " +
                             std::to_string(kMaxTextLength) + " characters; it is not read.\n";
          result.entries.clear();
          return result;
        }
        // Copied because the line is a view, and readListing frees the file's bytes when it
        // returns.
        entry.text = std::string(text);
        // length is the number the listing states, textLength what the text measures now; they
        // differ once the text is edited and the number is not.
        entry.textLength = static_cast<std::int32_t>(text.size());
        break;
      }
      case kJump52:
      case kJump51:
      case kOutOfRangeJump8:
      case kOutOfRangeJump9:
      case kJump75:
        entry.offset = hexField(line, 8);
        break;
      case kCall:
      case kSpawn57:
      case kSpawn58:
        entry.classNumber = hexField(line, 8);
        entry.routine = hexField(line, 13);
        if (entry.type == kSpawn58) entry.span = hexField(line, 18);
        break;
      default:
        // An unknown type is reported but does not stop the reading: the entry is still added,
        // with its type and address.
        result.messages += "This should not happen.\n";
        break;
    }
    result.entries.push_back(std::move(entry));
  }
  // Reached only when no line was refused; unknown types do not prevent it.
  result.ok = true;
  return result;
}

ListingReadResult readListing(const std::string& name) {
  const std::optional<std::string> data = readWholeFile(name);
  if (!data) {
    ListingReadResult result;
    result.messages = "Error opening class " + name + " for reading.\n";
    return result;
  }
  return parseListing(*data, name);
}

std::string listingOpenForWritingMessage(std::string_view name) {
  return "Error opening .txt file " + std::string(name) + " for writing.\n";
}

std::string listingWriteFailedMessage(std::string_view name) {
  return "Error writing .txt file " + std::string(name) + ".\n";
}

// An empty result means the file was written; otherwise it is the message to show.
std::string writeListingFile(const std::string& name, std::string_view lines) {
  switch (replaceFile(name, lines)) {
    case WriteResult::kWritten:
      return {};
    case WriteResult::kCannotOpen:
      return listingOpenForWritingMessage(name);
    case WriteResult::kWriteFailed:
      break;
  }
  return listingWriteFailedMessage(name);
}

std::string writeListing(const std::string& name, const EntryTable& entries) {
  std::string lines;
  // The whole text is built before the file is touched. An empty table gives an empty file.
  for (const ListingEntry& entry : entries) appendListingLine(lines, entry);
  return writeListingFile(name, lines);
}

}  // namespace z4
