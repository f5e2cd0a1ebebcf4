// Line reading shared by every text file the tools read: listings, external
// listings, index.txt and table.txt.
//
// Rules, the same for every reader:
// - A UTF-8 byte-order mark at the very start of the file belongs to no line.
// - A last line without a line end is a line like any other (an editor that
//   drops the final line end must not cost the user an entry, class or pair).
// - The kind of line end is decided by the lines that are not blank: when
//   each of them ends in CR LF, every CR right before a line end belongs to
//   the line end (a blank line an editor appended decides nothing). In any
//   other file a CR is an ordinary character, so that a string whose text
//   really ends in CR survives a listing with LF line ends.
// - A file that holds CRs but no LF at all was saved with CR-only line ends
//   (old editors); read by the rules above it would be one line, so readers
//   refuse it instead.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace z4 {

// One line of a text file, without its line end.
struct TextLine {
  std::string_view text;
  int number = 0;  // 1-based line number in the file, for messages
};

// Empty, or nothing but spaces, tabs and CRs.
bool isBlank(std::string_view line);

// The text without the spaces, tabs and CRs at either end: the characters
// isBlank takes for none.
std::string_view withoutBlanksAround(std::string_view text);

// A line without the CRs at its end, for a field in which no CR can belong
// (a name in index.txt): they are left from CR LF line ends.
std::string_view withoutCrsAtEnd(std::string_view line);

// How the line ends of a file's non-blank lines look.
enum class LineEnds {
  kLf,      // LF only, or no line end at all
  kCrLf,    // every non-blank line ends in CR LF
  kMixed,   // some in CR LF, some in LF alone
  kCrOnly,  // CRs but not one LF
};

LineEnds lineEndsOf(std::string_view data);

// The rule that decides the line ends of a file, one line at a time: each
// line before an LF that is not blank ended in CR LF or in LF alone, and the
// file has CR LF line ends when every one of them ended in CR LF. A file
// with no LF at all is decided apart (kCrOnly when it holds a CR).
class LineEndTally {
 public:
  // A line that ends in LF, without the LF; blank lines decide nothing.
  void countLine(std::string_view line) {
    if (!isBlank(line)) countEnd(line.back() == '\r');
  }
  // A line that is not blank, by whether a CR stands right before its LF.
  void countEnd(bool crBeforeLf) { (crBeforeLf ? sawCrLf_ : sawLf_) = true; }
  // The line ends of the lines counted.
  LineEnds lineEnds() const {
    if (sawCrLf_ && sawLf_) return LineEnds::kMixed;
    return sawCrLf_ ? LineEnds::kCrLf : LineEnds::kLf;
  }

 private:
  bool sawCrLf_ = false;
  bool sawLf_ = false;
};

// Whether a CR right before a line end belongs to the line end: decided by
// the file (the rules above), or always (index.txt, where no name ends in CR).
enum class CrRule { kByFile, kAlways };

// Splits a whole text file into its lines by the rules above.
std::vector<TextLine> splitTextLines(std::string_view data, CrRule rule = CrRule::kByFile);

// A whole file's lines by the rules above and the line ends that decided
// them, found in one pass over the bytes: for the readers of files that the
// tools read whole and often (listings). A file with CR-only line ends gives
// kCrOnly and no lines.
struct SplitText {
  LineEnds lineEnds = LineEnds::kLf;
  std::vector<std::string_view> lines;
};
SplitText splitText(std::string_view data);

// The lines of a file one at a time, by the rules above, for a reader that
// need not hold them all (a PO file of a whole game).
class TextLineReader {
 public:
  TextLineReader(std::string_view data, CrRule rule);
  // For a file whose line ends are known already.
  TextLineReader(std::string_view data, LineEnds lineEnds);
  // The next line; false after the last.
  bool next(TextLine& line);

 private:
  std::string_view data_;
  bool stripCr_;
  std::size_t start_ = 0;
  int number_ = 0;
};

// Splits a file as a reader with a fixed read size of `readSize` characters
// (terminator included) sees it: a line longer than readSize - 1 characters,
// its line end counted as one character, comes in pieces, each a line of its
// own. Every piece keeps the number of the line it came from.
std::vector<TextLine> splitIntoPieces(std::string_view data, std::size_t readSize,
                                      CrRule rule = CrRule::kByFile);

// The file without the UTF-8 byte-order mark at its very start, if any.
std::string_view withoutByteOrderMark(std::string_view data);

// A line cut before its LF, without the CR that belongs to that line end
// where a file's every CR before an LF does (PO files).
inline std::string_view withoutCrOfLineEnd(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// A text with CR LF line ends as the same text with LF line ends.
std::string withoutCrsBeforeLineFeeds(std::string_view text);

// The refusal of a text file with CR-only line ends.
std::string crOnlyLineEndsMessage(std::string_view name);

}  // namespace z4
