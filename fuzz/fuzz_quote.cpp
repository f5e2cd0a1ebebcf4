// The quote conversion on any file, against the key written apart from the
// product from the format's definition (quote_key.h). Extract XORs every
// byte with it; create first turns a line feed into a zero byte. Lengths
// are kept.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "format/quote_file.h"
#include "quote_key.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string extracted = z4::descrambleQuotes(bytes);
  const std::string created = z4::scrambleQuotes(bytes);
  if (extracted.size() != size || created.size() != size) std::abort();
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t key = z4test::quoteKeyOfTheFormat(i);
    const std::uint8_t plain = data[i] == 0x0A ? 0x00 : data[i];
    if (static_cast<std::uint8_t>(extracted[i]) != (data[i] ^ key)) std::abort();
    if (static_cast<std::uint8_t>(created[i]) != (plain ^ key)) std::abort();
  }
  if (extracted.find('\n') == std::string::npos && z4::scrambleQuotes(extracted) != bytes)
    std::abort();
  return 0;
}
