#include "landing_check.h"

#include "class_layout.h"
#include "numbers.h"

namespace z4test {

// Instruction starts of a class, with each instruction's opcode.
std::map<std::int32_t, std::uint8_t> instructionStarts(std::string_view bytes) {
  std::map<std::int32_t, std::uint8_t> starts;
  std::size_t pos = z4::kHeaderSize;
  while (pos < bytes.size()) {
    const auto op = static_cast<std::uint8_t>(bytes[pos]);
    starts[static_cast<std::int32_t>(pos) - z4::kAddressBase] = op;
    const z4::OpcodeInfo& info = z4::opcodeInfo(op);
    std::size_t length = 1;
    if (info.kind == z4::OpcodeKind::kPlain) length += static_cast<std::size_t>(info.operandBytes);
    if (info.kind == z4::OpcodeKind::kEntry) {
      length = static_cast<std::size_t>(info.entry.fixedLength);
      if (op == z4::kStringOpcode) length += z4::readU16(bytes, pos + 1);
    }
    pos += length;
  }
  return starts;
}

std::uint32_t at(std::string_view bytes, std::int64_t address, int operand) {
  return z4::readU16(bytes, static_cast<std::size_t>(address + z4::kAddressBase + operand));
}

std::int64_t signedOffset(std::uint32_t offset) {
  return offset < 0x8000 ? offset : static_cast<std::int64_t>(offset) - 0x10000;
}

std::string LandingCounts::missingKinds() const {
  std::string missing;
  const std::pair<const char*, int> kinds[] = {{"jumps 3/4", jumps34},
                                               {"jumps 10", jumps10},
                                               {"calls", calls},
                                               {"spawns", spawns},
                                               {"span ends", spanEnds},
                                               {"slots", slots},
                                               {"unlisted jumps", unlistedJumps}};
  for (const auto& [name, count] : kinds) {
    if (count == 0) missing += std::string(missing.empty() ? "" : ", ") + name;
  }
  return missing;
}

std::string landingFault(std::string_view original, std::string_view rebuilt,
                         std::int32_t classNumber, const std::set<std::int32_t>& listed,
                         LandingCounts& counts) {
  const auto before = instructionStarts(original);
  const auto after = instructionStarts(rebuilt);
  if (before.size() != after.size()) return "the instruction counts differ";
  std::map<std::int64_t, std::int64_t> moved;
  for (auto o = before.begin(), n = after.begin(); o != before.end(); ++o, ++n) {
    if (o->second != n->second) return "opcodes differ at " + z4::hex(o->first);
    moved[o->first] = n->first;
  }
  moved[static_cast<std::int64_t>(original.size()) - z4::kAddressBase] =
      static_cast<std::int64_t>(rebuilt.size()) - z4::kAddressBase;
  auto isRoutine = [&](std::int64_t a) {
    const auto it = before.find(static_cast<std::int32_t>(a));
    return it != before.end() && it->second == 0x5A;
  };
  for (const auto& [address, op] : before) {
    const std::int64_t now = moved[address];
    const std::string where = " at " + z4::hex(address);
    if (op == 0x51 || op == 0x52 || op == 0x75) {
      const int offsetAt = op == 0x75 ? 3 : 1;
      const std::int64_t base = op == 0x75 ? 0 : 3;
      const bool ownAddress = op == 0x75;
      auto read = [ownAddress](std::uint32_t v) {
        return ownAddress ? std::int64_t{v} : signedOffset(v);
      };
      const std::int64_t target = address + base + read(at(original, address, offsetAt));
      if (!moved.count(target)) continue;
      if (now + base + read(at(rebuilt, now, offsetAt)) != moved[target]) return "jump" + where;
      (op == 0x75 ? counts.jumps10 : counts.jumps34)++;
      if (!listed.count(address)) ++counts.unlistedJumps;
    }
    if (op == 0x11 || op == 0x57 || op == 0x58) {
      const int classAt = op == 0x57 ? 3 : 1;
      const std::int64_t routine = at(original, address, classAt + 2);
      if (at(original, address, classAt) != static_cast<std::uint32_t>(classNumber) ||
          !isRoutine(routine)) {
        continue;
      }
      const std::int64_t newRoutine = at(rebuilt, now, classAt + 2);
      if (newRoutine != moved[routine]) return "call or spawn" + where;
      (op == 0x11 ? counts.calls : counts.spawns)++;
      if (op != 0x58) continue;
      const std::int64_t end = routine + at(original, address, 5);
      if (!moved.count(end)) continue;
      if (newRoutine + at(rebuilt, now, 5) != moved[end]) return "span" + where;
      ++counts.spanEnds;
    }
  }
  for (int slot = 0; slot < z4::kRoutineSlots; ++slot) {
    const std::size_t slotAt = 12 + 4 * static_cast<std::size_t>(slot);
    const std::int64_t value = z4::readU32(original, slotAt);
    if (!isRoutine(value)) continue;
    if (z4::readU32(rebuilt, slotAt) != moved[value]) return "slot " + std::to_string(slot);
    ++counts.slots;
  }
  return {};
}

std::set<std::int32_t> listedAddresses(const z4::EntryTable& entries) {
  std::set<std::int32_t> addresses;
  for (const auto& e : entries) addresses.insert(e.address);
  return addresses;
}

}  // namespace z4test
