/*
 * Turns two short row lists, plain instructions grouped by operand count and entry-making ones
 * with their operand positions, into one 256-slot table indexed by opcode. Instruction lengths,
 * entry-type matches and jump targets are read from that table, and the three length tables are
 * derived from it once, on first use, then shared. A slot that no row fills stays unrecognised.
 * The little-endian helpers know nothing of opcodes; instructionLength uses readU16 for a string's
 * text length.
 */
#include "format/class_layout.h"

#include <array>

namespace z4 {

namespace {

struct PlainRow {
  int operandBytes;
  std::string_view opcodes;  // the opcode bytes of this row
};

// The row for one operand byte states its size, 25, because it begins with opcode 0x00, where a
// view made from the bare literal would end.
constexpr std::array<PlainRow, 5> kPlainRows{{
    {0,
     "\x08\x12\x14\x15\x16\x17\x1C\x1E\x20\x22\x24\x26\x28\x29\x2A\x2C\x2D\x2E\x2F\x30\x32"
     "\x34\x36\x39\x3A\x3B\x3C\x3D\x50\x53\x59\x5D\x5E\x5F\x60\x61\x6B\x6D\x73\x77\x78\x79"},
    {1, std::string_view("\x00\x01\x02\x0A\x19\x1A\x1B\x3E\x3F\x40\x41\x43\x4B\x4C\x4D\x62"
                         "\x63\x64\x65\x66\x67\x69\x6E\x6F\x74",
                         25)},
    {2, "\x03\x0B\x0E\x38\x42\x44\x45\x54\x6C"},
    {3, "\x09\x0F\x4E\x4F\x70"},
    {4, "\x0C\x76"},
}};

struct EntryRow {
  std::uint8_t opcode;
  EntryEncoding encoding;
};

// The numbers follow the field order of EntryEncoding: type, fixed length, then the positions of
// class, routine, span and offset. So the call 0x11 is 5 bytes long, with its class number at byte
// 1 and its routine at byte 3.
constexpr std::array<EntryRow, 8> kEntryRows{{
    {kRoutineStartOpcode, {kRoutineStart, 2, -1, -1, -1, -1}},
    {kStringOpcode, {kString, kStringOverhead, -1, -1, -1, -1}},
    {0x52, {kJump52, 3, -1, -1, -1, 1}},
    {0x51, {kJump51, 3, -1, -1, -1, 1}},
    {0x11, {kCall, 5, 1, 3, -1, -1}},
    {0x57, {kSpawn57, 7, 3, 5, -1, -1}},
    {0x58, {kSpawn58, 9, 1, 3, 5, -1}},
    {0x75, {kJump75, 5, -1, -1, -1, 3}},
}};

std::array<OpcodeInfo, 256> buildTable() {
  std::array<OpcodeInfo, 256> table{};
  for (const PlainRow& row : kPlainRows) {
    for (char opcode : row.opcodes) {
      OpcodeInfo& info = table[static_cast<std::uint8_t>(opcode)];
      info.kind = OpcodeKind::kPlain;
      info.operandBytes = row.operandBytes;
    }
  }
  for (const EntryRow& row : kEntryRows) {
    table[row.opcode].kind = OpcodeKind::kEntry;
    table[row.opcode].entry = row.encoding;
  }
  return table;
}

// Filled during static initialisation, so static initialisers in other source files must not look
// opcodes up: their order against this one is not fixed.
const std::array<OpcodeInfo, 256> kTable = buildTable();

}  // namespace

const OpcodeInfo& opcodeInfo(std::uint8_t opcode) { return kTable[opcode]; }

bool opcodeMatchesEntryType(std::uint8_t opcode, int entryType) {
  const OpcodeInfo& info = kTable[opcode];
  // An opcode that makes no entry keeps the default entry type 0, so without this test it would
  // match a question about type 0.
  if (info.kind != OpcodeKind::kEntry) return false;
  const int made = info.entry.entryType;
  if (isOutOfRangeJumpEntry(entryType)) return isTwoWayJumpEntry(made);
  return made == entryType;
}

const EntryEncoding* encodingOfEntryType(int entryType) {
  // By entry type; 8 and 9 have the form of 0x52.
  static const std::array<const EntryEncoding*, kJump75 + 1> kByType = [] {
    std::array<const EntryEncoding*, kJump75 + 1> byType{};
    for (const EntryRow& row : kEntryRows) {
      byType[static_cast<std::size_t>(row.encoding.entryType)] = &row.encoding;
    }
    // Must come after the loop, which fills the slot of 0x52 copied here. No row has type 0, so
    // its slot stays null and the caller gets null, as for a type out of range.
    byType[kOutOfRangeJump8] = byType[kJump52];
    byType[kOutOfRangeJump9] = byType[kJump52];
    return byType;
  }();
  if (entryType < 0 || entryType > kJump75) return nullptr;
  return kByType[static_cast<std::size_t>(entryType)];
}

// `pos` must lie inside `data`, as the opcode is read unchecked; missing length bytes of a string
// count as zero. A string with a text length of 5 gives 4 + 5 = 9.
std::size_t instructionLength(std::string_view data, std::size_t pos) {
  const OpcodeInfo& info = kTable[static_cast<std::uint8_t>(data[pos])];
  switch (info.kind) {
    case OpcodeKind::kUnrecognised:
      return 1;
    case OpcodeKind::kPlain:
      return 1 + static_cast<std::size_t>(info.operandBytes);
    case OpcodeKind::kEntry:
      break;
  }
  const auto length = static_cast<std::size_t>(info.entry.fixedLength);
  return info.entry.entryType == kString ? length + readU16(data, pos + 1) : length;
}

const std::array<std::uint8_t, 256>& fixedInstructionLengths() {
  static const std::array<std::uint8_t, 256> kLengths = [] {
    std::array<std::uint8_t, 256> lengths{};
    for (std::size_t op = 0; op < lengths.size(); ++op) {
      const OpcodeInfo& info = kTable[op];
      int length = 1;
      if (info.kind == OpcodeKind::kPlain) length += info.operandBytes;
      if (info.kind == OpcodeKind::kEntry) {
        length = info.entry.entryType == kString ? 0 : info.entry.fixedLength;
      }
      // The longest fixed length is 9, so a byte holds each of them.
      lengths[op] = static_cast<std::uint8_t>(length);
    }
    return lengths;
  }();
  return kLengths;
}

const std::array<std::uint8_t, 256>& plainInstructionLengths() {
  static const std::array<std::uint8_t, 256> kLengths = [] {
    std::array<std::uint8_t, 256> lengths{};
    for (std::size_t op = 0; op < lengths.size(); ++op) {
      const OpcodeInfo& info = kTable[op];
      if (info.kind == OpcodeKind::kPlain)
        lengths[op] = static_cast<std::uint8_t>(1 + info.operandBytes);
    }
    return lengths;
  }();
  return kLengths;
}

const std::array<std::uint8_t, 256>& entrylessInstructionLengths() {
  static const std::array<std::uint8_t, 256> kLengths = [] {
    std::array<std::uint8_t, 256> lengths = fixedInstructionLengths();
    for (std::size_t op = 0; op < lengths.size(); ++op) {
      if (kTable[op].kind == OpcodeKind::kEntry) lengths[op] = 0;
    }
    return lengths;
  }();
  return kLengths;
}

std::optional<std::int64_t> jumpTarget(std::uint8_t opcode, std::int64_t address,
                                       std::uint32_t offset) {
  const OpcodeInfo& info = kTable[opcode];
  if (info.kind != OpcodeKind::kEntry) return std::nullopt;
  switch (info.entry.entryType) {
    case kJump52:
    case kJump51: {
      // Maps 8000-FFFF to -32768 to -1. A jump at 0x100 with offset FFFD gives -3, so it lands at
      // 0x100 + 3 - 3, on itself.
      const std::int64_t signedOffset = std::int64_t{offset} <= kLastForwardJumpOffset
                                            ? std::int64_t{offset}
                                            : std::int64_t{offset} - 0x10000;
      return address + info.entry.fixedLength + signedOffset;
    }
    case kJump75:
      return address + offset;
    default:
      return std::nullopt;
  }
}

std::uint32_t readU16(std::string_view data, std::size_t at) {
  // Each byte is checked on its own, so a number cut after its low byte keeps that byte: a last
  // byte 56 reads as 0x0056.
  auto byte = [&](std::size_t i) -> std::uint32_t {
    return i < data.size() ? static_cast<std::uint8_t>(data[i]) : 0u;
  };
  return byte(at) | byte(at + 1) << 8;
}

std::uint32_t readU32(std::string_view data, std::size_t at) {
  return readU16(data, at) | readU16(data, at + 2) << 16;
}

// Bits above the low 16 are dropped: 0x12345 is appended as 45 23.
void appendU16(std::string& out, std::uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void writeU16(std::string& data, std::size_t at, std::uint32_t value) {
  data[at] = static_cast<char>(value & 0xFF);
  data[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

// The low half goes first, so 0x56781234 is stored as 34 12 78 56.
void writeU32(std::string& data, std::size_t at, std::uint32_t value) {
  writeU16(data, at, value & 0xFFFF);
  writeU16(data, at + 2, value >> 16);
}

}  // namespace z4
