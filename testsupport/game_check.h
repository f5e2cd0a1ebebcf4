// The landing property of a whole game folder as shipped, checked apart
// from the compile tool's own proofs: every class against its original
// (landing_check.h), and every call or spawn into another class of the
// folder landing on the new address of the instruction it reached in that
// class's original, at the same offset inside it, measured over that
// class as shipped.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "landing_check.h"

namespace z4test {

struct GameClass {
  std::string original;
  std::string shipped;  // nnnn.cls.new where it exists, else the original
  // The texts the shipped class must hold, by original address: those of
  // the listing it was built from. Without them the texts are not checked.
  std::optional<TextsByAddress> texts;
  // The addresses of that listing's lines, to count the jumps it did not
  // list; empty for a class shipped as it was.
  std::set<std::int32_t> listed;
};

// The classes of a folder by class number.
using Game = std::map<std::int32_t, GameClass>;

// How many targets of each kind the game checks proved, over all cases.
struct GameCounts {
  LandingCounts inClass;
  int crossCalls = 0;
  int crossSpawns = 0;
  int crossSpanEnds = 0;
  // Cross-class calls and spawns aimed at an instruction start that is no
  // routine start, or inside an instruction.
  int crossAtInstructions = 0;
  int crossInsideInstructions = 0;
  // Calls and spawns into classes that are not in the folder: not checked.
  int outsideFolder = 0;

  // The kinds no check reached, by name; empty when every kind was proved.
  std::string missingKinds() const;
  std::string summary() const;
};

// The first fault of the game, naming its class, empty when every check
// holds.
std::string gameFault(const Game& game, GameCounts& counts);

// The classes nnnn.cls of a folder with nnnn.cls.new where it exists, and
// for each class in `builtFrom` the texts and addresses of the listing its
// nnnn.cls.new was built from.
Game readGame(const std::filesystem::path& folder,
              const std::map<std::int32_t, z4::EntryTable>& builtFrom);

}  // namespace z4test
