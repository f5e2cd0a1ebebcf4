// z4sample: makes the bundled sample game in a folder ("game"), or makes the
// scripted edit of the listings nnnn.txt in a folder ("edit").
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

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

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc == 3 ? argv[1] : "";
  if (command == "game") return makeGame(argv[2]);
  if (command == "edit") return editListings(argv[2]);
  std::cout << "Usage: z4sample game <folder>\n"
               "       z4sample edit <folder>\n";
  return 2;
}
