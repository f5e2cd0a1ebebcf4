// The instruction set as the class format describes it, written here apart
// from the product's class_layout, so that the checkers, the generator and
// the test of the product's table share none of its mistakes. Every opcode
// is plain (a fixed number of operand bytes, 0 to 4, and no entry), one of
// the eight that make listing entries, or unrecognised (one byte, stepped
// over). Operand positions count from the opcode byte; -1 is none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace z4test {

enum class FormKind { kUnrecognised, kPlain, kEntry };

struct OpcodeForm {
  FormKind kind = FormKind::kUnrecognised;
  int length = 1;  // the whole instruction; a string's without its text
  int entryType = 0;
  int classAt = -1;
  int routineAt = -1;
  int spanAt = -1;
  int offsetAt = -1;
};

inline constexpr std::uint8_t kRoutineStartOp = 0x5A;
inline constexpr std::uint8_t kStringOp = 0x0D;
inline constexpr int kStringTextAt = 3;  // after the opcode and the length word

const OpcodeForm& formOf(std::uint8_t opcode);

// The form of the instruction an entry of `type` stands for (the jumps out
// of the class, 8 and 9, have that of 0x52); nothing for no entry type.
const OpcodeForm* formOfEntryType(int type);

// The length of the instruction whose opcode is at `pos`: a string's from
// its length word (bytes past the end read as zero).
std::int64_t lengthAt(std::string_view bytes, std::size_t pos);

// Where a jump lands: 0x51 and 0x52 from the address after them, their
// offset signed (0000-7FFF forward); 0x75 from its own address, forward.
// Nothing for an opcode that is no jump.
std::optional<std::int64_t> jumpLanding(std::uint8_t opcode, std::int64_t address,
                                        std::uint32_t offset);

// The plain opcodes, rising.
const std::vector<std::uint8_t>& plainOpcodes();

}  // namespace z4test
