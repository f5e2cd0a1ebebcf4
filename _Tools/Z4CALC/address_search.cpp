/*
 * Both queries take one of two routes, fixed at construction. Keys already in ascending order are
 * searched outward from the starting index; any other order is answered from two segment trees
 * held as flat arrays, root at 1 and children of node k at 2k and 2k+1. The tree of maxima serves
 * the forward query, the tree of minima the backward one. The order test and the trees are made
 * once, so the referenced keys must not change afterwards.
 */
#include "address_search.h"

#include <algorithm>

namespace z4calc {

namespace {

template <typename Combine>
void build(std::vector<std::int64_t>& tree, const std::vector<std::int64_t>& keys, std::size_t node,
           std::size_t lo, std::size_t hi, Combine combine) {
  if (lo == hi) {
    tree[node] = keys[lo];
    return;
  }
  const std::size_t mid = (lo + hi) / 2;
  build(tree, keys, 2 * node, lo, mid, combine);
  build(tree, keys, 2 * node + 1, mid + 1, hi, combine);
  tree[node] = combine(tree[2 * node], tree[2 * node + 1]);
}

// The first index j in [from, size) of sorted keys with keys[j] >= value,
// or size: searched outward from `from` first, since most jumps and spans
// reach a few entries, then by halves within the bracket found.
std::size_t gallopUp(const std::vector<std::int64_t>& keys, std::size_t from, std::int64_t value) {
  const std::size_t size = keys.size();
  std::size_t lo = from;
  std::size_t step = 1;
  while (lo < size && keys[lo] < value) {
    const std::size_t next = lo + step;
    // With keys 1 3 5 7 9 11, from 0 and value 8, lo goes 0, 1, 3; next is then 7, past the end,
    // and the search of [4, 6) gives 4.
    if (next >= size || keys[next] >= value) {
      const auto begin = keys.begin() + static_cast<std::ptrdiff_t>(lo + 1);
      // The end is left out because it is already known to be an answer: lower_bound returns it
      // when nothing before it reaches value.
      const auto end = keys.begin() + static_cast<std::ptrdiff_t>(std::min(next, size));
      return static_cast<std::size_t>(std::lower_bound(begin, end, value) - keys.begin());
    }
    lo = next;
    step *= 2;
  }
  return lo;
}

// The last index j in [0, to] of sorted keys with keys[j] <= value, or -1:
// searched outward from `to` first, as above.
std::ptrdiff_t gallopDown(const std::vector<std::int64_t>& keys, std::size_t to,
                          std::int64_t value) {
  std::ptrdiff_t hi = static_cast<std::ptrdiff_t>(to);
  std::ptrdiff_t step = 1;
  while (hi >= 0 && keys[static_cast<std::size_t>(hi)] > value) {
    const std::ptrdiff_t next = hi - step;
    if (next < 0 || keys[static_cast<std::size_t>(next)] <= value) {
      const auto begin = keys.begin() + std::max<std::ptrdiff_t>(next, 0);
      const auto end = keys.begin() + hi;
      // One before the first key above value; when every key from 0 up is above it, this is 0 - 1
      // = -1.
      return std::upper_bound(begin, end, value) - keys.begin() - 1;
    }
    hi = next;
    step *= 2;
  }
  return hi;
}

}  // namespace

AddressSearch::AddressSearch(const std::vector<std::int64_t>& keys)
    : size_(keys.size()), sorted_(std::is_sorted(keys.begin(), keys.end())), keys_(keys) {
  // An empty table must leave here, or size_ - 1 would wrap around.
  if (size_ == 0 || sorted_) return;
  max_.resize(4 * size_);
  min_.resize(4 * size_);
  build(max_, keys, 1, 0, size_ - 1, [](std::int64_t a, std::int64_t b) { return std::max(a, b); });
  build(min_, keys, 1, 0, size_ - 1, [](std::int64_t a, std::int64_t b) { return std::min(a, b); });
}

std::size_t AddressSearch::firstAtLeast(std::size_t from, std::int64_t value) const {
  if (from >= size_) return size_;
  if (sorted_) return gallopUp(keys_, from, value);
  return firstAtLeast(1, 0, size_ - 1, from, value);
}

std::size_t AddressSearch::firstAtLeast(std::size_t node, std::size_t lo, std::size_t hi,
                                        std::size_t from, std::int64_t value) const {
  // The maximum also covers keys before from, so a node that straddles from can pass this test and
  // still hold no answer; the caller then tries the right half.
  if (hi < from || max_[node] < value) return size_;
  if (lo == hi) return lo;
  const std::size_t mid = (lo + hi) / 2;
  const std::size_t left = firstAtLeast(2 * node, lo, mid, from, value);
  if (left != size_) return left;
  return firstAtLeast(2 * node + 1, mid + 1, hi, from, value);
}

std::ptrdiff_t AddressSearch::lastAtMost(std::ptrdiff_t from, std::int64_t value) const {
  if (from < 0 || size_ == 0) return -1;
  const auto to = std::min(static_cast<std::size_t>(from), size_ - 1);
  if (sorted_) return gallopDown(keys_, to, value);
  return lastAtMost(1, 0, size_ - 1, to, value);
}

std::ptrdiff_t AddressSearch::lastAtMost(std::size_t node, std::size_t lo, std::size_t hi,
                                         std::size_t to, std::int64_t value) const {
  if (lo > to || min_[node] > value) return -1;
  if (lo == hi) return static_cast<std::ptrdiff_t>(lo);
  const std::size_t mid = (lo + hi) / 2;
  // The right half goes first, since the highest index wins.
  const std::ptrdiff_t right = lastAtMost(2 * node + 1, mid + 1, hi, to, value);
  if (right >= 0) return right;
  return lastAtMost(2 * node, lo, mid, to, value);
}

}  // namespace z4calc
