#include "number_check.h"

#include <algorithm>
#include <string>
#include <utility>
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

// The names a refusal of edited numbers gives and how it ends.
struct NumberWords {
  std::string listing;
  std::string className;
  std::string onlyTexts = "; only the texts of string lines may be edited. Nothing written.\n";
};

// Which line of the listing (from 1; 0 for none) stands for each entry of
// the class, with a refusal in `check` for each line that stands for none,
// repeats another or changes its numbers.
std::vector<std::size_t> linesOfEntries(const z4::EntryTable& listing,
                                        const z4::EntryTable& fromClass, const NumberWords& words,
                                        z4::Outcome<z4::EntryTable>& check) {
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
      check.refuse("Error: " + words.listing + " line " + line() + " reads " + numbersOf(e) +
                   ", a line " + words.className + " does not have" + words.onlyTexts);
      continue;
    }
    const auto k = static_cast<std::size_t>(found - fromClass.data());
    if (lineOf[k] != 0) {
      check.refuse("Error: " + words.listing + " line " + line() + " repeats line " +
                   std::to_string(lineOf[k]) + ", " + numbersOf(e) + words.onlyTexts);
      continue;
    }
    lineOf[k] = i + 1;
    if (!sameNumbers(e, *found)) {
      check.refuse("Error: " + words.listing + " line " + line() + " reads " + numbersOf(e) +
                   " where " + words.className + " gives " + numbersOf(*found) + words.onlyTexts);
    }
  }
  return lineOf;
}

// The entries of the class that no line stands for: a string line is
// refused (only the listing holds its text), any other is put back with a
// warning when nothing was refused before it.
void sayMissingLines(const z4::EntryTable& fromClass, const std::vector<std::size_t>& lineOf,
                     const NumberWords& words, z4::Outcome<z4::EntryTable>& check) {
  for (std::size_t k = 0; k < fromClass.size(); ++k) {
    if (lineOf[k] != 0) continue;
    const z4::ListingEntry& c = fromClass[k];
    if (c.type == z4::kString) {
      check.refuse("Error: " + words.listing + " lacks the string line " + numbersOf(c) + " of " +
                   words.className + ", whose text only the listing holds. Nothing written.\n");
    } else if (check.ok()) {
      check.messages += "Warning: " + words.listing + " lacks the line " + numbersOf(c) + " of " +
                        words.className + "; put back from the class.\n";
    }
  }
}

// The entries in the class's order: each line that stands for an entry
// (its copy carries the edited text of a string), the class's own entry
// where none does. The listing itself when it is in that order already.
z4::EntryTable inClassOrder(z4::EntryTable listing, const z4::EntryTable& fromClass,
                            const std::vector<std::size_t>& lineOf) {
  bool ordered = listing.size() == fromClass.size();
  for (std::size_t k = 0; ordered && k < fromClass.size(); ++k) ordered = lineOf[k] == k + 1;
  if (ordered) return listing;
  z4::EntryTable entries;
  entries.reserve(fromClass.size());
  for (std::size_t k = 0; k < fromClass.size(); ++k) {
    if (lineOf[k] != 0) {
      entries.push_back(std::move(listing[lineOf[k] - 1]));
    } else {
      entries.push_back(fromClass[k]);
    }
  }
  return entries;
}

}  // namespace

z4::Outcome<z4::EntryTable> checkNumbers(z4::EntryTable listing, const z4::EntryTable& fromClass,
                                         std::string_view listingName, std::string_view className) {
  z4::Outcome<z4::EntryTable> check;
  const NumberWords words{std::string(listingName), std::string(className)};
  const std::vector<std::size_t> lineOf = linesOfEntries(listing, fromClass, words, check);
  sayMissingLines(fromClass, lineOf, words, check);
  if (check.ok()) check.give(inClassOrder(std::move(listing), fromClass, lineOf));
  return check;
}

}  // namespace z4calc
