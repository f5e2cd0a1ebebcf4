// Answers the walks of the recalculation ("from entry i on, while the
// address is below b") in logarithmic time. The walks stop at the first
// entry that fails their test, whatever the order of the table: a listing in
// address order (as the decompile tool writes it) is answered by binary
// search, and one out of order, which a hand edit can make, by a tree of
// address maxima and minima, so both give exactly the walks' results.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace z4calc {

class AddressSearch {
 public:
  // Keeps a reference to `keys`, which must outlive the search.
  explicit AddressSearch(const std::vector<std::int64_t>& keys);

  // The first index j >= from with keys[j] >= value, or the size.
  std::size_t firstAtLeast(std::size_t from, std::int64_t value) const;

  // The last index j <= from with keys[j] <= value, or -1.
  std::ptrdiff_t lastAtMost(std::ptrdiff_t from, std::int64_t value) const;

 private:
  std::size_t firstAtLeast(std::size_t node, std::size_t lo, std::size_t hi, std::size_t from,
                           std::int64_t value) const;
  std::ptrdiff_t lastAtMost(std::size_t node, std::size_t lo, std::size_t hi, std::size_t to,
                            std::int64_t value) const;

  std::size_t size_;
  bool sorted_;
  const std::vector<std::int64_t>& keys_;
  std::vector<std::int64_t> max_;
  std::vector<std::int64_t> min_;
};

}  // namespace z4calc
