/*
 * Pins down the line rules with small literal files, each paired with the lines or the kind of
 * line end it must give. The table tests name the failing input in their message, so a new case
 * needs only a new row. The one-pass splitText has no expected lines of its own: it is held
 * against lineEndsOf and splitTextLines, so those two must be right for its test to mean anything.
 */
#include "support/text_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace z4 {
namespace {

// Drops the line numbers and copies the views into strings, so that a whole result compares with a
// plain list.
std::vector<std::string> texts(const std::vector<TextLine>& lines) {
  std::vector<std::string> out;
  for (const TextLine& line : lines) out.emplace_back(line.text);
  return out;
}

struct LineCase {
  const char* name;
  std::string data;
  std::vector<std::string> lines;
};

// Uses the default rule, kByFile. The rows with a blank line at the end or in the middle show that
// it sways the result neither way: "a\r\n\r\nb\n" is mixed because of a and b alone, so its blank
// line keeps its CR.
TEST(SplitTextLines, FollowsTheSharedRules) {
  const LineCase cases[] = {
      {"empty file", "", {}},
      {"LF line ends", "a\nb\n", {"a", "b"}},
      {"last line without line end is kept", "a\nb", {"a", "b"}},
      {"CR LF everywhere: CR belongs to the line end", "a\r\nb\r\n", {"a", "b"}},
      {"CR LF with unended last line", "a\r\nb", {"a", "b"}},
      {"mixed line ends keep every CR", "a\r\nb\n", {"a\r", "b"}},
      {"text ending in CR survives LF line ends", "x\r\ny\n", {"x\r", "y"}},
      {"byte-order mark is not part of line 1",
       "\xEF\xBB\xBF"
       "01|0080\n",
       {"01|0080"}},
      {"empty lines stay lines", "\n\n", {"", ""}},
      {"lone CR without LF is a character", "a\r", {"a\r"}},
      {"an LF-only blank line decides nothing", "a\r\nb\r\n\n", {"a", "b", ""}},
      {"blank CR LF lines decide nothing either", "a\r\n\r\nb\n", {"a\r", "\r", "b"}},
  };
  for (const LineCase& c : cases) {
    EXPECT_EQ(texts(splitTextLines(c.data)), c.lines) << c.name;
  }
}

// The unended b in the second row isn't counted, and the last row shows that a byte-order mark
// doesn't disturb the tally.
TEST(LineEndsOf, TellsTheKindOfTheNonBlankLines) {
  const std::pair<const char*, LineEnds> cases[] = {
      {"", LineEnds::kLf},
      {"a\nb", LineEnds::kLf},
      {"a\r\nb\r\n\n", LineEnds::kCrLf},
      {"a\r\nb\n", LineEnds::kMixed},
      {"a\rb\r", LineEnds::kCrOnly},
      {"\xEF\xBB\xBF"
       "a\r\n",
       LineEnds::kCrLf},
  };
  for (const auto& [data, kind] : cases) EXPECT_EQ(lineEndsOf(data), kind) << data;
}

// The one-pass split of the listing reader gives what the two passes give
// (the line ends, then the lines by them), on every file of the cases above
// and on a few more at the edges of the rules.
TEST(SplitText, AgreesWithLineEndsThenLines) {
  const std::string files[] = {
      "",
      "a\nb\n",
      "a\nb",
      "a\r\nb\r\n",
      "a\r\nb",
      "a\r\nb\n",
      "x\r\ny\n",
      "\xEF\xBB\xBF"
      "01|0080\n",
      "\n\n",
      "a\r",
      "a\r\nb\r\n\n",
      "a\r\n\r\nb\n",
      "a\rb\r",
      "\xEF\xBB\xBF",
      "\xEF\xBB\xBF\r",
      "\r\n",
      " \t\r\n",
      "a\r\nb\r",
      "\nx",
      "a\r\r\n",
  };
  for (const std::string& data : files) {
    const SplitText split = splitText(data);
    EXPECT_EQ(split.lineEnds, lineEndsOf(data)) << testing::PrintToString(data);
    std::vector<std::string> expected;
    // The two differ by design for CR-only files: splitTextLines would return the whole text as
    // one line, where splitText returns none.
    if (split.lineEnds != LineEnds::kCrOnly) expected = texts(splitTextLines(data));
    const std::vector<std::string> got(split.lines.begin(), split.lines.end());
    EXPECT_EQ(got, expected) << testing::PrintToString(data);
  }
}

// By the file's own rule these mixed line ends would leave "a\r" and "c\r".
TEST(SplitTextLines, CrAlwaysBelongsToTheLineEndWhenAsked) {
  EXPECT_EQ(texts(splitTextLines("a\r\nb\nc\r\n", CrRule::kAlways)),
            (std::vector<std::string>{"a", "b", "c"}));
}

TEST(SplitTextLines, NumbersLinesFromOne) {
  const auto lines = splitTextLines("a\nb\nc");
  ASSERT_EQ(lines.size(), 3u);
  // The last line has no line end and is still numbered.
  EXPECT_EQ(lines[2].number, 3);
}

TEST(SplitIntoPieces, CutsLongLinesLikeABoundedRead) {
  // A read size of 256 takes 255 characters, the line end counted as one.
  const std::string fits(254, 'a');
  const std::string full(255, 'b');
  const std::string longer(300, 'c');
  const std::string data = fits + "\n" + full + "\n" + longer + "\nz";
  const auto pieces = splitIntoPieces(data, 256);
  // One piece for the first line, two each for the second and third, and one for z.
  ASSERT_EQ(pieces.size(), 6u);
  EXPECT_EQ(pieces[0].text, fits);
  EXPECT_EQ(pieces[1].text, full);
  EXPECT_EQ(pieces[2].text, "");  // the line end of the full line, read alone
  EXPECT_EQ(pieces[3].text, std::string(255, 'c'));
  // The 300 characters split into 255 and 45, the line end falling in the second piece.
  EXPECT_EQ(pieces[4].text, std::string(45, 'c'));
  // Both pieces of the long line keep its number, 3.
  EXPECT_EQ(pieces[4].number, 3);
  EXPECT_EQ(pieces[5].text, "z");
}

TEST(IsBlank, SpacesTabsAndCrOnly) {
  EXPECT_TRUE(isBlank(""));
  EXPECT_TRUE(isBlank(" \t\r"));
  EXPECT_FALSE(isBlank(" x"));
}

// The two trims keep every character that is no blank, inner blanks too.
TEST(Trims, TakeOnlyBlanksAtTheEnds) {
  // The rows set the two trims apart: withoutCrsAtEnd leaves spaces, tabs and a CR at the front
  // alone, and takes every CR at the end, not just one.
  const std::tuple<std::string_view, std::string_view, std::string_view> cases[] = {
      // text, withoutBlanksAround, withoutCrsAtEnd
      {"", "", ""},
      {" \t\r", "", " \t"},
      {"\r a b\t\r\r", "a b", "\r a b\t"},
      {"a\rb", "a\rb", "a\rb"},
      {"x\r\r", "x", "x"},
      {"\txy ", "xy", "\txy "},
  };
  for (const auto& [text, around, crs] : cases) {
    EXPECT_EQ(withoutBlanksAround(text), around) << text;
    EXPECT_EQ(withoutCrsAtEnd(text), crs) << text;
  }
}

}  // namespace
}  // namespace z4
