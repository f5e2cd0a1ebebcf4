// Layout of a class file nnnn.cls and the one table of its instruction set.
//
//   offset  size  field
//        0     4  first length word   (moves with the code area)
//        4     4  file length         (whole file, header included)
//        8     4  second length word  (moves with the code area)
//       12   128  routine table       (32 slots of 32 bits: routine addresses)
//      140   ...  code area           (instructions, to the end of the file)
//
// All numbers are little-endian. An address counts from file offset 12, so
// the first instruction, at file offset 140, is address 0x0080. Routine
// operands are 16 bits wide, so the tools work with addresses 0 to 0xFFFF.
//
// Each instruction is an opcode byte and a fixed number of operand bytes,
// except the string instruction 0x0D: a 16-bit text length n, n text bytes
// and a terminator byte. Eight opcodes make listing entries; the others are
// stepped over by their length; the rest are unrecognised.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace z4 {

inline constexpr std::size_t kHeaderSize = 140;
inline constexpr std::size_t kFirstLengthWordOffset = 0;
inline constexpr std::size_t kFileLengthOffset = 4;
inline constexpr std::size_t kSecondLengthWordOffset = 8;
inline constexpr std::size_t kRoutineTableOffset = 12;
inline constexpr int kRoutineSlots = 32;
// The file offset of routine-table slot `slot` (0 to 31), 4 bytes each.
inline constexpr std::size_t routineSlotOffset(int slot) {
  return kRoutineTableOffset + 4 * static_cast<std::size_t>(slot);
}
// File offset of address 0; the first instruction is address 0x0080.
inline constexpr std::int32_t kAddressBase = 12;
inline constexpr std::int32_t kFirstAddress = 0x80;
inline constexpr std::int32_t kLastAddress = 0xFFFF;

// Entry types, the first field of every listing line.
enum EntryType : int {
  kRoutineStart = 1,
  kString = 2,
  kJump52 = 3,
  kJump51 = 4,
  kCall = 5,
  kSpawn57 = 6,
  kSpawn58 = 7,
  kOutOfRangeJump8 = 8,
  kOutOfRangeJump9 = 9,
  kJump75 = 10,
};

// The instruction a routine begins with, whose address the routine table
// and the calls name.
inline constexpr std::uint8_t kRoutineStartOpcode = 0x5A;
inline constexpr std::uint8_t kStringOpcode = 0x0D;
// String instruction: opcode, 16-bit length, text, terminator.
inline constexpr int kStringOverhead = 4;
inline constexpr int kStringTextAt = 3;

enum class OpcodeKind : std::uint8_t { kUnrecognised, kPlain, kEntry };

// Where an entry-making instruction keeps the operands a listing carries.
// Positions count from the opcode byte; -1 when the instruction has none.
struct EntryEncoding {
  int entryType = 0;
  // The instruction's length in bytes; for the string, without its text.
  int fixedLength = 0;
  int classAt = -1;
  int routineAt = -1;
  int spanAt = -1;
  int offsetAt = -1;
};

struct OpcodeInfo {
  OpcodeKind kind = OpcodeKind::kUnrecognised;
  int operandBytes = 0;  // kPlain only
  EntryEncoding entry;   // kEntry only
};

// The instruction set: one row per opcode value 0x00 to 0xFF.
const OpcodeInfo& opcodeInfo(std::uint8_t opcode);

// Whether `opcode` is the instruction an entry of `entryType` stands for
// (out-of-range jumps 8 and 9 may come from either 0x51 or 0x52).
bool opcodeMatchesEntryType(std::uint8_t opcode, int entryType);

// The encoding of the instruction an entry of `entryType` stands for (for
// the out-of-range jumps 8 and 9, that of 0x52, which has the same form as
// 0x51); nothing for a type that is no entry type.
const EntryEncoding* encodingOfEntryType(int entryType);

// The length of the instruction whose opcode is at `pos` of the class bytes:
// its opcode and operands, a string with its text and terminator, 1 for an
// unrecognised opcode. May reach past the end of a class cut short.
std::size_t instructionLength(std::string_view data, std::size_t pos);

// The length of every instruction by opcode, for walks over whole classes;
// 0 for the string instruction, whose length depends on its text.
const std::array<std::uint8_t, 256>& fixedInstructionLengths();

// The length of each plain instruction by opcode, 0 for an opcode that makes
// an entry and for an unrecognised one: the scan skips the plain
// instructions, most of a class's bytes, with one look-up each, and looks at
// every other opcode.
const std::array<std::uint8_t, 256>& plainInstructionLengths();

// The length of each instruction that makes no listing entry by opcode, 1
// for an unrecognised opcode (one byte, as instructionLength), 0 for one
// that makes an entry: what the landing proof steps over unlooked-at.
const std::array<std::uint8_t, 256>& entrylessInstructionLengths();

// Where a jump lands, as an address: a 0x51 or 0x52 offset counts from the
// address after the jump (the jump's address + 3) and is signed (0000-7FFF
// forward, 8000-FFFF backward); a 0x75 offset counts from the jump's own
// address, forward. Under these readings the recalculation moves every jump
// whose target is an instruction start exactly. Nothing for other opcodes.
std::optional<std::int64_t> jumpTarget(std::uint8_t opcode, std::int64_t address,
                                       std::uint32_t offset);
// The readings of jump offsets, each meaning under one name.
//
// The largest offset of a 0x51 or 0x52 jump that reaches forward; 8000 to
// FFFF reach backward. The jump-range check, the recalculation and the
// landing proof all split there.
inline constexpr std::int64_t kLastForwardJumpOffset = 0x7FFF;
// The jump-range check takes a backward jump's bound as address + offset -
// FFFF: FFFF reaches the jump itself.
inline constexpr std::int64_t kJumpRangeBackwardBase = 0xFFFF;
// The recalculation walks back from a backward jump over the entries above
// address + offset - 65537, the bound by which a recalculated backward
// offset is defined.
inline constexpr std::int64_t kRecalcBackwardBase = 65537;
// Jumps out of the class (entry types 8 and 9) are recalculated with a
// threshold and base of their own, as the tools cannot see where they land:
// their bound is address + offset, less 65533 for an offset up to 32766.
inline constexpr std::int64_t kOutOfRangeLastForwardOffset = 32766;
inline constexpr std::int64_t kOutOfRangeBase = 65533;

// What an entry type is: the questions the reader, the recalculation, the
// external lookup and the checks ask of it.
inline constexpr bool isJumpEntry(int type) {
  return type == kJump52 || type == kJump51 || type == kOutOfRangeJump8 ||
         type == kOutOfRangeJump9 || type == kJump75;
}
// The jumps within the class whose offset reads both ways (0x52, 0x51):
// 0000-7FFF forward, 8000-FFFF backward (see jumpTarget).
inline constexpr bool isTwoWayJumpEntry(int type) { return type == kJump52 || type == kJump51; }
inline constexpr bool isOutOfRangeJumpEntry(int type) {
  return type == kOutOfRangeJump8 || type == kOutOfRangeJump9;
}
inline constexpr bool isCallOrSpawnEntry(int type) {
  return type == kCall || type == kSpawn57 || type == kSpawn58;
}

// Little-endian access to a byte buffer; bytes beyond `data` count as zero.
std::uint32_t readU16(std::string_view data, std::size_t at);
std::uint32_t readU32(std::string_view data, std::size_t at);

// Little-endian writes, their counterparts: appended to `out`, or over the
// bytes at `at` (which must be there).
void appendU16(std::string& out, std::uint32_t value);
void writeU16(std::string& data, std::size_t at, std::uint32_t value);
void writeU32(std::string& data, std::size_t at, std::uint32_t value);

}  // namespace z4
