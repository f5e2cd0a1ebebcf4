// Whether a recalculated listing nnnn.txt.new is still the recalculation of
// the listing nnnn.txt beside it: a text edited after the last z4calc run
// would otherwise ship without the edit, with every command exiting 0. The
// string texts are compared by content (each of nnnn.txt through the
// character table, as z4calc writes it), never by file times.
#pragma once

#include <string>

#include "character_table.h"
#include "listing.h"

namespace z4comp {

// The refusal of a recalculated listing whose string texts are not what
// z4calc makes of the listing beside it now, or empty when they are, or
// when the name does not end in .new or there is no listing beside it.
// `table` is the character table of the current folder, read once a run.
std::string staleListingRefusal(const std::string& listingName, const z4::EntryTable& recalculated,
                                z4::CharacterTableFile& table);

}  // namespace z4comp
