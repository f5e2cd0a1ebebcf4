/*
 * Splits text into lines and decides whether a CR before an LF belongs to the line end. The
 * functions that read a whole file drop a byte-order mark first, then let the non-blank lines
 * ended by LF settle the kind of line end. TextLineReader needs that answer before its first line,
 * while splitText gathers lines and answer in one pass and trims the CRs afterwards. Lines are
 * views into the caller's data, which must outlive them.
 */
#include "support/text_lines.h"

namespace z4 {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

std::string_view withoutByteOrderMark(std::string_view data) {
  // substr stops at the end of the data, so a file shorter than the mark just doesn't match.
  if (data.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    data.remove_prefix(kByteOrderMark.size());
  }
  return data;
}

std::string withoutCrsBeforeLineFeeds(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Drops only the CR right before an LF: "a\r\r\n" becomes "a\r\n", and a CR at the very end
    // stays.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    kept += text[i];
  }
  return kept;
}

bool isBlank(std::string_view line) {
  for (const char c : line) {
    if (c != ' ' && c != '\t' && c != '\r') return false;
  }
  return true;
}

std::string_view withoutBlanksAround(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  // Text of blanks alone has no first character to cut from, so it ends here.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::string_view withoutCrsAtEnd(std::string_view line) {
  while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

LineEnds lineEndsOf(std::string_view data) {
  data = withoutByteOrderMark(data);
  LineEndTally tally;
  bool sawAnyLf = false;
  std::size_t start = 0;
  for (std::size_t pos = data.find('\n'); pos != std::string_view::npos;
       pos = data.find('\n', pos + 1)) {
    sawAnyLf = true;
    tally.countLine(data.substr(start, pos - start));
    start = pos + 1;
  }
  // Without an LF no line was tallied, so a single CR anywhere decides.
  if (!sawAnyLf) {
    return data.find('\r') != std::string_view::npos ? LineEnds::kCrOnly : LineEnds::kLf;
  }
  // Text after the last LF was never counted: "a\r\nb" is still kCrLf.
  return tally.lineEnds();
}

SplitText splitText(std::string_view data) {
  data = withoutByteOrderMark(data);
  SplitText split;
  split.lines.reserve(data.size() / 16);  // a listing line is rarely shorter
  LineEndTally tally;
  std::size_t start = 0;
  for (std::size_t pos = data.find('\n'); pos != std::string_view::npos;
       pos = data.find('\n', pos + 1)) {
    const std::string_view line = data.substr(start, pos - start);
    tally.countLine(line);
    split.lines.push_back(line);
    start = pos + 1;
  }
  // start moves past each LF found, so it stays 0 only when there was none.
  const bool sawAnyLf = start > 0;
  if (start < data.size()) split.lines.push_back(data.substr(start));
  if (!sawAnyLf && data.find('\r') != std::string_view::npos) {
    split.lineEnds = LineEnds::kCrOnly;
    // The whole file was pushed above as one unended line; callers get no lines instead.
    split.lines.clear();
    return split;
  }
  split.lineEnds = tally.lineEnds();
  if (split.lineEnds == LineEnds::kCrLf) {
    // Each line before a line end gives its CR to the line end; a last line
    // without one keeps its CR.
    const std::size_t ended = start < data.size() ? split.lines.size() - 1 : split.lines.size();
    for (std::size_t i = 0; i < ended; ++i) {
      std::string_view& line = split.lines[i];
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    }
  }
  return split;
}

// With kByFile the whole data is scanned once here, before the first line is read; kAlways skips
// that scan.
TextLineReader::TextLineReader(std::string_view data, CrRule rule)
    : data_(withoutByteOrderMark(data)),
      stripCr_(rule == CrRule::kAlways || lineEndsOf(data) == LineEnds::kCrLf) {}

TextLineReader::TextLineReader(std::string_view data, LineEnds lineEnds)
    : data_(withoutByteOrderMark(data)), stripCr_(lineEnds == LineEnds::kCrLf) {}

bool TextLineReader::next(TextLine& line) {
  // An LF at the very end leaves start_ at the size, so "a\n" is one line with no empty one after
  // it.
  if (start_ >= data_.size()) return false;
  std::size_t end = data_.find('\n', start_);
  const bool hasLineEnd = end != std::string_view::npos;
  if (!hasLineEnd) end = data_.size();
  std::string_view text = data_.substr(start_, end - start_);
  if (stripCr_ && hasLineEnd && !text.empty() && text.back() == '\r') text.remove_suffix(1);
  line = {text, ++number_};
  start_ = hasLineEnd ? end + 1 : end;
  return true;
}

namespace {

std::vector<TextLine> split(std::string_view data, bool stripCr) {
  // The decision is made already, so the reader is built by whichever constructor doesn't scan the
  // data again.
  TextLineReader reader =
      stripCr ? TextLineReader(data, CrRule::kAlways) : TextLineReader(data, LineEnds::kLf);
  std::vector<TextLine> lines;
  TextLine line;
  while (reader.next(line)) lines.push_back(line);
  return lines;
}

}  // namespace

std::vector<TextLine> splitTextLines(std::string_view data, CrRule rule) {
  return split(data, rule == CrRule::kAlways || lineEndsOf(data) == LineEnds::kCrLf);
}

std::vector<TextLine> splitIntoPieces(std::string_view data, std::size_t readSize, CrRule rule) {
  // readSize must be at least 2: with 1 a piece would have no length and the loop below would
  // never advance.
  const std::size_t pieceSize = readSize - 1;
  std::vector<TextLine> pieces;
  for (const TextLine& line : splitTextLines(data, rule)) {
    // The reader counts the line end as one character of the line.
    const std::size_t withLineEnd = line.text.size() + 1;
    for (std::size_t start = 0; start < withLineEnd; start += pieceSize) {
      std::size_t count = std::min(pieceSize, withLineEnd - start);
      // With a readSize of 256, a line of 255 characters counts as 256: one piece of 255, then an
      // empty piece that held only the line end.
      if (start + count == withLineEnd) --count;  // drop the line end itself
      pieces.push_back({line.text.substr(start, count), line.number});
    }
  }
  return pieces;
}

std::string crOnlyLineEndsMessage(std::string_view name) {
  return "Error: " + std::string(name) +
         " has line ends of CR alone, which would make it one line; save it with LF or "
         "CR LF line ends. It is not read.\n";
}

}  // namespace z4
