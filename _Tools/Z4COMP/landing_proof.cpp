#include "landing_proof.h"

#include <algorithm>
#include <array>
#include <vector>

#include "class_layout.h"
#include "numbers.h"

namespace z4comp {

namespace {

// Where each instruction of the original lies in the new code. Offsets
// count from the first instruction, at the end of the header.
struct Walk {
  // For each offset of the original's code, the new address of the
  // instruction that starts there, or -1 where none starts: the proof asks
  // it of every target.
  std::vector<std::int64_t> newAt;
  // The offsets of the instructions that make listing entries, the only
  // ones the proof looks into.
  std::vector<std::size_t> entryOffsets;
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

// Signed, so that an offset below the base gives a negative address and not a huge one.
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
  const std::size_t codeSize = original.size() - std::min(original.size(), po);
  walk.newAt.assign(codeSize, -1);
  const std::array<std::uint8_t, 256>& lengths = z4::fixedInstructionLengths();
  const std::array<bool, 256>& isEntry = entryOpcodes();
  while (po < original.size()) {
    const auto opcode = static_cast<std::uint8_t>(original[po]);
    if (pn >= rebuilt.size() || static_cast<std::uint8_t>(rebuilt[pn]) != opcode) {
      walk.fault = "the new code at " + z4::hex(addressOf(pn)) +
                   " is not the instruction of the original at [" + z4::hex(addressOf(po)) + "]";
      return walk;
    }
    const std::size_t offset = po - z4::kHeaderSize;
    if (isEntry[opcode]) walk.entryOffsets.push_back(offset);
    walk.newAt[offset] = addressOf(pn);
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

  // The code offset of the instruction that starts at `address`, or nothing.
  std::optional<std::size_t> startAt(std::int64_t address) const {
    const std::int64_t at = address - kFirstCodeAddress;
    if (at < 0 || at >= static_cast<std::int64_t>(walk_.newAt.size())) return std::nullopt;
    if (walk_.newAt[static_cast<std::size_t>(at)] < 0) return std::nullopt;
    return static_cast<std::size_t>(at);
  }

  // The new address of an old instruction start or of the old end.
  std::optional<std::int64_t> map(std::int64_t address) const {
    if (address == walk_.oldEnd) return walk_.newEnd;
    const auto k = startAt(address);
    if (!k) return std::nullopt;
    return walk_.newAt[*k];
  }

  bool isRoutineStart(std::int64_t address) const {
    const auto k = startAt(address);
    return k && opcodeAt(*k) == 0x5A;
  }

  // The old and the new address of the instruction at code offset `k`.
  static std::int64_t oldStart(std::size_t k) {
    return kFirstCodeAddress + static_cast<std::int64_t>(k);
  }
  std::int64_t newStart(std::size_t k) const { return walk_.newAt[k]; }
  std::uint8_t opcodeAt(std::size_t k) const {
    return static_cast<std::uint8_t>(original_[z4::kHeaderSize + k]);
  }

  std::uint32_t oldU16(std::size_t k, int at) const {
    return z4::readU16(original_, fileOffset(oldStart(k), at));
  }
  std::uint32_t newU16(std::size_t k, int at) const {
    return z4::readU16(rebuilt_, fileOffset(newStart(k), at));
  }

  // Where a new address lies in the new code, in the listing's terms: the
  // instruction whose new place holds it (looked for only when a proof
  // fails).
  std::string describe(std::int64_t address) const {
    if (address == walk_.newEnd) return "at the end of the code";
    std::optional<std::size_t> holder;
    for (std::size_t k = 0; k < walk_.newAt.size(); ++k) {
      if (walk_.newAt[k] < 0) continue;
      if (walk_.newAt[k] > address) break;
      holder = k;
    }
    if (address > walk_.newEnd || !holder) return "outside the code";
    const std::string what = nameOf(opcodeAt(*holder)) + " at [" + z4::hex(oldStart(*holder)) + "]";
    return (newStart(*holder) == address ? "at the start of the " : "inside the ") + what;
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
  for (const std::size_t k : walk.entryOffsets) {
    const std::uint8_t opcode = proof.opcodeAt(k);
    const z4::EntryEncoding& encoding = z4::opcodeInfo(opcode).entry;
    const auto at = [&] { return " at [" + z4::hex(Proof::oldStart(k)) + "]"; };
    if (encoding.offsetAt >= 0) {
      const auto oldTarget =
          z4::jumpTarget(opcode, Proof::oldStart(k), proof.oldU16(k, encoding.offsetAt));
      const auto should = proof.map(*oldTarget);
      if (!should) continue;
      const auto now =
          *z4::jumpTarget(opcode, proof.newStart(k), proof.newU16(k, encoding.offsetAt));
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
