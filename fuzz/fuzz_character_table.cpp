// The character table on any table.txt, applied to a text of every byte
// value: the text keeps its length and gets no byte that a listing line
// cannot carry (00, 0A, 0D) that it did not hold.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "character_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto load =
      z4::parseCharacterTable(std::string_view(reinterpret_cast<const char*>(data), size));
  z4::ListingEntry entry;
  entry.type = z4::kString;
  for (int c = 1; c < 256; ++c) {
    if (c != '\n' && c != '\r') entry.text += static_cast<char>(c);
  }
  z4::EntryTable entries{entry};
  entries = z4::applyCharacterTable(entries, load.value);
  const std::string& text = entries[0].text;
  if (text.size() != entry.text.size() ||
      text.find_first_of(std::string_view("\0\n\r", 3)) != std::string::npos) {
    std::abort();
  }
  return 0;
}
