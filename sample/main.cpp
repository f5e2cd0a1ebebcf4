// z4sample: makes the bundled sample game in a folder ("game"), the scripted
// edit of the listings nnnn.txt in a folder ("edit"), a generated game
// ("generate") or the input of a benchmark scaling probe ("probe"), and does
// the file work of a PO import alone, for the benchmark ("import-floor").
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "file_io.h"
#include "generator.h"
#include "sample_game.h"

namespace {

bool writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) std::cout << "Error writing " << path.string() << "\n";
  return static_cast<bool>(out);
}

int makeGame(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  for (const auto& [name, bytes] : z4sample::sampleGame()) {
    if (!writeFile(folder / name, bytes)) return 1;
  }
  return 0;
}

int editListings(const std::filesystem::path& folder) {
  const std::regex listingName("[0-9A-Fa-f]{4}\\.txt");
  std::set<std::filesystem::path> listings;
  for (const auto& item : std::filesystem::directory_iterator(folder)) {
    if (std::regex_match(item.path().filename().string(), listingName)) listings.insert(item);
  }
  for (const std::filesystem::path& path : listings) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream listing;
    listing << in.rdbuf();
    if (!writeFile(path, z4sample::editListing(listing.str()))) return 1;
    std::cout << "Edited " << path.filename().string() << "\n";
  }
  return 0;
}

int generate(const std::filesystem::path& folder, int classes, std::uint64_t seed) {
  std::filesystem::create_directories(folder);
  z4gen::GameOptions options;
  options.classes = classes;
  options.seed = seed;
  bool ok = true;
  z4gen::generateGame(options, [&](const std::string& name, const std::string& bytes) {
    ok = ok && writeFile(folder / name, bytes);
  });
  return ok ? 0 : 1;
}

int probe(const std::string& kind, int n, const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  bool ok = true;
  z4gen::scalingProbe(kind, n, [&](const std::string& name, const std::string& bytes) {
    ok = ok && writeFile(folder / name, bytes);
  });
  return ok ? 0 : 1;
}

// What z4po import must do with files, and nothing else: read the PO file,
// read every class and its listing, and replace each listing through a
// temporary file, keeping the earlier one as a numbered backup (here with
// one byte more, so that every listing differs). The benchmark measures the
// import against it.
int importFloor(const std::filesystem::path& folder, const std::string& poName) {
  const std::regex className("[0-9A-Fa-f]{4}\\.cls");
  std::set<std::filesystem::path> classes;
  for (const auto& item : std::filesystem::directory_iterator(folder)) {
    if (std::regex_match(item.path().filename().string(), className)) classes.insert(item);
  }
  if (!z4::readWholeFile((folder / poName).string())) return 1;
  for (std::filesystem::path path : classes) {
    if (!z4::readWholeFile(path.string())) return 1;
    path.replace_extension(".txt");
    std::optional<std::string> listing = z4::readWholeFile(path.string());
    if (!listing) continue;
    *listing += '\n';
    if (z4::replaceFileKeepingEarlier(path.string(), *listing).result !=
        z4::WriteResult::kWritten) {
      return 1;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc >= 3 ? argv[1] : "";
  if (command == "game" && argc == 3) return makeGame(argv[2]);
  if (command == "edit" && argc == 3) return editListings(argv[2]);
  if (command == "generate" && argc == 5) {
    return generate(argv[2], std::stoi(argv[3]), std::stoull(argv[4]));
  }
  if (command == "probe" && argc == 5) return probe(argv[2], std::stoi(argv[3]), argv[4]);
  if (command == "import-floor" && argc == 4) return importFloor(argv[2], argv[3]);
  std::cout << "Usage: z4sample game <folder>               the bundled sample game\n"
               "       z4sample edit <folder>               the scripted edit of nnnn.txt\n"
               "       z4sample generate <folder> <classes> <seed>\n"
               "       z4sample probe jumps|calls|spawns <n> <folder>\n"
               "       z4sample import-floor <folder> <file.po>\n";
  return 2;
}
