// The class rebuild from any class and any listing: the first two bytes give
// the length of the class part, the rest is the listing. A rebuild that is
// not refused has the length its header states.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "class_layout.h"
#include "listing.h"
#include "rebuild_class.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t classSize = std::min<std::size_t>(size - 2, data[0] | (data[1] << 8));
  const std::string_view original(reinterpret_cast<const char*>(data + 2), classSize);
  const std::string_view listing(reinterpret_cast<const char*>(data + 2 + classSize),
                                 size - 2 - classSize);
  const auto read = z4::parseListing(listing, "fuzz.txt.new");
  if (!read.ok) return 0;
  const auto result = z4comp::rebuildClass(original, read.entries, "fuzz.txt.new", "fuzz.cls");
  if (result.refusal.empty() && z4::readU32(result.classBytes, 4) != result.classBytes.size()) {
    std::abort();
  }
  return 0;
}
