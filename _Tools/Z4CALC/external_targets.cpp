/*
 * Moves one class's calls and spawns into other classes to the addresses those classes have after
 * recalculation. The pending calls are picked out as small records, each target class is looked up
 * through a cache that loads its listing on first need, and the new routine and span are copied
 * back by line index. A loaded listing is boiled down to two address-sorted tables, one answering
 * where a routine went and one how much the strings in an address range grew. Listings made in the
 * current run can be put into the cache directly or dropped from it, which changes what later
 * lookups see.
 */
#include "external_targets.h"

#include <algorithm>

#include "format/class_layout.h"
#include "recalculate.h"
#include "span_window.h"
#include "support/file_io.h"
#include "support/names.h"
#include "support/numbers.h"

namespace z4calc {

namespace {

using Listing = ExternalListings::Listing;

// The routine map of a recalculated listing's entries (status kRead).
Listing routineMapOf(const z4::EntryTable& entries, const std::string& name) {
  Listing listing;
  listing.name = name;
  listing.status = Listing::Status::kRead;
  std::vector<std::pair<std::uint16_t, std::int32_t>> strings;
  // Every address and field read from a line is four hexadecimal digits.
  const auto word = [](std::int32_t value) { return static_cast<std::uint16_t>(value); };
  for (const z4::ListingEntry& e : entries) {
    if (e.type == z4::kRoutineStart) {
      listing.routineValueAt.emplace_back(word(e.address), word(e.routine));
    } else if (e.type == z4::kString) {
      strings.emplace_back(word(e.address), static_cast<std::int32_t>(z4::growthOf(e)));
    }
  }
  // The map stays cached until it is forgotten or replaced, so the spare capacity left by
  // appending is given back.
  listing.routineValueAt.shrink_to_fit();
  // Stable sorts keep the lines of one address in file order; a listing of
  // the decompile tool is in address order already.
  const auto byAddress = [](const auto& a, const auto& b) { return a.first < b.first; };
  const auto sortByAddress = [&](auto& pairs) {
    if (!std::is_sorted(pairs.begin(), pairs.end(), byAddress)) {
      std::stable_sort(pairs.begin(), pairs.end(), byAddress);
    }
  };
  // Both tables are searched with lower_bound, which needs address order. Strings are sorted as
  // pairs, before the split below, so each growth stays with its address.
  sortByAddress(listing.routineValueAt);
  sortByAddress(strings);
  listing.stringAddresses.reserve(strings.size());
  listing.growthBefore.reserve(strings.size() + 1);
  // The leading 0 makes this one longer than stringAddresses, so an index past the last string is
  // valid too: growths 3 and -1 give 0, 3, 2.
  listing.growthBefore.assign(1, 0);
  for (const auto& [address, growth] : strings) {
    listing.stringAddresses.push_back(address);
    listing.growthBefore.push_back(listing.growthBefore.back() + growth);
  }
  return listing;
}

// The routine map of the lines of a recalculated listing file `name`; a
// listing that cannot be read is kUnreadable, with the reader's report.
z4::Outcome<Listing> routineMapOfLines(std::string_view lines, const std::string& name) {
  const z4::Outcome<z4::EntryTable> read = z4::parseListingNumbers(lines, name);
  z4::Outcome<Listing> map;
  // The failure is handed back as a value with a status and plain messages, not as a refusal: the
  // caller takes the value either way, and only a call into the class turns it into a refusal.
  if (!read.ok()) {
    Listing& unreadable = map.emplace();
    unreadable.name = name;
    unreadable.status = Listing::Status::kUnreadable;
    map.messages = read.report();
    return map;
  }
  map.give(routineMapOf(read.value(), name));
  return map;
}

}  // namespace

// The pointer given leads into the map's own element, so it survives later insertions, but
// forget() of that class ends its life and remember() changes what it shows.
z4::Outcome<const ExternalListings::Listing*> ExternalListings::get(std::int32_t classNumber) {
  z4::Outcome<const Listing*> got;
  const auto found = listings_.find(classNumber);
  // A repeated lookup carries no messages, so a read error is reported once however many calls
  // meet it.
  if (found != listings_.end()) {
    got.give(&found->second);
    return got;
  }
  // The entry is made before the search with status kMissing, so an absent file is remembered as
  // well and the early return below needs no status of its own.
  Listing& listing = listings_[classNumber];
  got.give(&listing);
  listing.name = z4::z4calcListingOfClassNumber(classNumber);
  // An exact name wins without a look at the folder; names differing in case matter only when it
  // is absent.
  if (!z4::fileExists(listing.name)) {
    const std::vector<std::string> names = folder_.namedAnyCase(listing.name);
    if (names.empty()) return got;
    listing.name = names[0];
    if (names.size() > 1) {
      listing.status = Listing::Status::kAmbiguous;
      listing.otherName = names[1];
      return got;
    }
  }
  const std::optional<std::string> data = z4::readWholeFile(listing.name);
  if (!data) {
    listing.status = Listing::Status::kUnreadable;
    got.messages = "Error opening external class file " + listing.name + ".\n";
    return got;
  }
  z4::Outcome<Listing> map = routineMapOfLines(*data, listing.name);
  listing = std::move(map.value());
  got.messages = std::move(map.messages);
  return got;
}

// Replaces whatever the cache held for the class, including an earlier kMissing, so later lookups
// do not go to the disk.
void ExternalListings::remember(std::int32_t classNumber, const std::string& name,
                                const z4::EntryTable& entries) {
  Listing listing = routineMapOf(entries, name);
  // Under the name the lookup tries first, the listing is the class's
  // whatever else the folder holds, as it is once in place.
  if (name != z4::z4calcListingOfClassNumber(classNumber)) {
    for (const std::string& other :
         folder_.namedAnyCase(z4::z4calcListingOfClassNumber(classNumber))) {
      // The folder may already hold an earlier file under this very name, which is no rival to it.
      if (other == name) continue;
      listing.status = Listing::Status::kAmbiguous;
      listing.otherName = other;
      break;
    }
  }
  listings_[classNumber] = std::move(listing);
}

std::vector<std::string> ExternalListings::missingNames() const {
  std::vector<std::string> names;
  for (const auto& [number, listing] : listings_) {
    if (listing.status == Listing::Status::kMissing) names.push_back(listing.name);
  }
  // The map iterates in no particular order; sorting makes the result repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

// The next get() of the class searches the folder afresh.
void ExternalListings::forget(std::int32_t classNumber) { listings_.erase(classNumber); }

std::vector<std::int32_t> ExternalListings::takeUsed() {
  std::vector<std::int32_t> used;
  // The swap leaves used_ empty for the next round; a class is noted once per resolved call, hence
  // the removal of duplicates below.
  used.swap(used_);
  std::sort(used.begin(), used.end());
  used.erase(std::unique(used.begin(), used.end()), used.end());
  return used;
}

std::optional<std::int32_t> ExternalListings::Listing::routineValue(std::int32_t address) const {
  // lower_bound lands on the first of equal addresses: with 008D listed as 0090 and then 0099, the
  // answer is 0090.
  const auto it = std::lower_bound(routineValueAt.begin(), routineValueAt.end(), address,
                                   [](const auto& pair, std::int32_t a) { return pair.first < a; });
  if (it == routineValueAt.end() || it->first != address) return std::nullopt;
  return it->second;
}

// Needs a listing with status kRead, since growthBefore is empty otherwise. With strings at 0080
// and 0090, the range 0083 to 00A3 gives indexes 1 and 2, so only the growth of the string at 0090
// remains.
std::int64_t ExternalListings::Listing::growthBetween(std::int64_t from, std::int64_t to) const {
  auto index = [&](std::int64_t address) {
    return static_cast<std::size_t>(
        std::lower_bound(stringAddresses.begin(), stringAddresses.end(), address) -
        stringAddresses.begin());
  };
  const std::size_t first = index(from);
  // A range whose end lies before its start counts as empty and gives 0.
  const std::size_t end = std::max(first, index(to));
  return growthBefore[end] - growthBefore[first];
}

ExternalCall externalCall(std::size_t index, const z4::ListingEntry& e) {
  const auto word = [](std::int64_t value) { return static_cast<std::uint16_t>(value); };
  return ExternalCall{word(static_cast<std::int64_t>(index)),
                      static_cast<std::uint8_t>(e.type),
                      word(e.address),
                      word(e.classNumber),
                      word(e.routine),
                      word(e.span)};
}

std::vector<ExternalCall> externalCallsOf(const z4::EntryTable& entries, std::int32_t classNumber) {
  std::vector<ExternalCall> calls;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const z4::ListingEntry& e = entries[i];
    // A call within the class itself is left out, so its own listing is never looked up here.
    if (!z4::isCallOrSpawnEntry(e.type) || e.classNumber == classNumber) continue;
    calls.push_back(externalCall(i, e));
  }
  return calls;
}

z4::Outcome<std::vector<ExternalCall>> resolveExternalCalls(std::vector<ExternalCall> calls,
                                                            std::int32_t classNumber,
                                                            const std::string& listingName,
                                                            ExternalListings& listings) {
  z4::Outcome<std::vector<ExternalCall>> resolved;
  // An unreadable listing refuses the class once, at its first call.
  std::vector<std::int32_t> unreadable;
  // The loop goes on after a refusal, so one pass reports the trouble of all the calls.
  for (ExternalCall& e : calls) {
    const auto line = [&] { return listingName + " line " + std::to_string(e.line + 1); };
    const z4::Outcome<const ExternalListings::Listing*> got = listings.get(e.classNumber);
    resolved.say(got.messages);
    const ExternalListings::Listing& listing = *got.value();
    switch (listing.status) {
      case ExternalListings::Listing::Status::kMissing:
        resolved.say("Recalculated Class file " + listing.name + "....: Not Found.\n");
        break;
      case ExternalListings::Listing::Status::kUnreadable:
        if (std::find(unreadable.begin(), unreadable.end(), e.classNumber) != unreadable.end()) {
          break;
        }
        unreadable.push_back(e.classNumber);
        resolved.refuse("Error: " + line() + " calls into class " + z4::hex(e.classNumber) +
                        ", whose recalculated listing " + listing.name +
                        " cannot be read; make it readable or remove it. No .txt.new written.\n");
        break;
      // Unlike an unreadable listing, this refuses again at each call, naming its address.
      case ExternalListings::Listing::Status::kAmbiguous:
        resolved.refuse("Error: class " + z4::hex(classNumber) + ", entry at [" +
                        z4::hex(e.address) + "]: both " + listing.name + " and " +
                        listing.otherName + " could be the recalculated listing of class " +
                        z4::hex(e.classNumber) +
                        "; remove the one not in use. No .txt.new written.\n");
        break;
      case ExternalListings::Listing::Status::kRead: {
        const std::optional<std::int32_t> value = listing.routineValue(e.routine);
        if (!value) {
          resolved.say(line() + ": " + z4::hex(e.classNumber) + ":" + z4::hex(e.routine) +
                       " is not a routine start in " + listing.name + "; left as it is.\n");
          break;
        }
        // Noted before the span is checked, so a class counts as used even when the span is then
        // refused.
        listings.noteUse(e.classNumber);
        // The span comes before the routine is overwritten, because its window starts at the
        // original address. For routine 0083, span 0020 and a string at 0090 that grew by 1, the
        // span becomes 0021; measured from the new address 00FF, that string would be missed.
        if (e.type == z4::kSpawn58) {
          const SpanWindow window = spanWindow(e.routine, e.span);
          const std::int64_t span = e.span + listing.growthBetween(window.from, window.to);
          // Checked in 64 bits, before the cast to 16 bits could wrap a negative or too large span
          // into a plausible one.
          if (span < 0 || span > z4::kLastAddress) {
            resolved.refuse(valueOutOfRangeMessage(classNumber, e.address, "new span", span));
          } else {
            e.span = static_cast<std::uint16_t>(span);
          }
        }
        e.routine = static_cast<std::uint16_t>(*value);
        break;
      }
    }
  }
  resolved.give(std::move(calls));
  return resolved;
}

z4::Outcome<z4::EntryTable> resolveExternalTargets(z4::EntryTable entries, std::int32_t classNumber,
                                                   const std::string& listingName,
                                                   ExternalListings& listings) {
  z4::Outcome<std::vector<ExternalCall>> calls = resolveExternalCalls(
      externalCallsOf(entries, classNumber), classNumber, listingName, listings);
  // A refusal returns before any entry is touched, with its messages carried along.
  if (!calls.ok()) return z4::Outcome<z4::EntryTable>::carrying(std::move(calls));
  for (const ExternalCall& call : calls.value()) {
    // The record's line is the index it was taken from, so the entries must keep their order and
    // number between the two steps.
    z4::ListingEntry& e = entries[static_cast<std::size_t>(call.line)];
    e.routine = call.routine;
    e.span = call.span;
  }
  // Only after the loop, as this moves from calls; it keeps the notes about targets left
  // unchanged.
  z4::Outcome<z4::EntryTable> resolved = z4::Outcome<z4::EntryTable>::carrying(std::move(calls));
  resolved.give(std::move(entries));
  return resolved;
}

}  // namespace z4calc
