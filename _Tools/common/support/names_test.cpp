/*
 * Checks the name rules with literal names and their expected results; no files are needed. Most
 * cases are tables walked by a loop, with std::nullopt standing for a name the rule must refuse
 * and the name printed when a check fails. The cases dwell on what a simple search would get
 * wrong: the piece inside a folder name, both kinds of separator, upper and mixed case, and a
 * piece that occurs twice.
 */
#include "support/names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

namespace z4 {
namespace {

TEST(Names, PiecesAreFoundInTheFileNamePartOnly) {
  EXPECT_EQ(findInFileNamePart("0044.cls", ".cls"), 4u);
  // The expected 10 counts from the start of the whole name: "a.cls/" takes 6 characters and
  // "0044" 4 more. A search that ignored folders would stop at 1.
  EXPECT_EQ(findInFileNamePart("a.cls/0044.cls", ".cls"), 10u);
  EXPECT_EQ(findInFileNamePart("a.cls\\0044.cls", ".cls"), 10u);
  EXPECT_EQ(findInFileNamePart("old.cls.d/0044", ".cls"), std::string_view::npos);
  // The dot at 0 belongs to the folder part. Searching starts at 2, after the backslash, and meets
  // the next dot at 8.
  EXPECT_EQ(findInFileNamePart(".\\QUOTES.DAT", "."), 8u);
  EXPECT_EQ(fileNamePartOf("0044.txt.new"), "0044.txt.new");
  EXPECT_EQ(fileNamePartOf("a.d\\b/0044.txt.new"), "0044.txt.new");
  EXPECT_EQ(fileNamePartOf("a/b\\0044"), "0044");
  EXPECT_EQ(fileNamePartOf("wf/"), "");
}

TEST(Names, NewFileNames) {
  EXPECT_EQ(newFileNameOf("sub/0044.CLS"), "sub/0044.CLS.new");
  EXPECT_EQ(newFileNameOf("0044.txt"), "0044.txt.new");
}

TEST(Names, FolderOrDrivePart) {
  EXPECT_FALSE(hasFolderOrDrivePart("0044.cls"));
  EXPECT_TRUE(hasFolderOrDrivePart("sub/0044.cls"));
  EXPECT_TRUE(hasFolderOrDrivePart("..\\0044.cls"));
  // There is no separator here, but the colon alone makes the name point to another drive.
  EXPECT_TRUE(hasFolderOrDrivePart("C:0044.cls"));
}

TEST(Names, ListingNameOfClassReplacesTheFirstClsOfTheFileNamePart) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"0044.cls", "0044.txt"},
      {"0044.cls.bak", "0044.txt.bak"},
      {"0044.cls.cls", "0044.txt.cls"},
      {"game.cls/0044.cls", "game.cls/0044.txt"},
      {"game.cls\\0044.cls", "game.cls\\0044.txt"},
      // Any case of .cls; the listing's "txt" in the case of the "cls".
      {"0044.CLS", "0044.TXT"},
      {"0044.Cls", "0044.txt"},
      {"game.cls/0044", std::nullopt},
  };
  for (const auto& [name, listing] : cases) EXPECT_EQ(listingNameOfClass(name), listing) << name;
}

// z4comp's names: a listing stands for its class and the new class beside
// it, and a batch line for the class up to its first .cls.
TEST(Names, Z4compNames) {
  const std::pair<const char*, std::optional<std::pair<std::string, std::string>>> listings[] = {
      {"0044.txt.new", std::pair{"0044.cls", "0044.cls.new"}},
      {"0044.TXT.new", std::pair{"0044.CLS", "0044.CLS.new"}},
      {"sub/0044.txt.x", std::pair{"sub/0044.cls", "sub/0044.cls.new"}},
      {"game.txt/0044.new", std::nullopt},
  };
  for (const auto& [name, want] : listings) {
    const std::optional<Z4compNames> names = z4compNamesOfListing(name);
    // ASSERT ends the test on a mismatch. Past it both sides hold a value or neither does, so
    // after the `continue` for an expected refusal, `names` may be dereferenced.
    ASSERT_EQ(names.has_value(), want.has_value()) << name;
    if (!want) continue;
    EXPECT_EQ(names->className, want->first) << name;
    EXPECT_EQ(names->newClassName, want->second) << name;
  }
  // Text after the first ".cls" is cut off, and the letters before the cut keep their case, as
  // 0044.CLS.bak shows.
  const std::pair<const char*, std::optional<std::string>> indexNames[] = {
      {"0044.cls", "0044.cls"},
      {"a.cls.cls", "a.cls"},
      {"0044.CLS.bak", "0044.CLS"},
      {"game.cls/0044", std::nullopt},
  };
  for (const auto& [name, want] : indexNames) {
    EXPECT_EQ(z4compClassOfIndexName(name), want) << name;
  }
}

// A backup's name and the file it keeps: the folder scan that finds the next
// number and the bench's floor both read names by this rule.
TEST(Names, BackupsAreNumberedAfterTheName) {
  EXPECT_EQ(backupNameOf("0044.txt", 3), "0044.txt.~3~");
  // Nine digits are the most a number may have, so 999999999 is read and the ten digits of
  // 1234567890 are refused. ".~3~" is refused because no file name is left before the mark, while
  // a.~1~.~2~ is a backup of a backup and loses only its last suffix.
  const std::pair<const char*, std::optional<std::pair<const char*, unsigned long>>> cases[] = {
      {"0044.txt.~3~", {{"0044.txt", 3}}},
      {"0044.txt.~12~", {{"0044.txt", 12}}},
      {"a.~1~.~2~", {{"a.~1~", 2}}},
      {"0044.txt.~999999999~", {{"0044.txt", 999999999}}},
      {"0044.txt.~1234567890~", std::nullopt},
      {"0044.txt.~~", std::nullopt},
      {"0044.txt.~3", std::nullopt},
      {"0044.txt.~x~", std::nullopt},
      {".~3~", std::nullopt},
      {"0044.txt~", std::nullopt},
  };
  for (const auto& [name, expected] : cases) {
    const std::optional<BackupOfName> got = backupOfName(name);
    ASSERT_EQ(got.has_value(), expected.has_value()) << name;
    if (!got) continue;
    EXPECT_EQ(got->name, expected->first) << name;
    EXPECT_EQ(got->number, expected->second) << name;
  }
}

}  // namespace
}  // namespace z4
