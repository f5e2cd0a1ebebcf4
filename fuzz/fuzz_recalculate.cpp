// The listing reader, the recalculation and the character table on any
// listing text; the first line is taken as table.txt.
//
// The recalculation is held against its rules worked out independently
// (recalculation_rules.h): it must refuse exactly when they do, and give
// their values otherwise.
//
// What it gives must also write a listing that reads back to the same values
// (no text the line form cannot carry), whose texts keep their lengths
// through the table. A listing whose every line would end in CR is refused
// by z4calc before it is written.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "format/character_table.h"
#include "format/listing.h"
#include "recalculate.h"
#include "recalculation_rules.h"

namespace {

constexpr std::int32_t kOwnClass = 0x44;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\n');
  const std::string_view table = split == std::string_view::npos ? "" : input.substr(0, split);
  const std::string_view listing =
      split == std::string_view::npos ? input : input.substr(split + 1);
  z4::Outcome<z4::EntryTable> read = z4::parseListing(listing, "fuzz.txt");
  if (!read.ok()) return 0;
  const z4fuzz::Expected expected = z4fuzz::byTheRules(read.value(), kOwnClass);
  auto recalculated = z4calc::recalculateAddresses(read.value(), kOwnClass);
  if (recalculated.ok() == expected.refused) std::abort();
  if (!recalculated.ok()) return 0;
  if (recalculated.value().size() != read.value().size()) std::abort();
  for (std::size_t i = 0; i < read.value().size(); ++i) {
    const z4::ListingEntry& e = recalculated.value()[i];
    if (e.offset != expected.offset[i] || e.routine != expected.routine[i] ||
        e.span != expected.span[i]) {
      std::abort();
    }
  }
  read.value() = z4::applyCharacterTable(std::move(recalculated.value()),
                                         z4::parseCharacterTable(table).valueEvenIfRefused());
  // z4calc refuses to write such a listing: it would not read back.
  if (z4::linesWouldLoseTheirCrs(read.value())) return 0;
  std::string written;
  for (const auto& entry : read.value()) written += z4::formatListingLine(entry);
  const auto again = z4::parseListing(written, "fuzz.txt.new");
  if (!again.ok() || again.value().size() != read.value().size()) std::abort();
  for (std::size_t i = 0; i < read.value().size(); ++i) {
    const auto& a = read.value()[i];
    const auto& b = again.value()[i];
    if (a.type < 1 || a.type > 10) continue;  // written back as type and address only
    if (a.address != b.address || a.offset != b.offset || a.routine != b.routine ||
        a.span != b.span || a.text != b.text || a.textLength() != b.textLength()) {
      std::abort();
    }
  }
  return 0;
}
