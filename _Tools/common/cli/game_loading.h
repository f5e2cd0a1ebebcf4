// The game of a folder as it ships, loaded from its files for the proof of
// the game (format/game_proof.h): every class the folder holds, each as
// nnnn.cls.new where that is there, proven against its original.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/game_proof.h"
#include "support/outcome.h"

namespace z4 {

// The class as shipped: its original `className` (its bytes `original`)
// and `className`.new where that exists, proven against each other;
// refused (and not proven) when the .new is not a proven rebuild of it.
z4::Outcome<ShippedClass> shippedClassOf(std::int32_t number, const std::string& className,
                                         std::string_view original);

// The classes of a folder: one file name per class, with the folder part.
struct FolderClasses {
  std::vector<std::string> names;
  std::vector<CaseClash> clashes;
};

// The classes of a folder ("" for the current one): those its index.txt
// names, where their files are there, together with every nnnn.cls of the
// folder whatever the case of its name, the index's first, the others in
// name order. Names of one class that differ only in case count once when
// their bytes are the same, and clash when not.
FolderClasses classesOfFolder(const std::string& folder);

// A class of `classes` that is not yet in a game, joined as it ships.
struct JoinedClass {
  std::string name;
  std::optional<std::size_t> at;  // its place in the game; nothing when unreadable
  std::string refusal;            // why it is not proven, or empty
};

// Adds to `game` every class of `classes` whose number it lacks, each as
// it ships (shippedClassOf), in their order.
std::vector<JoinedClass> joinClassesOfFolder(Game& game, const FolderClasses& classes);

// Whether a new class file of an earlier build is there beside the class.
bool builtBefore(const std::string& className);

// How a class whose new build is refused ships: as its earlier new class
// where one is there (refused when that is not a proven rebuild of
// `original`), else as its original.
z4::Outcome<ShippedClass> shippedAsBefore(std::int32_t number, const std::string& className,
                                          std::string_view original);
// The same for a class of the game, its original read again: one whose
// original cannot be read ships unproven.
z4::Outcome<ShippedClass> shippedAsBefore(const ShippedClass& refused);

// What ships of a class whose new build is refused, as a note to its
// refusal: "0045.cls.new, built before this edit, still ships"; empty
// when no new class is there (the original ships, as ever).
std::string stillShipsNote(const std::string& className);

// The folder as the advice looks it up: the files on disk.
FolderLookup folderOnDisk();

// What a single run says of the game as shipped around the class it just
// wrote: calls out of the game, case clashes, unproven classes, and each
// class whose transfers do not land, with what to run.
struct GameReport {
  std::string said;
  bool proven = true;
};
GameReport proveGameAround(ShippedClass written);

}  // namespace z4
