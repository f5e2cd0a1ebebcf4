/*
 * Checks parsing against a table of fields, and formatting at the edges of padding, sign and
 * 32-bit width.
 */
#include "support/numbers.h"

#include <gtest/gtest.h>

namespace z4 {
namespace {

struct NumberCase {
  const char* field;
  int base;
  std::int32_t value;
};

TEST(ParseNumber, ConvertsLikeTheListingReader) {
  // Parsing stops at the first character that is no digit of the base, so "0x12" gives 0 and
  // "12ab" in base 10 gives 12.
  const NumberCase cases[] = {
      {"0080", 16, 0x80}, {"ffff", 16, 0xFFFF}, {"FfFf", 16, 0xFFFF}, {" 12", 16, 0x12},
      {"-001", 16, -1},   {"+7", 16, 7},        {"zz", 16, 0},        {"", 16, 0},
      {"0x12", 16, 0},    {"12ab", 10, 12},     {"02", 10, 2},        {"1|", 10, 1},
      {"\t\r9", 10, 9},   {"-", 10, 0},
  };
  for (const NumberCase& c : cases) {
    EXPECT_EQ(parseNumber(c.field, c.base), c.value) << '"' << c.field << "\" base " << c.base;
  }
}

TEST(Hex, FormatsLikePrintfUpperCase) {
  EXPECT_EQ(hex(0x80), "0080");
  EXPECT_EQ(hex(0xABCDE), "ABCDE");
  EXPECT_EQ(hex(-1), "FFFFFFFF");
  EXPECT_EQ(hex(0x4, 2), "04");
  EXPECT_EQ(dec2(1), "01");
  EXPECT_EQ(dec2(10), "10");
  // Values outside 0 to 99 skip the two-digit path and come out unpadded.
  EXPECT_EQ(dec2(-5), "-5");
  EXPECT_EQ(dec2(123), "123");
  EXPECT_EQ(hex(0), "0000");
  EXPECT_EQ(hex(0xFFFFFFFFll + 1), "0000");  // only 32 bits, as "%X" of an int
}

}  // namespace
}  // namespace z4
