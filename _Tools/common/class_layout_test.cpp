/*
 * Checks the built instruction table through its public lookups, first by totals over all 256
 * opcodes, then by sampled rows, and then the zero-padding of the little-endian readers. Expected
 * numbers are written out here instead of being taken from the table's own rows, so a changed row
 * shows up as a failure.
 */
#include "class_layout.h"

#include <gtest/gtest.h>

#include <map>

namespace z4 {
namespace {

// Each opcode is counted once from the finished table, so one listed in two rows makes a total
// fall short. The 83 plain and 8 entry opcodes leave 165 unrecognised: 134 from 7A to FF, and 31
// scattered below.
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
  EXPECT_EQ(unrecognised, 31 + 134);
  for (int opcode = 0x7A; opcode < 256; ++opcode) {
    EXPECT_EQ(opcodeInfo(static_cast<std::uint8_t>(opcode)).kind, OpcodeKind::kUnrecognised);
  }
}

struct OpcodeCase {
  std::uint8_t opcode;
  OpcodeKind kind;
  int operandBytes;  // plain: operand bytes; entry: instruction length
  int entryType;
};

TEST(InstructionTable, SampledRows) {
  const OpcodeCase cases[] = {
      {0x00, OpcodeKind::kPlain, 1, 0},        {0x08, OpcodeKind::kPlain, 0, 0},
      {0x03, OpcodeKind::kPlain, 2, 0},        {0x09, OpcodeKind::kPlain, 3, 0},
      {0x0C, OpcodeKind::kPlain, 4, 0},        {0x76, OpcodeKind::kPlain, 4, 0},
      {0x74, OpcodeKind::kPlain, 1, 0},        {0x79, OpcodeKind::kPlain, 0, 0},
      {0x04, OpcodeKind::kUnrecognised, 0, 0}, {0x72, OpcodeKind::kUnrecognised, 0, 0},
      {0x5A, OpcodeKind::kEntry, 2, 1},        {0x0D, OpcodeKind::kEntry, 4, 2},
      {0x52, OpcodeKind::kEntry, 3, 3},        {0x51, OpcodeKind::kEntry, 3, 4},
      {0x11, OpcodeKind::kEntry, 5, 5},        {0x57, OpcodeKind::kEntry, 7, 6},
      {0x58, OpcodeKind::kEntry, 9, 7},        {0x75, OpcodeKind::kEntry, 5, 10},
  };
  for (const OpcodeCase& c : cases) {
    const OpcodeInfo& info = opcodeInfo(c.opcode);
    // The cast to int prints the opcode as a hex number; a uint8_t would print as a character.
    EXPECT_EQ(info.kind, c.kind) << std::hex << int(c.opcode);
    if (c.kind == OpcodeKind::kPlain) {
      EXPECT_EQ(info.operandBytes, c.operandBytes) << std::hex << int(c.opcode);
    }
    if (c.kind == OpcodeKind::kEntry) {
      EXPECT_EQ(info.entry.fixedLength, c.operandBytes) << std::hex << int(c.opcode);
      EXPECT_EQ(info.entry.entryType, c.entryType) << std::hex << int(c.opcode);
    }
  }
}

TEST(InstructionTable, OpcodeMatchesEntryType) {
  EXPECT_TRUE(opcodeMatchesEntryType(0x52, 3));
  EXPECT_FALSE(opcodeMatchesEntryType(0x52, 4));
  // An out-of-range type accepts both two-way jumps, but not 0x75.
  EXPECT_TRUE(opcodeMatchesEntryType(0x52, 8));
  EXPECT_TRUE(opcodeMatchesEntryType(0x51, 9));
  EXPECT_FALSE(opcodeMatchesEntryType(0x75, 8));
  // Opcode 00 is plain and its unused entry type is 0, so only the check of its kind makes this
  // false.
  EXPECT_FALSE(opcodeMatchesEntryType(0x00, 0));
}

TEST(InstructionTable, EncodingOfEntryType) {
  EXPECT_EQ(encodingOfEntryType(7)->fixedLength, 9);
  EXPECT_EQ(encodingOfEntryType(7)->spanAt, 5);
  EXPECT_EQ(encodingOfEntryType(9)->offsetAt, 1);
  EXPECT_EQ(encodingOfEntryType(2)->fixedLength, 4);
  // Type 0 is inside the lookup array but has no encoding, while 11 is just past its last type,
  // 10.
  EXPECT_EQ(encodingOfEntryType(0), nullptr);
  EXPECT_EQ(encodingOfEntryType(11), nullptr);
}

TEST(LittleEndian, ReadsAndPadsWithZero) {
  const std::string data("\x34\x12\x78\x56", 4);
  EXPECT_EQ(readU16(data, 0), 0x1234u);
  EXPECT_EQ(readU32(data, 0), 0x56781234u);
  // Only the low byte exists here; the missing high byte reads as zero.
  EXPECT_EQ(readU16(data, 3), 0x56u);
  EXPECT_EQ(readU16(data, 9), 0u);
}

}  // namespace
}  // namespace z4
