// The last check of a recalculated listing before it is written: its lines
// must read back as the very entries they were made of, or z4comp would
// build the class from other numbers or texts than z4calc worked out.
#pragma once

#include <string>
#include <string_view>

#include "format/listing.h"

namespace z4calc {

// The refusal of `lines`, the formatted listing of `entries` to be written
// as `outputName`, when they would not read back as those entries; empty
// when they would.
std::string readBackRefusal(const std::string& outputName, const z4::EntryTable& entries,
                            std::string_view lines);

}  // namespace z4calc
