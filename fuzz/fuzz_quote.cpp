// The quote conversion on any file: lengths are kept, and a text without
// line feeds comes back to the same quote file.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "quote.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view quote(reinterpret_cast<const char*>(data), size);
  const std::string text = z4q::descramble(quote);
  if (text.size() != size) std::abort();
  if (text.find('\n') == std::string::npos && z4q::scramble(text) != quote) std::abort();
  return 0;
}
