// The check of an edited listing against its class file. A listing is what
// the decompile tool made of the class with only the texts of string lines
// edited; every number is the class's. Comparing the numbers with a fresh
// decompilation, in memory, catches a hand-edited offset, a retyped, lost
// or repeated line, and a listing of another class, before z4calc builds on
// them.
#pragma once

#include <string>
#include <string_view>

#include "decompile.h"
#include "listing.h"

namespace z4calc {

struct NumberCheck {
  bool ok = false;
  // The class's entries, in its order, with the listing's texts.
  z4::EntryTable entries;
  std::string messages;  // warnings, and on failure the refusals
};

// `listing` as read (entry i is line i + 1), `fromClass` as the decompile
// tool lists the class; the names are for messages. A line the listing
// lacks is put back from the class with a warning, unless it is a string
// line, whose text is unknown. The listing is taken by value: a listing
// with every line of its class, in the class's order (what an edit of
// texts leaves), is the result itself, with no copy.
NumberCheck checkNumbers(z4::EntryTable listing, const z4::EntryTable& fromClass,
                         std::string_view listingName, std::string_view className);

using z4dec::ClassListing;
using z4dec::listClass;

}  // namespace z4calc
