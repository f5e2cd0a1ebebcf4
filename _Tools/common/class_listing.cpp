#include "class_listing.h"

#include <algorithm>
#include <vector>

#include "class_layout.h"
#include "class_scan.h"
#include "jump_range.h"
#include "numbers.h"

namespace z4 {

namespace {

// An entry as the listing carries it: its listed type (a jump that leaves
// the class retyped) and its text's length, as a reader sets it.
void asListed(ListingEntry& entry, int type) {
  entry.type = type;
  entry.textLength = static_cast<std::int32_t>(entry.text.size());
}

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

Outcome<std::string> formatDecompiledListing(const EntryTable& entries, std::int32_t classSize,
                                             std::string_view className) {
  Outcome<std::vector<int>> types = listedTypes(entries, classSize);
  Outcome<std::string> listing;
  listing.messages = std::move(types.messages);
  EntryTable listed;
  listed.reserve(entries.size() -
                 static_cast<std::size_t>(std::count(types.value.begin(), types.value.end(), 0)));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (types.value[i] == 0) continue;
    listed.push_back(entries[i]);
    asListed(listed.back(), types.value[i]);
  }
  listing.refuse(listingRefusal(listed, className));
  if (!listing.ok()) return listing;
  listing.value = formatListing(listed);
  // The file is written only when a reader would take these very entries
  // from it.
  const std::string fault = readBackFault(listed, listing.value);
  if (!fault.empty()) {
    listing.value.clear();
    listing.refuse("Error: the listing of " + std::string(className) +
                   " would not read back as written (" + fault + "); no listing written.\n");
  }
  return listing;
}

Outcome<EntryTable> listClass(std::string_view classBytes, std::string_view className) {
  Outcome<EntryTable> listed;
  Outcome<ScannedClass> scan = scanClass(classBytes, className);
  listed.refuse(scan.refusal);
  if (!listed.ok()) return listed;
  // The scanned entries are this function's own: the listed ones move. The
  // reports of the check are z4dec's to print, when it lists the class.
  EntryTable& entries = scan.value.entries;
  const std::vector<int> types = listedTypes(entries, scan.value.classSize).value;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (types[i] == 0) continue;
    ListingEntry& entry = entries[i];
    asListed(entry, types[i]);
    if (kept != i) entries[kept] = std::move(entry);
    ++kept;
  }
  entries.resize(kept);
  listed.refuse(listingRefusal(entries, className));
  if (!listed.ok()) return listed;
  listed.value = std::move(entries);
  return listed;
}

}  // namespace z4
