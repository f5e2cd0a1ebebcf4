#include "format/jump_range.h"

#include <utility>

#include "format/class_layout.h"
#include "support/numbers.h"

namespace z4 {

namespace {

// The strings nearest an entry, which decide whether a jump there is listed:
// the address of the first string after it and of the last string before it.
struct NearestStrings {
  std::optional<std::int32_t> after;
  std::optional<std::int32_t> before;
};

// The report of a jump at `address` whose target lies `by` bytes beyond the
// class on the side `sign`, appended piece by piece: a run reports tens of
// thousands, and one string made for each piece cost z4dec -a 5% of its instructions.
void appendShiftReport(std::string& messages, std::int64_t address, char sign, std::int64_t by) {
  messages += "JMP or JNE shifting ADRESSES file at: [";
  appendHex(messages, address);
  messages += "] by ";
  messages += sign;
  messages += '[';
  appendHex(messages, by);
  messages += "].\n";
}

// The type the entry is listed as, or nothing; a report appended to
// `messages`. Whether a string lies between a jump and its target: as
// addresses rise, the nearest string on the jump's side does, if any does.
std::optional<int> listedTypeOf(const ListingEntry& entry, std::int32_t classSize,
                                const NearestStrings& strings, std::string& messages) {
  const int type = entry.type;
  const auto listed = [&](bool yes) { return yes ? std::optional<int>(type) : std::nullopt; };
  const auto stringForward = [&](std::int64_t target) {
    return strings.after && *strings.after < target;
  };
  const auto stringBackward = [&](std::int64_t target) {
    return strings.before && *strings.before > target;
  };
  const std::int64_t a = entry.address;
  const std::int64_t o = entry.offset;
  if (entry.type == kJump75) {
    if (o == 0) return std::nullopt;
    if (a + o >= classSize) return type;
    return listed(stringForward(a + o));
  }
  if (!isTwoWayJumpEntry(type)) return type;
  if (o == 0) {
    messages += "JMP or JNE shifting is: [0000].\n";
    return std::nullopt;
  }
  if (o <= kLastForwardJumpOffset) {
    const std::int64_t target = a + o;
    if (target > classSize) {
      appendShiftReport(messages, a, '+', target - classSize);
      return type == kJump52 ? kOutOfRangeJump8 : kOutOfRangeJump9;
    }
    if (target == classSize) return type;
    return listed(stringForward(target));
  }
  const std::int64_t target = a + o - kJumpRangeBackwardBase;
  if (target < 0) {
    appendShiftReport(messages, a, '-', -target);
    // The other way round from forward jumps: 0x51 becomes 8, 0x52 becomes 9.
    return type == kJump51 ? kOutOfRangeJump8 : kOutOfRangeJump9;
  }
  if (target == 0) return type;
  if (target == a) return std::nullopt;
  return listed(stringBackward(target));
}

}  // namespace

Outcome<EntryTable> keepListedEntries(EntryTable entries, std::int32_t classSize) {
  Outcome<EntryTable> listed;
  std::string& reports = listed.messages;
  NearestStrings strings;
  // The first string after entry i is found by looking ahead, where the
  // entries are still in place: only those up to i move.
  std::size_t nextString = 0;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (nextString <= i) {
      nextString = i + 1;
      while (nextString < entries.size() && entries[nextString].type != kString) ++nextString;
      strings.after = nextString < entries.size()
                          ? std::optional<std::int32_t>(entries[nextString].address)
                          : std::nullopt;
    }
    ListingEntry& entry = entries[i];
    const bool isString = entry.type == kString;
    const std::int32_t address = entry.address;
    if (const std::optional<int> type = listedTypeOf(entry, classSize, strings, reports)) {
      entry.type = *type;
      if (kept != i) entries[kept] = std::move(entry);
      ++kept;
    }
    if (isString) strings.before = address;
  }
  entries.resize(kept);
  listed.give(std::move(entries));
  return listed;
}

}  // namespace z4
