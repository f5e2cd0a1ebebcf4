// Whether a recalculated listing nnnn.txt.new is still the recalculation of
// the listing nnnn.txt beside it: a text edited after the last z4calc run
// would otherwise ship without the edit, with every command exiting 0. The
// string texts are compared by content (each of nnnn.txt as the game gets
// it, z4::gameBytesOfText, as z4calc writes it), never by file times.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "format/character_table.h"
#include "format/charmap.h"
#include "format/listing.h"

namespace z4comp {

// The tables of the current folder that z4calc writes texts through, read
// once a run and only looked up after: the classes a batch run prepares on
// worker threads share them.
struct ListingTextFiles {
  z4::Outcome<z4::CharacterTable> table;
  z4::Outcome<std::optional<z4::CharMap>> charmap;  // used only for a text saved as UTF-8
};

// The tables of the current folder.
ListingTextFiles loadListingTextFiles();

// The refusal of a recalculated listing whose string texts are not what
// z4calc makes of the listing beside it now, or empty when they are, or
// when the name does not end in .new or there is no listing beside it.
// `original` is the class file (nothing when it cannot be read), whose own
// texts tell a listing saved as UTF-8.
std::string staleListingRefusal(const std::string& listingName, const z4::EntryTable& recalculated,
                                const std::optional<std::string>& original,
                                const ListingTextFiles& files);

}  // namespace z4comp
