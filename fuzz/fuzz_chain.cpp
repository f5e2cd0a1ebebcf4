// The whole chain in memory on classes the fuzzer shapes: decompile, the
// fuzzer's string edits, the number check, recalculate, compile. The
// decompile refuses only what the format says it must (scan_rules.h), the
// recalculation exactly what its rules do (recalculation_rules.h). Whatever
// z4calc accepts, z4comp's proof must accept too (but for a transfer aimed
// at the length word of a changed string, which the proof refuses), and the
// class it builds must land by the independent check, and wrong copies of
// it (wrong_classes.h) must be refused by the proof.
//
// The first byte chooses the class: a generated class (the next bytes give
// the seed and a size up to 40,000 bytes of code), a class of 33 KB with a
// jump of 7FFE or 7FFF over strings to a routine, or the input bytes as
// they are. The rest of the input edits the strings, one byte each.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "class_builder.h"
#include "format/class_layout.h"
#include "format/class_listing.h"
#include "format/class_scan.h"
#include "format/listing.h"
#include "generator.h"
#include "landing_check.h"
#include "number_check.h"
#include "rebuild_class.h"
#include "recalculate.h"
#include "recalculation_rules.h"
#include "scan_rules.h"
#include "wrong_classes.h"

namespace {

constexpr std::int32_t kClassNumber = 0x0123;

std::string longJumpClass(bool lastForwardOffset) {
  const std::uint16_t offset = lastForwardOffset ? 0x7FFF : 0x7FFE;
  z4test::ClassBuilder b;
  b.routineStart().jump52(offset);
  const std::int32_t target = b.here() + offset;
  while (target - b.here() >= 104) b.string(std::string(100, 's'));
  while (b.here() < target) b.raw({0x08});
  b.routineStart()
      .call(kClassNumber, 0x80)
      .jump51(static_cast<std::uint16_t>(0x10000 + 0x80 - b.here() - 3));
  return b.slot(0, 0x80).slot(1, static_cast<std::uint32_t>(target)).build();
}

// The refusals that come from the proof: no listing z4calc wrote may get one.
bool isProofRefusal(const std::string& refusal) {
  return refusal.find("should land at") != std::string::npos ||
         refusal.find("should end at") != std::string::npos ||
         refusal.find("is not the instruction") != std::string::npos ||
         refusal.find("does not end where") != std::string::npos;
}

// Whether a jump or a call into the class itself aims at the length word of
// a string whose text changed: the one refusal of the proof that a listing
// z4calc wrote may get. A listed transfer there gets that string's own growth
// added by the recalculation, as the original tool does; a backward jump
// there is not even listed, as the original tool's range bound (address +
// offset - FFFF) puts its target two bytes early, at the string itself. The
// transfers are those of the whole class, listed or not.
bool aimsAtAChangedLengthWord(const z4::EntryTable& edited, const z4::EntryTable& transfers) {
  std::set<std::int64_t> lengthWords;
  for (const z4::ListingEntry& e : edited) {
    if (e.type != z4::kString || z4::growthOf(e) == 0) continue;
    lengthWords.insert(std::int64_t{e.address} + 1);
    lengthWords.insert(std::int64_t{e.address} + 2);
  }
  for (const z4::ListingEntry& e : transfers) {
    std::int64_t target = -1;
    const std::uint8_t opcode = e.type == z4::kJump52   ? 0x52
                                : e.type == z4::kJump51 ? 0x51
                                : e.type == z4::kJump75 ? 0x75
                                                        : 0;
    if (const auto aimed =
            z4::jumpTarget(opcode, e.address, static_cast<std::uint32_t>(e.offset))) {
      target = *aimed;
    } else if (e.type == z4::kCall && e.classNumber == kClassNumber) {
      target = e.routine;
    }
    if (lengthWords.count(target) != 0) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::string original;
  std::size_t used = 1;
  switch (data[0] % 3) {
    case 0: {
      if (size < 11) return 0;
      std::uint64_t seed = 0;
      for (int i = 1; i <= 8; ++i) seed = seed << 8 | data[i];
      const std::size_t code = 300 + (static_cast<std::size_t>(data[9] | data[10] << 8) % 40000);
      original = z4gen::generateClass(seed, code, kClassNumber);
      used = 11;
      break;
    }
    case 1:
      original = longJumpClass(data[0] & 4);
      break;
    default:
      original.assign(reinterpret_cast<const char*>(data + 1), size - 1);
      used = size;
      break;
  }
  const std::string_view edits(reinterpret_cast<const char*>(data + used), size - used);

  const auto scan = z4::scanClass(original, "0123.cls");
  // A refused scan has no entries to list.
  z4::Outcome<std::string> listing;
  if (scan.ok()) {
    listing = z4::formatDecompiledListing(scan.value().entries, scan.value().classSize, "0123.cls");
  }
  if (!scan.refusal.empty() || !listing.refusal.empty()) {
    // The generated and long-jump classes never deserve one.
    if (data[0] % 3 != 2 || !z4fuzz::decompileDeservesRefusal(original)) std::abort();
    return 0;
  }
  z4::Outcome<z4::EntryTable> read = z4::parseListing(listing.value(), "0123.txt");
  if (!read.ok()) std::abort();  // z4dec wrote what the reader refuses
  std::size_t next = 0;
  for (z4::ListingEntry& e : read.value()) {
    if (e.type != z4::kString || next >= edits.size()) continue;
    const auto edit = static_cast<std::uint8_t>(edits[next++]);
    switch (edit % 4) {
      case 1:
        e.text.append(edit / 4 % 24, 'g');
        break;
      case 2:
        e.text.resize(e.text.size() / 2);
        break;
      case 3:
        e.text.clear();
        break;
      default:
        break;
    }
  }
  std::string edited;
  for (const auto& e : read.value()) edited += z4::formatListingLine(e);

  const auto fromClass = z4calc::listClass(original, "0123.cls");
  if (!fromClass.ok()) std::abort();
  const auto reread = z4::parseListing(edited, "0123.txt");
  const auto check =
      z4calc::checkNumbers(reread.value(), fromClass.value(), "0123.txt", "0123.cls");
  if (!check.ok() || !check.messages.empty()) std::abort();  // only texts were edited
  const auto recalculatedEntries = z4calc::recalculateAddresses(check.value(), kClassNumber);
  if (recalculatedEntries.ok() == z4fuzz::byTheRules(check.value(), kClassNumber).refused) {
    std::abort();
  }
  if (!recalculatedEntries.ok()) return 0;
  std::string recalculated;
  for (const auto& e : recalculatedEntries.value()) recalculated += z4::formatListingLine(e);
  const auto compiled = z4::parseListing(recalculated, "0123.txt.new");
  if (!compiled.ok()) std::abort();
  const auto rebuilt = z4comp::rebuildClass(original, compiled.value(), "0123.txt.new", "0123.cls");
  if (!rebuilt.refusal.empty()) {
    if (isProofRefusal(rebuilt.refusal) &&
        !aimsAtAChangedLengthWord(check.value(), scan.value().entries))
      std::abort();
    return 0;
  }
  z4test::LandingCounts counts;
  if (!z4test::landingFault(original, rebuilt.value(), kClassNumber,
                            z4test::listedAddresses(compiled.value()), counts)
           .empty()) {
    std::abort();
  }
  const std::uint32_t pick = static_cast<std::uint32_t>(size) * 131 + data[size - 1];
  z4fuzz::requireWrongCopiesRefused(original, rebuilt.value(), kClassNumber, pick);
  return 0;
}
