// One run at a time in a folder, through the real programs: while another
// run holds the folder's lock, every program that writes there refuses at
// once and leaves every file as it was; the same command in the free folder
// writes, and leaves no lock behind. The lock is held by this process: the
// Windows build, which cannot see it, is not tested here.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cli/folder_lock.h"
#include "files.h"
#include "sample_game.h"

namespace {

using z4test::TempDir;
using Files = std::map<std::string, std::string>;

void run(const TempDir& dir, const char* program, const std::vector<std::string>& args) {
  const z4test::RunResult result = z4test::runProgram(dir, program, args);
  ASSERT_EQ(result.exitStatus, 0) << program << "\n" << result.output;
}

// A translation of the first message of the game's template.
void writeTranslation(const TempDir& dir) {
  run(dir, Z4PO_PATH, {"export"});
  std::string po = dir.read("game.pot");
  const std::string empty = "\nmsgstr \"\"\n";
  const std::size_t header = po.find(empty);
  const std::size_t first = po.find(empty, header + 1);
  ASSERT_NE(first, std::string::npos) << po;
  po.replace(first, empty.size(), "\nmsgstr \"Bonjour\"\n");
  dir.write("fr.po", po);
  dir.remove("game.pot");
}

// "19:04" of the start time that the lock file holds.
std::string startOfLock(const TempDir& dir) {
  const std::string text = dir.read("z4tools.lock");
  const std::size_t at = text.find("started: ");
  EXPECT_NE(at, std::string::npos) << text;
  const std::time_t started = static_cast<std::time_t>(std::stoll(text.substr(at + 9)));
  char clock[16] = {};
  std::strftime(clock, sizeof clock, "%H:%M", std::localtime(&started));
  return clock;
}

struct Writer {
  const char* program;
  std::vector<std::string> args;
  std::function<void(const TempDir&)> prepare;  // the folder the command writes in
};

TEST(OneRunAtATime, EveryWriterRefusesAtOnceWhileTheFolderIsLocked) {
  const auto listed = [](const TempDir& dir) { run(dir, Z4DEC_PATH, {"-a"}); };
  // The translation as shipped, in the folder of its originals.
  const auto shipped = [&](const TempDir& dir) {
    listed(dir);
    writeTranslation(dir);
    run(dir, Z4PO_PATH, {"import", "fr.po"});
    run(dir, Z4CALC_PATH, {"-a"});
    run(dir, Z4COMP_PATH, {"-a"});
  };
  const std::vector<Writer> writers = {
      {Z4DEC_PATH, {"-a"}, [](const TempDir&) {}},
      {Z4CALC_PATH, {"-a"}, listed},
      {Z4COMP_PATH,
       {"-a"},
       [&](const TempDir& dir) {
         listed(dir);
         run(dir, Z4CALC_PATH, {"-a"});
       }},
      {Z4Q_PATH, {"-x", "QUOTES.DAT"}, [](const TempDir&) {}},
      {Z4PO_PATH,
       {"import", "fr.po"},
       [&](const TempDir& dir) {
         listed(dir);
         writeTranslation(dir);
       }},
      {Z4PO_PATH, {"export"}, listed},
      {Z4PATCH_PATH, {"make"}, shipped},
      {Z4PATCH_PATH,
       {"apply", "fr.z4p"},
       [&](const TempDir& dir) {
         shipped(dir);
         run(dir, Z4PATCH_PATH, {"make", "-o", "fr.z4p"});
       }},
  };
  if (z4test::testingWindowsPrograms()) GTEST_SKIP() << "the lock's process is of this host";
  for (const Writer& writer : writers) {
    const std::string shown = std::string(writer.program) + " " + writer.args[0];
    TempDir dir;
    for (const auto& [name, bytes] : z4sample::sampleGame()) dir.write(name, bytes);
    writer.prepare(dir);
    {
      const z4::Outcome<z4::FolderLock> held = z4::lockFolder(dir.path().string(), "z4comp -a");
      ASSERT_TRUE(held.ok()) << held.report();
      const Files before = dir.files();
      const z4test::RunResult refused = z4test::runProgram(dir, writer.program, writer.args);
      EXPECT_EQ(refused.output, "Error: another z4comp -a, process " + std::to_string(getpid()) +
                                    ", has been working in this folder since " + startOfLock(dir) +
                                    "; wait for it to end.\n")
          << shown;
      EXPECT_EQ(refused.exitStatus, 1) << shown;
      EXPECT_EQ(dir.files(), before) << shown;
    }
    // The folder free again: the same command writes.
    const Files free = dir.files();
    const z4test::RunResult written = z4test::runProgram(dir, writer.program, writer.args);
    EXPECT_EQ(written.exitStatus, 0) << shown << "\n" << written.output;
    EXPECT_NE(dir.files(), free) << shown;
    EXPECT_FALSE(dir.exists("z4tools.lock")) << shown;
  }
}

// A run that writes nothing takes no lock.
TEST(OneRunAtATime, ACheckRunsWhileTheFolderIsLocked) {
  if (z4test::testingWindowsPrograms()) GTEST_SKIP() << "the lock's process is of this host";
  TempDir dir;
  for (const auto& [name, bytes] : z4sample::sampleGame()) dir.write(name, bytes);
  run(dir, Z4DEC_PATH, {"-a"});
  writeTranslation(dir);
  const z4::Outcome<z4::FolderLock> held = z4::lockFolder(dir.path().string(), "z4calc -a");
  ASSERT_TRUE(held.ok()) << held.report();
  const Files before = dir.files();
  const z4test::RunResult checked = z4test::runProgram(dir, Z4PO_PATH, {"check", "fr.po"});
  EXPECT_EQ(checked.exitStatus, 0) << checked.output;
  EXPECT_EQ(checked.output.find("another"), std::string::npos) << checked.output;
  EXPECT_EQ(dir.files(), before);
}

// A run takes the lock by writing a claim (z4tools.lock.claim-PID-N) and
// renaming it to the lock. A batch run that holds the lock removes the
// temporaries of its folder and the claims of runs that died, never the
// claim of a run still working: that run then finds the lock taken and
// refuses, instead of losing its claim and running unlocked.
TEST(OneRunAtATime, ABatchRunLeavesTheClaimOfALivingRun) {
  if (z4test::testingWindowsPrograms()) GTEST_SKIP() << "the claims' processes are of this host";
  TempDir dir;
  for (const auto& [name, bytes] : z4sample::sampleGame()) dir.write(name, bytes);
  run(dir, Z4DEC_PATH, {"-a"});
  const pid_t dead = fork();
  if (dead == 0) _exit(0);
  waitpid(dead, nullptr, 0);
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  const auto claimOf = [&](pid_t process) {
    return "z4tools lock\nrun: z4comp -a\nprocess: " + std::to_string(process) + "\nhost: " + host +
           "\nstarted: " + std::to_string(std::time(nullptr)) + "\n";
  };
  const std::string living = "z4tools.lock.claim-" + std::to_string(getpid()) + "-7-1";
  dir.write(living, claimOf(getpid()));
  dir.write("z4tools.lock.claim-" + std::to_string(dead) + "-7-1", claimOf(dead));
  dir.write("z4tools.lock.claim-" + std::to_string(dead) + "-7-2", "");  // killed while writing
  dir.write(".z4tmp12-1", "half written");
  const Files before = dir.files();
  const z4test::RunResult calculated = z4test::runProgram(dir, Z4CALC_PATH, {"-a"});
  EXPECT_EQ(calculated.exitStatus, 0) << calculated.output;
  EXPECT_EQ(calculated.output.rfind("Removed 1 temporary file that an interrupted run left.\n", 0),
            0U)
      << calculated.output;
  const Files after = dir.files();
  EXPECT_EQ(after.count("z4tools.lock"), 0U);
  EXPECT_EQ(after.at(living), before.at(living));
  for (const auto& [name, bytes] : after) {
    EXPECT_TRUE(name == living || name.rfind("z4tools.lock", 0) != 0) << name;
    EXPECT_NE(name, ".z4tmp12-1");
  }
}

}  // namespace
