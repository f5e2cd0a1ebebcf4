// The class scanner: walks the instructions of a class file from address
// 0x0080 to the end of the file and records an entry for every routine
// start, string, jump, call and spawn.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "listing.h"

namespace z4dec {

struct ScanResult {
  z4::EntryTable entries;  // in file order, so addresses rise with the index
  std::int32_t classSize = 0;
  std::string messages;  // reports to print, in order
  std::string refusal;   // set when the class cannot be carried by a listing
};

// Scans the bytes of the class file `className` (the name is for messages).
ScanResult scanClass(std::string_view classBytes, std::string_view className);

}  // namespace z4dec
