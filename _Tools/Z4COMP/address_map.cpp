#include "address_map.h"

#include <algorithm>

namespace z4comp {

AddressMap AddressMap::identity(std::int64_t codeEnd) {
  AddressMap map;
  map.setEnds(codeEnd, codeEnd);
  return map;
}

// Strings must be added in ascending address order: the look-ups search by address, and each entry
// stores the growth of those added before it.
void AddressMap::addChangedString(std::int64_t address, std::int64_t oldLength,
                                  std::int64_t newLength) {
  // The string instruction: opcode, 16-bit length, text, terminator.
  changed_.push_back({static_cast<std::int32_t>(address),
                      static_cast<std::int32_t>(address + 3 + oldLength),
                      static_cast<std::int32_t>(growthOfAll_)});
  growthOfAll_ += newLength - oldLength;
}

void AddressMap::setEnds(std::int64_t oldEnd, std::int64_t newEnd) {
  oldEnd_ = oldEnd;
  newEnd_ = newEnd;
  // The walk has added every string: a game's maps are kept at their size.
  changed_.shrink_to_fit();
}

Landing AddressMap::landing(std::int64_t oldTarget) const {
  if (oldTarget < kFirstCodeAddress || oldTarget > oldEnd_) return {};
  // The last changed string that starts below the target.
  const auto after = std::lower_bound(
      changed_.begin(), changed_.end(), oldTarget,
      [](const ChangedString& s, std::int64_t target) { return s.address < target; });
  if (after == changed_.begin()) return {Landing::Where::kMoved, oldTarget};
  const ChangedString& s = *std::prev(after);
  if (oldTarget < s.address + 3) return {Landing::Where::kMoved, oldTarget + s.growthBefore};
  if (oldTarget < s.terminator) return {Landing::Where::kInChangedText, s.address};
  if (oldTarget == s.terminator) return {Landing::Where::kAtChangedTerminator, s.address};
  const std::int64_t growthAfter = after == changed_.end() ? growthOfAll_ : after->growthBefore;
  return {Landing::Where::kMoved, oldTarget + growthAfter};
}

}  // namespace z4comp
