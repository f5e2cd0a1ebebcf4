#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>

#include "format/class_layout.h"

namespace z4 {
namespace {

// The instruction table of the class format, by action, transcribed from
// the format apart from the product's table: -1 for an entry-making
// instruction, -2 for an unrecognised opcode, else the operand bytes.
std::array<int, 256> formatOperandBytes() {
  std::array<int, 256> bytes{};
  bytes.fill(-2);  // 7A to FF and the gaps below are unrecognised
  const auto put = [&](int value, std::initializer_list<int> opcodes) {
    for (const int op : opcodes) bytes[static_cast<std::size_t>(op)] = value;
  };
  put(0, {0x08, 0x12, 0x14, 0x15, 0x16, 0x17, 0x1C, 0x1E, 0x20, 0x22, 0x24, 0x26, 0x28, 0x29,
          0x2A, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x32, 0x34, 0x36, 0x39, 0x3A, 0x3B, 0x3C, 0x3D,
          0x50, 0x53, 0x59, 0x5D, 0x5E, 0x5F, 0x60, 0x61, 0x6B, 0x6D, 0x73, 0x77, 0x78, 0x79});
  put(1, {0x00, 0x01, 0x02, 0x0A, 0x19, 0x1A, 0x1B, 0x3E, 0x3F, 0x40, 0x41, 0x43, 0x4B,
          0x4C, 0x4D, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x69, 0x6E, 0x6F, 0x74});
  put(2, {0x03, 0x0B, 0x0E, 0x38, 0x42, 0x44, 0x45, 0x54, 0x6C});
  put(3, {0x09, 0x0F, 0x4E, 0x4F, 0x70});
  put(4, {0x0C, 0x76});
  put(-1, {0x0D, 0x11, 0x51, 0x52, 0x57, 0x58, 0x5A, 0x75});
  return bytes;
}

// The scan skips only plain instructions through its table and must look
// at every other opcode; the landing proof steps over an unrecognised one
// as a single byte. A length wrong in either walks the class off its
// instructions.
TEST(InstructionLengths, EachTableCountsWhatItsNameSays) {
  const std::array<int, 256> format = formatOperandBytes();
  const std::array<std::uint8_t, 256>& plain = plainInstructionLengths();
  const std::array<std::uint8_t, 256>& entryless = entrylessInstructionLengths();
  for (std::size_t op = 0; op < format.size(); ++op) {
    const int operands = format[op];
    const int wantPlain = operands >= 0 ? 1 + operands : 0;
    const int wantEntryless = operands >= 0 ? 1 + operands : operands == -2 ? 1 : 0;
    EXPECT_EQ(plain[op], wantPlain) << "opcode " << op;
    EXPECT_EQ(entryless[op], wantEntryless) << "opcode " << op;
  }
}

}  // namespace
}  // namespace z4
