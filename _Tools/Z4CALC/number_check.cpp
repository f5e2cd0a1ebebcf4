#include "number_check.h"

#include <algorithm>
#include <vector>

namespace z4calc {

namespace {

// The line's numbers as the listing shows them: a string line without its
// text.
std::string numbersOf(const z4::ListingEntry& e) {
  z4::ListingEntry shown = e;
  shown.text.clear();
  std::string line = z4::formatListingLine(shown);
  line.resize(line.size() - z4::kListingLineEnd.size());
  if (e.type == z4::kString) line.pop_back();  // the '|' before the text
  return line;
}

bool sameNumbers(const z4::ListingEntry& a, const z4::ListingEntry& b) {
  return a.type == b.type && a.address == b.address && a.length == b.length &&
         a.offset == b.offset && a.classNumber == b.classNumber && a.routine == b.routine &&
         a.span == b.span;
}

}  // namespace

z4::Outcome<z4::EntryTable> checkNumbers(z4::EntryTable listing, const z4::EntryTable& fromClass,
                                         std::string_view listingName, std::string_view className) {
  z4::Outcome<z4::EntryTable> check;
  const std::string listingText(listingName);
  const std::string classText(className);
  const std::string onlyTexts =
      "; only the texts of string lines may be edited. Nothing written.\n";
  // Which line of the listing stands for each entry of the class.
  std::vector<std::size_t> lineOf(fromClass.size(), 0);
  for (std::size_t i = 0; i < listing.size(); ++i) {
    const z4::ListingEntry& e = listing[i];
    const auto line = [i] { return std::to_string(i + 1); };
    // A blank line among the entries has been reported by the reader; it
    // stands for nothing.
    if (e.type == 0 && e.address == 0) continue;
    // An edit of texts leaves line i at entry i of the class: looked at
    // first, before a search.
    const z4::ListingEntry* found = i < fromClass.size() && fromClass[i].address == e.address
                                        ? &fromClass[i]
                                        : z4::findEntryAt(fromClass, e.address);
    if (found == nullptr) {
      check.refuse("Error: " + listingText + " line " + line() + " reads " + numbersOf(e) +
                   ", a line " + classText + " does not have" + onlyTexts);
      continue;
    }
    const auto k = static_cast<std::size_t>(found - fromClass.data());
    if (lineOf[k] != 0) {
      check.refuse("Error: " + listingText + " line " + line() + " repeats line " +
                   std::to_string(lineOf[k]) + ", " + numbersOf(e) + onlyTexts);
      continue;
    }
    lineOf[k] = i + 1;
    if (!sameNumbers(e, *found)) {
      check.refuse("Error: " + listingText + " line " + line() + " reads " + numbersOf(e) +
                   " where " + classText + " gives " + numbersOf(*found) + onlyTexts);
    }
  }
  for (std::size_t k = 0; k < fromClass.size(); ++k) {
    if (lineOf[k] != 0) continue;
    const z4::ListingEntry& c = fromClass[k];
    if (c.type == z4::kString) {
      check.refuse("Error: " + listingText + " lacks the string line " + numbersOf(c) + " of " +
                   classText + ", whose text only the listing holds. Nothing written.\n");
    } else if (check.ok()) {
      check.messages += "Warning: " + listingText + " lacks the line " + numbersOf(c) + " of " +
                        classText + "; put back from the class.\n";
    }
  }
  if (!check.ok()) return check;
  bool inClassOrder = listing.size() == fromClass.size();
  for (std::size_t k = 0; inClassOrder && k < fromClass.size(); ++k) {
    inClassOrder = lineOf[k] == k + 1;
  }
  if (inClassOrder) {
    check.value = std::move(listing);
    return check;
  }
  check.value.reserve(fromClass.size());
  for (std::size_t k = 0; k < fromClass.size(); ++k) {
    // A line of the listing has the numbers of its class entry: its copy
    // carries the edited text of a string.
    z4::ListingEntry e;
    if (lineOf[k] != 0) {
      e = std::move(listing[lineOf[k] - 1]);
    } else {
      e = fromClass[k];
    }
    check.value.push_back(std::move(e));
  }
  return check;
}

}  // namespace z4calc
