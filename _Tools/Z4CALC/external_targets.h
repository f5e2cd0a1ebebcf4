// Calls and spawns into other classes take their routine's new address from
// that class's recalculated listing nnnn.txt.new: the first line whose
// address names the routine gives its value (the field after the address).
// A 0x58 spawn's span is measured over the same listing: it grows by the
// growth of that class's strings whose original address lies in
// [routine, routine + span), the routine as the original class named it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "file_io.h"
#include "listing.h"

namespace z4calc {

// The recalculated listings of other classes, each read once per run: the
// external pass changes no address, no stated length, no text length and no
// routine value, so what was read stays valid while the pass rewrites the
// files.
class ExternalListings {
 public:
  struct Listing {
    enum class Status { kMissing, kUnreadable, kAmbiguous, kRead };
    Status status = Status::kMissing;
    std::string name;
    std::string otherName;  // kAmbiguous: the second file that matched
    // Address to value, by address; the first line of an address wins.
    // Every number of a listing line is four hexadecimal digits, so
    // addresses and values are kept in 16 bits: a run holds one of these
    // for nearly every class of the game.
    std::vector<std::pair<std::uint16_t, std::uint16_t>> valueAt;
    // String lines by original address, with the growth of the strings
    // before each: growthBefore[k] sums strings 0..k-1 (at most 65535
    // strings of at most 8191 bytes each, well within 32 bits).
    std::vector<std::uint16_t> stringAddresses;
    std::vector<std::int32_t> growthBefore;

    // The value of the first line whose address is `address`.
    std::optional<std::int32_t> find(std::int32_t address) const;
    // The growth of the strings whose original address lies in [from, to).
    std::int64_t growthBetween(std::int64_t from, std::int64_t to) const;
  };

  // The listing of `classNumber`; `messages` gets what its first reading
  // had to say.
  const Listing& get(std::int32_t classNumber, std::string& messages);

  // Takes the lines the run has just written to `name`, the recalculated
  // listing of `classNumber`, as that listing, so that it is not read back
  // from the disk. Only the name the lookup tries first is taken.
  void remember(std::int32_t classNumber, const std::string& name, std::string_view lines);

  // The names of the listings looked for and not found, in name order.
  std::vector<std::string> missingNames() const;

  // Takes the class's listing out of the run, as if it were missing: the
  // class was refused, so it ships as it is and calls into it keep their
  // addresses.
  void forget(std::int32_t classNumber);

  // The classes whose listings gave a value since the last call.
  std::vector<std::int32_t> takeUsed();
  void noteUse(std::int32_t classNumber) { used_.push_back(classNumber); }

 private:
  std::unordered_map<std::int32_t, Listing> listings_;
  std::vector<std::int32_t> used_;
  // The current folder's names, read when a name is first looked for in
  // another case: in the second pass of -a, after the first wrote them all.
  z4::FolderNames folder_;
};

// "%04X.txt.new" of a class number: the name the lookup tries first. A file
// of the same name in any other case (00ab.txt.new, 00AB.TXT.new) is found
// too.
std::string externalListingName(std::int32_t classNumber);

// The entries with every call and spawn into a class other than
// `classNumber` brought up to date; a message for each entry whose external
// listing is missing or unreadable. Refused when a value would no longer
// fit or the other class's listing cannot be told apart.
z4::Outcome<z4::EntryTable> resolveExternalTargets(z4::EntryTable entries, std::int32_t classNumber,
                                                   ExternalListings& listings);

}  // namespace z4calc
