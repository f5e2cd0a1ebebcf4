// The code a 0x58 spawn's span covers, from the routine the spawn names in
// the original class: the strings whose original address lies in this
// window grow the span by their growth. The same window measures a spawn
// into its own class (over its own listing) and one into another class
// (over that class's recalculated listing).
#pragma once

#include <cstdint>

namespace z4calc {

// Original addresses [from, to).
struct SpanWindow {
  std::int64_t from = 0;
  std::int64_t to = 0;
};

constexpr SpanWindow spanWindow(std::int64_t routine, std::int64_t span) {
  return {routine, routine + span};
}

}  // namespace z4calc
