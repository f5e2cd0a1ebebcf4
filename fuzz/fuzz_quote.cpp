// The quote conversion on any file, against a scrambler written here from
// the format's definition: the key byte at position i is 00, 00, E1 for the
// first three, then (64ab + 32i + 32 + i / 2) mod 256 with a = (i / 64) mod 4
// and b = i mod 64. Extract XORs every byte with it; create first turns a
// line feed into a zero byte. Lengths are kept.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "quote_file.h"

namespace {

std::uint8_t definedKey(std::size_t i) {
  if (i < 3) return i == 2 ? 0xE1 : 0x00;
  const std::size_t a = (i / 64) % 4;
  const std::size_t b = i % 64;
  return static_cast<std::uint8_t>((64 * a * b + 32 * i + 32 + i / 2) % 256);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string extracted = z4::descrambleQuotes(bytes);
  const std::string created = z4::scrambleQuotes(bytes);
  if (extracted.size() != size || created.size() != size) std::abort();
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t key = definedKey(i);
    const std::uint8_t plain = data[i] == 0x0A ? 0x00 : data[i];
    if (static_cast<std::uint8_t>(extracted[i]) != (data[i] ^ key)) std::abort();
    if (static_cast<std::uint8_t>(created[i]) != (plain ^ key)) std::abort();
  }
  if (extracted.find('\n') == std::string::npos && z4::scrambleQuotes(extracted) != bytes)
    std::abort();
  return 0;
}
