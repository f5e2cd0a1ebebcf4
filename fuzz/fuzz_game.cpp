// The command-line layer of the class tools over a small generated game in
// a scratch folder, checked as a whole game: the input is a sequence of
// steps (decompile, edit a listing, recalculate one class or all, compile
// one or all). After every compile run that exits 0, every class of the
// folder as shipped passes the game check, with the texts of the listing
// each was built from, and every run leaves the folder as its man page
// says (folder_files.h): only its own outputs changed, a listing z4dec
// replaced kept as its backup, no temporary or lock left.
//
// A refusal is accepted only where the input deserved it, by rules of its
// own (listing_lines.h, compile_rules.h):
// - z4dec never: the generated classes are all a listing can carry;
// - z4calc only for a listing that is not z4dec's with only texts of
//   strings edited (the fuzzer's edits touch texts alone, so never);
// - z4comp only when a listing it compiles is missing or is not what z4calc
//   makes of nnnn.txt as it is now, or when the game as it would ship,
//   each class it compiles rebuilt from its listing by the format alone,
//   does not land.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "comp_tool.h"
#include "compile_rules.h"
#include "dec_tool.h"
#include "folder_files.h"
#include "format/listing.h"
#include "game_check.h"
#include "generator.h"
#include "listing_lines.h"
#include "recalc_tool.h"
#include "scratch_folder.h"
#include "small_game.h"

namespace {

using z4fuzz::kClasses;
using z4fuzz::kEveryClass;
using z4fuzz::kFirstClass;
using z4fuzz::nameOf;
using z4fuzz::require;

// What the oracle knows of the game so far.
struct Chain {
  std::map<int, std::string> decompiled;  // each listing as z4dec first wrote it
  z4fuzz::CharacterTable table;
  // The listing each class of the game as shipped was built from.
  std::map<std::int32_t, z4::EntryTable> texts;
  std::ostringstream out;
};

std::map<int, std::string> shippedClasses() {
  std::map<int, std::string> shipped;
  for (int k = 0; k < kClasses; ++k) {
    if (auto bytes = z4fuzz::fileBytes(nameOf(k, ".cls.new"))) shipped[k] = *bytes;
  }
  return shipped;
}

// The listing each shipped class was built from: its listing when the
// compile run that wrote it ran.
void takeListings(const std::map<int, std::string>& before, Chain& chain) {
  const auto after = shippedClasses();
  for (int k = 0; k < kClasses; ++k) {
    const auto now = after.find(k);
    const auto was = before.find(k);
    if (now != after.end() && was != before.end() && was->second == now->second) continue;
    const auto listing = z4fuzz::fileBytes(nameOf(k, ".txt.new"));
    const auto read = z4fuzz::readListingLines(listing.value_or(""));
    if (now != after.end() && read) {
      chain.texts[kFirstClass + k] = *read;
    } else {
      chain.texts.erase(kFirstClass + k);
    }
  }
}

using Tool = int (*)(const std::vector<std::string>&, std::ostream&);

// Runs a tool on the classes `classes` and checks the folder after it: only
// their files with `suffix` changed (and z4calc's record), a listing z4dec
// replaced kept as its backup (`keeps`), nothing left behind. The exit
// status.
int run(Chain& chain, Tool tool, const std::vector<std::string>& args,
        const std::vector<int>& classes, const char* suffix, bool keeps = false) {
  const z4fuzz::Files before = z4fuzz::filesHere();
  const int status = tool(args, chain.out);
  z4fuzz::StepFiles step;
  if (std::string_view(suffix) == ".txt.new") step.named.insert("z4calc.sums");
  for (const int k : classes) {
    step.named.insert(nameOf(k, suffix));
    if (keeps) step.kept.insert(nameOf(k, suffix));
  }
  const std::string fault = z4fuzz::filesFault(before, z4fuzz::filesHere(), step);
  require(fault.empty(), args[0] + ": " + fault);
  return status;
}

std::vector<int> classesOf(bool all, int k) {
  return all ? std::vector<int>{0, 1, 2} : std::vector<int>{k};
}

void decompile(Chain& chain, bool all, int k) {
  const int status = run(chain, z4dec::runCommandLine, {all ? "-a" : nameOf(k, ".cls")},
                         classesOf(all, k), ".txt", true);
  require(status == 0, "z4dec refused a generated class");
  for (int c = 0; c < kClasses; ++c) {
    if (auto listing = z4fuzz::fileBytes(nameOf(c, ".txt"))) chain.decompiled.emplace(c, *listing);
  }
}

bool listingOfClassIsClean(Chain& chain, int k) {
  const auto listing = z4fuzz::fileBytes(nameOf(k, ".txt"));
  return listing && z4fuzz::listingIsClean(*listing, chain.decompiled[k]);
}

void recalculate(Chain& chain, bool all, int k) {
  bool clean = listingOfClassIsClean(chain, k);
  for (int c = 0; all && c < kClasses; ++c) clean = clean && listingOfClassIsClean(chain, c);
  const int status =
      run(chain, z4calc::runCommandLine,
          all ? std::vector<std::string>{"-a"} : std::vector<std::string>{"-c", nameOf(k, ".txt")},
          classesOf(all, k), ".txt.new");
  require(status == 0 || !clean, "z4calc refused listings whose texts alone were edited");
}

void compile(Chain& chain, bool all, int k) {
  const bool mayRefuse = z4fuzz::compileMayRefuse(
      all ? kEveryClass : std::vector<std::int32_t>{kFirstClass + k}, all, chain.table);
  const auto before = shippedClasses();
  const int status = run(chain, z4comp::runCommandLine, {all ? "-a" : nameOf(k, ".txt.new")},
                         classesOf(all, k), ".cls.new");
  takeListings(before, chain);
  require(status == 0 || mayRefuse, "z4comp refused a game that lands as its listings say");
  if (status != 0) return;
  require(all || z4fuzz::fileBytes(nameOf(k, ".cls.new")),
          "z4comp took the listing but wrote no " + nameOf(k, ".cls.new"));
  z4test::GameCounts counts;
  const std::string fault = z4test::gameFault(z4test::readGame(".", chain.texts), counts);
  require(fault.empty(), fault);
}

void editListing(int k, std::uint64_t seed) {
  const auto data = z4fuzz::fileBytes(nameOf(k, ".txt"));
  if (data) {
    std::ofstream(nameOf(k, ".txt"), std::ios::binary) << z4gen::editListingRandomly(*data, seed);
  }
}

void runStep(Chain& chain, int step, std::uint8_t how, std::uint64_t seed) {
  const int k = how % kClasses;
  switch (step) {
    case 0:
      return decompile(chain, how & 8, k);
    case 1:
    case 2:
      return editListing(k, seed);
    case 3:
      return recalculate(chain, true, k);
    case 4:
      return recalculate(chain, false, k);
    case 5:
      return compile(chain, true, k);
    default:
      return compile(chain, false, k);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const z4fuzz::InScratchFolder folder("z4-fuzz-game");
  z4gen::GameOptions options;
  options.seed = data[0] >> 1;
  options.classes = kClasses;
  options.maxCode = 2000;
  options.firstClass = kFirstClass;
  options.callsIntoInstructions = data[0] & 1 ? 15 : 0;
  z4gen::generateGame(options, [](const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  });
  Chain chain;
  chain.table = z4fuzz::readTable(z4fuzz::fileBytes("table.txt").value_or(""));
  decompile(chain, true, 0);
  for (std::size_t i = 1; i + 1 < size && i < 64; i += 2) {
    runStep(chain, data[i] % 7, data[i + 1], data[i + 1] + i * 256);
  }
  return 0;
}
