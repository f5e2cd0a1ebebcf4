/*
 * Converts quote files to and from their text form and cuts a descrambled file into its texts.
 * Both directions share one XOR loop, as XOR with the same key byte undoes itself. Only the line
 * feed to zero step is one-way, so it runs on creation alone.
 */
#include "format/quote_file.h"

#include "support/names.h"
#include "support/text_lines.h"

namespace z4 {

std::uint8_t quoteKeyByte(std::uint32_t i) {
  if (i < 2) return 0x00;
  if (i == 2) return 0xE1;
  const std::uint32_t a = (i >> 6) & 3;
  const std::uint32_t b = i & 0x3F;
  // Wrapping of the 32-bit sum is harmless, since only its low 8 bits are kept. For i = 100, a = 1
  // and b = 36: 32 * 173 + 50 = 5586, which leaves D2.
  return static_cast<std::uint8_t>(32 * (i + 1 + 2 * a * b) + (i >> 1));
}

namespace {

std::string xorWithKey(std::string_view data, bool lineFeedToZero) {
  std::string result(data.size(), '\0');
  for (std::size_t i = 0; i < data.size(); ++i) {
    auto c = static_cast<std::uint8_t>(data[i]);
    if (lineFeedToZero && c == 0x0A) c = 0x00;
    result[i] = static_cast<char>(c ^ quoteKeyByte(static_cast<std::uint32_t>(i)));
  }
  return result;
}

}  // namespace

std::string descrambleQuotes(std::string_view quote) { return xorWithKey(quote, false); }

std::string scrambleQuotes(std::string_view text) { return xorWithKey(text, true); }

QuoteFileOfText quoteFileOfText(std::string_view text) {
  QuoteFileOfText made;
  // Declared outside the switch because `text` may view it until the scrambling.
  std::string kept;
  switch (lineEndsOf(text)) {
    case LineEnds::kCrLf:
      kept = withoutCrsBeforeLineFeeds(text);
      text = kept;
      break;
    case LineEnds::kMixed:
      made.mixedLineEnds = true;
      break;
    case LineEnds::kLf:
    case LineEnds::kCrOnly:
      break;
  }
  // Runs after the CRs are dropped, so "One\0\r\n" also ends in zero and line feed here. Left in,
  // that line feed would be scrambled as a second zero, an empty quote.
  if (text.size() >= 2 && text.substr(text.size() - 2) == std::string_view("\0\n", 2)) {
    text.remove_suffix(1);
    made.droppedFinalLineFeed = true;
  }
  made.quote = scrambleQuotes(text);
  return made;
}

std::vector<std::string> quoteTexts(std::string_view plain) {
  std::vector<std::string> texts;
  std::size_t start = 0;
  for (std::size_t end = plain.find('\0'); end != std::string_view::npos;
       end = plain.find('\0', start)) {
    texts.emplace_back(plain.substr(start, end - start));
    start = end + 1;
  }
  // After a final zero `start` equals the size, so no empty text is added.
  if (start < plain.size()) texts.emplace_back(plain.substr(start));
  return texts;
}

std::optional<std::string> quoteOutputNameFor(std::string_view input, std::string_view ending) {
  const std::size_t dot = findInFileNamePart(input, ".");
  if (dot == std::string_view::npos) return std::nullopt;
  return std::string(input.substr(0, dot + 1)) + std::string(ending);
}

}  // namespace z4
