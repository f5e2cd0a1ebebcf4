// The proof that a class as shipped still reaches what its original
// reached. The original and the new code are walked side by side,
// instruction by instruction and by opcode (listed in a listing or not, so
// no retyped or deleted line can take an instruction out of the proof);
// the walk gives the class's address map (see address_map.h), and every
// target is read from the new bytes, so a fault of the rebuild is caught as
// well as a listing that was never recalculated, recalculated twice or
// edited by hand.
//
// Proven here, each by the offset rule of the address map:
// - every jump (0x52, 0x51, 0x75) whose target lies in the code (the end
//   of the code maps to the new end);
// - every call or spawn (0x11, 0x57, 0x58) into the class itself (its
//   class operand is the class's own number), and a 0x58's window end
//   (routine + span);
// - every routine-table slot that holds the address of a routine start.
// The header must be the rebuild's: the length words moved by the code's
// growth, the file length the new size, every other slot unchanged; and a
// last instruction cut short by the end of the file is as short in both.
// Jumps and calls whose targets lie outside the code are outside the
// proof. Calls and spawns into other classes are handed on, with their old
// and new targets, to the proof of the game (format/game_proof.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/address_map.h"
#include "support/outcome.h"

namespace z4 {

// A call, a spawn or a spawn's window end into another class.
struct Transfer {
  enum class Kind : std::uint8_t { kCall, kSpawn, kSpanEnd };
  std::int32_t at = 0;  // the old address of the instruction
  std::int32_t oldTarget = 0;
  std::int32_t newTarget = 0;
  std::uint16_t targetClass = 0;
  Kind kind = Kind::kCall;
};

// What the proof of one class gives the proof of the game.
struct ClassProof {
  AddressMap map;
  std::vector<Transfer> external;
};

// Proves the class; the refusal starts with `head` ("Error: listing
// 0044.txt.new, class 0044.cls: ") and ends with `tail` (". No class file
// written.\n"). `ownClass` is the class's own number, when its name gives
// one.
z4::Outcome<ClassProof> proveClass(std::string_view original, std::string_view shipped,
                                   std::optional<std::int32_t> ownClass, std::string_view head,
                                   std::string_view tail);

// The proof of a class rebuilt from a listing, with the refusal naming
// the listing and the class.
z4::Check proveLanding(std::string_view original, std::string_view rebuilt,
                       std::optional<std::int32_t> ownClass, std::string_view listingName,
                       std::string_view className);

// Where a new address lies in the new code, by the instruction of the
// original whose new place holds it ("inside the string at [0085]"); for
// messages only.
std::string describeNewAddress(std::string_view original, std::string_view shipped,
                               std::int64_t address);

// The name of the instruction an opcode is in messages: "string", "call".
std::string instructionName(std::uint8_t opcode);

}  // namespace z4
