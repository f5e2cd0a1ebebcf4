// Line reading shared by every text file the tools read: listings, external
// listings, index.txt and table.txt.
//
// Rules, the same for every reader:
// - A UTF-8 byte-order mark at the very start of the file belongs to no line.
// - A last line without a line end is a line like any other (an editor that
//   drops the final line end must not cost the user an entry, class or pair).
// - When every line of the file ends in CR LF, each CR belongs to its line
//   end. In any other file a CR is an ordinary character, so that a string
//   whose text really ends in CR survives a listing with LF line ends.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace z4 {

// One line of a text file, without its line end.
struct TextLine {
  std::string_view text;
  int number = 0;  // 1-based line number in the file, for messages
};

// Splits a whole text file into its lines by the rules above.
std::vector<TextLine> splitTextLines(std::string_view data);

// Splits a file as a reader with a fixed read size of `readSize` characters
// (terminator included) sees it: a line longer than readSize - 1 characters,
// its line end counted as one character, comes in pieces, each a line of its
// own. Every piece keeps the number of the line it came from.
std::vector<TextLine> splitIntoPieces(std::string_view data, std::size_t readSize);

// Empty, or nothing but spaces, tabs and CRs.
bool isBlank(std::string_view line);

}  // namespace z4
