// The recalculation of one listing for its changed string lengths. The
// listing keeps the addresses and stated lengths of the original class; only
// jump offsets, routine values, routine operands of calls and spawns into
// the same class, and spans change. Every change is a sum of string growths
// (a string's text length minus its stated length).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "format/listing.h"

namespace z4calc {

// The refusal of a value that a listing line cannot carry: "Error: class
// 0044, entry at [00D1]: new offset -0012 leaves 0000 to FFFF; ...".
std::string valueOutOfRangeMessage(std::int32_t classNumber, std::int32_t address,
                                   std::string_view what, std::int64_t value);

// The four phases: jump offsets, routine values, calls and spawns into
// `classNumber`, spans of 0x58 spawns, over the entries as read. Then every
// value is checked to fit the listing and the class: a value that no longer
// fits refuses the class (its refusal names every such value, in entry
// order), since no nnnn.txt.new may be written for it then.
z4::Outcome<z4::EntryTable> recalculateAddresses(z4::EntryTable entries, std::int32_t classNumber);

}  // namespace z4calc
