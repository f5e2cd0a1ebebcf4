// The lock of a folder: one holder at a time, gone with its holder, taken
// over from a run that died, never from a run of another host.
#include "cli/folder_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "files.h"
#include "support/file_io.h"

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

// 19:04:30 of today, in seconds since 1970.
long long today1904() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  local.tm_hour = 19;
  local.tm_min = 4;
  local.tm_sec = 30;
  return std::mktime(&local);
}

// A lock file as another run would have left it.
std::string lockOf(const std::string& run, long long process, const std::string& host,
                   long long started) {
  return "z4tools lock\nrun: " + run + "\nprocess: " + std::to_string(process) + "\nhost: " + host +
         "\nstarted: " + std::to_string(started) + "\n";
}

// `seconds` in local time, as strftime gives it.
std::string localTime(long long seconds, const char* form) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  char text[64] = {};
  std::strftime(text, sizeof text, form, std::localtime(&time));
  return text;
}

TEST(FolderLock, RefusesWhileHeldAndGoesWithItsHolder) {
  z4test::TempDir dir;
  {
    Outcome<FolderLock> first = lockFolder(dir.path().string(), "z4comp -a");
    ASSERT_TRUE(first.ok()) << first.report();
    EXPECT_EQ(first.messages, "");
    EXPECT_TRUE(first.value().held());
    const std::string text = dir.read("z4tools.lock");
    EXPECT_TRUE(std::regex_match(
        text, std::regex("z4tools lock\nrun: z4comp -a\nprocess: " + std::to_string(getpid()) +
                         "\nhost: " + hostName() + "\nstarted: [0-9]+\n")))
        << text;

    const Outcome<FolderLock> second = lockFolder(dir.path().string(), "z4calc -a");
    EXPECT_FALSE(second.ok());
    EXPECT_THROW((void)second.value(), std::logic_error);
    EXPECT_TRUE(std::regex_match(
        second.refusal, std::regex("another z4comp -a, process " + std::to_string(getpid()) +
                                   ", has been working in this folder since "
                                   "[0-2][0-9]:[0-5][0-9]; wait for it to end.\n")))
        << second.refusal;
    EXPECT_EQ(dir.read("z4tools.lock"), text) << "a refused run leaves the lock as it was";

    // A move hands the lock on; the moved-from one holds nothing.
    FolderLock moved = std::move(first.value());
    EXPECT_FALSE(first.value().held());
    EXPECT_TRUE(moved.held());
    first.give(FolderLock());
    EXPECT_TRUE(dir.exists("z4tools.lock"));
  }
  EXPECT_EQ(dir.files(), Files{}) << "released when its holder goes";
  const Outcome<FolderLock> again = lockFolder(dir.path().string(), "z4calc -a");
  EXPECT_TRUE(again.ok()) << again.report();
}

// A process id that runs again names the lock's holder only when that
// process started before the lock was taken.
TEST(FolderLock, TakesOverOnlyTheLockOfADeadProcessOfThisHost) {
  struct Case {
    const char* what;
    std::string lock;
    bool taken;
    std::string said;  // the note, or the refusal
  };
  const pid_t dead = deadProcess();
  const pid_t living = getppid();
  const long long now = std::time(nullptr);
  const long long longAgo = 1700000000;  // 2023, long before the living process started
  const std::string now_ = localTime(now, "%H:%M");
  const std::string longAgo_ = localTime(longAgo, "%Y-%m-%d %H:%M");
  const std::string other = "elsewhere-" + hostName();
  const Case cases[] = {
      {"a dead process of this host", lockOf("z4dec -a", dead, hostName(), today1904()), true,
       "Note: z4dec -a, process " + std::to_string(dead) +
           ", started in this folder at 19:04 and ended without removing its lock; the lock is "
           "taken over.\n"},
      {"a living process of this host", lockOf("z4po import fr.po", living, hostName(), now), false,
       "another z4po import fr.po, process " + std::to_string(living) +
           ", has been working in this folder since " + now_ + "; wait for it to end.\n"},
      {"a process id given out again", lockOf("z4calc -a", living, hostName(), longAgo), true,
       "Note: z4calc -a, process " + std::to_string(living) + ", started in this folder at " +
           longAgo_ + " and ended without removing its lock; the lock is taken over.\n"},
      {"a process of another host", lockOf("z4comp -a", dead, other, today1904()), false,
       "another z4comp -a, process " + std::to_string(dead) + " on host " + other +
           ", has been working in this folder since 19:04; wait for it to end; if no such run is "
           "working, remove z4tools.lock.\n"},
      {"a process of another host, days ago", lockOf("z4comp -a", living, other, longAgo), false,
       "another z4comp -a, process " + std::to_string(living) + " on host " + other +
           ", has been working in this folder since " + longAgo_ +
           "; wait for it to end; if no such run is working, remove z4tools.lock.\n"},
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

// A batch run that holds the lock removes the temporaries (.z4tmp*) of
// its folder: no file of another run's lock, half made or whole, may be
// among them.
TEST(FolderLock, MakesNoFileTheCleanupOfTemporariesTakes) {
  z4test::TempDir dir;
  const int watch = inotify_init1(IN_NONBLOCK);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, dir.path().c_str(), IN_CREATE | IN_MOVED_TO), 0);
  dir.write("z4tools.lock", lockOf("z4dec -a", deadProcess(), hostName(), today1904()));
  const Outcome<FolderLock> held = lockFolder(dir.path().string(), "z4calc -a");  // a takeover
  ASSERT_TRUE(held.ok()) << held.report();
  std::vector<std::string> made;
  alignas(inotify_event) char events[8192];
  for (ssize_t size; (size = read(watch, events, sizeof events)) > 0;) {
    for (ssize_t at = 0; at < size;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      if (event->len > 0) made.emplace_back(event->name);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  close(watch);
  ASSERT_FALSE(made.empty());
  for (const std::string& name : made) {
    EXPECT_NE(name.rfind(".z4tmp", 0), 0U) << name;
  }

  const std::string text = dir.read("z4tools.lock");
  removeLeftoverTemporaries(dir.path().string());
  EXPECT_EQ(dir.files(), (Files{{"z4tools.lock", text}}));
  EXPECT_FALSE(lockFolder(dir.path().string(), "z4comp -a").ok());
}

// A lock that cannot be made for a reason other than a folder that takes
// no file refuses the run: it never goes on unlocked.
TEST(FolderLock, RefusesWhenTheLockCannotBeMade) {
  struct Case {
    const char* what;
    const char* folder;
    int error;
  };
  const Case cases[] = {
      {"a folder that is a loop of links", "loop", ELOOP},
      {"a folder that is a file", "0044.txt", ENOTDIR},
  };
  for (const Case& c : cases) {
    z4test::TempDir dir;
    std::filesystem::create_symlink("loop", dir.path() / "loop");
    dir.write("0044.txt", "listing");
    z4test::InFolder in(dir.path());
    const Outcome<FolderLock> lock = lockFolder(c.folder, "z4calc -a");
    EXPECT_FALSE(lock.ok()) << c.what;
    EXPECT_THROW((void)lock.value(), std::logic_error) << c.what;
    EXPECT_EQ(lock.refusal,
              std::string("the lock file ") + c.folder + "/z4tools.lock cannot be made (" +
                  std::strerror(c.error) +
                  "); nothing is written without it: check the folder and run again.\n")
        << c.what;
    EXPECT_FALSE(dir.exists("z4tools.lock")) << c.what;
    EXPECT_EQ(dir.read("0044.txt"), "listing") << c.what;
  }
}

// Names are used as given: a folder whose name is beyond ASCII is locked
// like any other.
TEST(FolderLock, LocksAFolderNamedBeyondAscii) {
  z4test::TempDir dir;
  const std::string folder = "J\xc3\xa1no\xc5\xa1";  // Jánoš
  std::filesystem::create_directory(dir.path() / folder);
  z4test::InFolder in(dir.path());
  {
    const Outcome<FolderLock> lock = lockFolder(folder, "z4dec -a");
    ASSERT_TRUE(lock.ok()) << lock.report();
    EXPECT_TRUE(dir.exists(folder + "/z4tools.lock"));
    EXPECT_FALSE(lockFolder(folder, "z4dec -a").ok());
  }
  EXPECT_EQ(dir.files(), Files{});
  const pid_t dead = deadProcess();
  dir.write(folder + "/z4tools.lock", lockOf("z4comp -a", dead, "elsewhere", today1904()));
  const Outcome<FolderLock> refused = lockFolder(folder, "z4dec -a");
  EXPECT_EQ(refused.refusal, "another z4comp -a, process " + std::to_string(dead) +
                                 " on host elsewhere, has been working in this folder since 19:04; "
                                 "wait for it to end; if no such run is working, remove " +
                                 folder + "/z4tools.lock.\n");
}

// However many a process holds at once, each lock goes with its holder.
TEST(FolderLock, ManyHeldAtOnceAreAllReleased) {
  std::vector<z4test::TempDir> dirs(12);
  {
    std::vector<Outcome<FolderLock>> locks;
    for (const z4test::TempDir& dir : dirs) {
      locks.push_back(lockFolder(dir.path().string(), "z4po export"));
      EXPECT_TRUE(locks.back().ok() && locks.back().value().held()) << locks.back().report();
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
