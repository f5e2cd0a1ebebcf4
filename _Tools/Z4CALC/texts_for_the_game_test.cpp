#include "texts_for_the_game.h"

#include <gtest/gtest.h>

#include "cli/game_files.h"
#include "files.h"

namespace z4calc {
namespace {

z4::ListingEntry text(std::int32_t address, std::string bytes) {
  z4::ListingEntry e;
  e.type = z4::kString;
  e.address = address;
  e.length = static_cast<std::int32_t>(bytes.size());
  e.text = std::move(bytes);
  return e;
}

// Twenty strings, each with a UTF-8 character of its own: a text that
// matches the class's text at its address is the game's bytes as it is; one
// matched against another address's text would need charmap.txt, which the
// folder lacks.
z4::EntryTable classStrings() {
  z4::EntryTable entries;
  for (int k = 0; k < 20; ++k) {
    entries.push_back(text(0x80 + 0x10 * k, "x\xC3" + std::string(1, static_cast<char>(0x80 + k))));
  }
  return entries;
}

TEST(TextsForTheGame, EachTextMeetsTheClassTextAtItsAddressInAnyOrder) {
  z4test::TempDir dir;
  z4test::InFolder inDir(dir.path());
  const z4::EntryTable fromClass = classStrings();
  const std::vector<std::vector<int>> orders = {
      {0, 1, 2, 3, 19},       // in order, then a long way on
      {19, 0, 18, 1, 17, 2},  // back and forth
      {5, 5, 4, 12, 11, 13},  // repeated and a step back
  };
  for (const std::vector<int>& order : orders) {
    z4::EntryTable listing;
    for (const int k : order) listing.push_back(fromClass[static_cast<std::size_t>(k)]);
    listing.push_back(text(0x85, "plain"));  // at no address of the class
    z4::CharMapFile charmap;
    const z4::Outcome<z4::EntryTable> shipped =
        textsForTheGame(listing, &fromClass, z4::CharacterTable(), charmap, "0044.txt");
    EXPECT_EQ(shipped.report(), "") << order[0];
    EXPECT_EQ(shipped.value().size(), listing.size());
  }
  // The text of 0x90 at 0x80 is no text of the class there.
  z4::CharMapFile charmap;
  const z4::Outcome<z4::EntryTable> moved = textsForTheGame(
      {text(0x80, fromClass[1].text)}, &fromClass, z4::CharacterTable(), charmap, "0044.txt");
  EXPECT_FALSE(moved.ok());
  EXPECT_NE(moved.refusal.find("0044.txt line 1: "), std::string::npos) << moved.refusal;
}

TEST(ZeroByteWarnings, NameTheLineAndAddressOfEachStringHoldingAZero) {
  const z4::EntryTable entries = {text(0x80, "ab"), text(0x86, std::string("a\0b", 3))};
  EXPECT_EQ(zeroByteWarnings(entries, "0044.txt"),
            "Warning: 0044.txt line 2: the string at [0086] holds a zero byte; the game will end "
            "its text there.\n");
}

}  // namespace
}  // namespace z4calc
