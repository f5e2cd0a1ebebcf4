// The class scanner: walks the instructions of a class file from address
// 0x0080 to the end of the file and records an entry for every routine
// start, string, jump, call and spawn.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "format/listing.h"

namespace z4 {

struct ScannedClass {
  EntryTable entries;  // in file order, so addresses rise with the index
  std::int32_t classSize = 0;
};

// Scans the bytes of the class file `className` (the name is for messages).
// Refused when the class cannot be carried by a listing; the first reason
// found is the refusal, and the reports of the whole walk are its messages.
Outcome<ScannedClass> scanClass(std::string_view classBytes, std::string_view className);

// A string instruction as the scan finds it: its text is what a listing
// carries of it (the bytes before its first zero byte), seen in the class.
struct ScannedString {
  std::int32_t address = 0;
  std::int32_t statedLength = 0;
  std::string_view text;
};

// The strings of a class alone, by the same walk and the same text rule as
// scanClass, for readers that need nothing else (z4po).
std::vector<ScannedString> scanStrings(std::string_view classBytes);

}  // namespace z4
