// Calls and spawns into other classes take their routine's new address from
// that class's recalculated listing nnnn.txt.new: the first line whose
// address column (characters 3-6) names the routine gives its value column
// (characters 8-11).
#pragma once

#include <cstdint>
#include <string>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "listing.h"

namespace z4calc {

// The recalculated listings of other classes, each read once per run: the
// external pass changes no address column and no routine value, so what was
// read stays valid while the pass rewrites the files.
class ExternalListings {
 public:
  struct Listing {
    enum class Status { kMissing, kUnreadable, kRead };
    Status status = Status::kMissing;
    std::string name;
    // Address column to value column, by address; the first line of an
    // address wins.
    std::vector<std::pair<std::int32_t, std::int32_t>> valueAt;

    // The value column of the first line whose address column is `address`.
    std::optional<std::int32_t> find(std::int32_t address) const;
  };

  const Listing& get(std::int32_t classNumber);

 private:
  std::unordered_map<std::int32_t, Listing> listings_;
};

// "%04X.txt.new" of a class number.
std::string externalListingName(std::int32_t classNumber);

// Brings every call and spawn into a class other than `classNumber` up to
// date; appends a message for each entry whose external listing is missing
// or unreadable.
void resolveExternalTargets(z4::EntryTable& entries, std::int32_t classNumber,
                            ExternalListings& listings, std::string& messages);

}  // namespace z4calc
