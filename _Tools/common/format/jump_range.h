// Which jumps reach the listing: only those that an edited string lies
// between (they may have to change their offset) and those that leave the
// class (retyped as out-of-range jumps 8 and 9). Every other entry is listed.
#pragma once

#include <cstdint>
#include <string>

#include "format/listing.h"
#include "support/outcome.h"

namespace z4 {

// The entries of a table (rising in address) that the listing carries, in
// order, a jump that leaves the class retyped as 8 or 9; the reports of such
// jumps and of zero offsets, in table order, as the messages. The table is
// moved in and kept in place.
// One pass with no table of its own: the nearest string on either side of
// an entry tells whether a string lies between a jump and its target (an
// empty string counts too: a translator may fill it).
Outcome<EntryTable> keepListedEntries(EntryTable entries, std::int32_t classSize);

}  // namespace z4
