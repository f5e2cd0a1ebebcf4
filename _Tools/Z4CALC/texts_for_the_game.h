// The texts of a listing as the game gets them: the step between reading a
// listing and moving its addresses, since a text saved as UTF-8 takes fewer
// bytes in the game than in the listing.
#pragma once

#include <string>

#include "cli/game_files.h"
#include "format/character_table.h"
#include "format/charmap.h"
#include "format/listing.h"
#include "support/outcome.h"

namespace z4calc {

// Warnings for zero bytes typed into texts: the game ends a text there.
std::string zeroByteWarnings(const z4::EntryTable& entries, const std::string& listingName);

// The listing's string texts as the game gets them (z4::gameBytesOfText):
// through table.txt, or through charmap.txt for a text saved as UTF-8.
// `fromClass` is the class's own listing, null without a class file.
// charmap.txt is read only when a text needs it. Every text that cannot go
// into the game is named.
z4::Outcome<z4::EntryTable> textsForTheGame(z4::EntryTable entries, const z4::EntryTable* fromClass,
                                            const z4::CharacterTable& table,
                                            const z4::CharMapFile& charmapFile,
                                            const std::string& listingName);

}  // namespace z4calc
