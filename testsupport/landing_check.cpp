/*
 * Splits an original class and its rebuilt form into two instruction lists paired by index, and
 * uses the pairs to work out where any old address should be now. ClassMove holds the lists and
 * does that translation; classFault compares what the rebuilt operands and slots say with it. The
 * order in classFault matters: the shape is settled first, because the later steps index both
 * lists with one number and read the header words. Counters rise only for targets that were
 * proved, and the first fault ends the check.
 */
#include "landing_check.h"

#include <algorithm>

#include "format/class_layout.h"
#include "opcode_forms.h"
#include "support/numbers.h"

namespace z4test {

namespace {

// The instructions of a class's code, each with its length (a string's
// from its length word); the last may run past the end of a class cut
// short.
std::vector<ClassMove::Instruction> instructionsOf(std::string_view bytes) {
  // Starts come out in ascending order, which holding() needs for its binary search. The walk
  // needs a length above zero from lengthAt to move on.
  std::vector<ClassMove::Instruction> list;
  std::size_t pos = z4::kHeaderSize;
  while (pos < bytes.size()) {
    const auto op = static_cast<std::uint8_t>(bytes[pos]);
    const std::int64_t length = lengthAt(bytes, pos);
    list.push_back({static_cast<std::int64_t>(pos) - z4::kAddressBase, length, op});
    pos += static_cast<std::size_t>(length);
  }
  return list;
}

// Clamps instead of failing: a start at or past the end gives an empty view, and a length that is
// too long gives what is left. Callers compare sizes to notice a class cut short.
std::string_view bytesAt(std::string_view data, std::int64_t address, std::int64_t length) {
  const auto from = static_cast<std::size_t>(address + z4::kAddressBase);
  if (from >= data.size()) return {};
  return data.substr(from, static_cast<std::size_t>(length));
}

std::int64_t stringLength(std::string_view data, std::int64_t address) {
  return at(data, address, 1);
}

// Whether byte `k` of an instruction is an operand the recalculation moves:
// a jump's offset, a call's or spawn's routine and span.
bool isMovedOperand(std::uint8_t opcode, std::int64_t k) {
  const OpcodeForm& form = formOf(opcode);
  if (form.kind != FormKind::kEntry) return false;
  // A negative position means the opcode has no such operand. Each operand is two bytes wide: for
  // a call with its routine at 3, bytes 3 and 4 may differ, while a change in the class number at
  // byte 1 is a fault.
  for (const int where : {form.offsetAt, form.routineAt, form.spanAt}) {
    if (where >= 0 && (k == where || k == where + 1)) return true;
  }
  return false;
}

// classFault counts 0x75 under jumps10 and the other two under jumps34.
bool isJump(std::uint8_t opcode) { return opcode == 0x51 || opcode == 0x52 || opcode == 0x75; }
bool isCallOrSpawn(std::uint8_t opcode) {
  return opcode == 0x11 || opcode == 0x57 || opcode == 0x58;
}

// Compares one pair of instructions apart from where they point: moved operands are let through
// here and judged by classFault afterwards. A string may change its text and length, but not its
// terminator.
std::string sameInstructionFault(const ClassMove& move, std::size_t i,
                                 const TextsByAddress* texts) {
  const ClassMove::Instruction& o = move.before()[i];
  const ClassMove::Instruction& n = move.after()[i];
  const std::string where = " of the instruction at " + z4::hex(o.start);
  const std::string_view was = bytesAt(move.original(), o.start, o.length);
  const std::string_view now = bytesAt(move.rebuilt(), n.start, n.length);
  if (o.opcode != kStringOp) {
    // Must come before the loop, which reads `now` up to the size of `was`. An instruction cut
    // short in only one of the classes shows up here.
    if (was.size() != now.size()) return "the length" + where + " differs";
    for (std::size_t k = 0; k < was.size(); ++k) {
      if (was[k] != now[k] && !isMovedOperand(o.opcode, static_cast<std::int64_t>(k))) {
        return "byte " + std::to_string(k) + where + " changed";
      }
    }
    return {};
  }
  // A string is its opcode, a two-byte length word, the text and one terminator byte, hence the 3.
  // For "Hello" the terminator lies at start + 8, for "Hello, world" at start + 15.
  const std::int64_t oldLength = stringLength(move.original(), o.start);
  const std::int64_t newLength = stringLength(move.rebuilt(), n.start);
  const std::string_view oldTail = bytesAt(move.original(), o.start + 3 + oldLength, 1);
  const std::string_view newTail = bytesAt(move.rebuilt(), n.start + 3 + newLength, 1);
  if (oldTail != newTail) return "the terminator" + where + " is not the original's";
  const std::string_view text = bytesAt(move.rebuilt(), n.start + 3, newLength);
  // bytesAt clamps at the end of the class, so a shorter view means the length word promises more
  // text than there is.
  if (static_cast<std::int64_t>(text.size()) != newLength) {
    return "the text" + where + " runs past the end of the class";
  }
  if (texts != nullptr) {
    const auto listed = texts->find(static_cast<std::int32_t>(o.start));
    // A string the listing does not mention must still hold its original text.
    const std::string_view want = listed != texts->end()
                                      ? std::string_view(listed->second)
                                      : bytesAt(move.original(), o.start + 3, oldLength);
    if (text != want) return "the text" + where + " is not the listing's";
  }
  return {};
}

std::string headerFault(const ClassMove& move) {
  const std::string_view original = move.original();
  const std::string_view rebuilt = move.rebuilt();
  // Unsigned on purpose of the sums below: if the class shrank by 3, growth wraps to FFFFFFFD, and
  // adding it to a length word of 100 wraps back to 97.
  const auto growth = static_cast<std::uint32_t>(rebuilt.size() - original.size());
  const std::pair<const char*, std::size_t> words[] = {
      {"first length word", z4::kFirstLengthWordOffset},
      {"second length word", z4::kSecondLengthWordOffset}};
  for (const auto& [name, offset] : words) {
    const std::uint32_t want = z4::readU32(original, offset) + growth;
    if (z4::readU32(rebuilt, offset) != want) {
      return std::string("the ") + name + " is " + z4::hex(z4::readU32(rebuilt, offset)) +
             " where " + z4::hex(want) + " was expected";
    }
  }
  // This word is compared with the real size and not with the original's word plus the growth, so
  // a wrong value in the original does not carry over.
  if (z4::readU32(rebuilt, z4::kFileLengthOffset) != rebuilt.size()) {
    return "the file length word is not the new size";
  }
  return {};
}

}  // namespace

std::map<std::int32_t, std::uint8_t> instructionStarts(std::string_view bytes) {
  std::map<std::int32_t, std::uint8_t> starts;
  for (const ClassMove::Instruction& i : instructionsOf(bytes)) {
    starts.emplace_hint(starts.end(), static_cast<std::int32_t>(i.start), i.opcode);
  }
  return starts;
}

// `operand` counts from the opcode byte, so 1 is the byte right after it. With the base of 12 the
// tests use, operand 1 of the instruction at 0082 is read at file offset 008F.
std::uint32_t at(std::string_view bytes, std::int64_t address, int operand) {
  return z4::readU16(bytes, static_cast<std::size_t>(address + z4::kAddressBase + operand));
}

// Expects a value of at most 16 bits: 7FFF stays 32767, 8000 becomes -32768 and FFFF becomes -1.
std::int64_t signedOffset(std::uint32_t offset) {
  return offset < 0x8000 ? offset : static_cast<std::int64_t>(offset) - 0x10000;
}

std::string LandingCounts::missingKinds(bool everyKind) const {
  std::string missing;
  const std::pair<const char*, int> kinds[] = {
      {"jumps 3/4", jumps34},
      {"jumps 10", jumps10},
      {"calls", calls},
      {"spawns", spawns},
      {"span ends", spanEnds},
      {"slots", slots},
      {"unlisted jumps", unlistedJumps},
      {"targets inside instructions", insideInstructions},
      {"calls at other instructions", callsAtInstructions}};
  // The optional kind is left out by position, so callsAtInstructions has to stay last in the
  // array; a new kind goes before it.
  const std::size_t kindsAsked = everyKind ? std::size(kinds) : std::size(kinds) - 1;
  for (std::size_t k = 0; k < kindsAsked; ++k) {
    if (kinds[k].second == 0) missing += std::string(missing.empty() ? "" : ", ") + kinds[k].first;
  }
  return missing;
}

TextsByAddress textsOf(const z4::EntryTable& entries) {
  TextsByAddress texts;
  for (const z4::ListingEntry& e : entries) {
    // If two string entries share an address, the later one wins.
    if (e.type == z4::kString) texts[e.address] = e.text;
  }
  return texts;
}

// Keeps views, not copies, so both byte strings must outlive the object. A mismatch is recorded in
// shapeFault_ instead of thrown, and the lists may then be empty or unpaired; check shapeFault()
// before using them together.
ClassMove::ClassMove(std::string_view original, std::string_view rebuilt)
    : original_(original), rebuilt_(rebuilt) {
  if (original.size() < z4::kHeaderSize || rebuilt.size() < z4::kHeaderSize) {
    shapeFault_ = "a class is shorter than its header";
    return;
  }
  before_ = instructionsOf(original);
  after_ = instructionsOf(rebuilt);
  // Taken from the file size and not from the last instruction's length, which may run past the
  // end.
  end_ = static_cast<std::int64_t>(original.size()) - z4::kAddressBase;
  // The opcode loop below indexes after_ by positions of before_, so the counts have to agree
  // first.
  if (before_.size() != after_.size()) {
    shapeFault_ = "the instruction counts differ";
    return;
  }
  for (std::size_t i = 0; i < before_.size(); ++i) {
    if (before_[i].opcode != after_[i].opcode) {
      shapeFault_ = "the opcodes differ at " + z4::hex(before_[i].start);
      return;
    }
  }
}

// Finds the first instruction starting after `address` and steps back one. With starts 0080, 0082
// and 008A, address 0086 finds 008A and gives index 1. An address before the first start, or an
// empty list, would wrap below zero, so callers test for that first.
std::size_t ClassMove::holding(std::int64_t address) const {
  const auto it = std::upper_bound(
      before_.begin(), before_.end(), address,
      [](std::int64_t a, const Instruction& instruction) { return a < instruction.start; });
  return static_cast<std::size_t>(it - before_.begin()) - 1;
}

std::optional<std::int64_t> ClassMove::moved(std::int64_t address) const {
  if (!inCode(address) || before_.empty()) return std::nullopt;
  // No instruction starts at the end, so it maps straight to the end of the rebuilt class.
  if (address == end_) return static_cast<std::int64_t>(rebuilt_.size()) - z4::kAddressBase;
  const std::size_t i = holding(address);
  const Instruction& o = before_[i];
  const std::int64_t k = address - o.start;
  // Offsets before the text, the opcode and length word, carry over even when the text changes.
  // From the text on, an offset keeps its meaning only if length and bytes are both the same:
  // "Keep" to "Kept" already gives nothing.
  if (o.opcode == kStringOp && k >= kStringTextAt) {
    const std::int64_t oldLength = stringLength(original_, o.start);
    const std::int64_t newLength = stringLength(rebuilt_, after_[i].start);
    if (oldLength != newLength || bytesAt(original_, o.start + 3, oldLength) !=
                                      bytesAt(rebuilt_, after_[i].start + 3, newLength)) {
      return std::nullopt;
    }
  }
  return after_[i].start + k;
}

bool ClassMove::isInstructionStart(std::int64_t address) const {
  if (!inCode(address) || address == end_ || before_.empty()) return false;
  return before_[holding(address)].start == address;
}

// The first test also guards holding(), which must not be asked about an address outside the code,
// such as a slot value of 1234.
bool ClassMove::isRoutineStart(std::int64_t address) const {
  return isInstructionStart(address) && before_[holding(address)].opcode == kRoutineStartOp;
}

std::string classFault(const ClassMove& move, std::int32_t classNumber,
                       const std::set<std::int32_t>& listed, LandingCounts& counts,
                       const TextsByAddress* texts) {
  if (!move.shapeFault().empty()) return move.shapeFault();
  if (std::string fault = headerFault(move); !fault.empty()) return fault;
  const std::string_view original = move.original();
  const std::string_view rebuilt = move.rebuilt();
  // A transfer to `target` that now goes to `now`: empty when it lands.
  auto landing = [&](const std::string& what, std::int64_t target, std::int64_t now) {
    const std::optional<std::int64_t> want = move.moved(target);
    if (!want) {
      return what + " aims at " + z4::hex(target) + ", inside a string text that changed";
    }
    if (now != *want) {
      return what + " lands at " + z4::hex(now) + " where " + z4::hex(*want) + " was expected";
    }
    // Reached only once the target has landed. The end is no instruction start but is not inside
    // one either, so it is left out.
    if (!move.isInstructionStart(target) && target != move.end()) ++counts.insideInstructions;
    return std::string();
  };
  for (std::size_t i = 0; i < move.before().size(); ++i) {
    // Comes before the operands are read, so that a changed opcode byte, class number or other
    // fixed byte is reported as such.
    if (std::string fault = sameInstructionFault(move, i, texts); !fault.empty()) return fault;
    const std::uint8_t op = move.before()[i].opcode;
    const std::int64_t address = move.before()[i].start;
    const std::int64_t now = move.after()[i].start;
    const std::string where = " at " + z4::hex(address);
    const OpcodeForm& encoding = formOf(op);
    if (isJump(op)) {
      // Old and new landings are each worked out from their own address and offset, so the offset
      // may change as long as the target is right. A jump over the 9 bytes of "Hello" has to grow
      // to 16 over "Hello, world".
      const std::int64_t target =
          *jumpLanding(op, address, at(original, address, encoding.offsetAt));
      if (!move.inCode(target)) continue;  // the jump leaves the class
      const std::int64_t newTarget = *jumpLanding(op, now, at(rebuilt, now, encoding.offsetAt));
      if (std::string fault = landing("the jump" + where, target, newTarget); !fault.empty()) {
        return fault;
      }
      (op == 0x75 ? counts.jumps10 : counts.jumps34)++;
      // Counted on top of the jump's own kind, not instead of it.
      if (!listed.count(static_cast<std::int32_t>(address))) ++counts.unlistedJumps;
    }
    if (isCallOrSpawn(op)) {
      if (at(original, address, encoding.classAt) != static_cast<std::uint32_t>(classNumber)) {
        continue;
      }
      const std::int64_t routine = at(original, address, encoding.routineAt);
      const std::int64_t newRoutine = at(rebuilt, now, encoding.routineAt);
      // A routine outside the code has no new place to be proved at; the
      // end of a 0x58 window inside the code still has.
      if (move.inCode(routine)) {
        const std::string what = (op == 0x11 ? "the call" : "the spawn") + where;
        if (std::string fault = landing(what, routine, newRoutine); !fault.empty()) return fault;
        (op == 0x11 ? counts.calls : counts.spawns)++;
        if (!move.isRoutineStart(routine) && move.isInstructionStart(routine)) {
          ++counts.callsAtInstructions;
        }
      }
      if (op != 0x58) continue;
      // The span counts from the routine, so the end is checked as a sum. In the tests the routine
      // stays at 0080 while the text before the span's end grows by 7, and the span must grow by 7
      // too.
      const std::int64_t end = routine + at(original, address, encoding.spanAt);
      if (!move.inCode(end)) continue;
      const std::int64_t newEnd = newRoutine + at(rebuilt, now, encoding.spanAt);
      if (std::string fault = landing("the span" + where, end, newEnd); !fault.empty()) {
        return fault;
      }
      ++counts.spanEnds;
    }
  }
  for (int slot = 0; slot < z4::kRoutineSlots; ++slot) {
    const std::size_t slotAt = z4::kRoutineTableOffset + 4 * static_cast<std::size_t>(slot);
    const std::int64_t value = z4::readU32(original, slotAt);
    const std::int64_t now = z4::readU32(rebuilt, slotAt);
    // A value that names no routine start is not an address to translate, so it must stay exactly
    // as it was.
    if (!move.isRoutineStart(value)) {
      if (now != value) return "slot " + std::to_string(slot) + " changed";
      continue;
    }
    // moved() has an answer here, because a routine start lies in the code at offset 0 of its
    // instruction.
    if (now != *move.moved(value)) {
      return "slot " + std::to_string(slot) + " holds " + z4::hex(now) + " where " +
             z4::hex(*move.moved(value)) + " was expected";
    }
    ++counts.slots;
  }
  return {};
}

std::string landingFault(std::string_view original, std::string_view rebuilt,
                         std::int32_t classNumber, const std::set<std::int32_t>& listed,
                         LandingCounts& counts, const TextsByAddress* texts) {
  // The temporary ClassMove lasts until classFault returns, and the fault comes back as a string
  // of its own.
  return classFault(ClassMove(original, rebuilt), classNumber, listed, counts, texts);
}

// Takes entries of every type, unlike textsOf, since it is jump addresses that are looked up in
// the set.
std::set<std::int32_t> listedAddresses(const z4::EntryTable& entries) {
  std::set<std::int32_t> addresses;
  for (const auto& e : entries) addresses.insert(e.address);
  return addresses;
}

}  // namespace z4test
