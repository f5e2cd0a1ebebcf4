/*
 * Checks that transfers between classes still reach what they reached in the original game, and
 * words the errors and advice when they do not. misLandings is the core: it takes a transfer's old
 * target through the callee's address map and compares the result with the new target.
 * refuseWhatDoesNotLand repeats that check while it replaces refused classes in the shared Game,
 * and whatTheRunCannotMend reports on the classes that were not built. Classes are referred to by
 * their index in the Game, so all of them must be added before callers are checked against them.
 */
#include "format/game_proof.h"

#include <algorithm>
#include <deque>
#include <set>

#include "format/class_layout.h"
#include "format/listing.h"
#include "support/names.h"
#include "support/numbers.h"

namespace z4 {

// Returns the index of the class, which stays valid as more are added, unlike a reference from
// at(), which the growing vector may leave dangling. emplace keeps an existing key: of two classes
// with one number, find gives the first. The number is read before the move.
std::size_t Game::add(ShippedClass shipped) {
  byNumber_.emplace(shipped.number, classes_.size());
  classes_.push_back(std::move(shipped));
  return classes_.size() - 1;
}

std::optional<std::size_t> Game::find(std::int32_t number) const {
  const auto found = byNumber_.find(number);
  if (found == byNumber_.end()) return std::nullopt;
  return found->second;
}

// The identity map runs to the same old end as before, so the same addresses still count as inside
// the code. Names, map and targets must change together, or the class would be checked against a
// mix of two builds.
void shipOriginal(ShippedClass& shipped) {
  shipped.shippedName = shipped.className;
  shipped.proof.map = AddressMap::identity(shipped.proof.map.oldEnd());
  for (Transfer& t : shipped.proof.external) t.newTarget = t.oldTarget;
}

// An empty result means that no fault was found, which is also the case when the caller is not
// proven. Example: a string at 0x82 grows from 5 to 12 characters, so old target 0x8B is now at
// 0x92; a transfer with new target 0x92 lands, and one still aimed at 0x8B is a fault.
std::vector<MisLanding> misLandings(const Game& game, std::size_t caller, bool firstOnly) {
  std::vector<MisLanding> faults;
  if (!game.at(caller).proven) return faults;
  for (const Transfer& t : game.at(caller).proof.external) {
    const std::optional<std::size_t> callee = game.find(t.targetClass);
    if (!callee || !game.at(*callee).proven) continue;
    const Landing landing = game.at(*callee).proof.map.landing(t.oldTarget);
    // An old target outside the callee's code has no new address to compare with, so it is passed
    // over, whatever the new target is.
    if (landing.where == Landing::Where::kOutsideCode) continue;
    // A target in a changed text or on its terminator is not kMoved, so it is a fault even if old
    // and new target are equal.
    if (landing.where == Landing::Where::kMoved && landing.address == t.newTarget) continue;
    faults.push_back({t, *callee, landing});
    if (firstOnly) break;
  }
  return faults;
}

std::vector<Transfer> transfersOutOfTheGame(const Game& game, std::size_t caller) {
  std::vector<Transfer> first;
  std::set<std::uint16_t> seen;
  if (!game.at(caller).proven) return first;
  for (const Transfer& t : game.at(caller).proof.external) {
    // The order of the two tests matters: a class number goes into `seen` only when the game lacks
    // it, and a failed insert marks a repeat.
    if (game.find(t.targetClass) || !seen.insert(t.targetClass).second) continue;
    first.push_back(t);
  }
  return first;
}

namespace {

// A spawn and the end of its span are separate transfers with the same `at`, so the wording has to
// tell them apart. kSpanEnd leaves the switch for the return below it.
std::string transferWhat(const Transfer& t) {
  switch (t.kind) {
    case Transfer::Kind::kCall:
      return "the call at [" + z4::hex(t.at) + "]";
    case Transfer::Kind::kSpawn:
      return "the spawn at [" + z4::hex(t.at) + "]";
    case Transfer::Kind::kSpanEnd:
      break;
  }
  return "the span of the spawn at [" + z4::hex(t.at) + "]";
}

std::string transferVerb(const Transfer& t) {
  return t.kind == Transfer::Kind::kSpanEnd ? " ends at " : " lands at ";
}

std::string inClass(std::uint16_t number, std::int64_t address) {
  return z4::hex(number) + ":" + z4::hex(address);
}

}  // namespace

// Meant for faults from misLandings, which drops targets outside the code; what is left besides
// kMoved is the inside of a changed string or its terminator.
bool reachesChangedText(const MisLanding& fault) {
  return fault.landing.where != Landing::Where::kMoved;
}

// landing.address has two meanings here: for kMoved it is the new address of the target, otherwise
// the address of the string that holds it. Names come from the game as it is now, so call this
// before the callee is replaced.
std::string describeMisLanding(const Game& game, const MisLanding& fault) {
  const ShippedClass& callee = game.at(fault.callee);
  const Transfer& t = fault.transfer;
  std::string text = transferWhat(t) + transferVerb(t) + inClass(t.targetClass, t.newTarget) +
                     ", but what it reached in " + callee.className + " (" +
                     inClass(t.targetClass, t.oldTarget) + ") ";
  if (fault.landing.where == Landing::Where::kMoved) {
    return text + "is at " + inClass(t.targetClass, fault.landing.address) + " in " +
           callee.shippedName;
  }
  return text + "is " +
         (fault.landing.where == Landing::Where::kInChangedText ? "inside the text"
                                                                : "the terminator") +
         " of the string at [" + z4::hex(fault.landing.address) + "], which changed in " +
         callee.shippedName;
}

std::string outOfTheGameWarning(const std::string& caller, const Transfer& transfer) {
  return "Warning: " + caller + ": " + transferWhat(transfer) + " goes into class " +
         z4::hex(transfer.targetClass) + ", which is not in the folder; it is not proven.\n";
}

std::string caseClashRefusal(const CaseClash& clash) {
  return "Error: " + clash.kept + " and " + clash.other +
         " name one class but hold different bytes; remove or rename the one not in use. The "
         "game is not proven.\n";
}

namespace {

// The classes that call into each class of the game.
std::vector<std::vector<std::size_t>> callersOf(const Game& game) {
  // Turns the transfers round: callers[c] lists the classes that call into c. `last` drops repeats
  // only when they follow each other, so a caller may be listed twice; the work loop copes with
  // that.
  std::vector<std::vector<std::size_t>> callers(game.size());
  for (std::size_t i = 0; i < game.size(); ++i) {
    std::int32_t last = -1;
    for (const Transfer& t : game.at(i).proof.external) {
      if (t.targetClass == last) continue;
      last = t.targetClass;
      if (const auto callee = game.find(t.targetClass)) callers[*callee].push_back(i);
    }
  }
  return callers;
}

}  // namespace

// `built` needs one element for each class of the game. The loop ends because a class is refused
// at most once and only a refusal adds work. Example: 0044 calls 0045:008B, whose code is now at
// 0092, so 0044 is refused and ships as before; 0046, aimed at 0044:0093, then misses, since that
// code is back at 008D, and is refused too.
std::vector<LandingRefusal> refuseWhatDoesNotLand(
    Game& game, const std::vector<bool>& built,
    const std::function<ShippedClass(const ShippedClass&)>& shipsWhenRefused,
    const std::function<void(const LandingRefusal&)>& told) {
  // Computing this once is enough: only refused classes are replaced, and those are not examined
  // again, so the lists hold for every class still to be checked.
  const std::vector<std::vector<std::size_t>> callers = callersOf(game);
  std::vector<bool> refused(game.size(), false);
  std::deque<std::size_t> work;
  for (std::size_t i = 0; i < game.size(); ++i) {
    if (built[i]) work.push_back(i);
  }
  std::vector<LandingRefusal> refusals;
  while (!work.empty()) {
    const std::size_t i = work.front();
    work.pop_front();
    // A class can be queued more than once, at the start and again for each callee refused.
    if (refused[i]) continue;
    const std::vector<MisLanding> faults = misLandings(game, i, true);
    if (faults.empty()) continue;
    refusals.push_back({i, faults[0]});
    // Must come before the replacement below, so that the listener can still describe the class
    // under the name of its build.
    if (told) told(refusals.back());
    refused[i] = true;
    game.at(i) = shipsWhenRefused(game.at(i));
    // The new map of class i can break callers that passed earlier, so they are checked again.
    for (const std::size_t caller : callers[i]) {
      if (built[caller] && !refused[caller]) work.push_back(caller);
    }
  }
  return refusals;
}

// The original is proven against itself, so old and new targets agree. The value is taken even
// when that proof is refused, and `proven` keeps its default of true.
ShippedClass asOriginal(std::int32_t number, const std::string& className,
                        std::string_view original) {
  return {number, className, className,
          proveClass(original, original, number, "", "").valueEvenIfRefused()};
}

namespace {

// An unreadable file and a listing that does not parse give the same empty result; the advice then
// moves on to its next choice.
std::optional<z4::EntryTable> listingNumbers(const FolderLookup& folder,
                                             const std::string& listingName) {
  const std::optional<std::string> bytes = folder.bytesOf(listingName);
  if (!bytes) return std::nullopt;
  z4::Outcome<z4::EntryTable> entries = z4::parseListingNumbers(*bytes, listingName);
  if (!entries.ok()) return std::nullopt;
  return std::move(entries.value());
}

// Where the recalculated listing `listingName` aims the transfer at
// `transfer.at`; nothing when it cannot be read or lists no call or spawn
// there.
std::optional<std::int64_t> targetByListing(const FolderLookup& folder,
                                            const std::string& listingName,
                                            const Transfer& transfer) {
  const std::optional<z4::EntryTable> entries = listingNumbers(folder, listingName);
  if (!entries) return std::nullopt;
  const z4::ListingEntry* e = z4::findEntryAt(*entries, transfer.at);
  if (!e || !z4::isCallOrSpawnEntry(e->type)) return std::nullopt;
  // A span end is routine plus span, added in 64 bits: routine 0x80 with span 0x12 ends at 0x92.
  return transfer.kind == Transfer::Kind::kSpanEnd ? std::int64_t{e->routine} + e->span
                                                   : std::int64_t{e->routine};
}

// The new address of an old one in the class a listing (nnnn.txt.new)
// would rebuild; nothing when it cannot be read.
std::optional<std::int64_t> movedByListing(const FolderLookup& folder,
                                           const std::string& listingName, std::int64_t oldTarget) {
  const std::optional<z4::EntryTable> entries = listingNumbers(folder, listingName);
  if (!entries) return std::nullopt;
  std::int64_t moved = oldTarget;
  for (const z4::ListingEntry& e : *entries) {
    if (e.type != z4::kString) continue;
    // Only strings that end at or before the target shift it, and stopping at the first other one
    // relies on rising addresses. A string at 0x82 of length 5 ends at 0x82 + 4 + 5 = 0x8B, so it
    // counts for target 0x8B but not for 0x86.
    if (e.address + z4::kStringOverhead + e.length > oldTarget) break;
    moved += z4::growthOf(e);
  }
  return moved;
}

}  // namespace

namespace {
constexpr std::string_view kKeepTheText = "keep that text as it was, or aim the call elsewhere";
}  // namespace

// Tries the cheapest remedy first: compile the caller's recalculated listing if it already aims
// right, else the callee's if that puts the target where the caller aims, else recalculate the
// caller. A changed text comes before all of these, as no new address would help.
std::string adviceFor(const Game& game, const MisLanding& fault, const std::string& callerClass,
                      bool callerBuilt, bool calleeBuilt, const FolderLookup& folder) {
  if (reachesChangedText(fault)) return std::string(kKeepTheText);
  const ShippedClass& callee = game.at(fault.callee);
  const std::string callerListing = z4::z4calcListingOfClass(callerClass);
  if (!callerBuilt &&
      fault.landing.address == targetByListing(folder, callerListing, fault.transfer)) {
    return "run z4comp " + callerListing;
  }
  if (!calleeBuilt) {
    const std::string calleeListing = z4::z4calcListingOfClass(callee.className);
    if (movedByListing(folder, calleeListing, fault.transfer.oldTarget) ==
        fault.transfer.newTarget) {
      return "run z4comp " + calleeListing;
    }
  }
  const std::string edited = z4::listingNameOfClass(callerClass).value_or(callerClass);
  const std::string rebuild = "z4calc -c " + edited + " -l; z4comp " + z4::newFileNameOf(edited);
  // Recalculating needs the caller's listing, so z4dec is put in front when the folder has none.
  return "run " + (folder.has(edited) ? rebuild : "z4dec " + callerClass + "; " + rebuild);
}

std::string misLandingError(const Game& game, std::size_t caller, const MisLanding& fault,
                            bool callerBuilt, bool calleeBuilt, const FolderLookup& folder) {
  const ShippedClass& shipped = game.at(caller);
  return "Error: " + shipped.shippedName + ": " + describeMisLanding(game, fault) + ": " +
         adviceFor(game, fault, shipped.className, callerBuilt, calleeBuilt, folder) + ".\n";
}

// A changed text outranks a refused callee: compiling the callee later would not give the target
// an address.
std::string batchLandingRefusal(const Game& game, const LandingRefusal& refusal,
                                bool calleeRefused) {
  const ShippedClass& callee = game.at(refusal.fault.callee);
  const std::string& className = game.at(refusal.at).className;
  const std::string why =
      reachesChangedText(refusal.fault) ? std::string(kKeepTheText)
      : calleeRefused ? z4::hex(callee.number) + " is refused and ships as " + callee.shippedName +
                            ": once it compiles, run z4comp -a again"
                      : "recalculate it against the classes as they ship: z4calc -c " +
                            z4::listingNameOfClass(className).value_or("") + " -l (or z4calc -a)";
  return "Error: listing " + z4::z4calcListingOfClass(className) + ", class " + className + ": " +
         describeMisLanding(game, refusal.fault) + "; " + why + ". No class file written.\n";
}

// `compiled` and `built` are indexed like the game. They differ for a class that was compiled and
// then refused: it still gets an error, but is not told to compile the same listing again.
UnmendedGame whatTheRunCannotMend(const Game& game, const std::vector<bool>& compiled,
                                  const std::vector<bool>& built, const FolderLookup& folder) {
  UnmendedGame unmended{
      std::vector<std::string>(game.size()), std::vector<std::string>(game.size()), {}};
  std::vector<std::string> absent;
  for (std::size_t i = 0; i < game.size(); ++i) {
    for (const Transfer& t : transfersOutOfTheGame(game, i)) {
      // Built classes get these warnings too, which is why this loop stands before the `built`
      // test.
      unmended.warnings[i] += outOfTheGameWarning(game.at(i).shippedName, t);
      const std::string key = z4::hex(t.targetClass);
      if (std::find(absent.begin(), absent.end(), key) == absent.end()) absent.push_back(key);
    }
    if (built[i]) continue;
    const std::vector<MisLanding> faults = misLandings(game, i, true);
    if (!faults.empty()) {
      // Passing true for the callee rules out advice to compile the callee's listing.
      unmended.errors[i] = misLandingError(game, i, faults[0], compiled[i], true, folder);
    }
  }
  if (absent.empty()) return unmended;
  // The numbers are hex text of four digits, as in 0098 and 0099, so sorting them as text puts
  // them in numeric order.
  std::sort(absent.begin(), absent.end());
  unmended.absent = std::to_string(absent.size()) + (absent.size() == 1 ? " class" : " classes") +
                    " called into but not in the folder (";
  for (std::size_t i = 0; i < absent.size(); ++i) {
    unmended.absent += (i ? ", " : "") + absent[i];
  }
  unmended.absent += "); calls into them are not proven.\n";
  return unmended;
}

}  // namespace z4
