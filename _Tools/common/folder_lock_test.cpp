// The lock of a folder: one holder at a time, gone with its holder, taken
// over from a run that died, never from a run of another host.
#include "folder_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "files.h"

namespace z4 {
namespace {

using Files = std::map<std::string, std::string>;

// The id of a process that has ended and been reaped: no process has it
// (until the system gives it out again, far later).
pid_t deadProcess() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

std::string hostName() {
  char name[256] = {};
  gethostname(name, sizeof name - 1);
  return name;
}

// A lock file as another run would have left it, started at 19:04 today.
std::string lockOf(const std::string& run, long long process, const std::string& host) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  local.tm_hour = 19;
  local.tm_min = 4;
  local.tm_sec = 30;
  return "z4tools lock\nrun: " + run + "\nprocess: " + std::to_string(process) + "\nhost: " + host +
         "\nstarted: " + std::to_string(std::mktime(&local)) + "\n";
}

TEST(FolderLock, RefusesWhileHeldAndGoesWithItsHolder) {
  z4test::TempDir dir;
  {
    Outcome<FolderLock> first = lockFolder(dir.path().string(), "z4comp -a");
    ASSERT_TRUE(first.ok()) << first.report();
    EXPECT_EQ(first.messages, "");
    EXPECT_TRUE(first.value.held());
    const std::string text = dir.read("z4tools.lock");
    EXPECT_TRUE(std::regex_match(
        text, std::regex("z4tools lock\nrun: z4comp -a\nprocess: " + std::to_string(getpid()) +
                         "\nhost: " + hostName() + "\nstarted: [0-9]+\n")))
        << text;

    const Outcome<FolderLock> second = lockFolder(dir.path().string(), "z4calc -a");
    EXPECT_FALSE(second.ok());
    EXPECT_FALSE(second.value.held());
    EXPECT_TRUE(std::regex_match(
        second.refusal, std::regex("another z4comp -a, process " + std::to_string(getpid()) +
                                   ", has been working in this folder since "
                                   "[0-2][0-9]:[0-5][0-9]; wait for it to end.\n")))
        << second.refusal;
    EXPECT_EQ(dir.read("z4tools.lock"), text) << "a refused run leaves the lock as it was";

    // A move hands the lock on; the moved-from one holds nothing.
    FolderLock moved = std::move(first.value);
    EXPECT_FALSE(first.value.held());
    EXPECT_TRUE(moved.held());
    first.value = FolderLock();
    EXPECT_TRUE(dir.exists("z4tools.lock"));
  }
  EXPECT_EQ(dir.files(), Files{}) << "released when its holder goes";
  const Outcome<FolderLock> again = lockFolder(dir.path().string(), "z4calc -a");
  EXPECT_TRUE(again.ok()) << again.report();
}

TEST(FolderLock, TakesOverOnlyTheLockOfADeadProcessOfThisHost) {
  struct Case {
    const char* what;
    std::string lock;
    bool taken;
    std::string said;  // the note, or the refusal
  };
  const pid_t dead = deadProcess();
  const Case cases[] = {
      {"a dead process of this host", lockOf("z4dec -a", dead, hostName()), true,
       "Note: z4dec -a, process " + std::to_string(dead) +
           ", started in this folder at 19:04 and ended without removing its lock; the lock is "
           "taken over.\n"},
      {"a living process of this host", lockOf("z4po import fr.po", getppid(), hostName()), false,
       "another z4po import fr.po, process " + std::to_string(getppid()) +
           ", has been working in this folder since 19:04; wait for it to end.\n"},
      {"a process of another host", lockOf("z4comp -a", dead, "elsewhere-" + hostName()), false,
       "another z4comp -a, process " + std::to_string(dead) + " on host elsewhere-" + hostName() +
           ", has been working in this folder since 19:04; wait for it to end.\n"},
  };
  for (const Case& c : cases) {
    z4test::TempDir dir;
    dir.write("z4tools.lock", c.lock);
    dir.write("0044.txt", "listing");
    {
      z4test::InFolder in(dir.path());
      const Outcome<FolderLock> lock = lockFolder("", "z4calc -a");
      EXPECT_EQ(lock.ok(), c.taken) << c.what;
      EXPECT_EQ(c.taken ? lock.messages : lock.refusal, c.said) << c.what;
      if (c.taken) {
        EXPECT_NE(dir.read("z4tools.lock").find("run: z4calc -a\n"), std::string::npos) << c.what;
      } else {
        EXPECT_EQ(dir.read("z4tools.lock"), c.lock) << c.what;
      }
    }
    const Files left = c.taken ? Files{{"0044.txt", "listing"}}
                               : Files{{"0044.txt", "listing"}, {"z4tools.lock", c.lock}};
    EXPECT_EQ(dir.files(), left) << c.what;
  }
}

// However many a process holds at once, each lock goes with its holder.
TEST(FolderLock, ManyHeldAtOnceAreAllReleased) {
  std::vector<z4test::TempDir> dirs(12);
  {
    std::vector<Outcome<FolderLock>> locks;
    for (const z4test::TempDir& dir : dirs) {
      locks.push_back(lockFolder(dir.path().string(), "z4po export"));
      EXPECT_TRUE(locks.back().ok() && locks.back().value.held()) << locks.back().report();
    }
    for (const z4test::TempDir& dir : dirs) EXPECT_TRUE(dir.exists("z4tools.lock"));
  }
  for (const z4test::TempDir& dir : dirs) EXPECT_EQ(dir.files(), Files{});
}

// Ctrl-C ends the run and takes its lock with it.
TEST(FolderLock, AnInterruptedRunRemovesItsLock) {
  z4test::TempDir dir;
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  if (child == 0) {
    const Outcome<FolderLock> lock = lockFolder(dir.path().string(), "z4calc -a");
    if (!lock.ok() || write(ready[1], "x", 1) != 1) _exit(2);
    for (;;) pause();
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  EXPECT_TRUE(dir.exists("z4tools.lock"));
  kill(child, SIGINT);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
  EXPECT_EQ(dir.files(), Files{});
}

}  // namespace
}  // namespace z4
