// A file written in pieces takes its name as replaceFileKeepingEarlier's
// whole writes do, and only at its end.
#include "support/streamed_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "files.h"

namespace z4 {
namespace {

using Files = std::map<std::string, std::string>;

// One run over out.po: what stood there, the pieces written, and the whole folder expected
// afterwards, backups included.
struct Case {
  const char* what;
  const char* earlier;  // nullptr: no earlier file
  std::vector<std::string> pieces;
  bool unchanged;
  Files after;
};

// The pieces are cut differently from case to case, with an empty one among them, since the
// comparison with the earlier file runs piece by piece. The two cases of unequal length cover an
// earlier file that matches every byte written but goes on, and one that ends inside the second
// piece.
TEST(StreamedFile, ReplacesKeepingTheEarlierAsWholeWritesDo) {
  const std::vector<Case> cases = {
      {"a new file", nullptr, {"ab", "", "cd"}, false, {{"out.po", "abcd"}}},
      {"the same bytes", "abcd", {"a", "bcd"}, true, {{"out.po", "abcd"}}},
      {"other bytes", "abXd", {"ab", "cd"}, false, {{"out.po", "abcd"}, {"out.po.~1~", "abXd"}}},
      {"an earlier file that goes on",
       "abcde",
       {"abcd"},
       false,
       {{"out.po", "abcd"}, {"out.po.~1~", "abcde"}}},
      {"an earlier file that stops short",
       "abc",
       {"ab", "cd"},
       false,
       {{"out.po", "abcd"}, {"out.po.~1~", "abc"}}},
  };
  for (const Case& c : cases) {
    z4test::TempDir dir;
    if (c.earlier != nullptr) dir.write("out.po", c.earlier);
    KeptWrite kept;
    {
      StreamedFile file(dir.file("out.po"));
      for (const std::string& piece : c.pieces) file.write(piece);
      kept = file.finish();
    }
    EXPECT_EQ(kept.result, WriteResult::kWritten) << c.what;
    EXPECT_EQ(kept.unchanged, c.unchanged) << c.what;
    // A backup name is due exactly when the folder ends up with a second file.
    EXPECT_EQ(kept.backupName.empty(), c.after.size() == 1) << c.what;
    // Comparing the whole folder also shows that no temporary stays behind.
    EXPECT_EQ(dir.files(), c.after) << c.what;
  }
}

// The bytes vanish before the final rename (another run's cleanup of
// leftovers took them): the earlier file, already moved to its backup
// name, comes back under its own.
TEST(StreamedFile, AFailedLastRenamePutsTheEarlierFileBack) {
  z4test::TempDir dir;
  dir.write("0044.txt", "my translation");
  StreamedFile file(dir.file("0044.txt"));
  file.write("a new listing");
  // Takes away the temporary that file still has open; the count of 1 proves that it was there to
  // take.
  EXPECT_EQ(removeLeftoverTemporaries(dir.path().string()), 1u);
  const KeptWrite kept = file.finish();
  EXPECT_EQ(kept.result, WriteResult::kWriteFailed);
  // No backup may be reported, since the earlier file is back under its own name.
  EXPECT_EQ(kept.backupName, "");
  EXPECT_EQ(dir.files(), (Files{{"0044.txt", "my translation"}}));
}

// Covers both ways out without a replacement: the object destroyed before finish, and a finish
// refused because the target is a folder.
TEST(StreamedFile, AnUnfinishedOrRefusedWriteLeavesTheFolderAsItWas) {
  z4test::TempDir dir;
  dir.write("out.po", "earlier");
  {
    StreamedFile file(dir.file("out.po"));
    // The scope ends without finish, so the destructor has to remove the temporary.
    file.write("half of it");
  }
  EXPECT_EQ(dir.files(), (Files{{"out.po", "earlier"}}));
  std::filesystem::create_directory(dir.file("folder.po"));
  {
    StreamedFile file(dir.file("folder.po"));
    file.write("bytes");
    // The refusal comes from finish; the constructor and write report nothing.
    EXPECT_EQ(file.finish().result, WriteResult::kCannotOpen);
  }
  EXPECT_EQ(dir.files(), (Files{{"out.po", "earlier"}}));
}

TEST(StreamedFile, AFullDiskLeavesTheEarlierFileAndNoTemporary) {
  z4test::TempDir dir;
  // A disk of its own with 64 KiB, so that filling it touches nothing else.
  z4test::SmallDisk disk(dir.file("disk"), 64 * 1024);
  if (!disk.available()) GTEST_SKIP() << "no tmpfs mount here";
  dir.write("disk/game.po", "earlier");
  disk.fill();
  StreamedFile file(dir.file("disk/game.po"));
  // 100 pieces of 4096 bytes are 400 KiB, more than the disk could hold even when empty. The
  // pieces go in unchecked, as write returns nothing and the failure is due at finish.
  for (int i = 0; i < 100; ++i) file.write(std::string(4096, 'x'));
  EXPECT_EQ(file.finish().result, WriteResult::kWriteFailed);
  EXPECT_EQ(dir.read("disk/game.po"), "earlier");
  // Looks through the small disk itself, because a temporary is made beside its target.
  for (const auto& item : std::filesystem::directory_iterator(dir.file("disk"))) {
    EXPECT_EQ(item.path().filename().string().find(".z4tmp"), std::string::npos)
        << "temporary file left behind";
  }
}

}  // namespace
}  // namespace z4
