// Wrong copies of a class that was rebuilt and landed, for the targets that
// rebuild classes: a routine-table slot moved, a jump offset moved, a
// length word or the file length changed, or a byte added past the end
// (with the header grown to match). Each copy
// that the independent landing check finds a fault in must be refused by
// the proof, so that a proof that accepts too much shows.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "format/landing_proof.h"
#include "landing_check.h"

namespace z4fuzz {

inline void put32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

inline std::uint32_t get32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

// The wrong copies of `rebuilt`; `pick` chooses the slot, the jump and the
// amount.
inline std::vector<std::string> wrongCopies(std::string_view original, const std::string& rebuilt,
                                            std::uint32_t pick) {
  std::vector<std::string> copies;
  const z4test::ClassMove move(original, rebuilt);
  // A one-byte instruction more, the length words and the file length
  // grown to match: only the byte is wrong.
  std::string longer = rebuilt + '\x08';
  put32(longer, 0, get32(longer, 0) + 1);
  put32(longer, 4, static_cast<std::uint32_t>(longer.size()));
  put32(longer, 8, get32(longer, 8) + 1);
  copies.push_back(longer);
  // One length word, or the file length, one more than the rebuild wrote.
  for (const std::size_t word : {0, 4, 8}) {
    std::string header = rebuilt;
    put32(header, word, get32(header, word) + 1);
    copies.push_back(header);
  }
  const std::int32_t by = pick & 1 ? 1 : -3;
  // Any of the 32 slots, whether it names a routine start or not.
  if (rebuilt.size() >= 12 + 4 * 32) {
    std::string slot = rebuilt;
    const std::size_t slotAt = 12 + 4 * (pick / 2 % 32);
    put32(slot, slotAt, get32(slot, slotAt) + static_cast<std::uint32_t>(by));
    copies.push_back(slot);
  }
  // The jumps (51 and 52: offset at 1, from the next instruction; 75: at 3,
  // from itself) whose target lies in the original's code.
  std::vector<std::pair<std::size_t, std::uint32_t>> jumps;  // offset's place, its value
  for (std::size_t i = 0; i < move.before().size(); ++i) {
    const std::uint8_t opcode = move.before()[i].opcode;
    if (opcode != 0x51 && opcode != 0x52 && opcode != 0x75) continue;
    const std::int64_t address = move.before()[i].start;
    const std::size_t operand = opcode == 0x75 ? 3 : 1;
    const std::uint32_t offset = z4test::at(original, address, static_cast<int>(operand));
    const std::int64_t target =
        opcode == 0x75 ? address + offset : address + 3 + z4test::signedOffset(offset);
    const auto now = static_cast<std::size_t>(move.after()[i].start + 12) + operand;
    if (!move.inCode(target) || now + 2 > rebuilt.size()) continue;
    jumps.emplace_back(now, z4test::at(rebuilt, move.after()[i].start, static_cast<int>(operand)));
  }
  if (!jumps.empty()) {
    std::string jump = rebuilt;
    const auto [at, offset] = jumps[pick / 64 % jumps.size()];
    const auto moved = (offset + static_cast<std::uint32_t>(by)) & 0xFFFF;
    jump[at] = static_cast<char>(moved & 0xFF);
    jump[at + 1] = static_cast<char>(moved >> 8);
    copies.push_back(jump);
  }
  return copies;
}

// Aborts where the proof takes a wrong copy that the landing check faults.
inline void requireWrongCopiesRefused(std::string_view original, const std::string& rebuilt,
                                      std::int32_t ownClass, std::uint32_t pick) {
  for (const std::string& copy : wrongCopies(original, rebuilt, pick)) {
    z4test::LandingCounts counts;
    if (z4test::landingFault(original, copy, ownClass, {}, counts).empty()) continue;
    if (z4::proveLanding(original, copy, ownClass, "fuzz.txt.new", "fuzz.cls").ok()) std::abort();
  }
}

}  // namespace z4fuzz
