// z4sample: makes the bundled sample game in a folder.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "sample_game.h"

int main(int argc, char** argv) {
  const std::string command = argc == 3 ? argv[1] : "";
  if (command != "game") {
    std::cout << "Usage: z4sample game <folder>\n";
    return 2;
  }
  const std::filesystem::path folder = argv[2];
  std::filesystem::create_directories(folder);
  for (const auto& [name, bytes] : z4sample::sampleGame()) {
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::cout << "Error writing " << (folder / name).string() << "\n";
      return 1;
    }
  }
  return 0;
}
