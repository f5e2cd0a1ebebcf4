// When z4comp deserves a refusal, worked out apart from its proofs from what
// its man page promises: a listing it compiles is missing, or is not what
// z4calc makes of nnnn.txt as it is now (listing_lines.h), or the game as it
// would ship, each class it compiles rebuilt from its listing by the format
// alone (format_build.h), does not land by the game check. Where none of
// these holds, z4comp must take the game.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "folder_files.h"
#include "format_build.h"
#include "game_check.h"
#include "listing_lines.h"

namespace z4fuzz {

// The file of class `number` with `suffix`: 0100.txt.new.
inline std::string classFile(std::int32_t number, const char* suffix) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(number & 0xFFFF));
  return digits + std::string(suffix);
}

// Whether z4comp may refuse to compile the classes `numbers` of the current
// folder: with `batch` (z4comp -a) a class without a recalculated listing is
// skipped; in a single run it is a refusal.
inline bool compileMayRefuse(const std::vector<std::int32_t>& numbers, bool batch,
                             const CharacterTable& table) {
  z4test::Game game = z4test::readGame(".", {});
  for (const std::int32_t number : numbers) {
    const auto recalculated = fileBytes(classFile(number, ".txt.new"));
    if (!recalculated && batch) continue;
    const auto listing = fileBytes(classFile(number, ".txt"));
    // Without its nnnn.txt a listing is compiled as it is.
    if (!recalculated || (listing && !recalculationIsCurrent(*listing, *recalculated, table))) {
      return true;
    }
    const auto entries = readListingLines(*recalculated);
    z4test::GameClass& cls = game[number];
    const auto rebuilt = entries ? z4test::buildByTheFormat(cls.original, *entries) : std::nullopt;
    if (!rebuilt) return true;
    cls.shipped = *rebuilt;
  }
  z4test::GameCounts counts;
  return !z4test::gameFault(game, counts).empty();
}

}  // namespace z4fuzz
