#include "format/address_map.h"

#include <gtest/gtest.h>

namespace z4 {
namespace {

using Where = Landing::Where;

// Two changed strings: at 0090 "Hello" (5) grown to 12, at 00B0 with 4
// characters shrunk to 1; between and after them fixed instructions.
AddressMap twoStrings() {
  AddressMap map;
  map.addChangedString(0x90, 5, 12);  // text 0093-0097, terminator 0098
  map.addChangedString(0xB0, 4, 1);   // text 00B3-00B6, terminator 00B7
  map.setEnds(0xC0, 0xC0 + 7 - 3);
  return map;
}

TEST(AddressMap, TheOffsetRule) {
  const AddressMap map = twoStrings();
  struct Case {
    std::int64_t old;
    Where where;
    std::int64_t address;
  };
  const Case cases[] = {
      {0x7F, Where::kOutsideCode, 0},
      {0x80, Where::kMoved, 0x80},
      {0x8F, Where::kMoved, 0x8F},
      // The opcode and the length word of a changed string keep their place.
      {0x90, Where::kMoved, 0x90},
      {0x92, Where::kMoved, 0x92},
      {0x93, Where::kInChangedText, 0x90},
      {0x97, Where::kInChangedText, 0x90},
      {0x98, Where::kAtChangedTerminator, 0x90},
      // After the first string: its growth.
      {0x99, Where::kMoved, 0x99 + 7},
      {0xB0, Where::kMoved, 0xB0 + 7},
      {0xB2, Where::kMoved, 0xB2 + 7},
      {0xB3, Where::kInChangedText, 0xB0},
      {0xB7, Where::kAtChangedTerminator, 0xB0},
      {0xB8, Where::kMoved, 0xB8 + 4},
      // The end of the code maps to the new end; past it is outside.
      {0xC0, Where::kMoved, 0xC4},
      {0xC1, Where::kOutsideCode, 0},
  };
  for (const Case& c : cases) {
    const Landing landing = map.landing(c.old);
    EXPECT_EQ(landing.where, c.where) << std::hex << c.old;
    if (c.where != Where::kOutsideCode) {
      EXPECT_EQ(landing.address, c.address) << std::hex << c.old;
    }
  }
  EXPECT_EQ(map.landing(0xC0).address, map.newEnd());
}

TEST(AddressMap, AnEmptyChangedTextHasOnlyItsTerminator) {
  AddressMap map;
  map.addChangedString(0x80, 0, 3);
  map.setEnds(0x90, 0x93);
  EXPECT_EQ(map.landing(0x82).where, Where::kMoved);
  EXPECT_EQ(map.landing(0x83).where, Where::kAtChangedTerminator);
  EXPECT_EQ(map.landing(0x84).address, 0x87);
}

TEST(AddressMap, IdentityMovesNothing) {
  const AddressMap map = AddressMap::identity(0x100);
  EXPECT_FALSE(map.moves());
  for (const std::int64_t old : {0x80, 0xAB, 0x100}) {
    EXPECT_EQ(map.landing(old).where, Where::kMoved);
    EXPECT_EQ(map.landing(old).address, old);
  }
  EXPECT_EQ(map.landing(0x101).where, Where::kOutsideCode);
}

// The lookup table gives what the search of the whole map gives, for every
// target: strings packed several to a block, blocks with none, a string
// across a block's start, and the targets outside the code.
TEST(AddressMap, TheLookupGivesTheLanding) {
  AddressMap map;
  std::int64_t at = 0x84;
  for (int i = 0; i < 37; ++i) {
    const std::int64_t oldLength = i % 5;
    map.addChangedString(at, oldLength, (i * 7) % 9);
    at += 4 + oldLength + (i % 3) * 2;  // some strings right after the last
  }
  at += 0x70;  // blocks of fixed instructions after the last
  map.setEnds(at, at + 20);
  const AddressMap::Lookup lookup(map);
  for (std::int64_t target = 0x7E; target <= at + 2; ++target) {
    const Landing whole = map.landing(target);
    const Landing found = lookup.landing(target);
    ASSERT_EQ(found.where, whole.where) << std::hex << target;
    ASSERT_EQ(found.address, whole.address) << std::hex << target;
  }
  // An identity map has one block past its end too.
  const AddressMap identity = AddressMap::identity(0xA0);
  EXPECT_EQ(AddressMap::Lookup(identity).landing(0xA0).address, 0xA0);
  EXPECT_EQ(AddressMap::Lookup(identity).landing(0xA1).where, Where::kOutsideCode);
}

}  // namespace
}  // namespace z4
