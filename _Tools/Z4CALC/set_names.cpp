/*
 * Turns a listing name into the file names and class number of a run, and words the refusal for a
 * name that gives none.
 */
#include "set_names.h"

#include <utility>

#include "support/names.h"

namespace z4calc {

std::optional<ListingNames> setNames(std::string_view listingName) {
  std::optional<z4::Z4calcNames> derived = z4::z4calcNamesOfListing(listingName);
  if (!derived) return std::nullopt;
  // Only output is moved from, so classNumber can still be read.
  return ListingNames{std::string(listingName), std::move(derived->output), derived->classNumber};
}

std::string noClassNumberMessage(std::string_view listingName) {
  return "Error: no class number can be taken from the listing name " + std::string(listingName) +
         "; nothing written.\n";
}

}  // namespace z4calc
