// The index walk on any index.txt: every name fits the line it came from.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "index_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view index(reinterpret_cast<const char*>(data), size);
  for (const auto& name : z4::indexClassNames(index)) {
    if (name.name.size() > 255 || name.name.find(';') != std::string::npos) std::abort();
  }
  return 0;
}
