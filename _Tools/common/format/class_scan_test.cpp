/*
 * Builds small class files byte by byte and checks what scanClass makes of them: the entries with
 * their fields, the messages gathered on the walk, and the refusal. ClassBuilder puts the first
 * instruction at address 0x80, so each expected address follows from the sizes of the instructions
 * before it. Messages and refusals are compared as whole texts, apart from one search for an
 * address, so a change of wording or of order fails here.
 */
#include "format/class_scan.h"

#include <gtest/gtest.h>

#include "class_builder.h"

namespace z4 {
namespace {

using z4test::ClassBuilder;

// Sizes set the addresses: the routine start takes 2 bytes, so the string is at 0x82; the string
// takes 4 bytes besides its 5 of text, so the 0x52 jump is at 0x8B; that jump takes 3, so the raw
// bytes begin at 0x8E.
TEST(ScanClass, RecordsEveryEntryMakingInstruction) {
  const std::string bytes = ClassBuilder()
                                .routineStart()
                                .string("Hello")
                                .jump52(0x0003)
                                .raw({0x08, 0x00, 0x01, 0x03, 0xAA, 0xBB, 0x0C, 1, 2, 3, 4})
                                .call(0x0044, 0x0080)
                                .spawn57(0x0012, 0x00FF)
                                .spawn58(0x0044, 0x0080, 0x0012)
                                .jump51(0xFFF0)
                                .jump75(0x1234)
                                .build();
  const auto scan = scanClass(bytes, "0044.cls");
  EXPECT_EQ(scan.messages, "");
  EXPECT_EQ(scan.refusal, "");
  // The size is that of the whole file, with the bytes before 0x80 counted in.
  EXPECT_EQ(scan.value().classSize, static_cast<std::int32_t>(bytes.size()));
  ASSERT_EQ(scan.value().entries.size(), 8u);
  const auto& e = scan.value().entries;
  EXPECT_EQ(e[0].type, 1);
  EXPECT_EQ(e[0].routine, 0x80);
  EXPECT_EQ(e[1].type, 2);
  EXPECT_EQ(e[1].address, 0x82);
  EXPECT_EQ(e[1].length, 5);
  EXPECT_EQ(e[1].text, "Hello");
  EXPECT_EQ(e[2].type, 3);
  EXPECT_EQ(e[2].address, 0x8B);
  EXPECT_EQ(e[2].offset, 3);
  // 0x08, 0x00 xx, 0x03 xx xx and 0x0C xx xx xx xx are stepped over: 11 bytes.
  EXPECT_EQ(e[3].type, 5);
  EXPECT_EQ(e[3].address, 0x8E + 11);
  EXPECT_EQ(e[3].classNumber, 0x44);
  EXPECT_EQ(e[3].routine, 0x80);
  EXPECT_EQ(e[4].type, 6);
  EXPECT_EQ(e[4].classNumber, 0x12);
  EXPECT_EQ(e[4].routine, 0xFF);
  EXPECT_EQ(e[5].type, 7);
  EXPECT_EQ(e[5].span, 0x12);
  EXPECT_EQ(e[6].type, 4);
  EXPECT_EQ(e[6].offset, 0xFFF0);
  EXPECT_EQ(e[7].type, 10);
  EXPECT_EQ(e[7].offset, 0x1234);
  EXPECT_EQ(e[7].address, e[6].address + 3);
}

TEST(ScanClass, EmptyAndShortClassesHaveNoEntries) {
  EXPECT_TRUE(scanClass(ClassBuilder().build(), "a.cls").value().entries.empty());
  // Twenty bytes end before address 0x80, so the walk has no instruction to read; the result is an
  // empty table, not a missing value.
  EXPECT_TRUE(scanClass(std::string(20, '\x5A'), "a.cls").value().entries.empty());
}

// Stepping one byte past an unknown opcode keeps the walk going: 0x04 at 0x80 and 0xAB at 0x81 are
// each reported, and the routine start is still found at 0x82.
TEST(ScanClass, UnrecognisedOpcodesTakeOneByte) {
  const auto scan = scanClass(ClassBuilder().raw({0x04, 0xAB}).routineStart().build(), "a");
  EXPECT_EQ(scan.messages, "Function NOT FOUND: 0x04\nFunction NOT FOUND: 0xAB\n");
  ASSERT_EQ(scan.value().entries.size(), 1u);
  EXPECT_EQ(scan.value().entries[0].address, 0x82);
}

// An empty string still takes 4 bytes, 0x80 to 0x83, which puts the second one at 0x84. That one
// is stepped over by its stated length, 5 + 4 = 9 bytes, not by its shorter text; otherwise the
// walk would read the bytes after the zero as opcodes.
TEST(ScanClass, StringsOfLengthZeroAndWithAZeroByte) {
  const auto scan = scanClass(
      ClassBuilder().string("").string(std::string("ab\0cd", 5)).routineStart().build(), "a.cls");
  ASSERT_EQ(scan.value().entries.size(), 3u);
  EXPECT_EQ(scan.value().entries[0].length, 0);
  EXPECT_EQ(scan.value().entries[0].text, "");
  EXPECT_EQ(scan.value().entries[1].address, 0x84);
  EXPECT_EQ(scan.value().entries[1].length, 5);
  EXPECT_EQ(scan.value().entries[1].text, "ab");
  EXPECT_EQ(scan.value().entries[2].address, 0x84 + 9);
  EXPECT_EQ(scan.messages,
            "Warning: string at [0084] of a.cls holds a zero byte before its end; the rebuilt "
            "class will lose the text after it.\n");
  EXPECT_EQ(scan.refusal, "");
  // The last instruction, ending exactly at the end of the file, warns too;
  // one byte cut off, it is an instruction cut short instead.
  const std::string last = ClassBuilder().string(std::string("ab\0cd", 5)).build();
  EXPECT_EQ(scanClass(last, "b.cls").messages,
            "Warning: string at [0080] of b.cls holds a zero byte before its end; the rebuilt "
            "class will lose the text after it.\n");
  // The byte cut off is the terminator, so the zero byte inside the text is still there, yet the
  // cut-short warning is the only one given.
  EXPECT_EQ(scanClass(last.substr(0, last.size() - 1), "c.cls").messages,
            "Warning: instruction at [0080] of c.cls is cut short by the end of the file; its "
            "missing bytes count as zero.\n");
}

TEST(ScanClass, InstructionsCutShortByTheEndOfTheFile) {
  // A call with only its class number, then nothing.
  auto scan = scanClass(ClassBuilder().raw({0x11, 0x44, 0x00, 0x80}).build(), "a.cls");
  // Operands are stored low byte first: 0x44 0x00 reads as 0x0044, and the lone 0x80 is the low
  // half of the routine address.
  ASSERT_EQ(scan.value().entries.size(), 1u);
  EXPECT_EQ(scan.value().entries[0].classNumber, 0x44);
  EXPECT_EQ(scan.value().entries[0].routine, 0x80);  // the missing high byte counts as zero
  EXPECT_EQ(scan.messages,
            "Warning: instruction at [0080] of a.cls is cut short by the end of the file; its "
            "missing bytes count as zero.\n");
  // A string whose text runs past the end keeps what is there.
  scan = scanClass(ClassBuilder().raw({0x0D, 0x10, 0x00, 'a', 'b'}).build(), "a.cls");
  ASSERT_EQ(scan.value().entries.size(), 1u);
  // The length stays the stated 0x10 although two bytes of text are left, so length and text size
  // may differ in an entry.
  EXPECT_EQ(scan.value().entries[0].length, 0x10);
  EXPECT_EQ(scan.value().entries[0].text, "ab");
  EXPECT_EQ(scan.messages,
            "Warning: instruction at [0080] of a.cls is cut short by the end of the file; its "
            "missing bytes count as zero.\n");
  // A plain instruction cut short makes no entry but is reported too.
  scan = scanClass(ClassBuilder().raw({0x0C, 0x01}).build(), "a.cls");
  EXPECT_TRUE(scan.value().entries.empty());
  EXPECT_NE(scan.messages.find("[0080]"), std::string::npos);
}

// Both refusals look at the carried text, the bytes before the first zero byte, and not at the
// stated length. A text of 8191 characters passes and one of 8192 does not.
TEST(ScanClass, RefusesStringsAListingCannotCarry) {
  auto scan = scanClass(ClassBuilder().routineStart().string("a\nb").build(), "a.cls");
  EXPECT_EQ(scan.refusal,
            "Error: string at [0082] of a.cls holds a line feed, which a listing line cannot "
            "carry; no listing written.\n");
  // A line feed after a zero byte is not part of the carried text.
  scan = scanClass(ClassBuilder().string(std::string("a\0\n", 3)).build(), "a.cls");
  EXPECT_EQ(scan.refusal, "");
  scan = scanClass(ClassBuilder().string(std::string(8192, 'x')).build(), "a.cls");
  EXPECT_EQ(scan.refusal,
            "Error: string at [0080] of a.cls is longer than 8191 characters; no listing "
            "written.\n");
  scan = scanClass(ClassBuilder().string(std::string(8191, 'x')).build(), "a.cls");
  EXPECT_EQ(scan.refusal, "");
  EXPECT_EQ(scan.value().entries[0].text.size(), 8191u);
  // A long stated length is fine when the text ends at a zero byte early.
  scan = scanClass(ClassBuilder().string("ab" + std::string(9000, '\0')).build(), "a.cls");
  EXPECT_EQ(scan.refusal, "");
  EXPECT_EQ(scan.value().entries[0].length, 9002);
}

// Each routine start makes one entry, so 65536 of them are one more than the limit: the smallest
// count that is refused.
TEST(ScanClass, RefusesMoreThan65535Entries) {
  ClassBuilder builder;
  for (int i = 0; i < 65536; ++i) builder.routineStart();
  const auto scan = scanClass(builder.build(), "big.cls");
  EXPECT_EQ(scan.refusal, "Error: big.cls makes more than 65535 entries; no listing written.\n");
}

}  // namespace
}  // namespace z4
