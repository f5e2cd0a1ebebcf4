#include "format/quote_file.h"

#include <gtest/gtest.h>

#include <tuple>

namespace z4 {
namespace {

TEST(KeyStream, FixedStartThenTheFormula) {
  EXPECT_EQ(quoteKeyByte(0), 0x00);
  EXPECT_EQ(quoteKeyByte(1), 0x00);
  EXPECT_EQ(quoteKeyByte(2), 0xE1);
  // Worked out by hand as (64ab + 32i + 32 + (i >> 1)) mod 256.
  const std::pair<std::uint32_t, int> table[] = {
      {3, 0x81},   {4, 0xA2},   {63, 0x1F},    {64, 0x40},    {100, 0xD2},
      {255, 0xBF}, {256, 0xA0}, {12248, 0x0C}, {12249, 0xEC}, {70000, 0xD8},
  };
  for (const auto& [position, key] : table) {
    EXPECT_EQ(quoteKeyByte(position), key) << "position " << position;
  }
}

TEST(Scramble, LineFeedsBecomeZeroOthersPassThroughTheKey) {
  const std::string text = "\n\nx\r\n";
  const std::string quote = scrambleQuotes(text);
  ASSERT_EQ(quote.size(), text.size());
  EXPECT_EQ(quote[0], '\0');
  EXPECT_EQ(quote[1], '\0');
  EXPECT_EQ(static_cast<std::uint8_t>(quote[2]), 'x' ^ 0xE1);
  EXPECT_EQ(static_cast<std::uint8_t>(quote[3]), '\r' ^ 0x81);
  EXPECT_EQ(static_cast<std::uint8_t>(quote[4]), 0xA2);  // the scrambled zero
  // Extract turns nothing back into line feeds.
  EXPECT_EQ(descrambleQuotes(quote), std::string("\0\0x\r\0", 5));
  EXPECT_EQ(descrambleQuotes(""), "");
}

// Known answers worked out from the key's definition alone: the key byte at
// position i is (64ab + 32i + 32 + (i >> 1)) mod 256 from position 3 on, with
// a = bits 6-7 and b = bits 0-5 of i. For example position 3 ('d'): key
// 32 * 4 + 1 = 81, 64 ^ 81 = E5; position 8 (a line feed, so zero): key
// 32 * 9 + 4 = 24; position 65 (a = 1, b = 1): 64 + 32 * 66 + 32 = A0.
TEST(Scramble, KnownAnswersOfAShortText) {
  const std::string text = "Credits:\nZyndra 4\r\n";
  const std::string quote =
      "\x43\x72\x84\xE5\xCB\xB6\x90\x39\x24\x1E\x1C\xEB\xC2\xB4\x86\x27\x1C\x45\x69";
  EXPECT_EQ(scrambleQuotes(text), quote);
  // Extract gives the text back with its line feeds as zero bytes.
  EXPECT_EQ(descrambleQuotes(quote), std::string("Credits:\0Zyndra 4\r\0", 19));
}

TEST(Scramble, KnownAnswersWhereEveryPartOfTheKeyCounts) {
  // Positions with a = 0 to 3 and b = 0, 1 and 63; all but 129 hold 'q' (71),
  // 129 a line feed.
  std::string text(256, 'q');
  text[129] = '\n';
  const std::string quote = scrambleQuotes(text);
  const std::string extracted = descrambleQuotes(text);
  ASSERT_EQ(quote.size(), text.size());
  const std::pair<std::size_t, int> known[] = {
      {63, 0x6E},  {64, 0x31},  {65, 0xD1},  {100, 0xA3}, {127, 0x8E},
      {128, 0x11}, {129, 0x00}, {191, 0xAE}, {192, 0xF1}, {255, 0xCE},
  };
  for (const auto& [position, byte] : known) {
    EXPECT_EQ(static_cast<std::uint8_t>(quote[position]), byte) << "position " << position;
    // Extract keeps a line feed a line feed: the key at 129 is zero.
    EXPECT_EQ(static_cast<std::uint8_t>(extracted[position]), position == 129 ? 0x0A : byte)
        << "position " << position;
  }
}

TEST(Scramble, RoundTripOfTextWithoutLineFeeds) {
  std::string quote;
  for (int i = 0; i < 20000; ++i) quote += static_cast<char>(i * 7);
  const std::string text = descrambleQuotes(quote);
  if (text.find('\n') == std::string::npos) {
    EXPECT_EQ(scrambleQuotes(text), quote);
  } else {
    std::string expected = quote;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n')
        expected[i] = static_cast<char>(quoteKeyByte(static_cast<std::uint32_t>(i)));
    }
    EXPECT_EQ(scrambleQuotes(text), expected);
  }
}

TEST(OutputNameFor, FirstDotOfTheFileNamePart) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"ECREDITS.DAT", "txt", "ECREDITS.txt"},   {"ECREDITS.txt", "DAT.new", "ECREDITS.DAT.new"},
      {"QUOTES.DAT.new", "txt", "QUOTES.txt"},   {"my.quotes.txt", "DAT.new", "my.DAT.new"},
      {".\\QUOTES.DAT", "txt", ".\\QUOTES.txt"}, {"data.d/QUOTES.DAT", "txt", "data.d/QUOTES.txt"},
  };
  for (const auto& [input, ending, output] : cases) {
    EXPECT_EQ(quoteOutputNameFor(input, ending), output) << input;
  }
  EXPECT_EQ(quoteOutputNameFor("QUOTES", "txt"), std::nullopt);
  EXPECT_EQ(quoteOutputNameFor("a.d/QUOTES", "txt"), std::nullopt);
}

TEST(QuoteFileOfText, WhatZ4qCreatesOfATextForm) {
  struct Case {
    std::string text;
    std::string quoted;  // what goes into the quote file before the XOR
    bool mixed;
    bool dropped = false;  // an editor's line feed after the last zero
  };
  const Case cases[] = {
      {std::string("One\0Two\0", 8), std::string("One\0Two\0", 8), false},
      {"One\r\nTwo\r\n\r\n", "One\nTwo\n\n", false},
      {"One\nTwo\r", "One\nTwo\r", false},  // a CR of the game's text
      {"One\r\nTwo\n", "One\r\nTwo\n", true},
      {std::string("One\0Two\0\n", 9), std::string("One\0Two\0", 8), false, true},
      {std::string("One\0\r\n", 6), std::string("One\0", 4), false, true},
      {std::string("One\0\n\n", 6), std::string("One\0\n\n", 6), false},
      {std::string("One\0\nTwo", 8), std::string("One\0\nTwo", 8), false},
  };
  for (const Case& c : cases) {
    const QuoteFileOfText made = quoteFileOfText(c.text);
    EXPECT_EQ(made.quote, scrambleQuotes(c.quoted)) << c.text;
    EXPECT_EQ(made.mixedLineEnds, c.mixed) << c.text;
    EXPECT_EQ(made.droppedFinalLineFeed, c.dropped) << c.text;
  }
}

TEST(QuoteTexts, EachTextEndsInAZeroByte) {
  using Texts = std::vector<std::string>;
  const std::pair<std::string, Texts> cases[] = {
      {"", {}},
      {std::string("a\0", 2), {"a"}},
      {std::string("a\0\0bc\0", 6), {"a", "", "bc"}},
      {std::string("a\0bc", 4), {"a", "bc"}},  // the last text without its zero
      {std::string("\0", 1), {""}},
      {"x\ny", {"x\ny"}},  // a line feed of the game is no end of a text
  };
  for (const auto& [plain, texts] : cases) EXPECT_EQ(quoteTexts(plain), texts) << plain;
}

}  // namespace
}  // namespace z4
