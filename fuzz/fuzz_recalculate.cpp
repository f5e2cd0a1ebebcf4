// The listing reader, the recalculation and the character table on any
// listing text; the first line is taken as table.txt.
#include <cstdint>
#include <string_view>

#include "character_table.h"
#include "listing.h"
#include "recalculate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\n');
  const std::string_view table = split == std::string_view::npos ? "" : input.substr(0, split);
  const std::string_view listing =
      split == std::string_view::npos ? input : input.substr(split + 1);
  z4::ListingReadResult read = z4::parseListing(listing, "fuzz.txt");
  if (!read.ok) return 0;
  z4calc::recalculateAddresses(read.entries, 0x44);
  z4calc::applyCharacterTable(read.entries, z4calc::parseCharacterTable(table).table);
  std::string written;
  for (const auto& entry : read.entries) written += z4::formatListingLine(entry);
  return 0;
}
