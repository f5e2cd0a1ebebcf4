// The proof that a rebuilt class still reaches what its original reached,
// made before anything is written. The original and the rebuilt code are
// walked side by side, instruction by instruction and by opcode (listed in
// the listing or not, so no retyped or deleted line can take an instruction
// out of the proof); each old address maps to the new address of the same
// instruction, and the end of the code to the new end. Every target is read
// from the rebuilt bytes, so a fault of the rebuild is caught as well as a
// listing that was never recalculated, recalculated twice or edited by hand.
//
// What must land on the map of its old target:
// - a jump (0x52, 0x51, 0x75) whose old target is an instruction start or
//   the end of the code;
// - a call or spawn (0x11, 0x57, 0x58) into the class itself (its class
//   operand is the class's own number) whose old target is a routine start,
//   and for 0x58 the end of its window (routine + span) where that end is an
//   instruction start or the end of the code;
// - a routine-table slot that holds the address of a routine start.
// Jumps out of the class and calls into other classes are outside the
// proof: the compile tool does not read the other classes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "outcome.h"

namespace z4comp {

// Whether every target lands; the refusal names the listing, the class,
// the instruction's address, its old and new target and where it should
// land. `ownClass` is the class's own number, when its name gives one.
z4::Check proveLanding(std::string_view original, std::string_view rebuilt,
                       std::optional<std::int32_t> ownClass, std::string_view listingName,
                       std::string_view className);

}  // namespace z4comp
