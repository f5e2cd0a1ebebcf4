#include "external_targets.h"

#include <algorithm>

#include "class_layout.h"
#include "file_io.h"
#include "numbers.h"

namespace z4calc {

std::string externalListingName(std::int32_t classNumber) {
  return z4::hex(classNumber) + ".txt.new";
}

const ExternalListings::Listing& ExternalListings::get(std::int32_t classNumber) {
  const auto found = listings_.find(classNumber);
  if (found != listings_.end()) return found->second;
  Listing& listing = listings_[classNumber];
  listing.name = externalListingName(classNumber);
  if (!z4::fileExists(listing.name)) return listing;
  const std::optional<std::string> data = z4::readWholeFile(listing.name);
  if (!data) {
    listing.status = Listing::Status::kUnreadable;
    return listing;
  }
  listing.status = Listing::Status::kRead;
  const std::vector<std::string_view> lines = z4::listingLines(*data);
  listing.valueAt.reserve(lines.size());
  for (std::string_view line : lines) {
    listing.valueAt.emplace_back(z4::parseNumber(z4::listingField(line, 3, 4), 16),
                                 z4::parseNumber(z4::listingField(line, 8, 4), 16));
  }
  // A stable sort keeps the lines of one address in file order.
  std::stable_sort(listing.valueAt.begin(), listing.valueAt.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  listing.valueAt.shrink_to_fit();
  return listing;
}

std::optional<std::int32_t> ExternalListings::Listing::find(std::int32_t address) const {
  const auto it = std::lower_bound(valueAt.begin(), valueAt.end(), address,
                                   [](const auto& pair, std::int32_t a) { return pair.first < a; });
  if (it == valueAt.end() || it->first != address) return std::nullopt;
  return it->second;
}

void resolveExternalTargets(z4::EntryTable& entries, std::int32_t classNumber,
                            ExternalListings& listings, std::string& messages) {
  for (z4::ListingEntry& e : entries) {
    if (e.type != z4::kCall && e.type != z4::kSpawn57 && e.type != z4::kSpawn58) continue;
    if (e.classNumber == classNumber) continue;
    const ExternalListings::Listing& listing = listings.get(e.classNumber);
    switch (listing.status) {
      case ExternalListings::Listing::Status::kMissing:
        messages += "Recalculated Class file " + listing.name + "....: Not Found.\n";
        break;
      case ExternalListings::Listing::Status::kUnreadable:
        messages += "Error opening external class file " + listing.name + ".\n";
        break;
      case ExternalListings::Listing::Status::kRead: {
        if (const auto value = listing.find(e.routine)) e.routine = *value;
        break;
      }
    }
  }
}

}  // namespace z4calc
