// A seeded generator of synthetic game data for property tests, fuzz seeds
// and the benchmark: class files of realistic spread built from the whole
// instruction set (strings about a third of the bytes, jumps that cross
// strings and jumps that do not, jumps that leave the class, calls and
// spawns aimed at real routine starts of the same and other classes, now and
// then strings before the first routine, routine tables naming routine
// starts in any order), with index.txt, table.txt and quote files.
// The same options give the same bytes on every platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace z4gen {

// splitmix64: small, fast and the same everywhere (the standard library's
// distributions are not).
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next();
  // A number from lo to hi, both included.
  std::int64_t between(std::int64_t lo, std::int64_t hi);
  bool chance(int percent) { return between(1, 100) <= percent; }

 private:
  std::uint64_t state_;
};

struct GameOptions {
  std::uint64_t seed = 1;
  int classes = 20;
  std::size_t minCode = 300;    // code area bytes of the smallest class
  std::size_t maxCode = 60000;  // and of the largest; spread log-uniformly
  int firstClass = 0x0100;
  // Percent of the calls and spawns aimed at an instruction that is no
  // routine start (a string, a call) of the class they name, with a 0x58
  // span to the next routine start; none by default.
  int callsIntoInstructions = 0;
};

using EmitFile = std::function<void(const std::string& name, const std::string& bytes)>;

// Calls `emit` for every file of the game: the classes nnnn.cls, index.txt,
// table.txt, ECREDITS.DAT and QUOTES.DAT.
void generateGame(const GameOptions& options, const EmitFile& emit);

// One class of about `codeSize` bytes of code, class number `classNumber`,
// whose calls and spawns all aim at its own routine starts.
std::string generateClass(std::uint64_t seed, std::size_t codeSize, int classNumber);

// The characters table.txt of a generated game maps; generated texts never
// hold them, so an unedited chain gives back every class.
inline constexpr std::string_view kTableCharacters = "#~^";
std::string generatedCharacterTable();

// A random edit of a listing: of its strings that are not empty, some grow,
// some shrink, some are emptied (none that was empty is filled). Added text
// holds the table's characters now and then.
std::string editListingRandomly(std::string_view listing, std::uint64_t seed);

// Inputs of the benchmark's scaling probes, at size n:
// - "jumps": one class dense with long forward and backward jumps and few
//   strings;
// - "calls": class 0200 with n calls into class 0201, whose listing is large;
// - "spawns": one class with n spawns 0x58 into its own routines.
void scalingProbe(std::string_view kind, int n, const EmitFile& emit);

}  // namespace z4gen
