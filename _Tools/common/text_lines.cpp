#include "text_lines.h"

namespace z4 {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// True when the file has at least one line end and every line end is CR LF.
bool everyLineEndsInCrLf(std::string_view data) {
  bool sawLineEnd = false;
  for (std::size_t pos = data.find('\n'); pos != std::string_view::npos;
       pos = data.find('\n', pos + 1)) {
    if (pos == 0 || data[pos - 1] != '\r') return false;
    sawLineEnd = true;
  }
  return sawLineEnd;
}

}  // namespace

std::vector<TextLine> splitTextLines(std::string_view data) {
  if (data.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    data.remove_prefix(kByteOrderMark.size());
  }
  const bool stripCr = everyLineEndsInCrLf(data);
  std::vector<TextLine> lines;
  int number = 0;
  std::size_t start = 0;
  while (start < data.size()) {
    std::size_t end = data.find('\n', start);
    const bool hasLineEnd = end != std::string_view::npos;
    if (!hasLineEnd) end = data.size();
    std::string_view text = data.substr(start, end - start);
    if (stripCr && hasLineEnd) text.remove_suffix(1);
    lines.push_back({text, ++number});
    start = hasLineEnd ? end + 1 : end;
  }
  return lines;
}

std::vector<TextLine> splitIntoPieces(std::string_view data, std::size_t readSize) {
  const std::size_t pieceSize = readSize - 1;
  std::vector<TextLine> pieces;
  for (const TextLine& line : splitTextLines(data)) {
    // The reader counts the line end as one character of the line.
    const std::size_t withLineEnd = line.text.size() + 1;
    for (std::size_t start = 0; start < withLineEnd; start += pieceSize) {
      std::size_t count = std::min(pieceSize, withLineEnd - start);
      if (start + count == withLineEnd) --count;  // drop the line end itself
      pieces.push_back({line.text.substr(start, count), line.number});
    }
  }
  return pieces;
}

bool isBlank(std::string_view line) {
  return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

}  // namespace z4
