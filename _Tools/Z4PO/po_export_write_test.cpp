// export writes its PO file a piece at a time: a write that fails says so
// and leaves the earlier file as it was, with nothing beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "files.h"
#include "generator.h"
#include "po_file.h"

namespace z4po {
namespace {

TEST(Z4poExportWrite, AFailedWriteLeavesTheEarlierFile) {
  z4test::TempDir dir;
  z4gen::GameOptions options;
  options.classes = 6;
  options.maxCode = 20000;
  z4gen::generateGame(
      options, [&](const std::string& name, const std::string& bytes) { dir.write(name, bytes); });
  ASSERT_EQ(z4test::runProgram(dir, Z4DEC_PATH, {"-a"}).exitStatus, 0);
  // A folder by the name: nothing can be opened there.
  std::filesystem::create_directory(dir.file("folder.po"));
  const z4test::RunResult onFolder =
      z4test::runProgram(dir, Z4PO_PATH, {"export", "-o", "folder.po"});
  EXPECT_EQ(onFolder.exitStatus, 1);
  EXPECT_NE(onFolder.output.find("Error opening folder.po for writing.\n"), std::string::npos)
      << onFolder.output;
  z4test::SmallDisk disk(dir.file("disk"), 64 * 1024);
  if (!disk.available()) GTEST_SKIP() << "no tmpfs mount here";
  dir.write("disk/game.po", "earlier");
  disk.fill();
  const auto filesOnDisk = [&] {
    std::set<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(dir.file("disk"))) {
      names.insert(item.path().filename().string());
    }
    return names;
  };
  const std::set<std::string> before = filesOnDisk();
  const z4test::RunResult full =
      z4test::runProgram(dir, Z4PO_PATH, {"export", "-o", "disk/game.po"});
  EXPECT_EQ(full.exitStatus, 1);
  EXPECT_NE(full.output.find("Error writing disk/game.po.\n"), std::string::npos) << full.output;
  EXPECT_EQ(dir.read("disk/game.po"), "earlier");
  EXPECT_EQ(filesOnDisk(), before);
}

// A table.txt put in after z4dec wrote the listings turns each text that
// holds its character into other bytes for the game: exactly those texts
// come over as translations, whether the table's bytes are near the start
// or the end of a text.
TEST(Z4poExportWrite, ATableAddedLaterTranslatesExactlyTheTextsItChanges) {
  z4test::TempDir dir;
  z4gen::GameOptions options;
  options.classes = 6;
  options.maxCode = 20000;
  z4gen::generateGame(
      options, [&](const std::string& name, const std::string& bytes) { dir.write(name, bytes); });
  ASSERT_EQ(z4test::runProgram(dir, Z4DEC_PATH, {"-a"}).exitStatus, 0);
  dir.write("table.txt", "72 q\n");  // the listing's q is the game's r
  ASSERT_EQ(z4test::runProgram(dir, Z4PO_PATH, {"export", "-o", "t.po"}).exitStatus, 0);
  const std::string data = dir.read("t.po");
  const z4::Outcome<PoFile> po = parsePo(data, "t.po");
  ASSERT_TRUE(po.ok()) << po.refusal;
  std::size_t changed = 0;
  std::size_t kept = 0;
  for (const PoMessage& message : po.value().messages) {
    if (message.context.find(".DAT") != std::string::npos) continue;  // the quote files
    std::string shipped(message.id);
    for (char& c : shipped) c = c == 'q' ? 'r' : c;
    const bool changes = shipped != message.id;
    EXPECT_EQ(message.str, changes ? shipped : "") << message.context << " " << message.id;
    ++(changes ? changed : kept);
  }
  EXPECT_GT(changed, 0U);
  EXPECT_GT(kept, 0U);
}

}  // namespace
}  // namespace z4po
