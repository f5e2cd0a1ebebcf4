// The recalculation of a listing by its rules, worked out with plain walks
// over the entries as read, for fuzz targets to hold the tools against: a
// string grows by its text length minus its stated length; a forward jump
// (03/04 with an offset up to 7FFF, and 10 always) gains the growth of the
// entries after it below address + offset; a backward one (03/04 above 7FFF)
// loses that of the entries before it above address + offset - 65537; a
// jump out of the class (08/09) loses the growth before its address and
// gains that below its bound (address + offset - 65533 up to offset 32766,
// address + offset above; compared unsigned); a routine value gains the
// growth of the entries before it; a call or spawn into the class takes the
// new value of the first moved routine start at its routine; the span of a
// 07 spawn into the class gains the growth of the entries from the routine
// the original names on, below routine + span. The listing is refused when
// one of those values leaves 0000 to FFFF or a 03/04 jump changes
// direction.
#pragma once

#include <cstdint>
#include <vector>

#include "format/listing.h"

namespace z4fuzz {

// The new offset, routine and span of each entry, in entry order.
struct Expected {
  std::vector<std::int64_t> offset;
  std::vector<std::int64_t> routine;
  std::vector<std::int64_t> span;
  bool refused = false;
};

inline Expected byTheRules(const z4::EntryTable& t, std::int32_t ownClass) {
  const std::size_t n = t.size();
  const auto growthAt = [&](std::size_t j) -> std::int64_t {
    return t[j].type == 2 ? t[j].textLength() - t[j].length : 0;
  };
  const auto at = [&](std::size_t j) -> std::int64_t { return t[j].address; };
  Expected x;
  for (const z4::ListingEntry& e : t) {
    x.offset.push_back(e.offset);
    x.routine.push_back(e.routine);
    x.span.push_back(e.span);
  }
  for (std::size_t i = 0; i < n; ++i) {
    const std::int64_t a = t[i].address;
    const std::int64_t o = t[i].offset;
    const int type = t[i].type;
    if (((type == 3 || type == 4) && o <= 0x7FFF) || type == 10) {
      std::int64_t sum = 0;
      for (std::size_t j = i + 1; j < n && at(j) < a + o; ++j) sum += growthAt(j);
      x.offset[i] = o + sum;
    } else if (type == 3 || type == 4) {
      std::int64_t sum = 0;
      for (std::size_t j = i; j-- > 0 && at(j) > a + o - 65537;) sum += growthAt(j);
      x.offset[i] = o - sum;
    } else if (type == 8 || type == 9) {
      std::int64_t before = 0;
      for (std::size_t j = 0; j < n && at(j) < a; ++j) before += growthAt(j);
      const auto bound = static_cast<std::uint32_t>(o <= 32766 ? a + o - 65533 : a + o);
      std::int64_t reach = 0;
      for (std::size_t j = 0; j < n && static_cast<std::uint32_t>(at(j)) < bound; ++j) {
        reach += growthAt(j);
      }
      x.offset[i] = o - before + reach;
    }
  }
  std::int64_t before = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (t[i].type == 1) x.routine[i] = t[i].routine + before;
    before += growthAt(i);
  }
  for (std::size_t i = 0; i < n; ++i) {
    const int type = t[i].type;
    if (type < 5 || type > 7 || t[i].classNumber != ownClass) continue;
    for (std::size_t r = 0; r < n; ++r) {
      if (t[r].type == 1 && t[r].address == t[i].routine && x.routine[r] != t[r].address) {
        x.routine[i] = x.routine[r];
        break;
      }
    }
    if (type != 7) continue;
    std::size_t j = 0;
    while (j < n && at(j) < t[i].routine) ++j;
    if (j == n) continue;
    std::int64_t sum = 0;
    for (; j < n && at(j) < std::int64_t{t[i].routine} + t[i].span; ++j) sum += growthAt(j);
    x.span[i] = t[i].span + sum;
  }
  const auto fits = [](std::int64_t v) { return v >= 0 && v <= 0xFFFF; };
  for (std::size_t i = 0; i < n; ++i) {
    const int type = t[i].type;
    if (type == 3 || type == 4 || type == 8 || type == 9 || type == 10) {
      if (!fits(x.offset[i])) x.refused = true;
      if ((type == 3 || type == 4) && fits(x.offset[i]) &&
          (t[i].offset <= 0x7FFF) != (x.offset[i] <= 0x7FFF)) {
        x.refused = true;
      }
    } else if (type == 1 || type == 5 || type == 6) {
      if (!fits(x.routine[i])) x.refused = true;
    } else if (type == 7) {
      if (!fits(x.routine[i]) || !fits(x.span[i])) x.refused = true;
    }
  }
  return x;
}

}  // namespace z4fuzz
