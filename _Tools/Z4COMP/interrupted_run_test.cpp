// A batch run killed at any moment leaves every new class of an earlier
// run as it was, but for those its last step (the renames into place, in
// index order) already reached. Signals and processes of the host: this
// suite is not run against the Windows build.
#ifndef _WIN32

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <random>
#include <string>
#include <thread>

#include "class_builder.h"
#include "files.h"
#include "support/numbers.h"

namespace {

using z4test::ClassBuilder;
using z4test::TempDir;
using Files = std::map<std::string, std::string>;

constexpr int kClasses = 150;
constexpr int kAttempts = 8;

std::string className(int i) { return z4::hex(0x100 + i) + ".cls"; }

// Classes of many strings each, calling their own routines and each other's.
void writeGame(const TempDir& dir) {
  std::string index = "h\nh\n";
  for (int i = 0; i < kClasses; ++i) {
    ClassBuilder b;
    b.routineStart();
    for (int k = 0; k < 40; ++k)
      b.string("Hello " + std::string(static_cast<std::size_t>(200 + k), 'a' + k % 26));
    const std::int32_t second = b.here();
    b.routineStart();
    b.call(static_cast<std::uint16_t>(0x100 + (i + 1) % kClasses), 0x80);
    b.call(static_cast<std::uint16_t>(0x100 + i), static_cast<std::uint16_t>(second));
    b.slot(0, 0x80).slot(1, static_cast<std::uint32_t>(second));
    dir.write(className(i), b.build());
    index += className(i) + ";class\n";
  }
  dir.write("index.txt", index);
}

// Every listing's texts given `word` in place of `was`, their first word.
void editListings(const TempDir& dir, const std::string& was, const std::string& word) {
  for (int i = 0; i < kClasses; ++i) {
    const std::string name = z4::hex(0x100 + i) + ".txt";
    std::string text = dir.read(name);
    const std::string from = "|" + was + " ";
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + 1)) {
      text.replace(at + 1, was.size(), word);
    }
    dir.write(name, text);
  }
}

bool isTemporary(const std::string& name) { return name.rfind(".z4tmp", 0) == 0; }

Files withoutTemporaries(const Files& files) {
  Files kept;
  for (const auto& [name, bytes] : files) {
    if (!isTemporary(name)) kept.emplace(name, bytes);
  }
  return kept;
}

void restore(const TempDir& dir, const Files& snapshot) {
  for (const auto& [name, bytes] : dir.files()) {
    if (!snapshot.count(name)) dir.remove(name);
  }
  for (const auto& [name, bytes] : snapshot) dir.write(name, bytes);
}

// Runs z4comp -a in `dir`, killed after `delay`; whether it ended first.
bool runKilledAfter(const TempDir& dir, std::chrono::microseconds delay) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(127);
    const int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, 1);
    execl(Z4COMP_PATH, Z4COMP_PATH, "-a", static_cast<char*>(nullptr));
    _exit(127);
  }
  std::this_thread::sleep_for(delay);
  const bool ended = waitpid(pid, nullptr, WNOHANG) == pid;
  if (ended) return true;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return false;
}

TEST(Z4compInterruptedRun, KilledAtAnyMomentLeavesTheEarlierNewClasses) {
  TempDir dir;
  writeGame(dir);
  ASSERT_EQ(z4test::runProgram(dir, Z4DEC_PATH, {"-a"}).exitStatus, 0);
  editListings(dir, "Hello", "Howdy");
  ASSERT_EQ(z4test::runProgram(dir, Z4CALC_PATH, {"-a"}).exitStatus, 0);
  ASSERT_EQ(z4test::runProgram(dir, Z4COMP_PATH, {"-a"}).exitStatus, 0);
  editListings(dir, "Howdy", "Hi");
  ASSERT_EQ(z4test::runProgram(dir, Z4CALC_PATH, {"-a"}).exitStatus, 0);
  const Files before = dir.files();

  const auto start = std::chrono::steady_clock::now();
  const auto whole = z4test::runProgram(dir, Z4COMP_PATH, {"-a"});
  const auto duration = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - start);
  ASSERT_EQ(whole.exitStatus, 0) << whole.output;
  const Files after = dir.files();
  for (int i = 0; i < kClasses; ++i) {
    ASSERT_TRUE(after.at(className(i) + ".new") != before.at(className(i) + ".new")) << i;
  }

  std::mt19937 random(20261224);
  std::uniform_int_distribution<long> moment(0, duration.count() / 2);
  int ended = 0;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    restore(dir, before);
    ended += runKilledAfter(dir, std::chrono::microseconds(moment(random))) ? 1 : 0;
    const Files left = withoutTemporaries(dir.files());
    // Each new class is the earlier or this run's, and this run's only on
    // a first stretch of the index: the renames come last, in order.
    bool renaming = true;
    for (int i = 0; i < kClasses; ++i) {
      const std::string name = className(i) + ".new";
      const std::string& now = left.at(name);
      if (now == after.at(name)) {
        EXPECT_TRUE(renaming) << "attempt " << attempt << ": " << name << " put in place too soon";
      } else {
        EXPECT_TRUE(now == before.at(name)) << "attempt " << attempt << ": " << name;
        renaming = false;
      }
    }
    for (const auto& [name, bytes] : before) {
      if (name.size() < 4 || name.substr(name.size() - 4) != ".new" ||
          name.find(".cls") == std::string::npos) {
        EXPECT_TRUE(left.at(name) == bytes) << "attempt " << attempt << ": " << name;
      }
    }
    // The next run proves whatever it finds and ends as an uninterrupted one.
    const auto next = z4test::runProgram(dir, Z4COMP_PATH, {"-a"});
    EXPECT_EQ(next.exitStatus, 0) << "attempt " << attempt;
    EXPECT_TRUE(withoutTemporaries(dir.files()) == after) << "attempt " << attempt;
  }
  // Kills within the first half of a whole run's time: most come before its end.
  EXPECT_LT(ended, kAttempts);
}

}  // namespace

#endif
