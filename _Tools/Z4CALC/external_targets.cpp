#include "external_targets.h"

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
  for (std::string_view line : z4::listingLines(*data)) {
    listing.valueAt.emplace(z4::parseNumber(z4::listingField(line, 3, 4), 16),
                            z4::parseNumber(z4::listingField(line, 8, 4), 16));
  }
  return listing;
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
        const auto match = listing.valueAt.find(e.routine);
        if (match != listing.valueAt.end()) e.routine = match->second;
        break;
      }
    }
  }
}

}  // namespace z4calc
