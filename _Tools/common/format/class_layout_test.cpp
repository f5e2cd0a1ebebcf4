/*
 * Checks the instruction table against a second transcription of the format, made of a character
 * grid for kinds and plain lengths and a row list for the entry-making opcodes. The same
 * transcription is then held against the table the test checkers use, so that both tables are
 * measured by one yardstick. Smaller tests cover the look-ups by entry type, with their
 * out-of-range cases, and little-endian reads past the end of the data.
 */
#include "format/class_layout.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>

#include "opcode_forms.h"

namespace z4 {
namespace {

// Counts the opcodes of each kind, so an opcode dropped from a row or moved to a row of another
// operand count shows up even before the rows are compared one by one.
TEST(InstructionTable, GivesEveryOpcodeItsKindAndLength) {
  std::map<int, int> plainByOperands;
  int entries = 0;
  int unrecognised = 0;
  for (int opcode = 0; opcode < 256; ++opcode) {
    const OpcodeInfo& info = opcodeInfo(static_cast<std::uint8_t>(opcode));
    switch (info.kind) {
      case OpcodeKind::kPlain:
        ++plainByOperands[info.operandBytes];
        break;
      case OpcodeKind::kEntry:
        ++entries;
        break;
      case OpcodeKind::kUnrecognised:
        ++unrecognised;
        break;
    }
  }
  EXPECT_EQ(plainByOperands, (std::map<int, int>{{0, 42}, {1, 25}, {2, 9}, {3, 5}, {4, 2}}));
  EXPECT_EQ(entries, 8);
  // The 134 are the opcodes 7A to FF, checked singly below; the 31 are gaps under 7A. With 83
  // plain opcodes and 8 entries the sum is 256.
  EXPECT_EQ(unrecognised, 31 + 134);
  for (int opcode = 0x7A; opcode < 256; ++opcode) {
    EXPECT_EQ(opcodeInfo(static_cast<std::uint8_t>(opcode)).kind, OpcodeKind::kUnrecognised);
  }
}

// The instruction set transcribed from the class format, one character an
// opcode, 16 a line: the length of a plain instruction (its opcode and 0 to
// 4 operand bytes), E for an entry-making one (kEntries), '.' unrecognised.
constexpr std::string_view kFormatGrid =
    "2223....14235E34"                                                   // 00
    ".E1.1111.2221.1."                                                   // 10
    "1.1.1.1.111.1111"                                                   // 20
    "1.1.1.1.31111122"                                                   // 30
    "223233.....22244"                                                   // 40
    "1EE13..EE1E..111"                                                   // 50
    "11222222.2.13122"                                                   // 60
    "4..12E5111......"                                                   // 70
    "................................................................"   // 80-BF
    "................................................................";  // C0-FF

struct EntryRow {
  std::uint8_t opcode;
  int entryType;
  int length;  // a string's without its text
  int classAt, routineAt, spanAt, offsetAt;
};
// Entry types are written as numbers rather than as the EntryType constants, so a changed constant
// makes the comparison fail.
constexpr EntryRow kEntries[] = {
    {0x5A, 1, 2, -1, -1, -1, -1}, {0x0D, 2, 4, -1, -1, -1, -1}, {0x52, 3, 3, -1, -1, -1, 1},
    {0x51, 4, 3, -1, -1, -1, 1},  {0x11, 5, 5, 1, 3, -1, -1},   {0x57, 6, 7, 3, 5, -1, -1},
    {0x58, 7, 9, 1, 3, 5, -1},    {0x75, 10, 5, -1, -1, -1, 3},
};

// Null means the opcode has no row; callers assert on that before they read the row.
const EntryRow* entryRow(int opcode) {
  for (const EntryRow& row : kEntries) {
    if (row.opcode == opcode) return &row;
  }
  return nullptr;
}

// The instruction at the start of a class cut right after it, a string
// with a text of 5 bytes.
std::size_t lengthOfLoneInstruction(int opcode) {
  // The bytes 05 00 are the text length if the opcode is a string, and are ignored otherwise. The
  // text itself is absent, since the length comes from the stated number and not from the bytes
  // present.
  const std::string bytes{static_cast<char>(opcode), '\x05', '\0'};
  return instructionLength(bytes, 0);
}

TEST(InstructionTable, EveryRowIsTheFormats) {
  // Asserted first because the loop uses the opcode as an index into the grid; a line one
  // character short would also shift the cells after it.
  ASSERT_EQ(kFormatGrid.size(), 256u);
  for (int opcode = 0; opcode < 256; ++opcode) {
    SCOPED_TRACE(testing::Message() << "opcode " << std::hex << opcode);
    const OpcodeInfo& info = opcodeInfo(static_cast<std::uint8_t>(opcode));
    const char cell = kFormatGrid[static_cast<std::size_t>(opcode)];
    const int fixed = fixedInstructionLengths()[static_cast<std::size_t>(opcode)];
    if (cell == '.') {
      EXPECT_EQ(info.kind, OpcodeKind::kUnrecognised);
      EXPECT_EQ(lengthOfLoneInstruction(opcode), 1u);
      EXPECT_EQ(fixed, 1);
    } else if (cell != 'E') {
      // The digit counts the opcode byte too: the cell of 0x0C is 5, which stands for 4 operand
      // bytes.
      const int length = cell - '0';
      EXPECT_EQ(info.kind, OpcodeKind::kPlain);
      EXPECT_EQ(info.operandBytes, length - 1);
      EXPECT_EQ(lengthOfLoneInstruction(opcode), static_cast<std::size_t>(length));
      EXPECT_EQ(fixed, length);
    } else {
      const EntryRow* row = entryRow(opcode);
      // An assertion that ends the test here, as the row is dereferenced below.
      ASSERT_NE(row, nullptr);
      EXPECT_EQ(info.kind, OpcodeKind::kEntry);
      const EntryEncoding& e = info.entry;
      EXPECT_EQ(e.entryType, row->entryType);
      EXPECT_EQ(e.fixedLength, row->length);
      EXPECT_EQ(e.classAt, row->classAt);
      EXPECT_EQ(e.routineAt, row->routineAt);
      EXPECT_EQ(e.spanAt, row->spanAt);
      EXPECT_EQ(e.offsetAt, row->offsetAt);
      // The lone string has a stated text of 5 bytes, so its length is 4 + 5 = 9, while the fixed
      // table must hold 0 for it. The other entries have the same length in both.
      const bool string = row->entryType == 2;
      EXPECT_EQ(lengthOfLoneInstruction(opcode),
                static_cast<std::size_t>(row->length + (string ? 5 : 0)));
      EXPECT_EQ(fixed, string ? 0 : row->length);
    }
  }
}

// The checkers' own table (testsupport) must hold the format as well, or
// they would pass a product that shares its mistake.
TEST(InstructionTable, TheCheckersTableIsTheFormatsToo) {
  for (int opcode = 0; opcode < 256; ++opcode) {
    SCOPED_TRACE(testing::Message() << "opcode " << std::hex << opcode);
    const z4test::OpcodeForm& form = z4test::formOf(static_cast<std::uint8_t>(opcode));
    const char cell = kFormatGrid[static_cast<std::size_t>(opcode)];
    if (cell == '.') {
      EXPECT_EQ(form.kind, z4test::FormKind::kUnrecognised);
      EXPECT_EQ(form.length, 1);
    } else if (cell != 'E') {
      EXPECT_EQ(form.kind, z4test::FormKind::kPlain);
      // The checkers' length counts the opcode byte, so it equals the digit itself, unlike
      // operandBytes, which is one less.
      EXPECT_EQ(form.length, cell - '0');
    } else {
      const EntryRow* row = entryRow(opcode);
      ASSERT_NE(row, nullptr);
      EXPECT_EQ(form.kind, z4test::FormKind::kEntry);
      EXPECT_EQ(form.entryType, row->entryType);
      EXPECT_EQ(form.length, row->length);
      EXPECT_EQ(form.classAt, row->classAt);
      EXPECT_EQ(form.routineAt, row->routineAt);
      EXPECT_EQ(form.spanAt, row->spanAt);
      EXPECT_EQ(form.offsetAt, row->offsetAt);
    }
  }
}

TEST(InstructionTable, OpcodeMatchesEntryType) {
  EXPECT_TRUE(opcodeMatchesEntryType(0x52, 3));
  EXPECT_FALSE(opcodeMatchesEntryType(0x52, 4));
  EXPECT_TRUE(opcodeMatchesEntryType(0x52, 8));
  EXPECT_TRUE(opcodeMatchesEntryType(0x51, 9));
  // An out-of-range jump stands for 0x51 or 0x52 only, so the jump 0x75 must not match type 8.
  EXPECT_FALSE(opcodeMatchesEntryType(0x75, 8));
  // Opcode 0x00 is plain and its unused entry type is 0, so this holds only if the kind is tested
  // before the types are compared.
  EXPECT_FALSE(opcodeMatchesEntryType(0x00, 0));
}

TEST(InstructionTable, EncodingOfEntryType) {
  EXPECT_EQ(encodingOfEntryType(7)->fixedLength, 9);
  EXPECT_EQ(encodingOfEntryType(7)->spanAt, 5);
  EXPECT_EQ(encodingOfEntryType(9)->offsetAt, 1);
  EXPECT_EQ(encodingOfEntryType(2)->fixedLength, 4);
  // Type 0 lies within the look-up array but has no encoding, while 11 is one past the last type,
  // 10; both must give null.
  EXPECT_EQ(encodingOfEntryType(0), nullptr);
  EXPECT_EQ(encodingOfEntryType(11), nullptr);
}

TEST(LittleEndian, ReadsAndPadsWithZero) {
  const std::string data("\x34\x12\x78\x56", 4);
  EXPECT_EQ(readU16(data, 0), 0x1234u);
  EXPECT_EQ(readU32(data, 0), 0x56781234u);
  // Only the low byte 56 is there; the missing high byte counts as zero. At 9 both bytes are
  // missing.
  EXPECT_EQ(readU16(data, 3), 0x56u);
  EXPECT_EQ(readU16(data, 9), 0u);
}

}  // namespace
}  // namespace z4
