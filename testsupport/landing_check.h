// The landing property of a rebuilt class, checked apart from the compile
// tool's own proof, for the property tests and the fuzz targets. Walking the
// original and the rebuilt class side by side, from the class format alone:
// the header's length words moved by the growth and the file length the new
// size; the same instructions, byte for byte but for the operands a
// recalculation moves; every string's terminator kept (and its text the
// listing's, when the texts are given); and every transfer into the class
// (jump, call or spawn naming the class, span end, routine-table slot)
// landing on the new address of the instruction it reached, at the same
// offset inside it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "format/listing.h"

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
  // Transfers proved at an offset inside an instruction (not its start).
  int insideInstructions = 0;
  // Calls and spawns into the class aimed at an instruction start that is
  // no routine start.
  int callsAtInstructions = 0;

  // The kinds no check reached, by name; empty when every kind was proved.
  // The last kind counts only when `everyKind` asks for it: a single
  // generated class calls only its own routine starts.
  std::string missingKinds(bool everyKind = false) const;
};

// The texts of a listing's strings, by original address.
using TextsByAddress = std::map<std::int32_t, std::string>;
TextsByAddress textsOf(const z4::EntryTable& entries);

// Where each instruction of an original class went in a rebuilt one, read
// from the two classes alone.
class ClassMove {
 public:
  struct Instruction {
    std::int64_t start = 0;  // address
    std::int64_t length = 0;
    std::uint8_t opcode = 0;
  };

  ClassMove(std::string_view original, std::string_view rebuilt);

  // Why the two classes are not the same instructions, empty when they are.
  const std::string& shapeFault() const { return shapeFault_; }
  std::string_view original() const { return original_; }
  std::string_view rebuilt() const { return rebuilt_; }
  const std::vector<Instruction>& before() const { return before_; }
  const std::vector<Instruction>& after() const { return after_; }
  // The address after the last instruction, in the original.
  std::int64_t end() const { return end_; }
  bool inCode(std::int64_t address) const {
    return address >= z4::kFirstAddress && address <= end_;
  }

  // The index of the original instruction holding `address` (inside the
  // code, not its end).
  std::size_t holding(std::int64_t address) const;
  // Where a target of the code (its end included) lands now: the new start
  // of the instruction it lay in, plus its offset there; nothing when it
  // lay inside a string text that changed (or on the terminator after it),
  // which no address of the new class stands for.
  std::optional<std::int64_t> moved(std::int64_t address) const;
  bool isRoutineStart(std::int64_t address) const;
  bool isInstructionStart(std::int64_t address) const;

 private:
  std::string_view original_;
  std::string_view rebuilt_;
  std::vector<Instruction> before_;
  std::vector<Instruction> after_;
  std::int64_t end_ = 0;
  std::string shapeFault_;
};

// The first fault of the rebuilt class against its original, empty when
// every check holds; `listed` holds the listing's addresses, to count the
// jumps that were never listed; `texts`, when given, the texts each string
// must hold, by original address. Calls and spawns into other classes are
// left to the game check.
std::string classFault(const ClassMove& move, std::int32_t classNumber,
                       const std::set<std::int32_t>& listed, LandingCounts& counts,
                       const TextsByAddress* texts = nullptr);

std::string landingFault(std::string_view original, std::string_view rebuilt,
                         std::int32_t classNumber, const std::set<std::int32_t>& listed,
                         LandingCounts& counts, const TextsByAddress* texts = nullptr);

std::set<std::int32_t> listedAddresses(const z4::EntryTable& entries);

}  // namespace z4test
