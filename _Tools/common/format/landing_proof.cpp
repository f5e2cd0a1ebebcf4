#include "format/landing_proof.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "format/class_layout.h"
#include "support/numbers.h"

namespace z4 {

namespace {

std::int64_t addressOf(std::size_t fileOffset) {
  return static_cast<std::int64_t>(fileOffset) - z4::kAddressBase;
}

// A transfer inside the class, proven once the walk has made the map.
struct InnerTransfer {
  std::int32_t at;
  std::int32_t oldTarget;
  std::int32_t newTarget;
  std::uint8_t opcode;
  bool spanEnd;
};

// The routine-table slots, and which of them name a routine start.
struct Slots {
  std::array<std::int64_t, z4::kRoutineSlots> value{};
  std::array<bool, z4::kRoutineSlots> namesRoutine{};
  // The slots by rising value, and the first of them whose value the walk,
  // which meets routine starts in rising address, has not passed.
  std::array<std::uint8_t, z4::kRoutineSlots> byValue{};
  std::size_t unpassed = 0;

  explicit Slots(std::string_view original) {
    for (std::size_t slot = 0; slot < value.size(); ++slot) {
      value[slot] = z4::readU32(original, z4::routineSlotOffset(static_cast<int>(slot)));
      byValue[slot] = static_cast<std::uint8_t>(slot);
    }
    std::sort(byValue.begin(), byValue.end(),
              [&](std::uint8_t a, std::uint8_t b) { return value[a] < value[b]; });
  }
  // Marks the slots that hold `address`, a routine start's; addresses
  // come in rising order.
  void meetRoutineStart(std::int64_t address) {
    while (unpassed < byValue.size() && value[byValue[unpassed]] < address) ++unpassed;
    for (std::size_t i = unpassed; i < byValue.size() && value[byValue[i]] == address; ++i) {
      namesRoutine[byValue[i]] = true;
    }
  }
};

std::string transferName(std::uint8_t opcode, bool spanEnd) {
  if (spanEnd) return "the span of the spawn";
  const z4::OpcodeInfo& info = z4::opcodeInfo(opcode);
  return info.entry.offsetAt >= 0 ? "jump" : instructionName(opcode);
}

}  // namespace

std::string instructionName(std::uint8_t opcode) {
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

std::string describeNewAddress(std::string_view original, std::string_view shipped,
                               std::int64_t address) {
  const std::int64_t newEnd = addressOf(shipped.size());
  if (address == newEnd) return "at the end of the code";
  if (address > newEnd || address < kFirstCodeAddress) return "outside the code";
  std::size_t po = z4::kHeaderSize;
  std::size_t pn = z4::kHeaderSize;
  std::int64_t holderOld = -1;
  std::int64_t holderNew = -1;
  std::uint8_t holderOpcode = 0;
  while (po < original.size() && pn < shipped.size() && addressOf(pn) <= address) {
    holderOld = addressOf(po);
    holderNew = addressOf(pn);
    holderOpcode = static_cast<std::uint8_t>(original[po]);
    po += z4::instructionLength(original, po);
    pn += z4::instructionLength(shipped, pn);
  }
  if (holderOld < 0) return "outside the code";
  const std::string what = instructionName(holderOpcode) + " at [" + z4::hex(holderOld) + "]";
  return (holderNew == address ? "at the start of the " : "inside the ") + what;
}

namespace {

// What the walk over both codes collects for the landings to be checked: the
// address map and the transfers out of the class (the proof), the transfers
// inside it, and the routine-table slots that name a routine start.
struct Walk {
  ClassProof proof;
  std::vector<InnerTransfer> inner;
  Slots slots;
  explicit Walk(std::string_view original) : slots(original) {}
};

// The transfers of the entry instruction at `po` of the original and `pn`
// of the new code, which have the same opcode, into `walk`: a routine start
// marks its slots, a jump and a call or spawn into `ownClass` are proven
// inside the class, one into another class by the game. A fault when the
// two name different classes, or empty.
std::string collectTransfers(std::string_view original, std::string_view shipped, std::size_t po,
                             std::size_t pn, std::optional<std::int32_t> ownClass, Walk& walk) {
  const auto opcode = static_cast<std::uint8_t>(original[po]);
  const z4::EntryEncoding& encoding = z4::opcodeInfo(opcode).entry;
  const std::int64_t oldAt = addressOf(po);
  const std::int64_t newAt = addressOf(pn);
  const auto oldU16 = [&](int at) {
    return z4::readU16(original, po + static_cast<std::size_t>(at));
  };
  const auto newU16 = [&](int at) {
    return z4::readU16(shipped, pn + static_cast<std::size_t>(at));
  };
  if (opcode == z4::kRoutineStartOpcode) {
    walk.slots.meetRoutineStart(oldAt);
    return {};
  }
  if (encoding.offsetAt >= 0) {
    walk.inner.push_back(
        {static_cast<std::int32_t>(oldAt),
         static_cast<std::int32_t>(*z4::jumpTarget(opcode, oldAt, oldU16(encoding.offsetAt))),
         static_cast<std::int32_t>(*z4::jumpTarget(opcode, newAt, newU16(encoding.offsetAt))),
         opcode, false});
    return {};
  }
  if (encoding.classAt < 0) return {};
  const std::uint32_t classNumber = oldU16(encoding.classAt);
  if (newU16(encoding.classAt) != classNumber) {
    return instructionName(opcode) + " at [" + z4::hex(oldAt) + "] names class " +
           z4::hex(newU16(encoding.classAt)) + " where the original names " + z4::hex(classNumber);
  }
  const auto oldRoutine = static_cast<std::int32_t>(oldU16(encoding.routineAt));
  const auto newRoutine = static_cast<std::int32_t>(newU16(encoding.routineAt));
  const bool own = ownClass && classNumber == static_cast<std::uint32_t>(*ownClass);
  const auto add = [&](std::int32_t oldTarget, std::int32_t newTarget, bool spanEnd) {
    if (own) {
      walk.inner.push_back(
          {static_cast<std::int32_t>(oldAt), oldTarget, newTarget, opcode, spanEnd});
      return;
    }
    const Transfer::Kind kind = spanEnd                           ? Transfer::Kind::kSpanEnd
                                : encoding.entryType == z4::kCall ? Transfer::Kind::kCall
                                                                  : Transfer::Kind::kSpawn;
    walk.proof.external.push_back({static_cast<std::int32_t>(oldAt), oldTarget, newTarget,
                                   static_cast<std::uint16_t>(classNumber), kind});
  };
  add(oldRoutine, newRoutine, false);
  if (encoding.spanAt >= 0) {
    add(oldRoutine + static_cast<std::int32_t>(oldU16(encoding.spanAt)),
        newRoutine + static_cast<std::int32_t>(newU16(encoding.spanAt)), true);
  }
  return {};
}

std::string byteCount(std::int64_t count) {
  return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

// The fault of a new code whose last instruction, cut short by the end of
// the file as the original's is, holds another number of bytes; the walk
// has found the same opcode at each step, so both codes are walked again.
std::string cutShortFault(std::string_view original, std::string_view shipped) {
  std::size_t po = z4::kHeaderSize;
  std::size_t pn = z4::kHeaderSize;
  std::size_t lastOld = po;
  std::size_t lastNew = pn;
  while (po < original.size()) {
    lastOld = po;
    lastNew = pn;
    po += z4::instructionLength(original, po);
    pn += z4::instructionLength(shipped, pn);
  }
  return "the end of the file cuts the last instruction, at [" + z4::hex(addressOf(lastOld)) +
         "], short after " + byteCount(static_cast<std::int64_t>(original.size() - lastOld)) +
         " in the original but after " +
         byteCount(static_cast<std::int64_t>(shipped.size() - lastNew)) + " in the new code";
}

// Walks both codes instruction by instruction, requiring the same opcode at
// each step, and collects into `walk` the map of changed strings and every
// transfer. The first fault, or empty.
std::string walkBothCodes(std::string_view original, std::string_view shipped,
                          std::optional<std::int32_t> ownClass, Walk& walk) {
  const std::array<std::uint8_t, 256>& lengths = z4::fixedInstructionLengths();
  const std::array<std::uint8_t, 256>& plain = z4::entrylessInstructionLengths();
  const bool same = original.data() == shipped.data() && original.size() == shipped.size();
  std::size_t po = z4::kHeaderSize;
  std::size_t pn = z4::kHeaderSize;
  while (po < original.size()) {
    const auto opcode = static_cast<std::uint8_t>(original[po]);
    if (pn >= shipped.size() || static_cast<std::uint8_t>(shipped[pn]) != opcode) {
      return "the new code at " + z4::hex(addressOf(pn)) +
             " is not the instruction of the original at [" + z4::hex(addressOf(po)) + "]";
    }
    const std::size_t plainLength = plain[opcode];
    if (plainLength != 0) {  // the most common case first
      po += plainLength;
      pn += plainLength;
      continue;
    }
    if (opcode == z4::kStringOpcode) {
      const std::size_t oldLength = z4::instructionLength(original, po);
      const std::size_t newLength = z4::instructionLength(shipped, pn);
      const bool changed = !same && (oldLength != newLength || original.substr(po, oldLength) !=
                                                                   shipped.substr(pn, newLength));
      if (changed) {
        walk.proof.map.addChangedString(addressOf(po), static_cast<std::int64_t>(oldLength) - 4,
                                        static_cast<std::int64_t>(newLength) - 4);
      }
      po += oldLength;
      pn += newLength;
      continue;
    }
    std::string fault = collectTransfers(original, shipped, po, pn, ownClass, walk);
    if (!fault.empty()) return fault;
    const std::size_t fixed = lengths[opcode];
    const std::size_t length = fixed != 0 ? fixed : z4::instructionLength(original, po);
    po += length;
    pn += length;
  }
  // A last instruction cut short ends both codes at the end of the file,
  // short by as many bytes in both: a byte more must not hide in it.
  const auto oldShort = static_cast<std::int64_t>(po - original.size());
  const std::int64_t newShort =
      static_cast<std::int64_t>(pn) - static_cast<std::int64_t>(shipped.size());
  if (oldShort != newShort) {
    if (oldShort > 0 && newShort > 0) return cutShortFault(original, shipped);
    return "the new code does not end where the original's instructions do";
  }
  walk.proof.map.setEnds(addressOf(original.size()), addressOf(shipped.size()));
  walk.proof.external.shrink_to_fit();  // kept for the whole game's proof
  return {};
}

// Why a transfer from `oldTarget` to `newTarget` does not land where the
// map puts the old target (`landing`), or empty. `what` names the transfer;
// it is called only for a fault, so that a transfer that lands costs no
// message.
template <typename What>
std::string misLanding(std::string_view original, std::string_view shipped, const What& what,
                       const Landing& landing, std::int64_t oldTarget, std::int64_t newTarget,
                       bool spanEnd) {
  switch (landing.where) {
    case Landing::Where::kOutsideCode:
      return {};
    case Landing::Where::kInChangedText:
    case Landing::Where::kAtChangedTerminator:
      return what() + (spanEnd ? " ends at " : " lands at ") + z4::hex(oldTarget) +
             (landing.where == Landing::Where::kInChangedText ? ", inside the text of"
                                                              : ", at the terminator of") +
             " the string at [" + z4::hex(landing.address) +
             "], which changed; keep that text as it was or aim it elsewhere";
    case Landing::Where::kMoved:
      break;
  }
  if (landing.address == newTarget) return {};
  return what() + (spanEnd ? " ends at " : " lands at ") + z4::hex(newTarget) + ", " +
         describeNewAddress(original, shipped, newTarget) + "; it should " +
         (spanEnd ? "end at " : "land at ") + z4::hex(landing.address);
}

// Checks that every transfer inside the class and every routine-table slot
// that names a routine start lands where the map of the walk puts its old
// target. The first fault, or empty.
std::string checkLandings(std::string_view original, std::string_view shipped, const Walk& walk) {
  const AddressMap::Lookup lookup(walk.proof.map);
  for (const InnerTransfer& t : walk.inner) {
    const Landing landing = lookup.landing(t.oldTarget);
    // Nearly every transfer lands: no message is made ready for it.
    if (landing.where == Landing::Where::kMoved && landing.address == t.newTarget) continue;
    const auto what = [&] {
      return transferName(t.opcode, t.spanEnd) + " at [" + z4::hex(t.at) + "]";
    };
    std::string fault =
        misLanding(original, shipped, what, landing, t.oldTarget, t.newTarget, t.spanEnd);
    if (!fault.empty()) return fault;
  }
  const Slots& slots = walk.slots;
  for (int slot = 0; slot < z4::kRoutineSlots; ++slot) {
    const auto index = static_cast<std::size_t>(slot);
    const std::int64_t now = z4::readU32(shipped, z4::routineSlotOffset(slot));
    if (!slots.namesRoutine[index]) {
      // The rebuild moves only the slots of routine starts.
      if (now == slots.value[index]) continue;
      return "routine-table slot " + std::to_string(slot) + " is " + z4::hex(now, 8) +
             ", but it names no routine start of the original; it should keep the original's " +
             z4::hex(slots.value[index], 8);
    }
    const auto what = [&] { return "routine-table slot " + std::to_string(slot); };
    std::string fault = misLanding(original, shipped, what, lookup.landing(slots.value[index]),
                                   slots.value[index], now, false);
    if (!fault.empty()) return fault;
  }
  return {};
}

// Why the length words or the file length of the new header are not the
// ones the rebuild writes, or empty: both length words move with the code,
// and the file length is the file's (the original's own is not checked).
std::string headerFault(std::string_view original, std::string_view shipped) {
  const std::int64_t growth =
      static_cast<std::int64_t>(shipped.size()) - static_cast<std::int64_t>(original.size());
  const std::pair<std::size_t, const char*> words[] = {
      {z4::kFirstLengthWordOffset, "first length word"},
      {z4::kSecondLengthWordOffset, "second length word"}};
  for (const auto& [offset, name] : words) {
    const std::uint32_t was = z4::readU32(original, offset);
    const std::uint32_t is = z4::readU32(shipped, offset);
    // Kept to 32 bits, as the rebuild adds the growth.
    const auto should = static_cast<std::uint32_t>(was + static_cast<std::uint32_t>(growth));
    if (is == should) continue;
    return std::string("the ") + name + " (offset " + std::to_string(offset) + ") is " +
           z4::hex(is, 8) + "; it should be " + z4::hex(should, 8) + ", the original's " +
           z4::hex(was, 8) + " moved by the code's growth of " + (growth > 0 ? "+" : "") +
           byteCount(growth);
  }
  const std::uint32_t fileLength = z4::readU32(shipped, z4::kFileLengthOffset);
  const bool same = original.data() == shipped.data() && original.size() == shipped.size();
  if (!same && fileLength != shipped.size()) {
    return "the file length (offset 4) is " + z4::hex(fileLength, 8) + "; it should be " +
           z4::hex(static_cast<std::int64_t>(shipped.size()), 8) + ", the size of the file";
  }
  return {};
}

}  // namespace

z4::Outcome<ClassProof> proveClass(std::string_view original, std::string_view shipped,
                                   std::optional<std::int32_t> ownClass, std::string_view head,
                                   std::string_view tail) {
  Walk walk(original);
  std::string fault = walkBothCodes(original, shipped, ownClass, walk);
  if (fault.empty()) fault = checkLandings(original, shipped, walk);
  if (fault.empty()) fault = headerFault(original, shipped);
  z4::Outcome<ClassProof> result;
  // A refused proof keeps what the walk found: the game's proof reads it.
  result.give(std::move(walk.proof));
  if (!fault.empty()) result.refuse(std::string(head) + fault + std::string(tail));
  return result;
}

z4::Check proveLanding(std::string_view original, std::string_view rebuilt,
                       std::optional<std::int32_t> ownClass, std::string_view listingName,
                       std::string_view className) {
  const std::string head =
      "Error: listing " + std::string(listingName) + ", class " + std::string(className) + ": ";
  return z4::Check::carrying(
      proveClass(original, rebuilt, ownClass, head, ". No class file written.\n"));
}

}  // namespace z4
