// The command-line layer of the class tools over a small generated game in
// a scratch folder: the input is a sequence of steps (decompile, edit or
// break a listing, type into a recalculated one, remove a listing,
// recalculate one class or all, compile one or all). Whatever the sequence,
// every class file written lands by the independent check against its
// original, and every run leaves the folder as its man page says
// (folder_files.h): only the files it names changed, a replaced listing
// that may hold edits kept as its numbered backup, no temporary or lock
// left.
//
// z4dec -a must take every class and write the listing it wrote the first
// time. z4calc -c must take a listing exactly when it is z4dec's with only
// texts of strings edited (listing_lines.h); when it does, nnnn.txt.new
// holds those texts through table.txt, and when it refuses, nnnn.txt.new
// stays as it was. A nnnn.txt.new that something other than z4calc last
// wrote is kept as a backup when replaced; no other is. z4comp may refuse
// only where compile_rules.h says the game deserved it.
//
// A refusal of the batch runs is accepted only off a clean chain. Since the
// last z4dec -a, a chain is clean while its steps are only edits of texts
// (the fuzzer's or the generator's random edit, or a text typed into a
// nnnn.txt.new) and z4calc -a; z4calc -a after such steps, and z4comp -a
// right after it, must then take every class of the game (exit status 0),
// z4calc -a writing each nnnn.txt.new with its listing's texts, z4comp -a
// every nnnn.cls.new. The generated game's values stay far inside
// four digits, so no edit of texts can make them leave it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "comp_tool.h"
#include "compile_rules.h"
#include "dec_tool.h"
#include "folder_files.h"
#include "format/listing.h"
#include "generator.h"
#include "landing_check.h"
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

namespace fs = std::filesystem;
constexpr const char* kSums = "z4calc.sums";

void writeFile(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

// What the oracle knows of the chain so far.
struct Chain {
  z4fuzz::Files files;                           // the folder after the last step
  std::map<int, std::string> decompiled;         // each listing as z4dec first wrote it
  std::map<std::string, std::string> calcWrote;  // each nnnn.txt.new as z4calc last wrote it
  z4fuzz::CharacterTable table;
  bool clean = true;             // since the last z4dec -a, only edits of texts and z4calc -a
  bool recalculatedAll = false;  // and the last step was a z4calc -a that took every class
  std::ostringstream out;
};

// Checks the folder after a run that names `step`, and takes it as the
// state of the next.
void checkFiles(Chain& chain, const z4fuzz::StepFiles& step, const char* run) {
  const z4fuzz::Files after = z4fuzz::filesHere();
  const std::string fault = z4fuzz::filesFault(chain.files, after, step);
  require(fault.empty(), std::string(run) + ": " + fault);
  chain.files = after;
}

void checkEveryNewClass() {
  for (int k = 0; k < kClasses; ++k) {
    const auto rebuilt = z4fuzz::fileBytes(nameOf(k, ".cls.new"));
    if (!rebuilt) continue;
    const auto original = z4fuzz::fileBytes(nameOf(k, ".cls"));
    z4test::LandingCounts counts;
    require(
        original && z4test::landingFault(*original, *rebuilt, kFirstClass + k, {}, counts).empty(),
        nameOf(k, ".cls.new does not land"));
  }
}

void decompileAll(Chain& chain) {
  require(z4dec::runCommandLine({"-a"}, chain.out) == 0, "z4dec -a refused a generated game");
  z4fuzz::StepFiles step;
  for (int k = 0; k < kClasses; ++k) {
    step.named.insert(nameOf(k, ".txt"));
    step.kept.insert(nameOf(k, ".txt"));
  }
  checkFiles(chain, step, "z4dec -a");
  for (int k = 0; k < kClasses; ++k) {
    const std::string* listing = z4fuzz::bytesOf(chain.files, nameOf(k, ".txt"));
    require(listing != nullptr, "z4dec -a wrote no " + nameOf(k, ".txt"));
    chain.decompiled.emplace(k, *listing);
    require(*listing == chain.decompiled[k], "z4dec -a wrote another " + nameOf(k, ".txt"));
  }
  chain.clean = true;
}

// The fuzzer's edit of a listing: texts only (its own or the generator's),
// or numbers.
void changeListing(int k, std::uint8_t how, bool numbers) {
  const auto data = z4fuzz::fileBytes(nameOf(k, ".txt"));
  if (!data) return;
  if (!numbers && how & 0x40) {
    writeFile(nameOf(k, ".txt"), z4gen::editListingRandomly(*data, how));
    return;
  }
  z4::Outcome<z4::EntryTable> read = z4::parseListing(*data, "x");
  if (!read.ok() || read.value().empty()) return;
  std::string out;
  std::size_t i = 0;
  for (z4::ListingEntry& e : read.value()) {
    if (numbers && i++ % read.value().size() == how % read.value().size()) e.offset ^= 1 + how % 7;
    if (!numbers && e.type == z4::kString && (i++ + how) % 3 == 0) {
      e.text = how & 1 ? e.text + std::string(how % 13, 'e') : e.text.substr(0, e.text.size() / 2);
    }
    out += z4::formatListingLine(e);
  }
  writeFile(nameOf(k, ".txt"), out);
}

// A text typed into a recalculated listing: '#', which z4calc never writes
// there (table.txt turns it into a byte of the game).
void typeIntoRecalculated(int k, std::uint8_t how) {
  const auto data = z4fuzz::fileBytes(nameOf(k, ".txt.new"));
  if (!data) return;
  std::string typed;
  std::istringstream lines(*data);
  int strings = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("02|", 0) == 0 && strings++ == how % 4) line += '#';
    typed += line + '\n';
  }
  writeFile(nameOf(k, ".txt.new"), typed);
}

// What a z4calc run may write: the listings of `classes` and the record;
// a listing z4calc did not write last is kept when replaced.
z4fuzz::StepFiles calcFiles(const Chain& chain, const std::vector<int>& classes) {
  z4fuzz::StepFiles step;
  step.named.insert(kSums);
  for (const int k : classes) {
    const std::string name = nameOf(k, ".txt.new");
    step.named.insert(name);
    const std::string* now = z4fuzz::bytesOf(chain.files, name);
    const auto wrote = chain.calcWrote.find(name);
    if (now && (wrote == chain.calcWrote.end() || wrote->second != *now)) step.kept.insert(name);
  }
  return step;
}

void noteWhatCalcWrote(Chain& chain, const z4fuzz::Files& before, int k) {
  const std::string name = nameOf(k, ".txt.new");
  const std::string* was = z4fuzz::bytesOf(before, name);
  const std::string* now = z4fuzz::bytesOf(chain.files, name);
  if (now && (!was || *was != *now)) chain.calcWrote[name] = *now;
}

// A listing z4calc took: its nnnn.txt.new is there and holds its texts.
void requireRecalculation(const Chain& chain, int k, const char* run) {
  const std::string* listing = z4fuzz::bytesOf(chain.files, nameOf(k, ".txt"));
  const std::string* recalculated = z4fuzz::bytesOf(chain.files, nameOf(k, ".txt.new"));
  if (listing == nullptr) return;
  require(recalculated != nullptr,
          std::string(run) + " took the listing but wrote no " + nameOf(k, ".txt.new"));
  const std::string fault = z4fuzz::recalculatedFault(*listing, *recalculated, chain.table);
  require(fault.empty(),
          nameOf(k, ".txt.new") + " is not the recalculation of its listing: " + fault);
}

void recalculateAll(Chain& chain) {
  const z4fuzz::Files before = chain.files;
  const int status = z4calc::runCommandLine({"-a"}, chain.out);
  require(status == 0 || !chain.clean, "z4calc -a refused a clean chain");
  checkFiles(chain, calcFiles(chain, {0, 1, 2}), "z4calc -a");
  for (int k = 0; k < kClasses; ++k) {
    noteWhatCalcWrote(chain, before, k);
    if (chain.clean) requireRecalculation(chain, k, "z4calc -a");
  }
  chain.recalculatedAll = chain.clean;
}

void recalculateOne(Chain& chain, int k, bool follow) {
  const z4fuzz::Files before = chain.files;
  const std::string* listing = z4fuzz::bytesOf(before, nameOf(k, ".txt"));
  const bool takes = listing && z4fuzz::listingIsClean(*listing, chain.decompiled[k]);
  std::vector<std::string> args{"-c", nameOf(k, ".txt")};
  if (follow) args.push_back("-l");
  const int status = z4calc::runCommandLine(args, chain.out);
  require((status == 0) == takes, takes ? "z4calc -c refused a clean listing"
                                        : "z4calc -c took a listing whose numbers changed");
  checkFiles(chain, calcFiles(chain, {k}), "z4calc -c");
  const std::string name = nameOf(k, ".txt.new");
  const std::string* was = z4fuzz::bytesOf(before, name);
  const std::string* now = z4fuzz::bytesOf(chain.files, name);
  if (status != 0) {
    require((!was && !now) || (was && now && *was == *now), "a refused z4calc -c changed " + name);
    return;
  }
  requireRecalculation(chain, k, "z4calc -c");
  chain.calcWrote[name] = *now;
}

z4fuzz::StepFiles compFiles(const std::vector<int>& classes) {
  z4fuzz::StepFiles step;
  for (const int k : classes) step.named.insert(nameOf(k, ".cls.new"));
  return step;
}

void compileAll(Chain& chain, bool wasRecalculatedAll) {
  if (wasRecalculatedAll) {
    for (int c = 0; c < kClasses; ++c) fs::remove(nameOf(c, ".cls.new"));
    chain.files = z4fuzz::filesHere();
  }
  const bool mayRefuse =
      !wasRecalculatedAll && z4fuzz::compileMayRefuse(kEveryClass, true, chain.table);
  const int status = z4comp::runCommandLine({"-a"}, chain.out);
  require(status == 0 || !wasRecalculatedAll, "z4comp -a refused right after a clean z4calc -a");
  require(status == 0 || mayRefuse, "z4comp -a refused a game that lands as its listings say");
  checkFiles(chain, compFiles({0, 1, 2}), "z4comp -a");
  for (int c = 0; wasRecalculatedAll && c < kClasses; ++c) {
    require(z4fuzz::bytesOf(chain.files, nameOf(c, ".cls.new")) != nullptr,
            "z4comp -a took the game but wrote no " + nameOf(c, ".cls.new"));
  }
  // z4comp -a changes no listing: the chain stays where it was.
  chain.recalculatedAll = wasRecalculatedAll;
}

void compileOne(Chain& chain, int k) {
  const bool mayRefuse = z4fuzz::compileMayRefuse({kFirstClass + k}, false, chain.table);
  const int status = z4comp::runCommandLine({nameOf(k, ".txt.new")}, chain.out);
  require(status == 0 || mayRefuse, "z4comp refused a game that lands as its listings say");
  checkFiles(chain, compFiles({k}), "z4comp");
  require(status != 0 || z4fuzz::bytesOf(chain.files, nameOf(k, ".cls.new")) != nullptr,
          "z4comp took the listing but wrote no " + nameOf(k, ".cls.new"));
}

// The fuzzer's own edits are not checked: the folder after them is where
// the next run starts.
void edit(Chain& chain, int step, int k, std::uint8_t how) {
  if (step == 1 && how & 0x80) {
    typeIntoRecalculated(k, how);
  } else if (step == 3) {
    fs::remove(nameOf(k, ".txt"));
  } else {
    changeListing(k, how, step == 2);
  }
  chain.files = z4fuzz::filesHere();
}

void runStep(Chain& chain, int step, int k, std::uint8_t how) {
  const bool wasRecalculatedAll = chain.recalculatedAll;
  chain.recalculatedAll = false;
  if (step != 0 && step != 1 && step != 4 && step != 6) chain.clean = false;
  switch (step) {
    case 0:
      return decompileAll(chain);
    case 1:
    case 2:
    case 3:
      return edit(chain, step, k, how);
    case 4:
      return recalculateAll(chain);
    case 5:
      return recalculateOne(chain, k, how & 8);
    case 6:
      return compileAll(chain, wasRecalculatedAll);
    default:
      return compileOne(chain, k);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const z4fuzz::InScratchFolder folder("z4-fuzz-batch");
  z4gen::GameOptions options;
  options.seed = data[0];
  options.classes = kClasses;
  options.maxCode = 3000;
  options.firstClass = kFirstClass;
  z4gen::generateGame(options, writeFile);
  Chain chain;
  chain.table = z4fuzz::readTable(z4fuzz::fileBytes("table.txt").value_or(""));
  chain.files = z4fuzz::filesHere();
  decompileAll(chain);
  for (std::size_t i = 1; i + 1 < size && i < 64; i += 2) {
    runStep(chain, data[i] % 8, data[i + 1] % kClasses, data[i + 1]);
    checkEveryNewClass();
  }
  return 0;
}
