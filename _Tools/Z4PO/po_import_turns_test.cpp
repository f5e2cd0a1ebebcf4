// Import that judges classes on other threads while it writes the listings
// of earlier ones gives, message for message and byte for byte, what taking
// the classes strictly in turn gives: in a plain folder, where it overlaps
// them, and in one where a listing is a symbolic link to another class's,
// where a class read early would see the other listing before it changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "files.h"
#include "generator.h"
#include "po_tool.h"

namespace z4po {
namespace {

struct Imported {
  int status = 0;
  std::string output;
  std::map<std::string, std::string> files;
};

Imported importIn(const z4test::TempDir& game, ClassTurns turns) {
  z4test::TempDir dir;
  std::filesystem::copy(game.path(), dir.path(),
                        std::filesystem::copy_options::recursive |
                            std::filesystem::copy_options::copy_symlinks |
                            std::filesystem::copy_options::overwrite_existing);
  Imported imported;
  std::ostringstream out;
  {
    const z4test::InFolder in(dir.path());
    imported.status = importFile("fr.po", out, ImportMode::kWrite, turns);
  }
  imported.output = out.str();
  imported.files = dir.files();
  return imported;
}

// A generated game decompiled and exported, every message translated but
// one in five, whose msgid no string has. `twin` makes the third class a
// copy of the fourth, whose listing is a symbolic link to the third's: the
// two classes then read and write one listing.
void makeGame(const z4test::TempDir& game, bool twin) {
  z4gen::GameOptions options;
  options.classes = 40;
  options.maxCode = 3000;
  z4gen::generateGame(
      options, [&](const std::string& name, const std::string& bytes) { game.write(name, bytes); });
  if (twin) game.write("0102.cls", game.read("0103.cls"));
  ASSERT_EQ(z4test::runProgram(game, Z4DEC_PATH, {"-a"}).exitStatus, 0);
  if (twin) {
    game.remove("0103.txt");
    std::filesystem::create_symlink("0102.txt", game.path() / "0103.txt");
  }
  ASSERT_EQ(z4test::runProgram(game, Z4PO_PATH, {"export", "-o", "game.po"}).exitStatus, 0);
  std::istringstream in(game.read("game.po"));
  std::string po;
  int ids = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("msgid \"", 0) == 0 && ++ids % 5 == 0) line.insert(7, "X");
    if (line == "msgstr \"\"" && ids > 0) line = "msgstr \"[fr]\"";
    po += line + "\n";
  }
  game.remove("game.po");
  game.write("fr.po", po);
}

TEST(Z4poImportTurns, ClassesJudgedAlongsideTheWritesGiveWhatTakingThemInTurnGives) {
  for (const bool twin : {false, true}) {
    z4test::TempDir game;
    makeGame(game, twin);
    const Imported inTurn = importIn(game, ClassTurns::kInTurn);
    const Imported overlapped = importIn(game, ClassTurns::kOverlapped);
    EXPECT_EQ(inTurn.status, 1);
    EXPECT_NE(inTurn.output.find("Imported 0127.txt."), std::string::npos) << inTurn.output;
    EXPECT_EQ(overlapped.status, inTurn.status);
    EXPECT_EQ(overlapped.output, inTurn.output);
    EXPECT_EQ(overlapped.files, inTurn.files);
  }
}

}  // namespace
}  // namespace z4po
