// Which jumps reach the listing: only those that an edited string lies
// between (they may have to change their offset) and those that leave the
// class (retyped as out-of-range jumps 8 and 9). Every other entry is listed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "listing.h"
#include "outcome.h"

namespace z4 {

class JumpRangeCheck {
 public:
  // `entries` must rise in address; the check keeps a reference to them.
  JumpRangeCheck(const EntryTable& entries, std::int32_t classSize);

  // The type entry i is listed as (a jump that leaves the class becomes 8
  // or 9), or nothing when it is not listed; at most one report as its
  // messages.
  Outcome<std::optional<int>> listedType(std::size_t i) const;

 private:
  // The same, the report appended to `reports`: the loop over a whole table
  // gathers every report in one string.
  std::optional<int> listedType(std::size_t i, std::string& reports) const;
  friend Outcome<std::vector<int>> listedTypes(const EntryTable& entries, std::int32_t classSize);

  // Whether a string lies at an index in [from, to).
  bool stringBetween(std::size_t from, std::size_t to) const;
  bool stringForward(std::size_t i, std::int64_t target) const;
  bool stringBackward(std::size_t i, std::int64_t target) const;

  const EntryTable& entries_;
  std::int32_t classSize_;
  // stringsBefore_[k]: strings among entries 0..k-1.
  std::vector<std::uint32_t> stringsBefore_;
};

// The type each entry of the table is listed as, 0 for an entry that is not
// listed; the check's reports, in table order, as the messages.
Outcome<std::vector<int>> listedTypes(const EntryTable& entries, std::int32_t classSize);

}  // namespace z4
