// The quote files ECREDITS.DAT and QUOTES.DAT: their text form with every
// byte XORed with a key stream that depends only on the byte's position.
// Nothing inside a quote file is interpreted by the scrambling: every byte
// goes through the same rule, and the output is exactly as long as the input
// (but for the CRs of a text form saved with CR LF line ends, which are not
// the game's). In the text form each of the game's texts ends in a zero
// byte; a line feed typed in an editor stands for that zero.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace z4 {

// Key byte at position i: 00, 00, E1, then the low 8 bits of
// 32 * (i + 1 + 2ab) + (i >> 1) with a = bits 6-7 and b = bits 0-5 of i.
std::uint8_t quoteKeyByte(std::uint32_t position);

// Quote file to text form (z4q -x): the zero bytes stay zero bytes.
std::string descrambleQuotes(std::string_view quote);

// Text form to quote file: a line feed becomes a zero byte before the XOR.
std::string scrambleQuotes(std::string_view text);

// What z4q -c makes of a text form: its CRs dropped when every line of it
// ends in CR LF (an editor's, not the game's), then scrambled. In a text
// that mixes CR LF and LF line ends no CR can be told from a byte of the
// game: all stay, and `mixedLineEnds` says so. A line feed right after the
// last zero byte, at the very end, is an editor's final line end, not an
// empty quote: it is left out, and `droppedFinalLineFeed` says so.
struct QuoteFileOfText {
  std::string quote;
  bool mixedLineEnds = false;
  bool droppedFinalLineFeed = false;
};
QuoteFileOfText quoteFileOfText(std::string_view text);

// The game's texts of a descrambled quote file: the pieces that end in a
// zero byte, and what follows the last zero when that is not empty. Text i
// is line i + 1 of the text form. Each text owns its bytes: a holder of
// `plain` and its texts can be moved without the texts going stale.
std::vector<std::string> quoteTexts(std::string_view plain);

// The output name: everything after the first '.' of the file-name part is
// replaced by `ending`. Nothing when the file-name part holds no '.'.
std::optional<std::string> quoteOutputNameFor(std::string_view input, std::string_view ending);

}  // namespace z4
