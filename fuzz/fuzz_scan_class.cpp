// The decompile tool on any bytes, and the unedited chain after it. A
// refusal must be deserved by the format (scan_rules.h). What
// z4dec writes, z4calc must read and pass by its number check, and z4comp
// must build back into the same class (its file length word set to the
// file's length), unless the class itself is one no listing can rebuild (an
// instruction cut short by the end of the file). A string that holds a zero
// byte loses the text after it (z4dec warns): that class must still land,
// or be refused where the class its listing describes would not land.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "format/class_listing.h"
#include "format/class_scan.h"
#include "format_build.h"
#include "landing_check.h"
#include "number_check.h"
#include "rebuild_class.h"
#include "recalculate.h"
#include "scan_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto scan = z4::scanClass(bytes, "0044.cls");
  // A refused scan has no entries to list.
  z4::Outcome<std::string> listing;
  if (scan.ok()) {
    listing = z4::formatDecompiledListing(scan.value().entries, scan.value().classSize, "0044.cls");
  }
  if (!scan.refusal.empty() || !listing.refusal.empty()) {
    if (!z4fuzz::decompileDeservesRefusal(bytes)) std::abort();
    return 0;
  }
  const auto read = z4::parseListing(listing.value(), "0044.txt");
  if (!read.ok()) std::abort();
  const auto fromClass = z4calc::listClass(bytes, "0044.cls");
  if (!fromClass.ok()) std::abort();
  const auto check = z4calc::checkNumbers(read.value(), fromClass.value(), "0044.txt", "0044.cls");
  if (!check.ok() || !check.messages.empty()) std::abort();
  std::string before;
  for (const auto& e : check.value()) before += z4::formatListingLine(e);
  bool unchanged = true;
  for (const auto& e : check.value()) unchanged = unchanged && z4::growthOf(e) == 0;
  const auto recalculated = z4calc::recalculateAddresses(check.value(), 0x44);
  if (!recalculated.ok()) {
    if (unchanged) std::abort();
    return 0;
  }
  std::string after;
  for (const auto& e : recalculated.value()) after += z4::formatListingLine(e);
  if (unchanged && (after != before || after != listing.value())) std::abort();
  const auto rebuilt =
      z4comp::rebuildClass(bytes, recalculated.value(), "0044.txt.new", "0044.cls");
  // What the recalculated listing says the class is, by the format alone: a
  // class that does not land deserves the refusal (a transfer into a text
  // that lost its bytes after a zero byte, say).
  const auto byTheFormat = z4test::buildByTheFormat(bytes, recalculated.value());
  z4test::LandingCounts counts;
  const bool lands =
      byTheFormat && z4test::landingFault(bytes, *byTheFormat, 0x44, {}, counts).empty();
  if (!rebuilt.refusal.empty()) {
    if (size < 140 || rebuilt.refusal.find("runs past the end of the file") != std::string::npos ||
        (!unchanged && rebuilt.refusal.find("lies above FFFF") != std::string::npos) || !lands) {
      return 0;
    }
    std::abort();
  }
  if (!byTheFormat || rebuilt.value() != *byTheFormat) std::abort();
  if (!unchanged) {
    if (!z4test::landingFault(bytes, rebuilt.value(), 0x44, {}, counts).empty()) std::abort();
    return 0;
  }
  std::string expected(bytes);
  for (int b = 0; b < 4; ++b) expected[4 + b] = static_cast<char>((size >> (8 * b)) & 0xFF);
  if (rebuilt.value() != expected) std::abort();
  return 0;
}
