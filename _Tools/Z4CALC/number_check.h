// The check of an edited listing against its class file. A listing is what
// the decompile tool made of the class with only the texts of string lines
// edited; every number is the class's. Comparing the numbers with a fresh
// decompilation, in memory, catches a hand-edited offset, a retyped, lost
// or repeated line, and a listing of another class, before z4calc builds on
// them.
#pragma once

#include <string>
#include <string_view>

#include "format/class_listing.h"
#include "format/listing.h"

namespace z4calc {

// `listing` as read (entry i is line i + 1), `fromClass` as the decompile
// tool lists the class; the names are for messages. The value is the
// class's entries, in its order, with the listing's texts. A line the
// listing lacks is put back from the class with a warning, unless it is a
// string line, whose text is unknown; a changed, unknown or repeated line
// refuses the listing. The listing is taken by value: a listing with every
// line of its class, in the class's order (what an edit of texts leaves),
// is the value itself, with no copy.
z4::Outcome<z4::EntryTable> checkNumbers(z4::EntryTable listing, const z4::EntryTable& fromClass,
                                         std::string_view listingName, std::string_view className);

using z4::listClass;

}  // namespace z4calc
