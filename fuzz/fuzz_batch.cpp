// The command-line layer of the class tools over a small generated game in
// a scratch folder: the input is a sequence of steps (decompile, edit or
// break a listing, remove one, recalculate one class or all, compile one
// or all). Whatever the sequence, every class file written lands by the
// independent check against its original.
//
// A refusal is accepted only off a clean chain. Since the last z4dec -a,
// a chain is clean while its steps are only edits of texts (the fuzzer's
// or the generator's random edit) and z4calc -a; z4calc -a after such steps,
// and z4comp -a right after it, must then take every class of the game
// (exit status 0) and write every nnnn.cls.new. The generated game's values
// stay far inside four digits, so no edit of texts can make them leave it.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "comp_tool.h"
#include "dec_tool.h"
#include "format/listing.h"
#include "generator.h"
#include "landing_check.h"
#include "recalc_tool.h"
#include "scratch_folder.h"
#include "support/file_io.h"
#include "support/numbers.h"

namespace {

namespace fs = std::filesystem;
constexpr int kClasses = 3;
constexpr int kFirstClass = 0x0100;

std::string nameOf(int k, const char* suffix) { return z4::hex(kFirstClass + k) + suffix; }

void checkEveryNewClass() {
  for (int k = 0; k < kClasses; ++k) {
    const auto rebuilt = z4::readWholeFile(nameOf(k, ".cls.new"));
    if (!rebuilt) continue;
    const auto original = z4::readWholeFile(nameOf(k, ".cls"));
    z4test::LandingCounts counts;
    if (!original ||
        !z4test::landingFault(*original, *rebuilt, kFirstClass + k, {}, counts).empty()) {
      std::abort();
    }
  }
}

void changeListing(int k, std::uint8_t how, bool numbers) {
  const auto data = z4::readWholeFile(nameOf(k, ".txt"));
  if (!data) return;
  if (!numbers && how & 0x40) {
    z4::replaceFile(nameOf(k, ".txt"), z4gen::editListingRandomly(*data, how));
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
  z4::replaceFile(nameOf(k, ".txt"), out);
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
  z4gen::generateGame(options, [](const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  });
  std::ostringstream out;
  z4dec::runCommandLine({"-a"}, out);
  // Where the chain stands: clean since the last z4dec -a, and whether its
  // last step was a z4calc -a that took every class.
  bool clean = true;
  bool recalculatedAll = false;
  for (std::size_t i = 1; i + 1 < size && i < 64; i += 2) {
    const int k = data[i + 1] % kClasses;
    const int step = data[i] % 8;
    const bool wasRecalculatedAll = recalculatedAll;
    recalculatedAll = false;
    if (step != 0 && step != 1 && step != 4 && step != 6) clean = false;
    switch (step) {
      case 0:
        z4dec::runCommandLine({"-a"}, out);
        clean = true;
        break;
      case 1:
        changeListing(k, data[i + 1], false);
        break;
      case 2:
        changeListing(k, data[i + 1], true);
        break;
      case 3:
        fs::remove(nameOf(k, ".txt"));
        break;
      case 4:
        if (z4calc::runCommandLine({"-a"}, out) != 0 && clean) std::abort();
        recalculatedAll = clean;
        break;
      case 5:
        z4calc::runCommandLine(data[i + 1] & 8
                                   ? std::vector<std::string>{"-c", nameOf(k, ".txt"), "-l"}
                                   : std::vector<std::string>{"-c", nameOf(k, ".txt")},
                               out);
        break;
      case 6:
        if (wasRecalculatedAll) {
          for (int c = 0; c < kClasses; ++c) fs::remove(nameOf(c, ".cls.new"));
        }
        if (z4comp::runCommandLine({"-a"}, out) != 0 && wasRecalculatedAll) std::abort();
        for (int c = 0; wasRecalculatedAll && c < kClasses; ++c) {
          if (!fs::exists(nameOf(c, ".cls.new"))) std::abort();
        }
        // z4comp -a changes no listing: the chain stays where it was.
        recalculatedAll = wasRecalculatedAll;
        break;
      default:
        z4comp::runCommandLine({nameOf(k, ".txt.new")}, out);
        break;
    }
    checkEveryNewClass();
  }
  return 0;
}
