// The class scanner and the decompile tool's writer on any bytes: no crash,
// and a listing that is written reads back with the same values.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "decompile.h"
#include "scan_class.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  z4dec::ScanResult scan = z4dec::scanClass(bytes, "fuzz.cls");
  if (!scan.refusal.empty()) return 0;
  const auto listing = z4dec::formatDecompiledListing(scan.entries, scan.classSize, "fuzz.cls");
  if (!listing.refusal.empty()) return 0;
  const auto read = z4::parseListing(listing.lines, "fuzz.txt");
  std::string again;
  for (const auto& entry : read.entries) again += z4::formatListingLine(entry);
  if (!read.ok || again != listing.lines) std::abort();
  return 0;
}
