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

// The output name is the name cut right after the first "txt" of its
// file-name part (in any case: 0044.TXT gives 0044.TXT.new), with ".new"
// appended; the class number is the four
// characters before the one in front of "txt", in hexadecimal. Nothing when
// the file-name part has no "txt" or fewer than five characters before it.
std::optional<ListingNames> setNames(std::string_view listingName);

// The refusal of a name that setNames cannot use.
std::string noClassNumberMessage(std::string_view listingName);

}  // namespace z4calc
