// Calls and spawns into other classes take their routine's new address from
// that class's recalculated listing nnnn.txt.new: the routine line (type 01)
// at the routine's original address gives its value. A target at any other
// line, or at none, is no routine start of that class: it is kept as it is,
// with a note, and the compile tool's proof of the game decides.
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

#include "format/listing.h"
#include "support/file_io.h"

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
    // Routine start address to routine value, by address; the first
    // routine line of an address wins. Every number of a listing line is
    // four hexadecimal digits, so both are kept in 16 bits: a run holds one
    // of these for nearly every class of the game.
    std::vector<std::pair<std::uint16_t, std::uint16_t>> routineValueAt;
    // String lines by original address, with the growth of the strings
    // before each: growthBefore[k] sums strings 0..k-1. A listing from
    // outside may state 65535 strings of FFFF bytes, all emptied: a sum
    // that 32 bits do not hold.
    std::vector<std::uint16_t> stringAddresses;
    std::vector<std::int64_t> growthBefore;

    // The value of the first routine line whose address is `address`.
    std::optional<std::int32_t> routineValue(std::int32_t address) const;
    // The growth of the strings whose original address lies in [from, to).
    std::int64_t growthBetween(std::int64_t from, std::int64_t to) const;
  };

  // The listing of `classNumber` (never null), with what its first reading
  // had to say (why it cannot be read) as messages; its status tells
  // whether it can be used.
  z4::Outcome<const Listing*> get(std::int32_t classNumber);

  // Takes `entries`, whose lines the run puts in place as `name` at its
  // end, as the recalculated listing of `classNumber`, whatever the case of
  // the name: until then the folder holds the earlier one. Only its routine
  // map is kept, not its texts. When `name` is not the name the lookup
  // tries first, a file of the folder that differs from it only in case
  // makes the listing ambiguous, as the lookup would.
  void remember(std::int32_t classNumber, const std::string& name, const z4::EntryTable& entries);

  // The names of the listings looked for and not found, in name order.
  std::vector<std::string> missingNames() const;

  // Takes what the run made of the class's listing back: the class was
  // refused, so it ships as its earlier build, and calls into it take their
  // addresses from the listing the folder holds (kept as it was), or keep
  // them when there is none.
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

// A call or spawn into another class as its listing line holds it: what the
// resolution reads and changes, without the rest of the listing. Every
// number of a recalculated listing is four hexadecimal digits and a listing
// has at most kMaxEntries lines, so each is kept in 16 bits: a batch run
// keeps these for every class until its external pass.
struct ExternalCall {
  std::uint16_t line = 0;  // the entry's index in its listing: line + 1
  std::uint8_t type = 0;
  std::uint16_t address = 0;
  std::uint16_t classNumber = 0;
  std::uint16_t routine = 0;
  std::uint16_t span = 0;
};

// Entry `index` of a recalculated listing as a call, and the calls and
// spawns of `entries`, a recalculated listing, into classes
// other than `classNumber`, in line order.
ExternalCall externalCall(std::size_t index, const z4::ListingEntry& entry);
std::vector<ExternalCall> externalCallsOf(const z4::EntryTable& entries, std::int32_t classNumber);

// The calls brought up to date from the other classes' listings, with the
// messages and refusals below; `classNumber` is the class that makes them.
// A span that no longer fits refuses the calls and keeps its old value.
z4::Outcome<std::vector<ExternalCall>> resolveExternalCalls(std::vector<ExternalCall> calls,
                                                            std::int32_t classNumber,
                                                            const std::string& listingName,
                                                            ExternalListings& listings);

// The entries with every call and spawn into a class other than
// `classNumber` brought up to date; a message for each entry whose external
// listing is missing or names no routine start at its target. Refused when
// a value would no longer fit, or the other class's listing cannot be read
// or told apart. `listingName` is the listing the entries were read from,
// entry i its line i + 1, for the messages.
z4::Outcome<z4::EntryTable> resolveExternalTargets(z4::EntryTable entries, std::int32_t classNumber,
                                                   const std::string& listingName,
                                                   ExternalListings& listings);

}  // namespace z4calc
