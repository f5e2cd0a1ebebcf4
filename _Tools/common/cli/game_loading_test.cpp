// The classes of a folder as the proof of the game loads them.
#include "cli/game_loading.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files.h"

namespace {

// The classes of a folder: the index's, then every nnnn.cls in name order,
// one name per class; names that differ only in case clash when their
// bytes differ.
TEST(GameProof, TheClassesOfAFolderAreEveryClassFile) {
  z4test::TempDir dir;
  dir.write("game/index.txt", "h\nh\n0048.cls;\n0045.CLS;gone\n0045.cls;\n../0049.cls;\n");
  for (const char* name : {"0044.cls", "0045.cls", "0046.CLS", "0046.cls", "0048.cls"}) {
    dir.write(std::string("game/") + name, "class");
  }
  dir.write("game/0047.CLS", "one");
  dir.write("game/0047.cls", "other");
  dir.write("game/0044.txt", "not a class");
  const std::string folder = dir.file("game");
  const z4::FolderClasses classes = z4::classesOfFolder(folder);
  std::vector<std::string> names;
  for (const std::string& name : classes.names) names.push_back(name.substr(folder.size() + 1));
  EXPECT_EQ(names,
            (std::vector<std::string>{"0048.cls", "0045.cls", "0044.cls", "0046.CLS", "0047.CLS"}));
  ASSERT_EQ(classes.clashes.size(), 1u);
  EXPECT_EQ(z4::caseClashRefusal(classes.clashes[0]),
            "Error: " + folder + "/0047.CLS and " + folder +
                "/0047.cls name one class but hold different bytes; remove or rename the one "
                "not in use. The game is not proven.\n");
}

}  // namespace
