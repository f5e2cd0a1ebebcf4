// z4calc -a stopped at random moments, through the real program: a run
// killed before its end puts nothing in place, so every recalculated
// listing and compiled class of an earlier run stays as it was; only stray
// temporary files (.z4tmp...), its lock and a claim of the lock may
// remain, and the next run removes them, saying so of the temporaries. Kills need POSIX processes:
// this suite is not among those run against the Windows build.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <regex>
#include <string>
#include <thread>

#include "files.h"
#include "generator.h"
#include "number_check.h"
#include "support/numbers.h"

namespace {

using Files = std::map<std::string, std::string>;

bool isResult(const std::string& name) {
  const auto endsWith = [&](std::string_view end) {
    return name.size() >= end.size() &&
           name.compare(name.size() - end.size(), end.size(), end) == 0;
  };
  // A listing whose texts the run would lose goes to a numbered backup;
  // z4calc.sums records what the run wrote.
  return endsWith(".txt.new") || endsWith(".cls.new") || name.find(".txt.new.~") != name.npos ||
         name == "z4calc.sums";
}

// The files of the folder that a run may change, and those it may not.
struct Split {
  Files results;  // nnnn.txt.new, its backups, nnnn.cls.new and z4calc.sums
  Files others;   // without the run's temporary files and lock
  std::size_t temporaries = 0;
  // Claims of the lock (z4tools.lock.claim-...): a run killed while it took
  // the lock leaves one, which the next holder removes.
  std::size_t claims = 0;
  bool locked = false;  // the lock file of the folder is there
};
Split split(const Files& files) {
  Split s;
  for (const auto& [name, bytes] : files) {
    if (name.rfind(".z4tmp", 0) == 0) {
      ++s.temporaries;
    } else if (name == "z4tools.lock") {
      s.locked = true;
    } else if (name.rfind("z4tools.lock.claim-", 0) == 0) {
      ++s.claims;
    } else if (isResult(name)) {
      s.results.emplace(name, bytes);
    } else {
      s.others.emplace(name, bytes);
    }
  }
  return s;
}

// Starts z4calc -a in the folder, its output into `outputFile`.
pid_t startBatchRun(const z4test::TempDir& dir, const std::string& outputFile) {
  const pid_t child = fork();
  if (child == 0) {
    const int fd = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || dup2(fd, 1) < 0 || chdir(dir.path().c_str()) != 0) _exit(127);
    execl(Z4CALC_PATH, "z4calc", "-a", static_cast<char*>(nullptr));
    _exit(127);
  }
  return child;
}

// Makes the folder hold `before` again, given what it holds now.
void putBack(const z4test::TempDir& dir, const Files& before, const Files& now) {
  for (const auto& [name, bytes] : now) {
    if (before.count(name) == 0) dir.remove(name);
  }
  for (const auto& [name, bytes] : before) {
    const auto found = now.find(name);
    if (found == now.end() || found->second != bytes) dir.write(name, bytes);
  }
}

TEST(Z4calcInterrupted, AKilledBatchRunLeavesEveryEarlierResultAsItWas) {
  z4test::TempDir dir;
  z4gen::GameOptions options;
  options.seed = 7;
  options.classes = 300;
  options.maxCode = 20000;
  z4gen::generateGame(
      options, [&](const std::string& name, const std::string& bytes) { dir.write(name, bytes); });
  const auto listingName = [&](int i) { return z4::hex(options.firstClass + i) + ".txt"; };
  const auto editAll = [&](std::uint64_t round) {
    for (int i = 0; i < options.classes; ++i) {
      const std::string cls = z4::hex(options.firstClass + i) + ".cls";
      const auto listed = z4calc::listClass(dir.read(cls), cls);
      ASSERT_TRUE(listed.ok()) << listed.report();
      dir.write(listingName(i),
                z4gen::editListingRandomly(z4::formatListing(listed.value()),
                                           round * 1000 + static_cast<unsigned>(i)));
    }
  };
  // An earlier run's results, with the compiled classes beside them.
  editAll(1);
  ASSERT_EQ(z4test::runProgram(dir, Z4CALC_PATH, {"-a"}).exitStatus, 0);
  for (int i = 0; i < options.classes; ++i) {
    dir.write(z4::hex(options.firstClass + i) + ".cls.new", "earlier class " + std::to_string(i));
  }
  // New edits, and a class this run refuses: its earlier results stay.
  editAll(2);
  dir.write(listingName(5), "not a listing\n");
  const Files before = dir.files();

  // What a run that is not stopped makes of it, and how long it takes.
  z4test::TempDir reference;
  putBack(reference, before, {});
  const auto start = std::chrono::steady_clock::now();
  const auto finished = z4test::runProgram(reference, Z4CALC_PATH, {"-a"});
  const auto duration = std::chrono::steady_clock::now() - start;
  ASSERT_EQ(finished.exitStatus, 1) << finished.output;
  const Files after = reference.files();
  ASSERT_EQ(reference.read(z4::hex(options.firstClass + 5) + ".txt.new"),
            before.at(z4::hex(options.firstClass + 5) + ".txt.new"));
  ASSERT_NE(split(after).results, split(before).results);
  // The run's last line of its passes: the external pass of the last class.
  // Before it is printed, the run has put nothing in place; what it says
  // of the files it puts in place comes after it.
  const std::size_t passDone = finished.output.rfind("External proccess done");
  ASSERT_NE(passDone, std::string::npos) << finished.output;
  const std::string lastPass =
      finished.output.substr(passDone, finished.output.find('\n', passDone) + 1 - passDone);

  const std::string outputFile = (dir.root() / "run-output").string();
  z4gen::Rng rng(11);
  // Kills at random moments up to a little past the measured run; a run
  // that finished first narrows the window, so that a busy machine that
  // slowed the measured run still gets kills in mid-run.
  auto window = std::chrono::duration_cast<std::chrono::microseconds>(duration).count() * 5 / 4;
  int killedBeforeTheEnd = 0;
  bool checkedTheNextRun = false;
  for (int kill = 0; kill < 60 && killedBeforeTheEnd < 10; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    const pid_t child = startBatchRun(dir, outputFile);
    ASSERT_GT(child, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(rng.between(0, window)));
    ::kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    const Files files = dir.files();
    const Split now = split(files);
    EXPECT_EQ(now.others, split(before).others);
    if (WIFEXITED(status)) {
      // Finished before the kill: every result is the new one.
      window = window * 2 / 3;
      EXPECT_EQ(WEXITSTATUS(status), 1);
      EXPECT_EQ(now.results, split(after).results);
      EXPECT_EQ(now.temporaries, 0U);
      EXPECT_EQ(now.claims, 0U);
      EXPECT_FALSE(now.locked);
    } else if (z4test::readFileBytes(outputFile).find(lastPass) == std::string::npos) {
      ++killedBeforeTheEnd;
      EXPECT_EQ(now.results, split(before).results);
      if (now.temporaries > 0 && !checkedTheNextRun) {
        // The next run takes over the dead run's lock, removes what it left
        // and then does what a run in a clean folder does.
        checkedTheNextRun = true;
        EXPECT_TRUE(now.locked);
        const auto next = z4test::runProgram(dir, Z4CALC_PATH, {"-a"});
        const std::string note = "Note: z4calc -a, process " + std::to_string(child) +
                                 ", started in this folder at [0-9][0-9]:[0-9][0-9] and ended "
                                 "without removing its lock; the lock is taken over.\n";
        const std::string removed = now.temporaries == 1
                                        ? "1 temporary file"
                                        : std::to_string(now.temporaries) + " temporary files";
        ASSERT_GT(next.output.size(), finished.output.size());
        const std::string head = next.output.substr(0, next.output.size() - finished.output.size());
        EXPECT_TRUE(std::regex_match(
            head, std::regex(note + "Removed " + removed + " that an interrupted run left.\n")))
            << head;
        EXPECT_EQ(next.output.substr(head.size()), finished.output);
        EXPECT_EQ(dir.files(), after);
        putBack(dir, before, dir.files());
        continue;
      }
    } else {
      // Killed while putting the results in place: each is the earlier or
      // the new one.
      for (const auto& [name, bytes] : now.results) {
        const bool earlier = before.count(name) != 0 && before.at(name) == bytes;
        const bool later = after.count(name) != 0 && after.at(name) == bytes;
        EXPECT_TRUE(earlier || later) << name;
      }
    }
    putBack(dir, before, files);
  }
  EXPECT_EQ(killedBeforeTheEnd, 10) << "too few kills landed in mid-run";
  EXPECT_TRUE(checkedTheNextRun) << "no kill left a temporary file";

  // A run that is not stopped puts every new result in place, and leaves
  // no temporary file.
  const auto run = z4test::runProgram(dir, Z4CALC_PATH, {"-a"});
  EXPECT_EQ(run.output, finished.output);
  EXPECT_EQ(dir.files(), after);
}

}  // namespace
