// The proof of the game as shipped: every call and spawn (and a 0x58's
// window end) from one class into another lands on the new address of
// what it reached in the original game, by the offset rule of the callee's
// address map (address_map.h). Each class ships as nnnn.cls.new where that
// exists, else as nnnn.cls, whose map is the identity. The maps come from
// walking each class's original and shipped code side by side, never from
// a listing.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "format/landing_proof.h"

namespace z4 {

// A class of the folder as it ships.
struct ShippedClass {
  std::int32_t number = 0;
  std::string className;    // the original, 0045.cls
  std::string shippedName;  // 0045.cls.new, or the original's name
  ClassProof proof;         // its map and its transfers into other classes
  // False for a class whose shipped file is not a proven rebuild of its
  // original: its map is unknown, so nothing into it or out of it is
  // checked (its refusal says so).
  bool proven = true;
};

// The classes of the game, found by number.
class Game {
 public:
  std::size_t add(ShippedClass shipped);
  ShippedClass& at(std::size_t index) { return classes_[index]; }
  const ShippedClass& at(std::size_t index) const { return classes_[index]; }
  std::size_t size() const { return classes_.size(); }
  // The class of that number, or nothing when it is not in the folder.
  std::optional<std::size_t> find(std::int32_t number) const;

 private:
  std::vector<ShippedClass> classes_;
  std::unordered_map<std::int32_t, std::size_t> byNumber_;
};

// A class that now ships as its original (a refused rebuild): every
// address stays, and its transfers aim where the original's do.
void shipOriginal(ShippedClass& shipped);

struct MisLanding {
  Transfer transfer;
  std::size_t callee = 0;
  Landing landing;  // where what it reached is in the callee as shipped
};

// The transfers of the class at `caller` into classes of the game that do
// not land; only the first when `firstOnly`.
std::vector<MisLanding> misLandings(const Game& game, std::size_t caller, bool firstOnly);

// The first transfer of the class at `caller` into each class that is not
// in the game, in the order they come.
std::vector<Transfer> transfersOutOfTheGame(const Game& game, std::size_t caller);

// "the call at [008F] lands at 0045:0094, but what it reached in 0045.cls
// is at 0045:0099 in 0045.cls.new".
std::string describeMisLanding(const Game& game, const MisLanding& fault);

// Whether the fault is one that no rebuild of the caller mends: what it
// reached is inside a text that changed.
bool reachesChangedText(const MisLanding& fault);

// "Warning: 0044.cls.new: the call at [008F] goes into class 0046, which
// is not in the folder; it is not proven.\n"
std::string outOfTheGameWarning(const std::string& caller, const Transfer& transfer);

// Two class files of a folder whose names differ only in case and whose
// bytes differ: the game would get one of them, which depends on the
// system it runs on.
struct CaseClash {
  std::string kept;   // the one the game is proven with
  std::string other;  // the one left out
};

// "Error: 0045.CLS and 0045.cls name one class but hold different bytes;
// remove or rename the one not in use. The game is not proven.\n"
std::string caseClashRefusal(const CaseClash& clash);

// A class of the game refused because a transfer of it does not land.
struct LandingRefusal {
  std::size_t at = 0;
  MisLanding fault;
};

// Refuses each class of the game marked in `built` (new builds of this
// run) whose transfers do not land; a refused class then ships as
// `shipsWhenRefused` gives it (its earlier build, or its original), and
// each built class whose transfers no longer land is refused in turn, down
// the chain. `told` hears of each refusal while the game is as it found
// it (the refused class not yet replaced). The refusals in that order.
std::vector<LandingRefusal> refuseWhatDoesNotLand(
    Game& game, const std::vector<bool>& built,
    const std::function<ShippedClass(const ShippedClass&)>& shipsWhenRefused,
    const std::function<void(const LandingRefusal&)>& told = nullptr);

// The class as it ships when no new class file is there: every address
// stays.
ShippedClass asOriginal(std::int32_t number, const std::string& className,
                        std::string_view original);

// What the advice may look up in the folder: the bytes of a file (nothing
// when it cannot be read), and whether a file is there.
struct FolderLookup {
  std::function<std::optional<std::string>(const std::string& name)> bytesOf;
  std::function<bool(const std::string& name)> has;
};

// What brings a class whose transfer does not land in line, from what the
// listings of the folder say: the commands that rebuild the caller
// `callerClass`, or the callee's compile when its recalculated listing
// already puts the target where the caller aims. A listing compiled this
// run (`callerBuilt`, `calleeBuilt`) is not offered again.
std::string adviceFor(const Game& game, const MisLanding& fault, const std::string& callerClass,
                      bool callerBuilt, bool calleeBuilt, const FolderLookup& folder);

// "Error: 0044.cls.new: the call at [008F] lands at ...: <advice>.\n": the
// error of the class at `caller` as it ships, whose transfer `fault` does
// not land, with what brings it in line (adviceFor).
std::string misLandingError(const Game& game, std::size_t caller, const MisLanding& fault,
                            bool callerBuilt, bool calleeBuilt, const FolderLookup& folder);

// The refusal of a class a batch run built whose transfer does not land
// ("Error: listing 0044.txt.new, class 0044.cls: ..."), with what to do:
// keep a changed text, compile the callee once it compiles
// (`calleeRefused`, its build refused in the same run), or recalculate the
// caller against the classes as they ship.
std::string batchLandingRefusal(const Game& game, const LandingRefusal& refusal,
                                bool calleeRefused);

// What a batch run says of the game as it ships besides its builds: for
// each class (by its place), the warnings of its transfers out of the game
// and, for a class that ships as it was (not `built` this run), the error of
// its first transfer that does not land, the advice knowing which were
// `compiled` (built, or refused); and the note of the classes called into
// that the folder lacks.
struct UnmendedGame {
  std::vector<std::string> warnings;
  std::vector<std::string> errors;
  std::string absent;  // "2 classes called into but not in the folder (...)...", or empty
};
UnmendedGame whatTheRunCannotMend(const Game& game, const std::vector<bool>& compiled,
                                  const std::vector<bool>& built, const FolderLookup& folder);

}  // namespace z4
