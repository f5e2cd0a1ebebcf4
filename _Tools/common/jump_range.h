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

  const EntryTable& entries_;
  std::int32_t classSize_;
  // nextString_[k]: the index of the first string at k or after it, or the
  // table's size when there is none.
  std::vector<std::uint32_t> nextString_;
  // lastStringBefore_[k]: 1 + the index of the last string before k, 0 when
  // there is none.
  std::vector<std::uint32_t> lastStringBefore_;
};

// The type each entry of the table is listed as, 0 for an entry that is not
// listed; the check's reports, in table order, as the messages.
Outcome<std::vector<int>> listedTypes(const EntryTable& entries, std::int32_t classSize);

// Keeps, in place and in order, the entries the check lists, each retyped
// as listed; the check's reports, in table order, are returned. The same
// decisions as listedTypes in one pass over the table, with no table of its
// own: what the decompile tool's listing takes.
std::string keepListedEntries(EntryTable& entries, std::int32_t classSize);

}  // namespace z4
