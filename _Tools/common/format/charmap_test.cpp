/*
 * Checks parseCharMap on one well-formed map and on lines that must refuse it, comparing the full
 * report.
 */
#include "format/charmap.h"

#include <gtest/gtest.h>

namespace z4 {
namespace {

// The data has a byte-order mark, CR LF ends, a comment and a blank line, none of which may
// disturb the pairs. Two bytes share é, and byte 41 is taken away from A.
TEST(ParseCharMap, TableFileLinesAsEditorsSaveThem) {
  const auto read = parseCharMap(
      "\xEF\xBB\xBF# letters\r\n82=\xC3\xA9\r\n\r\nE9=\xC3\xA9\r\n41=\xCE\xB1\r\n3D==\r\n",
      "charmap.txt");
  ASSERT_TRUE(read.ok()) << read.report();
  EXPECT_EQ(read.value().characterOf[0x82], "\xC3\xA9");
  EXPECT_EQ(read.value().characterOf[0xE9], "\xC3\xA9");
  EXPECT_EQ(read.value().byteOf.at(0xE9), 0x82);  // the first line for a character wins
  EXPECT_EQ(read.value().characterOf[0x41], "\xCE\xB1");
  EXPECT_EQ(read.value().byteOf.count('A'), 0u);   // byte 41 is alpha here, so A has none
  EXPECT_EQ(read.value().characterOf[0x42], "B");  // other ASCII stands for itself
  // In "3D==" the first '=' separates and the second is the character.
  EXPECT_EQ(read.value().characterOf[0x3D], "=");
  EXPECT_EQ(read.value().characterOf[0x80], "");
  // Bytes 80 and 0A have no line and lie outside 20 to 7E, so the ASCII fill leaves them empty.
  EXPECT_EQ(read.value().characterOf[0x0A], "");
}

// In order: a second character, a bad second digit, a missing '=', a cut-off UTF-8 sequence, and a
// well-formed line for a forbidden byte. The second case also shows that comment lines count in
// the line number.
TEST(ParseCharMap, RefusesWhatWouldPutWrongBytesIntoTheGame) {
  const std::pair<const char*, const char*> cases[] = {
      {"82=ab\n",
       "Error: charmap.txt line 1 is not of the form XX=c (two hexadecimal digits, "
       "'=', one character); the map is not used.\n"},
      {"# x\n8G=a\n",
       "Error: charmap.txt line 2 is not of the form XX=c (two hexadecimal "
       "digits, '=', one character); the map is not used.\n"},
      {"82 a\n",
       "Error: charmap.txt line 1 is not of the form XX=c (two hexadecimal digits, "
       "'=', one character); the map is not used.\n"},
      {"82=\xC3\n",
       "Error: charmap.txt line 1 is not of the form XX=c (two hexadecimal digits, "
       "'=', one character); the map is not used.\n"},
      {"0A=n\n",
       "Error: charmap.txt line 1 gives a character to byte 0A, which no listing "
       "line can carry; the map is not used.\n"},
  };
  for (const auto& [data, message] : cases) {
    const auto read = parseCharMap(data, "charmap.txt");
    EXPECT_FALSE(read.ok()) << data;
    EXPECT_EQ(read.report(), message) << data;
  }
}

}  // namespace
}  // namespace z4
