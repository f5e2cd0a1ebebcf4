/*
 * Checks by literal examples how file names are derived from class numbers or other names, each
 * table row printing its input on failure.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/names.h"

namespace z4 {
namespace {

// The names one tool derives for another's files: a slip here sends z4comp
// to compare against the wrong listing or the advice to name a file that
// z4calc never makes.
TEST(ToolNames, ListingsZ4calcLeavesForAClass) {
  // Numbers become four upper-case hex digits, padded with zeros.
  EXPECT_EQ(z4calcListingOfClassNumber(0x44), "0044.txt.new");
  EXPECT_EQ(z4calcListingOfClassNumber(0xAB), "00AB.txt.new");
  // The extension's case carries over (.CLS gives .TXT), the added .new stays lower case, and a
  // name without .cls only gains .new.
  const std::pair<const char*, const char*> cases[] = {
      {"0044.cls", "0044.txt.new"},
      {"0044.CLS", "0044.TXT.new"},
      {"g.cls/0044.cls", "g.cls/0044.txt.new"},
      {"0044", "0044.new"},
  };
  for (const auto& [className, listing] : cases) {
    EXPECT_EQ(z4calcListingOfClass(className), listing) << className;
  }
}

TEST(ToolNames, TheClassFileZ4poImportReadsForANumber) {
  EXPECT_EQ(z4poClassFileOfClassNumber(0x44), "0044.cls");
  EXPECT_EQ(z4poClassFileOfClassNumber(0xABCD), "ABCD.cls");
}

TEST(ToolNames, TheListingZ4compComparesAgainst) {
  // Only a lower-case .new is cut, and only when a name remains before it.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"0044.txt.new", "0044.txt"}, {"a/0044.TXT.new", "a/0044.TXT"}, {".new", std::nullopt},
      {"0044.txt", std::nullopt},   {"0044.txt.NEW", std::nullopt},
  };
  for (const auto& [listing, edited] : cases) {
    EXPECT_EQ(z4compEditedListingOf(listing), edited) << listing;
  }
}

TEST(ToolNames, ClassFilesAndFolders) {
  for (const char* name : {"0044.cls", "a.CLS", "x.Cls"}) EXPECT_TRUE(endsAsClassFileName(name));
  // A bare .cls has no name before its extension.
  for (const char* name : {".cls", "0044.cls.new", "0044.txt", "cls"}) {
    EXPECT_FALSE(endsAsClassFileName(name)) << name;
  }
  // The last slash of either kind ends the folder. A root keeps its slash, as C: alone means the
  // drive's current folder.
  const std::pair<const char*, const char*> folders[] = {
      {"0044.cls", ""},          {"game/0044.cls", "game"},
      {"a\\b/0044.cls", "a\\b"}, {"a/b\\0044", "a/b"},
      {"/0044.cls", "/"},        {"game/", "game"},
      {"C:\\0044.cls", "C:\\"},  {"C:\\game\\0044.cls", "C:\\game"},
  };
  for (const auto& [name, folder] : folders) EXPECT_EQ(folderOf(name), folder) << name;
}

TEST(ToolNames, TheListingZ4calcRecalculatesForAnIndexName) {
  // The last three characters are replaced whatever they are, so ls is too short; mixed-case Cls
  // gives lower-case txt.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"0044.cls", "0044.txt"}, {"0044.CLS", "0044.TXT"}, {"a/0044.Cls", "a/0044.txt"},
      {"0044.dat", "0044.txt"}, {"cls", "txt"},           {"ls", std::nullopt},
  };
  for (const auto& [name, listing] : cases) {
    EXPECT_EQ(z4calcListingOfIndexName(name), listing) << name;
  }
}

}  // namespace
}  // namespace z4
