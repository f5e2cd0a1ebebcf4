/*
 * Compares both queries with plain linear loops over small random tables, using a fixed seed so
 * that a failure repeats.
 */
#include "address_search.h"

#include <gtest/gtest.h>

#include <random>

namespace z4calc {
namespace {

TEST(AddressSearch, AgreesWithTheLiteralWalksOnAnyOrder) {
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    const std::size_t n = random() % 40;
    std::vector<std::int64_t> keys(n);
    for (auto& key : keys) key = static_cast<std::int64_t>(random() % 60) - 10;
    // Even rounds take the sorted route, odd ones mostly the trees.
    if (round % 2 == 0) std::sort(keys.begin(), keys.end());
    const AddressSearch search(keys);
    for (int probe = 0; probe < 30; ++probe) {
      // Up to n + 1, so that start below runs from -1 to n and both queries are also asked from
      // outside the table.
      const std::size_t from = random() % (n + 2);
      const std::int64_t value = static_cast<std::int64_t>(random() % 80) - 15;
      std::size_t forward = from;
      while (forward < n && keys[forward] < value) ++forward;
      // The loop leaves a from of n + 1 as it is, while the search answers with the size.
      if (from > n) forward = n;
      EXPECT_EQ(search.firstAtLeast(from, value), forward) << "round " << round;
      const auto start = static_cast<std::ptrdiff_t>(from) - 1;
      std::ptrdiff_t backward = std::min(start, static_cast<std::ptrdiff_t>(n) - 1);
      while (backward >= 0 && keys[static_cast<std::size_t>(backward)] > value) --backward;
      EXPECT_EQ(search.lastAtMost(start, value), backward) << "round " << round;
    }
  }
}

}  // namespace
}  // namespace z4calc
