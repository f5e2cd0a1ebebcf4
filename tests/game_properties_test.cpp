// The guarantee of the class tools over whole generated games: after any
// sequence of commands (decompile, edit, recalculate, compile; one class or
// all; in any order, again and again; also a real program killed in the
// middle of its run), either the last z4comp exited non-zero, or every
// class of the folder as shipped passes the game check, its strings holding
// the texts of the listing each was built from. Every failure names its
// seed and the command sequence: each is the same for the same seed (but
// for the moment of a kill), so that a case can be replayed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "comp_tool.h"
#include "dec_tool.h"
#include "files.h"
#include "format/listing.h"
#include "game_check.h"
#include "generator.h"
#include "recalc_tool.h"
#include "sample_game.h"
#include "support/numbers.h"

namespace {

using z4test::GameCounts;
using z4test::TempDir;

constexpr int kFirstClass = 0x0100;

enum class Command {
  kDecompileAll,
  kDecompileOne,
  kEdit,
  kRecalcAll,
  kRecalcOne,
  kCompileAll,
  kCompileOne
};

struct Step {
  Command command;
  int k = 0;  // the class of a one-class command, by index
};

std::string nameOf(int k, const char* suffix) { return z4::hex(kFirstClass + k) + suffix; }

std::string describe(const Step& step) {
  switch (step.command) {
    case Command::kDecompileAll:
      return "z4dec -a";
    case Command::kDecompileOne:
      return "z4dec " + nameOf(step.k, ".cls");
    case Command::kEdit:
      return "edit " + nameOf(step.k, ".txt");
    case Command::kRecalcAll:
      return "z4calc -a";
    case Command::kRecalcOne:
      return "z4calc -c " + nameOf(step.k, ".txt");
    case Command::kCompileAll:
      return "z4comp -a";
    default:
      return "z4comp " + nameOf(step.k, ".txt.new");
  }
}

// A game folder, the commands run in it so far and the texts each shipped
// class must hold.
class GameRun {
 public:
  GameRun(std::uint64_t seed, const z4gen::GameOptions& options)
      : seed_(seed), classes_(options.classes) {
    z4gen::generateGame(options, [&](const std::string& name, const std::string& bytes) {
      dir_.write(name, bytes);
    });
  }

  const TempDir& dir() const { return dir_; }
  int classes() const { return classes_; }
  const std::string& sequence() const { return sequence_; }
  void note(const std::string& what) { sequence_ += (sequence_.empty() ? "" : "; ") + what; }

  // Runs one step through the tools' command-line entries; the fault of the
  // game after a compile run that exited 0, else empty.
  std::string run(const Step& step, GameCounts& counts) {
    note(describe(step));
    const z4test::InFolder here(dir_.path());
    std::ostringstream out;
    switch (step.command) {
      case Command::kDecompileAll:
        z4dec::runCommandLine({"-a"}, out);
        return {};
      case Command::kDecompileOne:
        z4dec::runCommandLine({nameOf(step.k, ".cls")}, out);
        return {};
      case Command::kEdit:
        edit(step.k);
        return {};
      case Command::kRecalcAll:
        z4calc::runCommandLine({"-a"}, out);
        return {};
      case Command::kRecalcOne:
        z4calc::runCommandLine({"-c", nameOf(step.k, ".txt")}, out);
        return {};
      default:
        break;
    }
    const auto before = shippedClasses();
    const int status = lastCompileStatus_ = z4comp::runCommandLine(
        step.command == Command::kCompileAll ? std::vector<std::string>{"-a"}
                                             : std::vector<std::string>{nameOf(step.k, ".txt.new")},
        out);
    return afterCompile(before, status, counts);
  }

  int lastCompileStatus() const { return lastCompileStatus_; }

  // The fault of the folder's game as it ships now, whatever the last run
  // said; empty when every check holds.
  std::string shippedFault(GameCounts& counts) const {
    return z4test::gameFault(z4test::readGame(dir_.path(), builtFrom_), counts);
  }

  // What the folder's .cls.new files hold now, by class index.
  std::map<int, std::string> shippedClasses() const {
    std::map<int, std::string> shipped;
    for (int k = 0; k < classes_; ++k) {
      if (dir_.exists(nameOf(k, ".cls.new"))) shipped[k] = dir_.read(nameOf(k, ".cls.new"));
    }
    return shipped;
  }

  // Takes the listing of each class that a compile run wrote; with exit status 0, the game's fault,
  // else empty.
  std::string afterCompile(const std::map<int, std::string>& before, int status,
                           GameCounts& counts) {
    const auto after = shippedClasses();
    for (int k = 0; k < classes_; ++k) {
      const auto now = after.find(k);
      const std::int32_t number = kFirstClass + k;
      if (now == after.end()) {
        builtFrom_.erase(number);
        continue;
      }
      const auto was = before.find(k);
      if (was != before.end() && was->second == now->second) continue;
      const auto listing = z4::parseListing(dir_.read(nameOf(k, ".txt.new")), "listing");
      if (listing.ok()) {
        builtFrom_[number] = listing.value();
      } else {
        builtFrom_.erase(number);
      }
    }
    if (status != 0) return {};
    return z4test::gameFault(z4test::readGame(dir_.path(), builtFrom_), counts);
  }

 private:
  void edit(int k) {
    const std::string name = nameOf(k, ".txt");
    if (!dir_.exists(name)) return;
    dir_.write(name, z4gen::editListingRandomly(dir_.read(name), seed_ * 7919 + edits_++));
  }

  TempDir dir_;
  std::uint64_t seed_;
  int classes_;
  std::uint64_t edits_ = 0;
  std::string sequence_;
  int lastCompileStatus_ = -1;
  // The listing each .cls.new was built from, by class number.
  std::map<std::int32_t, z4::EntryTable> builtFrom_;
};

z4gen::GameOptions smallGame(std::uint64_t seed) {
  z4gen::GameOptions options;
  options.seed = seed;
  options.classes = 4;
  options.minCode = 300;
  options.maxCode = 1500;
  options.firstClass = kFirstClass;
  // Every other game aims calls at instructions that are no routine start.
  options.callsIntoInstructions = seed % 2 == 0 ? 15 : 0;
  return options;
}

// Runs the steps on the game of `seed`; the failure, naming the seed and
// the sequence, or empty.
std::string runSteps(std::uint64_t seed, const std::vector<Step>& steps, GameCounts& counts) {
  GameRun game(seed, smallGame(seed));
  for (const Step& step : steps) {
    const std::string fault = game.run(step, counts);
    if (!fault.empty()) {
      return "seed " + std::to_string(seed) + ", after " + game.sequence() + ": " + fault;
    }
  }
  return {};
}

std::vector<Step> everyClass(Command command, int classes, bool lastFirst = false) {
  std::vector<Step> steps;
  for (int i = 0; i < classes; ++i) steps.push_back({command, lastFirst ? classes - 1 - i : i});
  return steps;
}

std::vector<Step> concat(std::initializer_list<std::vector<Step>> parts) {
  std::vector<Step> steps;
  for (const auto& part : parts) steps.insert(steps.end(), part.begin(), part.end());
  return steps;
}

// The sequences a translator runs, and those that went wrong before.
std::vector<std::vector<Step>> scriptedSequences(int n) {
  using C = Command;
  const std::vector<Step> start = concat({{{C::kDecompileAll}}, everyClass(C::kEdit, n)});
  return {
      // The batch runs.
      concat({start, {{C::kRecalcAll}, {C::kCompileAll}}}),
      // One class recalculated again after the batch run.
      concat({start, {{C::kRecalcAll}, {C::kRecalcOne, 1}, {C::kCompileAll}}}),
      // A callee edited again after its callers were built.
      concat({start,
              {{C::kRecalcAll},
               {C::kCompileAll},
               {C::kEdit, 2},
               {C::kRecalcOne, 2},
               {C::kCompileOne, 2}}}),
      // Class by class, callers first and callees last.
      concat({start, everyClass(C::kRecalcOne, n, true), everyClass(C::kCompileOne, n, true)}),
      // Class by class, each compiled right after its recalculation.
      concat({start,
              {{C::kRecalcOne, 0},
               {C::kCompileOne, 0},
               {C::kRecalcOne, 1},
               {C::kCompileOne, 1},
               {C::kRecalcAll},
               {C::kCompileAll}}}),
  };
}

std::vector<Step> randomSequence(std::uint64_t seed, int classes) {
  z4gen::Rng rng(seed * 104729);
  std::vector<Step> steps = {{Command::kDecompileAll}};
  for (auto n = rng.between(6, 16); n > 0; --n) {
    const auto k = static_cast<int>(rng.between(0, classes - 1));
    const std::int64_t roll = rng.between(1, 100);
    // Each command up to its percent of the steps.
    static constexpr std::pair<int, Command> kShare[] = {
        {5, Command::kDecompileAll}, {10, Command::kDecompileOne}, {35, Command::kEdit},
        {50, Command::kRecalcAll},   {65, Command::kRecalcOne},    {80, Command::kCompileAll},
        {100, Command::kCompileOne}};
    Command command = Command::kCompileOne;
    for (const auto& [upTo, which] : kShare) {
      if (roll <= upTo) {
        command = which;
        break;
      }
    }
    steps.push_back({command, k});
  }
  return steps;
}

constexpr int kSeeds = 120;
constexpr int kShownFailures = 8;

void expectNoFailures(const std::vector<std::string>& failures) {
  std::string shown;
  for (std::size_t i = 0; i < failures.size() && i < kShownFailures; ++i) {
    shown += failures[i] + "\n";
  }
  EXPECT_TRUE(failures.empty()) << failures.size() << " failing cases, the first:\n" << shown;
}

TEST(GameProperties, AnyCommandSequenceShipsOnlyLandingGames) {
  GameCounts counts;
  std::vector<std::string> failures;
  for (std::uint64_t seed = 1; seed <= kSeeds; ++seed) {
    for (const auto& steps : scriptedSequences(smallGame(seed).classes)) {
      if (std::string failure = runSteps(seed, steps, counts); !failure.empty()) {
        failures.push_back(failure);
      }
    }
    const auto steps = randomSequence(seed, smallGame(seed).classes);
    if (std::string failure = runSteps(seed, steps, counts); !failure.empty()) {
      failures.push_back(failure);
    }
  }
  expectNoFailures(failures);
  EXPECT_EQ(counts.missingKinds(), "");
  std::cout << counts.summary();
}

// A text z4calc refuses (longer than a listing line carries) typed into a
// listing after the game was built and proven: the refusal of z4calc, and
// then of z4comp -a, leaves every class as it shipped, so the game stays
// proven. Games whose first build is not proven are left out.
TEST(GameProperties, ARefusedEditAfterAProvenBuildLeavesTheGameProven) {
  GameCounts counts;
  std::vector<std::string> failures;
  int proven = 0;
  for (std::uint64_t seed = 1; seed <= 12; ++seed) {
    GameRun game(seed, smallGame(seed));
    using C = Command;
    const auto steps = concat({{{C::kDecompileAll}},
                               everyClass(C::kEdit, game.classes()),
                               {{C::kRecalcAll}, {C::kCompileAll}}});
    for (const Step& step : steps) game.run(step, counts);
    if (game.lastCompileStatus() != 0) continue;
    ++proven;
    ASSERT_EQ(game.shippedFault(counts), "") << "seed " << seed;
    for (int k = 0; k < game.classes(); ++k) {
      const std::string name = nameOf(k, ".txt");
      const std::string listing = game.dir().read(name);
      const std::size_t text = listing.find("\n02|");
      if (text == std::string::npos) continue;
      const std::size_t end = listing.find('\n', text + 1);
      const auto before = game.dir().files();
      game.dir().write(name, listing.substr(0, end) + std::string(9000, 'x') + listing.substr(end));
      const std::string where = "seed " + std::to_string(seed) + ", " + name;
      std::ostringstream out;
      int status = 0;
      {
        const z4test::InFolder here(game.dir().path());
        status = z4calc::runCommandLine({"-c", name, "-l"}, out);
      }
      EXPECT_EQ(status, 1) << where << "\n" << out.str();
      auto after = game.dir().files();
      after[name] = listing;
      EXPECT_EQ(after, before) << where;
      if (std::string fault = game.shippedFault(counts); !fault.empty()) {
        failures.push_back(where + ", after z4calc: " + fault);
      }
      game.run({C::kCompileAll}, counts);
      if (std::string fault = game.shippedFault(counts); !fault.empty()) {
        failures.push_back(where + ", after z4comp -a: " + fault);
      }
      game.dir().write(name, listing);
    }
  }
  EXPECT_GE(proven, 4);
  expectNoFailures(failures);
}

// The listing each class of the folder ships was built from: the .txt.new
// beside every .cls.new.
std::map<std::int32_t, z4::EntryTable> listingsBuiltFrom(const TempDir& dir) {
  std::map<std::int32_t, z4::EntryTable> builtFrom;
  for (const auto& [name, bytes] : dir.files()) {
    const std::string suffix = ".cls.new";
    if (name.size() != 4 + suffix.size() || name.compare(4, suffix.size(), suffix) != 0) continue;
    const auto listing = z4::parseListing(dir.read(name.substr(0, 4) + ".txt.new"), name);
    if (listing.ok()) builtFrom[std::stoi(name.substr(0, 4), nullptr, 16)] = listing.value();
  }
  return builtFrom;
}

// The sample game built and proven with a longer text in the guard class
// 0045, which the door class 0044 calls; then an edit of 0045 that z4calc
// refuses (a character charmap.txt cannot encode) beside one it would
// take. 0045 ships as its earlier build, so the door's listing keeps the
// addresses of that build, byte for byte, and the game still proves.
TEST(GameProperties, ARefusedCalleeLeavesItsCallersListingAsItWas) {
  TempDir dir;
  for (const auto& [name, bytes] : z4sample::sampleGame()) dir.write(name, bytes);
  dir.write("charmap.txt", "E9=\xC3\xA9\n");
  const auto replace = [&dir](const std::string& from, const std::string& to) {
    std::string listing = dir.read("0045.txt");
    const std::size_t at = listing.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    dir.write("0045.txt", listing.replace(at, from.size(), to));
  };
  ASSERT_EQ(z4test::run(dir, Z4DEC_PATH, {"-a"}).exitStatus, 0);
  replace("|Halt! Who goes there?\n", "|Halt! Who goes there, now?\n");
  ASSERT_EQ(z4test::run(dir, Z4CALC_PATH, {"-a"}).exitStatus, 0);
  ASSERT_EQ(z4test::run(dir, Z4COMP_PATH, {"-a"}).exitStatus, 0);
  const std::string door = dir.read("0044.txt.new");
  const std::string guard = dir.read("0045.txt.new");

  replace("|Halt! Who goes there, now?\n", "|Halt! \xE2\x98\x83 Who goes there?\n");
  replace("|The guard walks away.\n", "|The guard walks away slowly.\n");
  const auto calc = z4test::run(dir, Z4CALC_PATH, {"-a"});
  EXPECT_EQ(calc.exitStatus, 1) << calc.output;
  EXPECT_NE(calc.output.find("5 written, 1 refused (0045)"), std::string::npos) << calc.output;
  EXPECT_EQ(dir.read("0044.txt.new"), door);
  EXPECT_EQ(dir.read("0045.txt.new"), guard);

  const auto comp = z4test::run(dir, Z4COMP_PATH, {"-a"});
  EXPECT_NE(comp.output.find("Compiled 0044.cls.new new class file... Done!\n"), std::string::npos)
      << comp.output;
  EXPECT_NE(comp.output.find("5 written, 1 refused (0045)"), std::string::npos) << comp.output;
  GameCounts counts;
  EXPECT_EQ(z4test::gameFault(z4test::readGame(dir.path(), listingsBuiltFrom(dir)), counts), "");
}

// Runs a real program in `folder` and kills it after `delay` (it may end
// first); its exit status, or -1 when it was killed.
int runKilled(const std::filesystem::path& folder, const std::string& program,
              const std::vector<std::string>& args, std::chrono::microseconds delay) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(folder.c_str()) != 0) ::_exit(127);
    if (std::freopen("/dev/null", "w", stdout) == nullptr) ::_exit(127);
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  std::this_thread::sleep_for(delay);
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::chrono::microseconds timeOf(const std::function<void()>& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                               start);
}

TEST(GameProperties, AKilledRunNeverShipsABrokenGame) {
  GameCounts counts;
  std::vector<std::string> failures;
  for (std::uint64_t seed = 1; seed <= 6; ++seed) {
    z4gen::GameOptions options = smallGame(seed);
    options.classes = 10;
    options.maxCode = 20000;
    options.callsIntoInstructions = 0;
    GameRun game(seed, options);
    const auto& dir = game.dir();
    const std::string killedProgram = seed % 2 == 1 ? Z4CALC_PATH : Z4COMP_PATH;
    z4test::runProgram(dir, Z4DEC_PATH, {"-a"});
    game.note("z4dec -a");
    for (int k = 0; k < options.classes; ++k) game.run({Command::kEdit, k}, counts);
    if (killedProgram == Z4COMP_PATH) {
      z4test::runProgram(dir, Z4CALC_PATH, {"-a"});
      game.note("z4calc -a");
    }
    // How long a whole run takes, on a copy of the folder.
    TempDir copy;
    for (const auto& [name, bytes] : dir.files()) copy.write(name, bytes);
    const auto whole = timeOf([&] { z4test::runProgram(copy, killedProgram, {"-a"}); });
    z4gen::Rng rng(seed);
    const std::chrono::microseconds delay(rng.between(0, whole.count()));
    const auto before = game.shippedClasses();
    const int status = runKilled(dir.path(), killedProgram, {"-a"}, delay);
    ASSERT_NE(status, 127) << killedProgram << " could not be started";
    game.note(std::filesystem::path(killedProgram).filename().string() + " -a killed after " +
              std::to_string(delay.count()) + " us (exit " + std::to_string(status) + ")");
    std::string fault;
    if (killedProgram == Z4COMP_PATH) fault = game.afterCompile(before, status, counts);
    if (fault.empty()) fault = game.run({Command::kCompileAll}, counts);
    if (!fault.empty()) {
      failures.push_back("seed " + std::to_string(seed) + ", after " + game.sequence() + ": " +
                         fault);
    }
  }
  expectNoFailures(failures);
}

}  // namespace
