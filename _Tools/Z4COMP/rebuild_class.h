// The rebuild of a class file from the original class and its recalculated
// listing. The original is copied byte for byte except for the listed
// instructions, which are re-encoded from the listing (a string with its new
// length and text); then the two length words move by the total growth, the
// routine table follows the moved routine starts and the file length is set.
//
// The listing carries the original addresses and stated lengths, so every
// listed instruction can be checked against the original before anything is
// built: a listing that does not match its class is refused whole.
#pragma once

#include <string>
#include <string_view>

#include "format/landing_proof.h"
#include "format/listing.h"

namespace z4comp {

// A rebuilt class with what its proof gives the proof of the game.
struct RebuiltClass {
  std::string bytes;
  z4::ClassProof proof;
};

// The rebuild and its landing proof; the refusal as rebuildClass's.
z4::Outcome<RebuiltClass> rebuildAndProve(std::string_view original, const z4::EntryTable& entries,
                                          std::string_view listingName, std::string_view className);

// The new class file's bytes, or the refusal of a listing that does not
// match its class or of a class whose targets would not land.
// `listingName` and `className` are for messages only.
z4::Outcome<std::string> rebuildClass(std::string_view original, const z4::EntryTable& entries,
                                      std::string_view listingName, std::string_view className);

// Points every slot holding a moved routine start's old address (in the
// original header) at its new address. The entries rise in address, as the
// rebuild checks. `classBytes` starts with the 140-byte
// class header, the only bytes it changes.
void patchRoutineTable(std::string& classBytes, const z4::EntryTable& entries);

}  // namespace z4comp
