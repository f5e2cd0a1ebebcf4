#include "jump_range.h"

#include "class_layout.h"
#include "numbers.h"

namespace z4 {

JumpRangeCheck::JumpRangeCheck(const EntryTable& entries, std::int32_t classSize)
    : entries_(entries),
      classSize_(classSize),
      nextString_(entries.size() + 1, static_cast<std::uint32_t>(entries.size())),
      lastStringBefore_(entries.size() + 1, 0) {
  // An empty string counts too: a translator may fill it, and the jumps
  // across it must then move.
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const bool string = entries[k].type == kString;
    lastStringBefore_[k + 1] = string ? static_cast<std::uint32_t>(k + 1) : lastStringBefore_[k];
  }
  for (std::size_t k = entries.size(); k-- > 0;) {
    nextString_[k] =
        entries[k].type == kString ? static_cast<std::uint32_t>(k) : nextString_[k + 1];
  }
}

// Whether a string after i lies below the target: as addresses rise, the
// first string after i does, if any does.
bool JumpRangeCheck::stringForward(std::size_t i, std::int64_t target) const {
  const std::size_t first = nextString_[i + 1];
  return first < entries_.size() && entries_[first].address < target;
}

// Whether a string before i lies above the target: the last string before
// i does, if any does.
bool JumpRangeCheck::stringBackward(std::size_t i, std::int64_t target) const {
  const std::uint32_t last = lastStringBefore_[i];
  return last != 0 && entries_[last - 1].address > target;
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
  if (!isTwoWayJumpEntry(type)) return type;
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
