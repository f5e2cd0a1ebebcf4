/*
 * Checks decoding and naming of code points, mostly at the edges of valid UTF-8.
 */
#include "support/utf8.h"

#include <gtest/gtest.h>

namespace z4 {
namespace {

TEST(DecodeUtf8, WellFormedSequencesOnly) {
  EXPECT_EQ(decodeUtf8("\xC3\xA9", 0)->value, 0xE9u);
  EXPECT_EQ(decodeUtf8("\xE2\x82\xAC", 0)->value, 0x20ACu);
  EXPECT_EQ(decodeUtf8("\xF0\x9F\x98\x80", 0)->length, 4u);
  // In order: overlong two- and three-byte forms, surrogate U+D800, U+110000, a lone continuation
  // byte, a sequence cut short.
  for (const char* bad :
       {"\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80", "\xC3"}) {
    EXPECT_FALSE(decodeUtf8(bad, 0)) << bad;
  }
  EXPECT_EQ(codePointName(0xE9), "U+00E9");
  EXPECT_EQ(codePointName(0x1F600), "U+1F600");
  EXPECT_EQ(codePointName(0x10FFFF), "U+10FFFF");
}

}  // namespace
}  // namespace z4
