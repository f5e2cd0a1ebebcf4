#include "landing_proof.h"

#include <algorithm>
#include <array>
#include <vector>

#include "class_layout.h"
#include "numbers.h"

namespace z4comp {

namespace {

// The instructions of the two codes, index by index.
struct Walk {
  std::vector<std::int64_t> oldStarts;
  std::vector<std::int64_t> newStarts;
  std::vector<std::uint8_t> opcodes;
  // The instructions that make listing entries, the only ones the proof
  // looks into.
  std::vector<std::size_t> entryInstructions;
  // For each old address from the first instruction's to the old end, the
  // index of the instruction that starts there, or -1: the proof asks it of
  // every target.
  std::vector<std::int32_t> indexAt;
  std::int64_t oldEnd = 0;
  std::int64_t newEnd = 0;
  std::string fault;  // set when the two codes are not the same instructions
};

// Which opcodes make listing entries, as a table for the walk.
const std::array<bool, 256>& entryOpcodes() {
  static const std::array<bool, 256> table = [] {
    std::array<bool, 256> isEntry{};
    for (int opcode = 0; opcode < 256; ++opcode) {
      isEntry[static_cast<std::size_t>(opcode)] =
          z4::opcodeInfo(static_cast<std::uint8_t>(opcode)).kind == z4::OpcodeKind::kEntry;
    }
    return isEntry;
  }();
  return table;
}

std::int64_t addressOf(std::size_t fileOffset) {
  return static_cast<std::int64_t>(fileOffset) - z4::kAddressBase;
}

// The address of the first instruction, at the end of the header.
const std::int64_t kFirstCodeAddress = addressOf(z4::kHeaderSize);

Walk walkSideBySide(std::string_view original, std::string_view rebuilt) {
  Walk walk;
  walk.oldEnd = addressOf(original.size());
  walk.newEnd = addressOf(rebuilt.size());
  std::size_t po = z4::kHeaderSize;
  std::size_t pn = z4::kHeaderSize;
  // Most instructions take a few bytes: reserve once, not per growth.
  const std::size_t codeSize = original.size() - std::min(original.size(), po);
  const std::size_t estimate = codeSize / 2 + 1;
  walk.oldStarts.reserve(estimate);
  walk.newStarts.reserve(estimate);
  walk.opcodes.reserve(estimate);
  walk.indexAt.assign(codeSize + 1, -1);
  const std::array<std::uint8_t, 256>& lengths = z4::fixedInstructionLengths();
  const std::array<bool, 256>& isEntry = entryOpcodes();
  while (po < original.size()) {
    const auto opcode = static_cast<std::uint8_t>(original[po]);
    if (pn >= rebuilt.size() || static_cast<std::uint8_t>(rebuilt[pn]) != opcode) {
      walk.fault = "the new code at " + z4::hex(addressOf(pn)) +
                   " is not the instruction of the original at [" + z4::hex(addressOf(po)) + "]";
      return walk;
    }
    if (isEntry[opcode]) walk.entryInstructions.push_back(walk.opcodes.size());
    walk.indexAt[po - z4::kHeaderSize] = static_cast<std::int32_t>(walk.opcodes.size());
    walk.oldStarts.push_back(addressOf(po));
    walk.newStarts.push_back(addressOf(pn));
    walk.opcodes.push_back(opcode);
    const std::size_t length = lengths[opcode];
    if (length != 0) {
      po += length;
      pn += length;
    } else {
      po += z4::instructionLength(original, po);
      pn += z4::instructionLength(rebuilt, pn);
    }
  }
  // A last instruction cut short ends both codes at the end of the file.
  if ((po > original.size()) != (pn > rebuilt.size()) ||
      (po <= original.size() && pn != rebuilt.size())) {
    walk.fault = "the new code does not end where the original's instructions do";
  }
  return walk;
}

class Proof {
 public:
  Proof(const Walk& walk, std::string_view original, std::string_view rebuilt)
      : walk_(walk), original_(original), rebuilt_(rebuilt) {}

  // Index of the instruction that starts at `address`, or nothing.
  std::optional<std::size_t> startAt(std::int64_t address) const {
    const std::int64_t at = address - kFirstCodeAddress;
    if (at < 0 || at >= static_cast<std::int64_t>(walk_.indexAt.size())) return std::nullopt;
    const std::int32_t index = walk_.indexAt[static_cast<std::size_t>(at)];
    if (index < 0) return std::nullopt;
    return static_cast<std::size_t>(index);
  }

  // The new address of an old instruction start or of the old end.
  std::optional<std::int64_t> map(std::int64_t address) const {
    if (address == walk_.oldEnd) return walk_.newEnd;
    const auto k = startAt(address);
    if (!k) return std::nullopt;
    return walk_.newStarts[*k];
  }

  bool isRoutineStart(std::int64_t address) const {
    const auto k = startAt(address);
    return k && walk_.opcodes[*k] == 0x5A;
  }

  std::uint32_t oldU16(std::size_t k, int at) const {
    return z4::readU16(original_, fileOffset(walk_.oldStarts[k], at));
  }
  std::uint32_t newU16(std::size_t k, int at) const {
    return z4::readU16(rebuilt_, fileOffset(walk_.newStarts[k], at));
  }

  // Where a new address lies in the new code, in the listing's terms.
  std::string describe(std::int64_t address) const {
    if (address == walk_.newEnd) return "at the end of the code";
    if (address > walk_.newEnd || walk_.newStarts.empty() || address < walk_.newStarts[0]) {
      return "outside the code";
    }
    const auto it = std::upper_bound(walk_.newStarts.begin(), walk_.newStarts.end(), address);
    const auto k = static_cast<std::size_t>(it - walk_.newStarts.begin()) - 1;
    const std::string what = nameOf(walk_.opcodes[k]) + " at [" + z4::hex(walk_.oldStarts[k]) + "]";
    return (walk_.newStarts[k] == address ? "at the start of the " : "inside the ") + what;
  }

 private:
  static std::size_t fileOffset(std::int64_t address, int at) {
    return static_cast<std::size_t>(address + z4::kAddressBase + at);
  }
  static std::string nameOf(std::uint8_t opcode) {
    const z4::OpcodeInfo& info = z4::opcodeInfo(opcode);
    if (info.kind != z4::OpcodeKind::kEntry) return "instruction";
    switch (info.entry.entryType) {
      case z4::kRoutineStart:
        return "routine start";
      case z4::kString:
        return "string";
      case z4::kCall:
        return "call";
      case z4::kSpawn57:
      case z4::kSpawn58:
        return "spawn";
      default:
        return "jump";
    }
  }

  const Walk& walk_;
  std::string_view original_;
  std::string_view rebuilt_;
};

// The refusal of the first target that does not land, or empty.
std::string findMisLanding(std::string_view original, std::string_view rebuilt,
                           std::optional<std::int32_t> ownClass, std::string_view listingName,
                           std::string_view className) {
  const std::string head =
      "Error: listing " + std::string(listingName) + ", class " + std::string(className) + ": ";
  const std::string tail = ". No class file written.\n";
  const Walk walk = walkSideBySide(original, rebuilt);
  if (!walk.fault.empty()) return head + walk.fault + tail;
  const Proof proof(walk, original, rebuilt);
  auto refuse = [&](const std::string& what, const char* verb, std::int64_t now,
                    std::int64_t should) {
    return head + what + " " + verb + " " + z4::hex(now) + ", " + proof.describe(now) +
           "; it should " + (std::string(verb) == "ends at" ? "end at " : "land at ") +
           z4::hex(should) + tail;
  };
  for (const std::size_t k : walk.entryInstructions) {
    const std::uint8_t opcode = walk.opcodes[k];
    const z4::EntryEncoding& encoding = z4::opcodeInfo(opcode).entry;
    const auto at = [&] { return " at [" + z4::hex(walk.oldStarts[k]) + "]"; };
    if (encoding.offsetAt >= 0) {
      const auto oldTarget =
          z4::jumpTarget(opcode, walk.oldStarts[k], proof.oldU16(k, encoding.offsetAt));
      const auto should = proof.map(*oldTarget);
      if (!should) continue;
      const auto now =
          *z4::jumpTarget(opcode, walk.newStarts[k], proof.newU16(k, encoding.offsetAt));
      if (now != *should) return refuse("jump" + at(), "lands at", now, *should);
    } else if (encoding.classAt >= 0) {
      const std::uint32_t classNumber = proof.oldU16(k, encoding.classAt);
      if (!ownClass || classNumber != static_cast<std::uint32_t>(*ownClass)) continue;
      const std::int64_t oldRoutine = proof.oldU16(k, encoding.routineAt);
      if (!proof.isRoutineStart(oldRoutine)) continue;
      const auto what = [&] { return (encoding.entryType == z4::kCall ? "call" : "spawn") + at(); };
      const std::int64_t newRoutine = proof.newU16(k, encoding.routineAt);
      const std::int64_t should = *proof.map(oldRoutine);
      if (newRoutine != should) return refuse(what(), "lands at", newRoutine, should);
      if (encoding.spanAt < 0) continue;
      const auto windowEnd = proof.map(oldRoutine + proof.oldU16(k, encoding.spanAt));
      if (!windowEnd) continue;
      const std::int64_t newEnd = newRoutine + proof.newU16(k, encoding.spanAt);
      if (newEnd != *windowEnd) {
        return refuse("the span of the " + what(), "ends at", newEnd, *windowEnd);
      }
    }
  }
  for (int slot = 0; slot < z4::kRoutineSlots; ++slot) {
    const std::size_t at = z4::kRoutineTableOffset + 4 * static_cast<std::size_t>(slot);
    const std::int64_t value = z4::readU32(original, at);
    if (!proof.isRoutineStart(value)) continue;
    const std::int64_t now = z4::readU32(rebuilt, at);
    const std::int64_t should = *proof.map(value);
    if (now != should) {
      return refuse("routine-table slot " + std::to_string(slot), "lands at", now, should);
    }
  }
  return {};
}

}  // namespace

z4::Check proveLanding(std::string_view original, std::string_view rebuilt,
                       std::optional<std::int32_t> ownClass, std::string_view listingName,
                       std::string_view className) {
  z4::Check proof;
  proof.refuse(findMisLanding(original, rebuilt, ownClass, listingName, className));
  return proof;
}

}  // namespace z4comp
