/*
 * Checks table parsing and substitution together, on tables written as string literals. The cases
 * cover the order of lines, the exact warnings, long tables and lines longer than one read piece.
 */
#include "format/character_table.h"

#include <gtest/gtest.h>

#include "format/class_layout.h"

namespace z4 {
namespace {

// The length of 1 deliberately disagrees with most texts, so a test can see that substitution
// leaves the field alone.
z4::EntryTable strings(std::initializer_list<std::string> texts) {
  z4::EntryTable entries;
  for (const std::string& text : texts) {
    z4::ListingEntry e;
    e.type = z4::kString;
    e.text = text;
    e.length = 1;
    entries.push_back(e);
  }
  return entries;
}

TEST(CharacterTable, SubstitutesWithoutChainingAndEarlierLineWins) {
  // x becomes 79, which is y, and is not looked up again to become z; y becomes 7A, z has no line
  // and stays, # becomes E9. The third line comes too late to make x an A, and the '=' in the
  // second is at the ignored position.
  const auto load = parseCharacterTable("79 x\n7a=y\n41 x\nE9 #\n");
  EXPECT_EQ(load.messages, "");
  z4::EntryTable entries = strings({"xyz#", "plain"});
  z4::ListingEntry jump;
  jump.type = z4::kJump52;
  jump.text = "x";  // only string entries change
  entries.push_back(jump);
  entries = applyCharacterTable(entries, load.value());
  EXPECT_EQ(entries[0].text, "yzz\xE9");
  EXPECT_EQ(entries[0].textLength(), 4);
  EXPECT_EQ(entries[0].length, 1);
  EXPECT_EQ(entries[1].text, "plain");
  EXPECT_EQ(entries[2].text, "x");
}

TEST(CharacterTable, ReportsLinesItCannotUse) {
  const auto load = parseCharacterTable("7E \n00 a\n0a b\n0D c\n\n41 q\n");
  EXPECT_EQ(load.messages,
            "Warning: line 1 of table.txt is too short to hold its character; skipped.\n"
            "Warning: line 2 of table.txt would put the byte 00 into a text, which a listing "
            "cannot carry; skipped.\n"
            "Warning: line 3 of table.txt would put the byte 0A into a text, which a listing "
            "cannot carry; skipped.\n"
            "Warning: line 4 of table.txt would put the byte 0D into a text, which a listing "
            "cannot carry; skipped.\n"
            "Warning: line 5 of table.txt is too short to hold its character; skipped.\n");
  EXPECT_EQ(load.value().codeFor['q'], 0x41);
  EXPECT_EQ(load.value().codeFor['a'], -1);
}

TEST(CharacterTable, NoLimitOfLinesAndTheLastLineCounts) {
  std::string data;
  for (int i = 0; i < 300; ++i) data += "41 A\n";  // the same character again and again
  // The last line has no line end and must still be read.
  data += "42 B\n43 A";                            // B first defined after line 256
  const auto load = parseCharacterTable(data);
  EXPECT_EQ(load.value().codeFor['B'], 0x42);
  EXPECT_EQ(load.value().codeFor['A'], 0x41);
  EXPECT_EQ(parseCharacterTable("44 d").value().codeFor['d'], 0x44);
  EXPECT_EQ(parseCharacterTable("").value().pairCount, 0);
  // CR LF files: the CR is the line end, not the character of a short line.
  EXPECT_EQ(parseCharacterTable("45 e\r\n46 f\r\n").value().codeFor['f'], 0x46);
}

TEST(CharacterTable, LongLinesMakeAPairForEachPiece) {
  // The first four characters and 251 dashes make 255, which fills one piece, so "42 b" starts the
  // next and is read as a pair.
  const std::string line = "41 a" + std::string(251, '-') + "42 b" + "\n";
  const auto load = parseCharacterTable(line);
  EXPECT_EQ(load.value().codeFor['a'], 0x41);
  EXPECT_EQ(load.value().codeFor['b'], 0x42);
}

}  // namespace
}  // namespace z4
