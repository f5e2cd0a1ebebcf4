// The landing property of a rebuilt class, checked apart from the compile
// tool's own proof, for the property tests and the fuzz targets: walking
// the original and the rebuilt class side by side, every jump whose target
// is an instruction start (or the end of the code), every call or spawn
// into the class aimed at a routine start, every span end on an instruction
// start and every routine-table slot naming a routine start lands on the
// new address of what it reached before.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "listing.h"

namespace z4test {

// Instruction starts of a class, with each instruction's opcode.
std::map<std::int32_t, std::uint8_t> instructionStarts(std::string_view bytes);

// The 16-bit operand at `operand` bytes after the instruction at `address`.
std::uint32_t at(std::string_view bytes, std::int64_t address, int operand);

// A 16-bit offset read as signed.
std::int64_t signedOffset(std::uint32_t offset);

// How many targets of each kind the landing checks proved, over all cases:
// a kind that none reached means the generator no longer exercises it.
struct LandingCounts {
  int jumps34 = 0;
  int jumps10 = 0;
  int calls = 0;
  int spawns = 0;
  int spanEnds = 0;
  int slots = 0;
  int unlistedJumps = 0;

  // The kinds no check reached, by name; empty when every kind was proved.
  std::string missingKinds() const;
};

// The first fault of the rebuilt class against its original, empty when
// every target lands; `listed` holds the listing's addresses, to count the
// jumps that were never listed.
std::string landingFault(std::string_view original, std::string_view rebuilt,
                         std::int32_t classNumber, const std::set<std::int32_t>& listed,
                         LandingCounts& counts);

std::set<std::int32_t> listedAddresses(const z4::EntryTable& entries);

}  // namespace z4test
