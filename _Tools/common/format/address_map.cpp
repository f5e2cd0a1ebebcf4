/*
 * Turns old code addresses into new ones from the list of changed strings. The side-by-side walk
 * appends strings with addChangedString, then setEnds closes the map. Both landing methods turn
 * away targets outside the code, find the first changed string at or above the target, and leave
 * the decision to landingBefore. Lookup finds that string through a table built once from the map,
 * which it holds by reference, so no string may be added afterwards.
 */
#include "format/address_map.h"

#include <algorithm>

namespace z4 {

AddressMap AddressMap::identity(std::int64_t codeEnd) {
  AddressMap map;
  map.setEnds(codeEnd, codeEnd);
  return map;
}

void AddressMap::addChangedString(std::int64_t address, std::int64_t oldLength,
                                  std::int64_t newLength) {
  // The string instruction: opcode, 16-bit length, text, terminator.
  changed_.push_back({static_cast<std::int32_t>(address),
                      static_cast<std::int32_t>(address + 3 + oldLength),
                      static_cast<std::int32_t>(growthOfAll_)});
  // Added after the record is stored, so growthBefore leaves out the string's own growth. For
  // strings 5 to 12 and then 4 to 1, the records hold 0 and 7, and the total ends at 4.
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
  const auto after = std::lower_bound(
      changed_.begin(), changed_.end(), oldTarget,
      [](const ChangedString& s, std::int64_t target) { return s.address < target; });
  return landingBefore(oldTarget, static_cast<std::size_t>(after - changed_.begin()));
}

AddressMap::Lookup::Lookup(const AddressMap& map) : map_(map) {
  // The extra block gives oldEnd_ itself an entry: an end of A0 makes (20 >> 5) + 1 = 2 blocks, in
  // hexadecimal.
  const std::int64_t blocks = ((map.oldEnd_ - kFirstCodeAddress) >> kBlockBits) + 1;
  firstInBlock_.resize(static_cast<std::size_t>(std::max<std::int64_t>(blocks, 0)));
  std::size_t first = 0;
  for (std::size_t block = 0; block < firstInBlock_.size(); ++block) {
    const std::int64_t start = kFirstCodeAddress + (static_cast<std::int64_t>(block) << kBlockBits);
    while (first < map.changed_.size() && map.changed_[first].address < start) ++first;
    firstInBlock_[block] = static_cast<std::uint32_t>(first);
  }
}

Landing AddressMap::Lookup::landing(std::int64_t oldTarget) const {
  if (oldTarget < kFirstCodeAddress || oldTarget > map_.oldEnd_) return {};
  const auto block = static_cast<std::size_t>((oldTarget - kFirstCodeAddress) >> kBlockBits);
  // Strings before this index start below the block, hence below the target, so the scan need only
  // go forward.
  std::size_t after = firstInBlock_[block];
  while (after < map_.changed_.size() && map_.changed_[after].address < oldTarget) ++after;
  return map_.landingBefore(oldTarget, after);
}

// `after` is the first changed string at or above the target: the target
// lies in or after the one before it.
Landing AddressMap::landingBefore(std::int64_t oldTarget, std::size_t after) const {
  if (after == 0) return {Landing::Where::kMoved, oldTarget};
  const ChangedString& s = changed_[after - 1];
  // A target on a string's own opcode arrives here with the string before it, and gets the same
  // growth through growthAfter below.
  if (oldTarget < s.address + 3) return {Landing::Where::kMoved, oldTarget + s.growthBefore};
  if (oldTarget < s.terminator) return {Landing::Where::kInChangedText, s.address};
  if (oldTarget == s.terminator) return {Landing::Where::kAtChangedTerminator, s.address};
  const std::int64_t growthAfter =
      after == changed_.size() ? growthOfAll_ : changed_[after].growthBefore;
  return {Landing::Where::kMoved, oldTarget + growthAfter};
}

}  // namespace z4
