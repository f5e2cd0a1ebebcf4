// The class rebuild on listings made from the same class: the first two
// bytes give the length of the class part, the rest changes the class's own
// listing (a byte picks an entry, the next a field and the amount), as a
// hand edit, a listing never recalculated or one recalculated twice would.
// Whatever the rebuild does not refuse must land by the independent check.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "decompile.h"
#include "landing_check.h"
#include "listing.h"
#include "rebuild_class.h"
#include "scan_class.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t classSize = std::min<std::size_t>(size - 2, data[0] | (data[1] << 8));
  const std::string_view original(reinterpret_cast<const char*>(data + 2), classSize);
  const std::string_view changes(reinterpret_cast<const char*>(data + 2 + classSize),
                                 size - 2 - classSize);
  const auto scan = z4dec::scanClass(original, "0044.cls");
  if (!scan.refusal.empty()) return 0;
  const auto listing =
      z4dec::formatDecompiledListing(scan.value.entries, scan.value.classSize, "0044.cls");
  if (!listing.refusal.empty()) return 0;
  z4::Outcome<z4::EntryTable> read = z4::parseListing(listing.value, "0044.txt.new");
  if (!read.ok() || read.value.empty()) return 0;
  for (std::size_t i = 0; i + 1 < changes.size(); i += 2) {
    z4::ListingEntry& e = read.value[static_cast<std::uint8_t>(changes[i]) % read.value.size()];
    const auto how = static_cast<std::uint8_t>(changes[i + 1]);
    const std::int32_t by = (how >> 3) - 16;
    switch (how & 7) {
      case 0:
        e.offset = (e.offset + by) & 0xFFFF;
        break;
      case 1:
        e.routine = (e.routine + by) & 0xFFFF;
        break;
      case 2:
        e.span = (e.span + by) & 0xFFFF;
        break;
      case 3:
        e.classNumber = (e.classNumber + by) & 0xFFFF;
        break;
      case 4:
        e.type = 1 + (e.type + by + 20) % 10;
        break;
      case 5:
        e.text.append(static_cast<std::size_t>(how >> 3), 't');
        e.textLength = static_cast<std::int32_t>(e.text.size());
        break;
      case 6:
        e.text.clear();
        e.textLength = 0;
        break;
      default:
        break;
    }
  }
  const auto result = z4comp::rebuildClass(original, read.value, "0044.txt.new", "0044.cls");
  if (!result.refusal.empty()) return 0;
  z4test::LandingCounts counts;
  if (z4::readU32(result.value, 4) != result.value.size() ||
      !z4test::landingFault(original, result.value, 0x44, z4test::listedAddresses(read.value),
                            counts)
           .empty()) {
    std::abort();
  }
  return 0;
}
