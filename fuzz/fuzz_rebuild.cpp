// The class rebuild on listings made from the same class: the first two
// bytes give the length of the class part, the rest changes the class's own
// listing (a byte picks an entry, the next a field and the amount), as a
// hand edit, a listing never recalculated or one recalculated twice would.
// Whatever the rebuild does not refuse must land by the independent check.
//
// A refusal is accepted only where the listing deserved it: worked out here
// from the class's own listing, a listing that keeps every line of the
// class (type, address, stated length, class) and carries the numbers the
// recalculation rules give for its texts (recalculation_rules.h) must be
// rebuilt, unless a value or an address leaves 0000 to FFFF or the class it
// describes (built by the format alone) does not land. Besides the
// changed listing, the listing of its texts with exactly those numbers is
// rebuilt each time, so that every input holds the rebuild to that. The
// decompile before it refuses only what the format says it must
// (scan_rules.h). Wrong
// copies of each class that landed (wrong_classes.h) must be refused.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "format/class_listing.h"
#include "format/class_scan.h"
#include "format/listing.h"
#include "format_build.h"
#include "landing_check.h"
#include "rebuild_class.h"
#include "recalculation_rules.h"
#include "scan_rules.h"
#include "wrong_classes.h"

namespace {

constexpr std::int32_t kOwnClass = 0x44;

// Whether the entries stand for instructions of the class as they are, read
// from its bytes: each at its opcode (01 5A, 02 0D with the stated length in
// its length word, 03 52, 04 51, 05 11, 06 57, 07 58, 08 and 09 a 51 or 52
// that jumps out of the class, 10 75), rising, within the file.
bool matchesClass(std::string_view original, const z4::EntryTable& entries) {
  constexpr int kOpcode[] = {0, 0x5A, 0x0D, 0x52, 0x51, 0x11, 0x57, 0x58, 0, 0, 0x75};
  constexpr int kLength[] = {0, 2, 4, 3, 3, 5, 7, 9, 3, 3, 5};
  const auto byte = [&](std::int64_t at) {
    return static_cast<std::uint8_t>(original[static_cast<std::size_t>(at)]);
  };
  const auto size = static_cast<std::int64_t>(original.size());
  std::int64_t end = 0x80;
  for (const z4::ListingEntry& e : entries) {
    if (e.type < 1 || e.type > 10 || e.address < end) return false;
    const std::int64_t at = std::int64_t{e.address} + 12;
    const std::int64_t length = kLength[e.type] + (e.type == 2 ? e.length : 0);
    if (at + length > size) return false;
    const int opcode = byte(at);
    if (e.type == 8 || e.type == 9) {
      if (opcode != 0x51 && opcode != 0x52) return false;
      const std::int64_t offset = byte(at + 1) | byte(at + 2) << 8;
      const std::int64_t target = e.address + 3 + (offset > 0x7FFF ? offset - 0x10000 : offset);
      if (target >= 0x80 && target <= size - 12) return false;
    } else if (opcode != kOpcode[e.type] ||
               (e.type == 2 && (byte(at + 1) | byte(at + 2) << 8) != e.length)) {
      return false;
    }
    end = at - 12 + length;
  }
  return true;
}

// The class's own listing with the texts of `changed` where it keeps the
// class's line, and the numbers the rules give for them; nothing where the
// own listing does not match the class or no such listing fits in
// four-digit values and addresses.
std::optional<z4::EntryTable> recalculatedByTheRules(std::string_view original,
                                                     const z4::EntryTable& own,
                                                     const z4::EntryTable& changed) {
  if (!matchesClass(original, own)) return std::nullopt;
  z4::EntryTable texts = own;
  for (std::size_t i = 0; i < own.size() && i < changed.size(); ++i) {
    const z4::ListingEntry& c = changed[i];
    if (own[i].type == z4::kString && c.type == z4::kString && c.address == own[i].address &&
        c.length == own[i].length) {
      texts[i].text = c.text;
    }
  }
  const z4fuzz::Expected numbers = z4fuzz::byTheRules(texts, kOwnClass);
  if (numbers.refused) return std::nullopt;
  std::int64_t growthBefore = 0;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    z4::ListingEntry& e = texts[i];
    if (e.address + growthBefore > 0xFFFF) return std::nullopt;
    growthBefore += e.type == z4::kString ? e.textLength() - e.length : 0;
    e.offset = static_cast<std::int32_t>(numbers.offset[i]);
    e.routine = static_cast<std::int32_t>(numbers.routine[i]);
    e.span = static_cast<std::int32_t>(numbers.span[i]);
  }
  return texts;
}

// Whether two listings say the same to the rebuild: every number, and the
// text of every string.
bool sameListing(const z4::EntryTable& a, const z4::EntryTable& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const z4::ListingEntry& x = a[i];
    const z4::ListingEntry& y = b[i];
    if (x.type != y.type || x.address != y.address || x.length != y.length ||
        x.offset != y.offset || x.classNumber != y.classNumber || x.routine != y.routine ||
        x.span != y.span || (x.type == z4::kString && x.text != y.text)) {
      return false;
    }
  }
  return true;
}

// Whether the class the entries describe, built by the format alone, lands:
// a listing whose numbers follow the rules may still aim a transfer into a
// text it changed, where no new place can be told.
bool describesALandingClass(std::string_view original, const z4::EntryTable& entries) {
  const auto built = z4test::buildByTheFormat(original, entries);
  z4test::LandingCounts counts;
  return built && z4test::landingFault(original, *built, kOwnClass, {}, counts).empty();
}

// Rebuilds the class from `entries`: a class that does not land by the
// independent check, or a refusal where `mustBuild` and the class the
// listing describes lands, is a fault; so is a wrong copy of a class that
// landed (`pick` chooses it) that the proof takes.
void rebuildAndCheck(std::string_view original, const z4::EntryTable& entries, bool mustBuild,
                     std::uint32_t pick) {
  const auto result = z4comp::rebuildClass(original, entries, "0044.txt.new", "0044.cls");
  if (!result.refusal.empty()) {
    if (mustBuild && describesALandingClass(original, entries)) std::abort();
    return;
  }
  z4test::LandingCounts counts;
  if (z4::readU32(result.value(), 4) != result.value().size() ||
      !z4test::landingFault(original, result.value(), kOwnClass, z4test::listedAddresses(entries),
                            counts)
           .empty()) {
    std::abort();
  }
  z4fuzz::requireWrongCopiesRefused(original, result.value(), kOwnClass, pick);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t classSize = std::min<std::size_t>(size - 2, data[0] | (data[1] << 8));
  const std::string_view original(reinterpret_cast<const char*>(data + 2), classSize);
  const std::string_view changes(reinterpret_cast<const char*>(data + 2 + classSize),
                                 size - 2 - classSize);
  const auto scan = z4::scanClass(original, "0044.cls");
  // A refused scan has no entries to list.
  z4::Outcome<std::string> listing;
  if (scan.ok()) {
    listing = z4::formatDecompiledListing(scan.value().entries, scan.value().classSize, "0044.cls");
  }
  if (!scan.refusal.empty() || !listing.refusal.empty()) {
    if (!z4fuzz::decompileDeservesRefusal(original)) std::abort();
    return 0;
  }
  z4::Outcome<z4::EntryTable> read = z4::parseListing(listing.value(), "0044.txt.new");
  if (!read.ok() || read.value().empty()) return 0;
  const z4::EntryTable own = read.value();
  for (std::size_t i = 0; i + 1 < changes.size(); i += 2) {
    z4::ListingEntry& e = read.value()[static_cast<std::uint8_t>(changes[i]) % read.value().size()];
    const auto how = static_cast<std::uint8_t>(changes[i + 1]);
    const std::int32_t by = (how >> 3) - 16;
    switch (how & 7) {
      case 0:
        e.offset = (e.offset + by) & 0xFFFF;
        break;
      case 1:
        e.routine = (e.routine + by) & 0xFFFF;
        break;
      case 2:
        e.span = (e.span + by) & 0xFFFF;
        break;
      case 3:
        e.classNumber = (e.classNumber + by) & 0xFFFF;
        break;
      case 4:
        e.type = 1 + (e.type + by + 20) % 10;
        break;
      case 5:
        e.text.append(static_cast<std::size_t>(how >> 3), 't');
        break;
      case 6:
        e.text.clear();
        break;
      default:
        break;
    }
  }
  const std::optional<z4::EntryTable> proper = recalculatedByTheRules(original, own, read.value());
  const bool deserved = proper && sameListing(*proper, read.value());
  const std::uint32_t pick = static_cast<std::uint32_t>(size) * 131 + data[size - 1];
  rebuildAndCheck(original, read.value(), deserved, pick);
  if (proper && !deserved) rebuildAndCheck(original, *proper, true, pick);
  return 0;
}
