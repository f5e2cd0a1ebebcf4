// The command-line layer of the class tools over a small generated game in
// a scratch folder, checked as a whole game: the input is a sequence of
// steps (decompile, edit a listing, recalculate one class or all, compile
// one or all). After every compile run that exits 0, every class of the
// folder as shipped passes the game check, with the texts of the listing
// each was built from.
#include <unistd.h>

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
#include "dec_tool.h"
#include "format/listing.h"
#include "game_check.h"
#include "generator.h"
#include "recalc_tool.h"
#include "scratch_folder.h"
#include "support/file_io.h"
#include "support/numbers.h"

namespace {

namespace fs = std::filesystem;
constexpr int kClasses = 3;
constexpr int kFirstClass = 0x0100;

std::string nameOf(int k, const char* suffix) { return z4::hex(kFirstClass + k) + suffix; }

std::map<int, std::string> shippedClasses() {
  std::map<int, std::string> shipped;
  for (int k = 0; k < kClasses; ++k) {
    if (auto bytes = z4::readWholeFile(nameOf(k, ".cls.new"))) shipped[k] = *bytes;
  }
  return shipped;
}

// The listing each shipped class was built from: its listing when the
// compile run that wrote it ran.
void takeListings(const std::map<int, std::string>& before,
                  std::map<std::int32_t, z4::EntryTable>& texts) {
  const auto after = shippedClasses();
  for (int k = 0; k < kClasses; ++k) {
    const auto now = after.find(k);
    if (now == after.end()) {
      texts.erase(kFirstClass + k);
      continue;
    }
    const auto was = before.find(k);
    if (was != before.end() && was->second == now->second) continue;
    const auto listing = z4::readWholeFile(nameOf(k, ".txt.new"));
    const auto read = z4::parseListing(listing.value_or(""), "listing");
    if (read.ok()) {
      texts[kFirstClass + k] = read.value();
    } else {
      texts.erase(kFirstClass + k);
    }
  }
}

void editListing(int k, std::uint64_t seed) {
  const auto data = z4::readWholeFile(nameOf(k, ".txt"));
  if (data) z4::replaceFile(nameOf(k, ".txt"), z4gen::editListingRandomly(*data, seed));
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
  std::ostringstream out;
  std::map<std::int32_t, z4::EntryTable> texts;
  z4dec::runCommandLine({"-a"}, out);
  for (std::size_t i = 1; i + 1 < size && i < 64; i += 2) {
    const int k = data[i + 1] % kClasses;
    const auto before = shippedClasses();
    int compiled = -1;
    switch (data[i] % 7) {
      case 0:
        z4dec::runCommandLine(data[i + 1] & 8 ? std::vector<std::string>{"-a"}
                                              : std::vector<std::string>{nameOf(k, ".cls")},
                              out);
        break;
      case 1:
      case 2:
        editListing(k, data[i + 1] + i * 256);
        break;
      case 3:
        z4calc::runCommandLine({"-a"}, out);
        break;
      case 4:
        z4calc::runCommandLine({"-c", nameOf(k, ".txt")}, out);
        break;
      case 5:
        compiled = z4comp::runCommandLine({"-a"}, out);
        break;
      default:
        compiled = z4comp::runCommandLine({nameOf(k, ".txt.new")}, out);
        break;
    }
    if (compiled < 0) continue;
    takeListings(before, texts);
    if (compiled != 0) continue;
    z4test::GameCounts counts;
    const std::string fault = z4test::gameFault(z4test::readGame(".", texts), counts);
    if (!fault.empty()) {
      std::fprintf(stderr, "%s\n", fault.c_str());
      std::abort();
    }
  }
  return 0;
}
