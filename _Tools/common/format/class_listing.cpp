#include "format/class_listing.h"

#include "format/class_layout.h"
#include "format/class_scan.h"
#include "format/jump_range.h"
#include "support/numbers.h"

namespace z4 {

namespace {

// Why the listed entries cannot make a listing that reads back the same, as
// far as the entries alone tell, or empty.
std::string listingRefusal(const EntryTable& listed, std::string_view className) {
  for (const ListingEntry& entry : listed) {
    if (entry.address > kLastAddress) {
      return "Error: entry at [" + hex(entry.address) + "] of " + std::string(className) +
             " lies above address FFFF; no listing written.\n";
    }
  }
  if (linesWouldLoseTheirCrs(listed)) {
    return "Error: every line of the listing of " + std::string(className) +
           " would end in CR; no listing written.\n";
  }
  return {};
}

}  // namespace

Outcome<std::string> formatDecompiledListing(EntryTable entries, std::int32_t classSize,
                                             std::string_view className) {
  Outcome<std::string> listing;
  Outcome<EntryTable> kept = keepListedEntries(std::move(entries), classSize);
  listing.messages = std::move(kept.messages);
  entries = std::move(kept.value());
  if (const std::string why = listingRefusal(entries, className); !why.empty()) {
    listing.refuse(why);
    return listing;
  }
  listing.give(formatListing(entries));
  // The file is written only when a reader would take these very entries
  // from it.
  const std::string fault = readBackFault(entries, listing.value());
  if (!fault.empty()) {
    listing.value().clear();
    listing.refuse("Error: the listing of " + std::string(className) +
                   " would not read back as written (" + fault + "); no listing written.\n");
  }
  return listing;
}

Outcome<EntryTable> listClass(std::string_view classBytes, std::string_view className) {
  Outcome<EntryTable> listed;
  Outcome<ScannedClass> scan = scanClass(classBytes, className);
  listed.refuseAsIn(scan);
  if (!listed.ok()) return listed;
  // The reports of the check are z4dec's to print, when it lists the class.
  EntryTable entries =
      keepListedEntries(std::move(scan.value().entries), scan.value().classSize).value();
  if (const std::string why = listingRefusal(entries, className); !why.empty()) {
    listed.refuse(why);
    return listed;
  }
  listed.give(std::move(entries));
  return listed;
}

}  // namespace z4
