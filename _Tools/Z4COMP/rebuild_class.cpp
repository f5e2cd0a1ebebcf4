#include "rebuild_class.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "format/class_layout.h"
#include "format/landing_proof.h"
#include "support/names.h"
#include "support/numbers.h"

namespace z4comp {

namespace {

// Length of the listed instruction in the original class (a valid type).
std::int64_t originalLength(const z4::ListingEntry& e) {
  const std::int64_t length = z4::encodingOfEntryType(e.type)->fixedLength;
  return e.type == z4::kString ? length + e.length : length;
}

bool fits16(std::int64_t value) { return value >= 0 && value <= 0xFFFF; }

// Why entry `i` of the listing does not lie on its instruction of the
// original, or empty: a type of no instruction, addresses that do not rise
// or overlap (`previousEnd` is where the entry before ends), an instruction
// past the end of the file, another opcode, or a jump typed as one that
// leaves the class but lands inside it.
std::string placementFault(std::string_view original, const z4::EntryTable& entries, std::size_t i,
                           std::int64_t previousEnd) {
  const z4::ListingEntry& e = entries[i];
  const auto size = static_cast<std::int64_t>(original.size());
  if (e.type < z4::kRoutineStart || e.type > z4::kJump75) {
    return "entry type " + z4::dec2(e.type) + " is no instruction of a listing";
  }
  if (i > 0 && e.address <= entries[i - 1].address) return "the addresses do not rise";
  if (e.address < previousEnd) {
    return i == 0 ? "the first entry lies below 0080"
                  : "the entry lies inside the instruction before it";
  }
  const std::int64_t fileOffset = std::int64_t{e.address} + z4::kAddressBase;
  if (fileOffset + originalLength(e) > size) return "the instruction runs past the end of the file";
  const auto opcode = static_cast<std::uint8_t>(original[static_cast<std::size_t>(fileOffset)]);
  if (!z4::opcodeMatchesEntryType(opcode, e.type)) {
    return "opcode " + z4::hex(opcode, 2) + " is no instruction of entry type " + z4::dec2(e.type);
  }
  if (z4::isOutOfRangeJumpEntry(e.type)) {
    // Retyping 03 as 08 must not take a jump out of the recalculation.
    const auto target = z4::jumpTarget(
        opcode, e.address,
        z4::readU16(original,
                    static_cast<std::size_t>(fileOffset) +
                        static_cast<std::size_t>(z4::encodingOfEntryType(e.type)->offsetAt)));
    if (*target >= z4::kFirstAddress && *target <= size - z4::kAddressBase) {
      return "entry type " + z4::dec2(e.type) +
             " is for a jump that leaves the class, but this one lands at " + z4::hex(*target) +
             ", inside it";
    }
  }
  return {};
}

// Why the values of a placed entry cannot be written at `newAddress`, its
// address in the new class, or empty: a routine start not recalculated, a
// length word the class does not hold, a number beyond 16 bits.
std::string valueFault(std::string_view original, const z4::ListingEntry& e,
                       std::int64_t newAddress) {
  if (newAddress > z4::kLastAddress) {
    return "its new address " + z4::hex(newAddress) + " lies above FFFF";
  }
  switch (e.type) {
    case z4::kRoutineStart:
      if (e.routine == newAddress) return {};
      return "the routine value is " + z4::hex(e.routine) + " where " + z4::hex(newAddress) +
             " was expected (is the listing recalculated, and only once?)";
    case z4::kString: {
      const std::size_t fileOffset = static_cast<std::size_t>(e.address) + z4::kAddressBase;
      const std::uint32_t lengthWord = z4::readU16(original, fileOffset + 1);
      if (lengthWord == static_cast<std::uint32_t>(e.length)) return {};
      return "the string's length word is " + z4::hex(lengthWord) + " where the listing says " +
             z4::hex(e.length);
    }
    case z4::kCall:
    case z4::kSpawn57:
    case z4::kSpawn58:
      if (fits16(e.routine) && (e.type != z4::kSpawn58 || fits16(e.span))) return {};
      return "a routine or span does not fit in 0000 to FFFF";
    default:
      return fits16(e.offset) ? std::string() : "the offset does not fit in 0000 to FFFF";
  }
}

// Why the listing does not match the class, or empty when it does.
std::string checkListing(std::string_view original, const z4::EntryTable& entries,
                         std::string_view listingName, std::string_view className) {
  std::int64_t growthBefore = 0;
  std::int64_t previousEnd = z4::kFirstAddress;  // of the entry before, in the original
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const z4::ListingEntry& e = entries[i];
    std::string fault = placementFault(original, entries, i, previousEnd);
    if (fault.empty()) fault = valueFault(original, e, e.address + growthBefore);
    if (!fault.empty()) {
      return "Error: listing " + std::string(listingName) + " does not match class " +
             std::string(className) + " at [" + z4::hex(e.address) + "]: " + fault +
             "; no class file written.\n";
    }
    growthBefore += z4::growthOf(e);
    previousEnd = e.address + originalLength(e);
  }
  return {};
}

// Appends the listed instruction at `at` in the original, re-encoded.
void encode(std::string& code, std::string_view original, std::size_t at,
            const z4::ListingEntry& e) {
  if (e.type == z4::kString) {
    // The opcode, then the length word of the new text in place of the old.
    const std::size_t start = code.size();
    code.append(original.substr(at, static_cast<std::size_t>(z4::kStringTextAt)));
    z4::writeU16(code, start + 1, static_cast<std::uint32_t>(e.textLength()));
    code.append(e.text, 0, static_cast<std::size_t>(e.textLength()));
    // The terminator is copied from the original, not written from the listing.
    code += original[at + z4::kStringTextAt + static_cast<std::size_t>(e.length)];
    return;
  }
  const z4::EntryEncoding& encoding = z4::opcodeInfo(static_cast<std::uint8_t>(original[at])).entry;
  const std::size_t start = code.size();
  code.append(original.substr(at, static_cast<std::size_t>(encoding.fixedLength)));
  auto put = [&](int where, std::int32_t value) {
    if (where >= 0) {
      z4::writeU16(code, start + static_cast<std::size_t>(where),
                   static_cast<std::uint32_t>(value));
    }
  };
  // The class number of a call or spawn is always the original's.
  put(encoding.routineAt, e.routine);
  put(encoding.spanAt, e.span);
  put(encoding.offsetAt, e.offset);
}

}  // namespace

void patchRoutineTable(std::string& header, const z4::EntryTable& entries) {
  // Every slot that names a moved routine start follows it, also when
  // several slots name the same routine, each from the value the original
  // held; the others stay as they are. The listing rises in address, so an
  // old address names one entry, found by halving.
  for (int slot = 0; slot < z4::kRoutineSlots; ++slot) {
    const std::size_t at = z4::routineSlotOffset(slot);
    const std::uint32_t value = z4::readU32(header, at);
    if (value > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) continue;
    const z4::ListingEntry* start = z4::findEntryAt(entries, static_cast<std::int32_t>(value));
    if (start != nullptr && start->type == z4::kRoutineStart && start->routine != start->address) {
      z4::writeU32(header, at, static_cast<std::uint32_t>(start->routine));
    }
  }
}

namespace {

// The new class's bytes, before the landing proof.
z4::Outcome<std::string> rebuildUnproven(std::string_view original, const z4::EntryTable& entries,
                                         std::string_view listingName, std::string_view className) {
  z4::Outcome<std::string> result;
  if (original.size() < z4::kHeaderSize) {
    result.refuse("Error: class file " + std::string(className) +
                  " is shorter than 140 bytes; no class file written.\n");
    return result;
  }
  if (const std::string why = checkListing(original, entries, listingName, className);
      !why.empty()) {
    result.refuse(why);
    return result;
  }

  // The new class in one buffer: the original's header, patched at the
  // end, then the code.
  std::string& bytes = result.emplace();
  std::int64_t growth = 0;
  for (const z4::ListingEntry& e : entries) growth += z4::growthOf(e);
  bytes.reserve(static_cast<std::size_t>(
      std::max<std::int64_t>(0, static_cast<std::int64_t>(original.size()) + growth)));
  bytes.append(original.substr(0, z4::kHeaderSize));
  // Every byte between the listed instructions, and after the last, is the
  // original's; the checks above guarantee each instruction is where its
  // address says.
  std::size_t pos = z4::kHeaderSize;
  for (const z4::ListingEntry& e : entries) {
    const auto at = static_cast<std::size_t>(std::int64_t{e.address} + z4::kAddressBase);
    bytes.append(original.substr(pos, at - pos));
    encode(bytes, original, at, e);
    pos = at + static_cast<std::size_t>(originalLength(e));
  }
  bytes.append(original.substr(pos));

  const auto delta = static_cast<std::uint32_t>(growth);
  z4::writeU32(bytes, z4::kFirstLengthWordOffset,
               z4::readU32(bytes, z4::kFirstLengthWordOffset) + delta);
  z4::writeU32(bytes, z4::kSecondLengthWordOffset,
               z4::readU32(bytes, z4::kSecondLengthWordOffset) + delta);
  patchRoutineTable(bytes, entries);
  z4::writeU32(bytes, z4::kFileLengthOffset, static_cast<std::uint32_t>(bytes.size()));
  return result;
}

}  // namespace

z4::Outcome<RebuiltClass> rebuildAndProve(std::string_view original, const z4::EntryTable& entries,
                                          std::string_view listingName,
                                          std::string_view className) {
  z4::Outcome<std::string> built = rebuildUnproven(original, entries, listingName, className);
  if (!built.ok()) return z4::Outcome<RebuiltClass>::carrying(std::move(built));
  const std::string head =
      "Error: listing " + std::string(listingName) + ", class " + std::string(className) + ": ";
  z4::Outcome<z4::ClassProof> proof =
      z4::proveClass(original, built.value(), z4::classNumberOfClassName(className), head,
                     ". No class file written.\n");
  z4::Outcome<RebuiltClass> result;
  result.messages = std::move(built.messages);
  result.refuseAsIn(proof);
  if (result.ok()) result.give({std::move(built.value()), std::move(proof.value())});
  return result;
}

z4::Outcome<std::string> rebuildClass(std::string_view original, const z4::EntryTable& entries,
                                      std::string_view listingName, std::string_view className) {
  z4::Outcome<RebuiltClass> rebuilt = rebuildAndProve(original, entries, listingName, className);
  if (!rebuilt.ok()) return z4::Outcome<std::string>::carrying(std::move(rebuilt));
  z4::Outcome<std::string> result;
  result.messages = std::move(rebuilt.messages);
  result.give(std::move(rebuilt.value().bytes));
  return result;
}

}  // namespace z4comp
