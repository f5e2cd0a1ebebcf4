// Names of a recalculate run, derived from the listing name: 0044.txt reads
// 0044.txt, writes 0044.txt.new and is class 0x44.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace z4calc {

struct ListingNames {
  std::string input;
  std::string output;
  std::int32_t classNumber = 0;
};

// The names by z4calc's rule (z4::z4calcNamesOfListing); nothing when the
// name gives no class number.
std::optional<ListingNames> setNames(std::string_view listingName);

// The refusal of a name that setNames cannot use.
std::string noClassNumberMessage(std::string_view listingName);

}  // namespace z4calc
