#include "format/index_file.h"

#include <gtest/gtest.h>

namespace z4 {
namespace {

std::vector<std::string> names(std::string_view data) {
  std::vector<std::string> out;
  for (const IndexName& n : indexClassNames(data)) out.push_back(n.name);
  return out;
}

TEST(IndexFile, WalksTheClassLines) {
  EXPECT_EQ(names("header\nheader\n"), std::vector<std::string>{});
  EXPECT_EQ(names("h\nh\n0044.cls;door\n0045.cls;a;b\n"),
            (std::vector<std::string>{"0044.cls", "0045.cls"}));
  // The last line counts also without a line end; CR LF files as LF files.
  EXPECT_EQ(names("h\r\nh\r\n0044.cls;x\r\n0045.cls;y"),
            (std::vector<std::string>{"0044.cls", "0045.cls"}));
  // Blank lines are skipped; a line without ';' is the name whole.
  EXPECT_EQ(names("h\nh\n\n  \n0046.cls\n"), std::vector<std::string>{"0046.cls"});
  // Only one header line: no class lines at all.
  EXPECT_EQ(names("h\n"), std::vector<std::string>{});
}

TEST(IndexFile, FlagsNamesWithAFolderPartAndKeepsLineNumbers) {
  const auto result = indexClassNames("h\nh\n../0044.cls;x\nC:0045.cls;y\n0046.cls;z\n");
  ASSERT_EQ(result.size(), 3u);
  EXPECT_TRUE(result[0].hasFolderPart);
  EXPECT_TRUE(result[1].hasFolderPart);
  EXPECT_FALSE(result[2].hasFolderPart);
  EXPECT_EQ(result[2].lineNumber, 5);
  EXPECT_EQ(indexFolderNameMessage(result[0]),
            "Index line 3: ../0044.cls is not a file of the current folder; skipped.\n");
}

TEST(IndexFile, NoNameEndsInCrAndRepeatsAreFlagged) {
  const auto result =
      indexClassNames("h\r\nh\n0044.cls;x\r\n0045.cls\r\n0044.CLS;again\n0044.cls\n");
  ASSERT_EQ(result.size(), 4u);
  EXPECT_EQ(result[1].name, "0045.cls");
  EXPECT_FALSE(result[0].repeated);
  EXPECT_FALSE(result[1].repeated);
  EXPECT_TRUE(result[2].repeated);
  EXPECT_TRUE(result[3].repeated);
  EXPECT_EQ(indexRepeatMessage(result[2]), "Index line 5: 0044.CLS is listed again; skipped.\n");
}

// A line whose file is missing takes no class: the next line of that class
// is worked on, and only a line after one whose file is there repeats.
TEST(IndexFile, ALineNamingNoFileDoesNotMakeALaterOneARepeat) {
  const auto present = [](const std::string& name) { return name != "0105.CLS"; };
  const auto result =
      indexClassNames("h\nh\n0105.CLS;gone\n0105.cls;real\n0105.Cls;again\n", present);
  ASSERT_EQ(result.size(), 3u);
  EXPECT_FALSE(result[0].repeated);
  EXPECT_FALSE(result[1].repeated);
  EXPECT_TRUE(result[2].repeated);
}

TEST(IndexFile, TheDescriptionFollowsTheFirstSemicolon) {
  const auto result =
      indexClassNames("h\nh\n0044.cls; door ;a\r\n0045.cls\r\n0046.cls;\n0047.cls;;x \r\n");
  ASSERT_EQ(result.size(), 4u);
  EXPECT_EQ(result[0].description, "door ;a");
  EXPECT_EQ(result[1].description, "");
  EXPECT_EQ(result[2].description, "");
  EXPECT_EQ(result[3].description, ";x");
}

TEST(IndexFile, LongLinesComeInPiecesOf255) {
  const std::string longName(300, 'a');
  const auto result = names("h\nh\n" + longName + ";x\n");
  ASSERT_EQ(result.size(), 2u);
  EXPECT_EQ(result[0], std::string(255, 'a'));
  EXPECT_EQ(result[1], std::string(45, 'a'));
}

}  // namespace
}  // namespace z4
