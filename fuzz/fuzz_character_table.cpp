// The character table loader on any table.txt: no pair may bring a byte a
// listing line cannot carry.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "character_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto load =
      z4calc::parseCharacterTable(std::string_view(reinterpret_cast<const char*>(data), size));
  for (std::int16_t code : load.table.codeFor) {
    if (code == 0x00 || code == 0x0A || code == 0x0D) std::abort();
  }
  return 0;
}
