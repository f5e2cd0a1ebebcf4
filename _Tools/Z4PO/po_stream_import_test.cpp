// Import of a whole generated game's PO file, read a piece at a time: a file
// whose messages of a class come apart (sorted, shuffled) writes the very
// listings the file in export order writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "files.h"
#include "generator.h"

namespace z4po {
namespace {

// The messages of a PO file, the header first, as the blank lines part them.
std::vector<std::string> blocksOf(const std::string& po) {
  std::vector<std::string> blocks;
  std::size_t at = 0;
  for (std::size_t end = po.find("\n\n"); end != std::string::npos; end = po.find("\n\n", at)) {
    blocks.push_back(po.substr(at, end + 1 - at));
    at = end + 2;
  }
  blocks.push_back(po.substr(at));
  return blocks;
}

// Every message translated: "[fr] " before its msgid.
std::string translated(std::string block) {
  const std::size_t id = block.find("\nmsgid \"");
  const std::size_t str = block.find("\nmsgstr \"\"");
  if (id == std::string::npos || str == std::string::npos ||
      block.find("msgctxt") == std::string::npos) {
    return block;
  }
  const std::string text = block.substr(id + 8, str - id - 9);
  return block.replace(str, 10, "\nmsgstr \"[fr] " + text + "\"");
}

std::vector<std::string> sortedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

TEST(Z4poStreamingImport, MessagesOfAClassApartWriteTheSameListings) {
  z4test::TempDir game;
  z4gen::GameOptions options;
  options.classes = 12;
  options.maxCode = 4000;
  z4gen::generateGame(options, [&](const std::string& name, const std::string& bytes) {
    if (name != "table.txt") game.write(name, bytes);
  });
  ASSERT_EQ(z4test::runProgram(game, Z4DEC_PATH, {"-a"}).exitStatus, 0);
  ASSERT_EQ(z4test::runProgram(game, Z4PO_PATH, {"export", "-o", "game.pot"}).exitStatus, 0);
  std::vector<std::string> blocks = blocksOf(game.read("game.pot"));
  game.remove("game.pot");
  ASSERT_GT(blocks.size(), 100U);
  for (std::string& block : blocks) block = translated(block);
  const auto join = [](const std::vector<std::string>& parts) {
    std::string po;
    for (const std::string& part : parts) po += part + "\n";
    return po;
  };
  std::vector<std::string> shuffled = blocks;
  std::mt19937 random(7);
  std::shuffle(shuffled.begin() + 1, shuffled.end(), random);
  // A class that comes back once the next has started.
  std::vector<std::string> apart = blocks;
  std::rotate(apart.begin() + 1, apart.begin() + 3, apart.end());
  const auto importIn = [&](const std::string& po) {
    z4test::TempDir dir;
    for (const auto& [name, bytes] : game.files()) dir.write(name, bytes);
    dir.write("fr.po", po);
    const z4test::RunResult result = z4test::runProgram(dir, Z4PO_PATH, {"import", "fr.po"});
    std::map<std::string, std::string> files = dir.files();
    files.erase("fr.po");
    return std::make_pair(result, files);
  };
  const auto [inOrder, listings] = importIn(join(blocks));
  EXPECT_EQ(inOrder.exitStatus, 0) << inOrder.output;
  EXPECT_NE(inOrder.output.find(" written, 0 unchanged, 0 untranslated, 0 fuzzy, 0 refused;"),
            std::string::npos)
      << inOrder.output;
  EXPECT_NE(listings, game.files());
  for (const std::string& po : {join(shuffled), join(apart)}) {
    const auto [result, files] = importIn(po);
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    EXPECT_EQ(sortedLines(result.output), sortedLines(inOrder.output));
    EXPECT_EQ(files, listings);
  }
}

}  // namespace
}  // namespace z4po
