#include "jump_range.h"

#include <algorithm>

#include "class_layout.h"
#include "numbers.h"

namespace z4 {

JumpRangeCheck::JumpRangeCheck(const EntryTable& entries, std::int32_t classSize)
    : entries_(entries), classSize_(classSize), stringsBefore_(entries.size() + 1, 0) {
  for (std::size_t k = 0; k < entries.size(); ++k) {
    // An empty string counts too: a translator may fill it, and the jumps
    // across it must then move.
    const bool counts = entries[k].type == kString;
    stringsBefore_[k + 1] = stringsBefore_[k] + (counts ? 1 : 0);
  }
}

bool JumpRangeCheck::stringBetween(std::size_t from, std::size_t to) const {
  return to > from && stringsBefore_[to] > stringsBefore_[from];
}

// The entries after i whose address is below the target.
bool JumpRangeCheck::stringForward(std::size_t i, std::int64_t target) const {
  const auto first = entries_.begin() + static_cast<std::ptrdiff_t>(i + 1);
  const auto end =
      std::lower_bound(first, entries_.end(), target,
                       [](const ListingEntry& e, std::int64_t t) { return e.address < t; });
  return stringBetween(i + 1, static_cast<std::size_t>(end - entries_.begin()));
}

// The entries before i whose address is above the target.
bool JumpRangeCheck::stringBackward(std::size_t i, std::int64_t target) const {
  const auto last = entries_.begin() + static_cast<std::ptrdiff_t>(i);
  const auto begin =
      std::upper_bound(entries_.begin(), last, target,
                       [](std::int64_t t, const ListingEntry& e) { return t < e.address; });
  return stringBetween(static_cast<std::size_t>(begin - entries_.begin()), i);
}

Outcome<std::optional<int>> JumpRangeCheck::listedType(std::size_t i) const {
  Outcome<std::optional<int>> listed;
  listed.value = listedType(i, listed.messages);
  return listed;
}

Outcome<std::vector<int>> listedTypes(const EntryTable& entries, std::int32_t classSize) {
  Outcome<std::vector<int>> types;
  types.value.resize(entries.size());
  const JumpRangeCheck check(entries, classSize);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    types.value[i] = check.listedType(i, types.messages).value_or(0);
  }
  return types;
}

std::optional<int> JumpRangeCheck::listedType(std::size_t i, std::string& messages) const {
  const ListingEntry& entry = entries_[i];
  const int type = entry.type;
  const auto listed = [&](bool yes) { return yes ? std::optional<int>(type) : std::nullopt; };
  const std::int64_t a = entry.address;
  const std::int64_t o = entry.offset;
  if (entry.type == kJump75) {
    if (o == 0) return std::nullopt;
    if (a + o >= classSize_) return type;
    return listed(stringForward(i, a + o));
  }
  if (type != kJump52 && type != kJump51) return type;
  if (o == 0) {
    messages += "JMP or JNE shifting is: [0000].\n";
    return std::nullopt;
  }
  if (o <= kLastForwardJumpOffset) {
    const std::int64_t target = a + o;
    if (target > classSize_) {
      messages += "JMP or JNE shifting ADRESSES file at: [" + hex(a) + "] by +[" +
                  hex(target - classSize_) + "].\n";
      return type == kJump52 ? kOutOfRangeJump8 : kOutOfRangeJump9;
    }
    if (target == classSize_) return type;
    return listed(stringForward(i, target));
  }
  const std::int64_t target = a + o - kJumpRangeBackwardBase;
  if (target < 0) {
    messages +=
        "JMP or JNE shifting ADRESSES file at: [" + hex(a) + "] by -[" + hex(-target) + "].\n";
    // The other way round from forward jumps: 0x51 becomes 8, 0x52 becomes 9.
    return type == kJump51 ? kOutOfRangeJump8 : kOutOfRangeJump9;
  }
  if (target == 0) return type;
  if (target == a) return std::nullopt;
  return listed(stringBackward(i, target));
}

}  // namespace z4
