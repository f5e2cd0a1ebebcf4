/*
 * Exercises the file reading and writing helpers against real files in a temporary folder: whole
 * replacement, staged writes, numbered backups, removal of leftover temporaries, reads and the
 * messages built from results. The tests compare the returned result with what is then on disk,
 * since a refused or failed write must leave the earlier bytes in place. Where one process cannot
 * show the behavior, a test forks: to race for a name, to drop root's rights or to feed a pipe.
 * Children leave through _exit and report by exit status, which the parent collects with waitpid.
 * Tests of a full or read-only disk skip themselves when no small disk can be mounted.
 */
#include "support/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

#include "files.h"
#include "support/file_places.h"

namespace z4 {
namespace {

namespace fs = std::filesystem;

TEST(ReplaceFile, WritesNewAndReplacesOldKeepingItsPermissions) {
  z4test::TempDir dir;
  EXPECT_EQ(replaceFile(dir.file("a"), "one"), WriteResult::kWritten);
  EXPECT_EQ(dir.read("a"), "one");
  // Mode 0640 differs from the 0644 that a new file gets under the common umask 022. The check
  // after the second write can then tell a mode carried over from the old file from a default one.
  fs::permissions(dir.file("a"),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(replaceFile(dir.file("a"), "two"), WriteResult::kWritten);
  EXPECT_EQ(dir.read("a"), "two");
  EXPECT_EQ(fs::status(dir.file("a")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(dir.files().size(), 1u) << "no temporary file is left behind";
}

TEST(StageFile, PutsNothingInPlaceBeforeTheCommit) {
  z4test::TempDir dir;
  dir.write("a", "old");
  // Both writes are staged before either is finished, so the next checks see the folder between
  // the two steps: "a" still has its old bytes and "b" does not exist.
  const StagedWrite kept = stageFile(dir.file("a"), "new");
  const StagedWrite dropped = stageFile(dir.file("b"), "never");
  ASSERT_EQ(kept.result, WriteResult::kWritten);
  EXPECT_EQ(dir.read("a"), "old");
  EXPECT_FALSE(dir.exists("b"));
  EXPECT_EQ(commitStagedFile(kept), WriteResult::kWritten);
  discardStagedFile(dropped);
  EXPECT_EQ(dir.files(), (std::map<std::string, std::string>{{"a", "new"}}));
  // Staging fails here because the folder does not exist. Committing that failed stage must hand
  // back the same kCannotOpen, not kWritten, so the failure is not lost between the two calls.
  const StagedWrite refused = stageFile(dir.file("missing/a"), "x");
  EXPECT_EQ(refused.result, WriteResult::kCannotOpen);
  EXPECT_EQ(commitStagedFile(refused), WriteResult::kCannotOpen);
}

TEST(RemoveLeftoverTemporaries, RemovesOnlyTheTemporaryFilesOfStoppedRuns) {
  z4test::TempDir dir;
  // What a run stopped before its renames leaves, beside files of the game.
  const StagedWrite left = stageFile(dir.file("0044.txt.new"), "staged");
  ASSERT_EQ(left.result, WriteResult::kWritten);
  // This name has the temporary form but was not made by this process. Together with the staged
  // file it accounts for the 2 removals expected below.
  dir.write(".z4tmp7-1", "left by another run");
  dir.write("0044.txt", "listing");
  // Without the leading dot the name is not of the temporary form, so the file must survive.
  dir.write("z4tmp.txt", "not one");
  // A folder whose name begins like a temporary must stay and must not be counted.
  fs::create_directory(dir.file(".z4tmpfolder"));
  EXPECT_EQ(removeLeftoverTemporaries(dir.path().string()), 2u);
  EXPECT_EQ(dir.files(), (std::map<std::string, std::string>{{"0044.txt", "listing"},
                                                             {"z4tmp.txt", "not one"}}));
  EXPECT_TRUE(fs::is_directory(dir.file(".z4tmpfolder")));
}

TEST(RemoveLeftoverTemporaries, SaysHowManyWithAThousandsComma) {
  // Zero gives an empty line, so there is nothing to print when nothing was removed. 1 and 2 check
  // singular and plural; 999 and 1000 stand on either side of the first comma, and 1000 also shows
  // that the group after it keeps its zeros.
  const std::vector<std::pair<std::size_t, std::string>> cases = {
      {0, ""},
      {1, "Removed 1 temporary file that an interrupted run left.\n"},
      {2, "Removed 2 temporary files that an interrupted run left.\n"},
      {999, "Removed 999 temporary files that an interrupted run left.\n"},
      {1000, "Removed 1,000 temporary files that an interrupted run left.\n"},
      {1104, "Removed 1,104 temporary files that an interrupted run left.\n"},
      {1234567, "Removed 1,234,567 temporary files that an interrupted run left.\n"},
  };
  for (const auto& [count, line] : cases) EXPECT_EQ(removedLeftoversMessage(count), line) << count;
}

// The claim of a backup name: the second claim of one name fails and
// replaces nothing, also when several processes claim it at once.
TEST(RenameWithoutReplacing, TwoClaimsOfOneNameNeverBothSucceed) {
  z4test::TempDir dir;
  dir.write("mine", "mine");
  dir.write("theirs", "theirs");
  std::error_code error;
  EXPECT_TRUE(renameWithoutReplacing(dir.file("mine"), dir.file("a.~1~"), error));
  EXPECT_FALSE(renameWithoutReplacing(dir.file("theirs"), dir.file("a.~1~"), error));
  EXPECT_EQ(error, std::errc::file_exists);
  EXPECT_EQ(dir.files(),
            (std::map<std::string, std::string>{{"a.~1~", "mine"}, {"theirs", "theirs"}}));

  // Eight processes claim one name once a pipe lets them go.
  int go[2];
  // The pipe is a starting gate: no byte is ever written to it. A child's read blocks as long as
  // any process holds the write end open, and returns 0 once the last copy is closed.
  ASSERT_EQ(pipe(go), 0);
  std::vector<pid_t> children;
  for (int i = 0; i < 8; ++i) {
    const std::string own = dir.file("run" + std::to_string(i));
    dir.write("run" + std::to_string(i), "run " + std::to_string(i));
    const pid_t child = fork();
    if (child == 0) {
      // Each child inherits a copy of the write end. If it kept that copy, its own read would
      // never reach the end of the pipe and the test would hang.
      close(go[1]);
      char byte = 0;
      if (read(go[0], &byte, 1) != 0) _exit(3);
      std::error_code claimed;
      if (renameWithoutReplacing(own, dir.file("a.~2~"), claimed)) _exit(0);
      // Exit status 0 means the claim won, 1 that the name was taken, 2 that the rename failed
      // otherwise, and 3 that the gate did not end as expected. _exit keeps the child from
      // returning into the test runner and from running the destructors of its copied objects.
      _exit(claimed == std::errc::file_exists ? 1 : 2);
    }
    children.push_back(child);
  }
  close(go[0]);
  close(go[1]);  // every child reads the end at once
  int won = 0;
  int lost = 0;
  for (const pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    // Only statuses 0 and 1 are counted. A child that ended with 2 or 3 leaves the sums short of 1
    // and 7, so the checks below fail.
    won += WEXITSTATUS(status) == 0 ? 1 : 0;
    lost += WEXITSTATUS(status) == 1 ? 1 : 0;
  }
  EXPECT_EQ(won, 1);
  EXPECT_EQ(lost, 7);
  const auto files = dir.files();
  // The 2 are "a.~1~" and "theirs" from the first half. The 8 are the winner's file, now "a.~2~",
  // and the seven losers' files under their own names, so no claim lost a file.
  EXPECT_EQ(files.size(), 2u + 8u) << "every run's file is under one name or the other";
  EXPECT_EQ(files.at("a.~2~").rfind("run ", 0), 0u);
}

// Another run kept a backup after this process read the folder: its number
// is passed for the next, and its backup stays.
TEST(ReplaceFileKeepingEarlier, ABackupNumberAnotherRunTookIsPassedForTheNext) {
  z4test::TempDir dir;
  const std::string name = dir.file("0044.txt");
  dir.write("0044.txt", "first edit");
  // The folder holds no backup yet, so numbering starts at 1, and the bytes moved there are the
  // "first edit" that the listing replaces.
  EXPECT_EQ(replaceFileKeepingEarlier(name, "listing one").backupName, name + ".~1~");
  dir.write("0044.txt.~2~", "the other run's backup");
  // The highest number in the folder is now 2, though this process did not make that backup.
  // "listing one" therefore goes to number 3 and the bytes under number 2 stay as they were.
  EXPECT_EQ(replaceFileKeepingEarlier(name, "listing two").backupName, name + ".~3~");
  EXPECT_EQ(dir.files(), (std::map<std::string, std::string>{
                             {"0044.txt", "listing two"},
                             {"0044.txt.~1~", "first edit"},
                             {"0044.txt.~2~", "the other run's backup"},
                             {"0044.txt.~3~", "listing one"},
                         }));
}

TEST(ReplaceFile, FollowsASymbolicLink) {
  z4test::TempDir dir;
  dir.write("real", "old");
  // The relative target "real" is resolved from the link's own folder, so it needs no path.
  // Renaming a new file over the link itself would turn it into a plain file and leave "real" old;
  // the checks below rule out both.
  fs::create_symlink("real", dir.file("link"));
  EXPECT_EQ(replaceFile(dir.file("link"), "new"), WriteResult::kWritten);
  EXPECT_TRUE(fs::is_symlink(dir.file("link")));
  EXPECT_EQ(dir.read("real"), "new");
}

// Permission bits bind only a user who is not root: as root (CI), the checks
// run in a child process that has become the user nobody.
bool asUnprivilegedUser(const std::function<bool()>& checks) {
  if (geteuid() != 0) return checks();
  const pid_t child = fork();
  if (child == 0) {
    // The group must change first: once setuid has given up root, the process may no longer set
    // its group. Status 2 reaches the caller as false, like a failed check.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    // The checks run in a copy of the process, so variables they change, and test failures they
    // record, never reach the parent. Only the bool comes back, as the exit status, while files
    // they write do stay.
    _exit(checks() ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A child ended by a signal counts as failed, because WIFEXITED is then false.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(ReplaceFile, RefusesWhatCannotBeOpenedForWriting) {
  z4test::TempDir dir;
  fs::create_directory(dir.file("folder"));
  EXPECT_EQ(replaceFile(dir.file("folder"), "x"), WriteResult::kCannotOpen);
  EXPECT_EQ(replaceFile(dir.file("missing/a"), "x"), WriteResult::kCannotOpen);
  // A folder anyone may write in, a file and a folder nobody may write.
  fs::permissions(dir.path(), fs::perms::all);
  dir.write("ro", "keep");
  // Replacing by rename needs write permission on the folder only, and this folder grants it. "ro"
  // is thus refused only if the writer also looks at the permissions of the file itself.
  fs::permissions(dir.file("ro"),
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::create_directory(dir.file("closed"));
  // Read and execute let a user enter the folder, but without write permission no new name can be
  // created in it, not even a temporary one.
  fs::permissions(dir.file("closed"), fs::perms::owner_read | fs::perms::owner_exec |
                                          fs::perms::others_read | fs::perms::others_exec);
  // The last condition is the counterpart to the refusals: the same user can write "ok" in the
  // same folder, so the refusals come from the permissions of "ro" and "closed", not from the user
  // or the folder.
  EXPECT_TRUE(asUnprivilegedUser([&] {
    return replaceFile(dir.file("ro"), "x") == WriteResult::kCannotOpen &&
           replaceFileKeepingEarlier(dir.file("ro"), "x").result == WriteResult::kCannotOpen &&
           replaceFile(dir.file("closed/a"), "x") == WriteResult::kCannotOpen &&
           replaceFile(dir.file("ok"), "x") == WriteResult::kWritten;
  }));
  EXPECT_EQ(dir.read("ro"), "keep");
  EXPECT_EQ(dir.read("ok"), "x");
  // A refused replacement must not have begun the backup step.
  EXPECT_FALSE(dir.exists("ro.~1~"));
}

TEST(ReplaceFileKeepingEarlier, AFullDiskLeavesTheEarlierFileUnderItsName) {
  z4test::TempDir dir;
  z4test::SmallDisk disk(dir.file("disk"), 64 * 1024);
  if (!disk.available()) GTEST_SKIP() << "no tmpfs mount here";
  dir.write("disk/0044.txt", "my translation");
  disk.fill();
  // The new text of 200000 bytes is larger than the whole disk of 64 * 1024 = 65536 bytes, which
  // is already filled, so the write must fail. The result is kWriteFailed, not kCannotOpen, with
  // no backup name, as the earlier file is still under its own name.
  const KeptWrite kept =
      replaceFileKeepingEarlier(dir.file("disk/0044.txt"), std::string(200000, 'x'));
  EXPECT_EQ(kept.result, WriteResult::kWriteFailed);
  EXPECT_EQ(kept.backupName, "");
  EXPECT_EQ(dir.read("disk/0044.txt"), "my translation");
  EXPECT_FALSE(dir.exists("disk/0044.txt.~1~"));
}

TEST(ReplaceFile, AFullDiskLeavesTheGoodFileWhole) {
  z4test::TempDir dir;
  z4test::SmallDisk disk(dir.file("disk"), 64 * 1024);
  if (!disk.available()) GTEST_SKIP() << "no tmpfs mount here";
  dir.write("disk/a", "good");
  disk.fill();
  EXPECT_EQ(replaceFile(dir.file("disk/a"), std::string(200000, 'x')), WriteResult::kWriteFailed);
  EXPECT_EQ(dir.read("disk/a"), "good");
  // A failed write must also remove its partly written temporary, which would otherwise go on
  // using space on a full disk.
  for (const auto& item : fs::directory_iterator(dir.file("disk"))) {
    EXPECT_EQ(item.path().filename().string().find(".z4tmp"), std::string::npos)
        << "temporary file left behind";
  }
}

TEST(ReplaceFile, ReadOnlyFileSystemRefusesEvenRoot) {
  z4test::TempDir dir;
  z4test::SmallDisk disk(dir.file("disk"), 64 * 1024);
  if (!disk.available()) GTEST_SKIP() << "no tmpfs mount here";
  dir.write("disk/a", "good");
  // The file has to be written before the disk is made read-only. Root passes permission bits but
  // not a read-only mount, so this test needs no change of user.
  disk.makeReadOnly();
  EXPECT_EQ(replaceFile(dir.file("disk/a"), "x"), WriteResult::kCannotOpen);
  EXPECT_EQ(replaceFile(dir.file("disk/new"), "x"), WriteResult::kCannotOpen);
  EXPECT_EQ(dir.read("disk/a"), "good");
}

TEST(ReadWholeFile, ReadsBytesAndRefusesFolders) {
  z4test::TempDir dir;
  // The length 3 is given because the first byte is zero: without it, the string would end there
  // and be empty.
  dir.write("a", std::string("\0\x01\xFF", 3));
  EXPECT_EQ(readWholeFile(dir.file("a")), std::string("\0\x01\xFF", 3));
  EXPECT_EQ(readWholeFile(dir.path().string()), std::nullopt);
  EXPECT_EQ(readWholeFile(dir.file("none")), std::nullopt);
  EXPECT_TRUE(fileExists(dir.file("a")));
  EXPECT_FALSE(fileExists(dir.file("none")));
}

// The messages name the file as the tool does; a folder cannot be opened.
TEST(ReadFile, RefusesInTheToolsWordsForTheFile) {
  z4test::TempDir dir;
  dir.write("Q.DAT", std::string("\0q", 2));
  // The two parts are the text before and after the name, so a file "x" is reported as "flex file
  // (x)".
  constexpr FileNaming kFlex{"flex file (", ")"};
  const Outcome<std::string> read = readFile(dir.file("Q.DAT"), kFlex);
  EXPECT_TRUE(read.ok());
  EXPECT_EQ(read.value(), std::string("\0q", 2));
  for (const std::string& name : {dir.file("none"), dir.path().string()}) {
    const Outcome<std::string> refused = readFile(name, kFlex);
    EXPECT_EQ(refused.report(), "Error opening flex file (" + name + ") for reading.\n");
  }
}

TEST(CheckedWrite, NamesTheFileAsTheToolDoesAndTellsAKeptEarlierFile) {
  z4test::TempDir dir;
  constexpr FileNaming kClass{"", " class file"};
  EXPECT_EQ(checkedWrite(WriteResult::kCannotOpen, "0044.cls.new", kClass).refusal,
            "Error opening 0044.cls.new class file for writing.\n");
  EXPECT_EQ(checkedWrite(WriteResult::kWriteFailed, "0044.cls.new", kClass).refusal,
            "Error writing 0044.cls.new class file.\n");
  EXPECT_EQ(checkedWrite(WriteResult::kWritten, "0044.cls.new", kClass).report(), "");

  constexpr FileNaming kListing{".txt file ", ""};
  dir.write("0044.txt", "edited");
  const std::string name = dir.file("0044.txt");
  const Check kept = checkedWrite(replaceFileKeepingEarlier(name, "new"), name, kListing);
  EXPECT_TRUE(kept.ok());
  EXPECT_EQ(kept.report(), "Kept the earlier " + name + " as " + name + ".~1~.\n");
  // A result made by hand, with both a failure and a backup name. The report must then give only
  // the error and not claim that an earlier file was kept.
  KeptWrite failed;
  failed.result = WriteResult::kWriteFailed;
  failed.backupName = name + ".~2~";
  EXPECT_EQ(checkedWrite(failed, name, kListing).report(),
            "Error writing .txt file " + name + ".\n");
}

// The bytes a caller read already stand for the file: the same bytes
// leave it untouched (no backup, no new file), other bytes keep it as the
// backup, and a file that is not there yet gets no backup.
TEST(ReplaceFileKeepingEarlier, TakesTheEarlierBytesTheCallerRead) {
  z4test::TempDir dir;
  const std::string name = dir.file("0044.txt");
  dir.write("0044.txt", "same");
  // The third argument is what the caller read earlier. It equals the new text, so the call
  // reports kWritten with `unchanged` set and makes no backup.
  const KeptWrite same = replaceFileKeepingEarlier(name, "same", "same");
  EXPECT_TRUE(same.unchanged);
  EXPECT_EQ(same.result, WriteResult::kWritten);
  EXPECT_FALSE(std::filesystem::exists(name + ".~1~"));

  const KeptWrite changed = replaceFileKeepingEarlier(name, "new", "same");
  EXPECT_FALSE(changed.unchanged);
  EXPECT_EQ(changed.backupName, name + ".~1~");
  EXPECT_EQ(dir.read("0044.txt"), "new");
  EXPECT_EQ(dir.read("0044.txt.~1~"), "same");

  const std::string fresh = dir.file("0045.txt");
  // The earlier bytes are empty and no file exists, so there is nothing to back up.
  const KeptWrite made = replaceFileKeepingEarlier(fresh, "text", "");
  EXPECT_EQ(made.result, WriteResult::kWritten);
  EXPECT_TRUE(made.backupName.empty());
  EXPECT_EQ(dir.read("0045.txt"), "text");
}

// A batch run's input: read, missing, or there but unreadable (a folder);
// a file not wanted is only looked for.
TEST(ReadInput, TellsAMissingFileFromAnUnreadableOne) {
  z4test::TempDir dir;
  dir.write("a", "bytes");
  const Input read = readInput(dir.file("a"));
  EXPECT_EQ(read.bytes, std::optional<std::string>("bytes"));
  EXPECT_FALSE(read.missing);
  EXPECT_TRUE(readInput(dir.file("none")).missing);
  const Input folder = readInput(dir.path().string());
  EXPECT_FALSE(folder.bytes.has_value());
  EXPECT_FALSE(folder.missing);
  // With false, an existing file gives neither bytes nor `missing`, the same pair as an unreadable
  // one. The caller has to know which question it asked.
  const Input notWanted = readInput(dir.file("a"), false);
  EXPECT_FALSE(notWanted.bytes.has_value());
  EXPECT_FALSE(notWanted.missing);
  EXPECT_TRUE(readInput(dir.file("none"), false).missing);
}

// The reader grows its buffer to the file's size after a first block of
// 64 KiB, and by blocks of 64 KiB where no size is told: every size around
// those blocks, and far beyond them, reads whole.
TEST(ReadWholeFile, ReadsEverySizeAroundTheFirstBlockWhole) {
  z4test::TempDir dir;
  for (const std::size_t size : {0U, 1U, 4096U, 65535U, 65536U, 65537U, 131073U, 300001U}) {
    std::string bytes(size, '\0');
    // i * 7 alone repeats every 256 bytes. Adding i / 256 makes neighboring runs differ: byte 0 is
    // 0 and byte 256 is 1, so data shifted by one run shows up.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 256);
    dir.write("f", bytes);
    const std::optional<std::string> read = readWholeFile(dir.file("f"));
    ASSERT_TRUE(read.has_value()) << size;
    EXPECT_EQ(read->size(), size);
    // Comparing inside EXPECT_TRUE keeps a failure from printing up to 300001 raw bytes.
    EXPECT_TRUE(*read == bytes) << "bytes differ at size " << size;
  }
}

// A pipe tells no size: it is read in blocks to its end.
TEST(ReadWholeFile, ReadsAPipeToItsEnd) {
  z4test::TempDir dir;
  const std::string fifo = dir.file("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string bytes(200000, 'p');
  // Opening a named pipe for writing waits until a reader opens it, and the reverse. Writer and
  // reader must therefore be two processes, or the first open would block forever.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    FILE* out = std::fopen(fifo.c_str(), "wb");
    const bool ok =
        out != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // _exit does not flush stdio buffers, so the stream must be closed first or the last bytes
    // could be lost.
    if (out != nullptr) std::fclose(out);
    _exit(ok ? 0 : 1);
  }
  // The read must come before waitpid: the child cannot finish until its bytes are taken, so
  // waiting for it first would block both.
  const std::optional<std::string> read = readWholeFile(fifo);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(read.has_value());
  EXPECT_TRUE(*read == bytes);
}

}  // namespace
}  // namespace z4
