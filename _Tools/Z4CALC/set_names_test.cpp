/*
 * Checks which names and class numbers come out of listing names, and which names are refused.
 */
#include "set_names.h"

#include <gtest/gtest.h>

namespace z4calc {
namespace {

TEST(SetNames, DerivesOutputNameAndClassNumber) {
  // A "txt" in a folder name must not be taken for the listing's own. Digits that are not
  // hexadecimal do not refuse a name: zz44.txt gives class 0.
  const std::tuple<const char*, const char*, std::int32_t> cases[] = {
      {"0044.txt", "0044.txt.new", 0x44},           {"00a1.txt", "00a1.txt.new", 0xA1},
      {"work/00A1.txt", "work/00A1.txt.new", 0xA1}, {"0044.txt.bak", "0044.txt.new", 0x44},
      {"0044.txt.new", "0044.txt.new", 0x44},       {"txt.d/0045.txt", "txt.d/0045.txt.new", 0x45},
      {"x0044_txt", "x0044_txt.new", 0x44},         {"zz44.txt", "zz44.txt.new", 0},
      {"0044.TXT", "0044.TXT.new", 0x44},           {"0044.Txt", "0044.Txt.new", 0x44},
  };
  for (const auto& [name, output, classNumber] : cases) {
    const auto names = setNames(name);
    // Stops the test here on a refusal, because the next lines dereference the result.
    ASSERT_TRUE(names) << name;
    EXPECT_EQ(names->input, name);
    EXPECT_EQ(names->output, output) << name;
    EXPECT_EQ(names->classNumber, classNumber) << name;
  }
}

TEST(SetNames, RefusesNamesWithoutAClassNumber) {
  // Characters of the folder do not count towards the five: a.txt has two before "txt", 44.txt
  // three.
  for (const char* name : {"044.txt", "txt", "0044.txt.d/a.txt", "work.txt/44.txt"}) {
    EXPECT_EQ(setNames(name), std::nullopt) << name;
  }
  EXPECT_EQ(noClassNumberMessage("a.txt"),
            "Error: no class number can be taken from the listing name a.txt; nothing "
            "written.\n");
}

}  // namespace
}  // namespace z4calc
