/*
 * Takes the output name and the class number from a listing name by the place of "txt" in its
 * file-name part, or gives nothing when the number cannot stand there.
 */
#include "set_names.h"

#include "names.h"
#include "numbers.h"

namespace z4calc {

namespace {
constexpr std::size_t kCharactersBeforeTxt = 5;  // four digits and the dot
}  // namespace

std::optional<ListingNames> setNames(std::string_view listingName) {
  const std::size_t start = z4::fileNamePartStart(listingName);
  const std::size_t txt = z4::findInFileNamePartAnyCase(listingName, "txt");
  // The npos test must come first, before the subtraction. In 044.txt only four characters precede
  // "txt", so the name is refused.
  if (txt == std::string_view::npos || txt - start < kCharactersBeforeTxt) return std::nullopt;
  ListingNames names;
  names.input = std::string(listingName);
  names.output = z4::newFileNameOf(listingName.substr(0, txt + 3));
  names.classNumber = z4::parseNumber(listingName.substr(txt - kCharactersBeforeTxt, 4), 16);
  return names;
}

std::string noClassNumberMessage(std::string_view listingName) {
  return "Error: no class number can be taken from the listing name " + std::string(listingName) +
         "; nothing written.\n";
}

}  // namespace z4calc
