// The proof of the game as shipped, end to end: small hand-built games of
// classes that call each other, run through the real program in a fresh
// folder, output, exit status and every file compared.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "class_builder.h"
#include "cli/game_loading.h"
#include "files.h"
#include "support/numbers.h"

namespace {

using z4::AddressMap;
using z4::Game;
using z4::Landing;
using z4::ShippedClass;
using z4::Transfer;
using z4test::ClassBuilder;
using z4test::TempDir;
using Files = std::map<std::string, std::string>;

// Class 0044 calls the second routine of 0045 and has a string before its
// own second routine; 0045 has a string before its second routine, which
// calls 0044's second routine. Originals: "Hi" and "Hello".
std::uint16_t callerRoutine(const std::string& text) {
  return static_cast<std::uint16_t>(0x87 + 4 + text.size());
}
std::uint16_t calleeRoutine(const std::string& text) {
  return static_cast<std::uint16_t>(0x82 + 4 + text.size());
}
std::string caller(std::uint16_t calls, const std::string& text) {
  return ClassBuilder()
      .routineStart()
      .call(0x45, calls)
      .string(text)
      .routineStart()
      .raw({0x08})
      .slot(0, 0x80)
      .slot(1, callerRoutine(text))
      .build();
}
std::string callee(std::uint16_t calls, const std::string& text) {
  return ClassBuilder()
      .routineStart()
      .string(text)
      .routineStart()
      .call(0x44, calls)
      .raw({0x08})
      .slot(0, 0x80)
      .slot(1, calleeRoutine(text))
      .build();
}
const std::string kCaller = caller(0x8B, "Hi");
const std::string kCallee = callee(0x8D, "Hello");

std::string callerListing(const std::string& calls, const std::string& routine) {
  return "01|0080|0080\n05|0082|0045:" + calls + "\n02|0087|0002|Hi there\n01|008D|" + routine +
         "\n";
}
std::string calleeListing(const std::string& text, const std::string& routine,
                          const std::string& calls) {
  return "01|0080|0080\n02|0082|0005|" + text + "\n01|008B|" + routine + "\n05|008D|0044:" + calls +
         "\n";
}
// The edited listings as z4dec wrote them and the translator changed them.
const std::string kCallerEdited = callerListing("008B", "008D");
std::string calleeEdited(const std::string& text) { return calleeListing(text, "008B", "008D"); }
// Their recalculations, the callee's text given.
std::string callerRecalculated(const std::string& calleeText) {
  return callerListing(z4::hex(calleeRoutine(calleeText)), "0093");
}
std::string calleeRecalculated(const std::string& text) {
  return calleeListing(text, z4::hex(calleeRoutine(text)), "0093");
}
// The classes they rebuild.
std::string callerBuilt(const std::string& calleeText) {
  return caller(calleeRoutine(calleeText), "Hi there");
}
std::string calleeBuilt(const std::string& text) { return callee(0x93, text); }

const std::string kIndex = "h\nh\n0044.cls;caller\n0045.cls;callee\n";

z4test::RunResult run(const TempDir& dir, const std::vector<std::string>& args) {
  return z4test::runProgram(dir, Z4COMP_PATH, args);
}

void writeAll(const TempDir& dir, const Files& files) {
  for (const auto& [name, bytes] : files) dir.write(name, bytes);
}

// The check of transfers between classes against their callees' maps.
TEST(Z4compGameProgram, ACallerBuiltBeforeItsCalleeIsNamedAndTheSecondRunProvesBoth) {
  TempDir dir;
  const Files before = {{"0044.cls", kCaller},
                        {"0045.cls", kCallee},
                        {"0044.txt", kCallerEdited},
                        {"0045.txt", calleeEdited("Hello, world")},
                        {"0044.txt.new", callerRecalculated("Hello, world")},
                        {"0045.txt.new", calleeRecalculated("Hello, world")}};
  writeAll(dir, before);
  const auto first = run(dir, {"0044.txt.new"});
  EXPECT_EQ(first.output,
            "Compiled 0044.cls.new new class file... Done!\n"
            "Error: 0044.cls.new: the call at [0082] lands at 0045:0092, but what it reached in "
            "0045.cls (0045:008B) is at 0045:008B in 0045.cls: run z4comp 0045.txt.new.\n"
            "Error: 0045.cls: the call at [008D] lands at 0044:008D, but what it reached in "
            "0044.cls (0044:008D) is at 0044:0093 in 0044.cls.new: run z4comp 0045.txt.new.\n");
  EXPECT_EQ(first.exitStatus, 1);
  Files after = before;
  after["0044.cls.new"] = callerBuilt("Hello, world");
  EXPECT_EQ(dir.files(), after);

  const auto second = run(dir, {"0045.txt.new"});
  EXPECT_EQ(second.output, "Compiled 0045.cls.new new class file... Done!\n");
  EXPECT_EQ(second.exitStatus, 0);
  after["0045.cls.new"] = calleeBuilt("Hello, world");
  EXPECT_EQ(dir.files(), after);
}

// The callee edited and compiled again after its caller was built: the
// caller still calls the callee's earlier address.
TEST(Z4compGameProgram, ACallerBuiltAgainstTheCalleesEarlierAddressesIsNamed) {
  TempDir dir;
  const std::string again = "Hello, world!!";
  Files before = {{"0044.cls", kCaller},
                  {"0045.cls", kCallee},
                  {"0044.txt", kCallerEdited},
                  {"0045.txt", calleeEdited(again)},
                  {"0044.txt.new", callerRecalculated("Hello, world")},
                  {"0045.txt.new", calleeRecalculated(again)},
                  {"0044.cls.new", callerBuilt("Hello, world")},
                  {"0045.cls.new", calleeBuilt("Hello, world")}};
  writeAll(dir, before);
  const auto first = run(dir, {"0045.txt.new"});
  EXPECT_EQ(first.output,
            "Compiled 0045.cls.new new class file... Done!\n"
            "Error: 0044.cls.new: the call at [0082] lands at 0045:0092, but what it reached in "
            "0045.cls (0045:008B) is at 0045:0094 in 0045.cls.new: run z4calc -c 0044.txt -l; "
            "z4comp 0044.txt.new.\n");
  EXPECT_EQ(first.exitStatus, 1);
  Files after = before;
  after["0045.cls.new"] = calleeBuilt(again);
  EXPECT_EQ(dir.files(), after);

  // What z4calc -c 0044.txt -l writes, then its compile: both proven.
  dir.write("0044.txt.new", callerRecalculated(again));
  const auto second = run(dir, {"0044.txt.new"});
  EXPECT_EQ(second.output, "Compiled 0044.cls.new new class file... Done!\n");
  EXPECT_EQ(second.exitStatus, 0);
  EXPECT_EQ(dir.read("0044.cls.new"), callerBuilt(again));
}

// z4calc -c 0044.txt without -l before the first build: the call into
// 0045 keeps its old address. The batch run refuses 0044, then 0045, whose
// call into 0044 no longer lands once 0044 ships as its original; an
// independent class is still written.
TEST(Z4compGameProgram, TheBatchRunRefusesWhatNoLongerLandsDownTheChain) {
  TempDir dir;
  const std::string plain = ClassBuilder().routineStart().string("Plain").slot(0, 0x80).build();
  const Files before = {{"index.txt", kIndex + "0046.cls;plain\n"},
                        {"0044.cls", kCaller},
                        {"0045.cls", kCallee},
                        {"0046.cls", plain},
                        {"0044.txt", kCallerEdited},
                        {"0045.txt", calleeEdited("Hello, world")},
                        {"0044.txt.new", callerListing("008B", "0093")},
                        {"0045.txt.new", calleeRecalculated("Hello, world")},
                        {"0046.txt.new", "01|0080|0080\n02|0082|0005|Plain and simple\n"}};
  writeAll(dir, before);
  const auto result = run(dir, {"-a"});
  EXPECT_EQ(result.output,
            "Error: listing 0044.txt.new, class 0044.cls: the call at [0082] lands at 0045:008B, "
            "but what it reached in 0045.cls (0045:008B) is at 0045:0092 in 0045.cls.new; "
            "recalculate it against the classes as they ship: z4calc -c 0044.txt -l (or z4calc "
            "-a). No class file written.\n"
            "Error: listing 0045.txt.new, class 0045.cls: the call at [008D] lands at 0044:0093, "
            "but what it reached in 0044.cls (0044:008D) is at 0044:008D in 0044.cls; 0044 is "
            "refused and ships as 0044.cls: once it compiles, run z4comp -a again. No class "
            "file written.\n"
            "Compiled 0046.cls.new new class file... Done!\n"
            "3 classes: 1 written, 2 refused (0044, 0045), 0 missing, 0 skipped.\n");
  EXPECT_EQ(result.exitStatus, 1);
  Files after = before;
  after["0046.cls.new"] =
      ClassBuilder().routineStart().string("Plain and simple").slot(0, 0x80).build();
  EXPECT_EQ(dir.files(), after);

  // With the call recalculated, the whole game is written.
  dir.write("0044.txt.new", callerRecalculated("Hello, world"));
  const auto again = run(dir, {"-a"});
  EXPECT_EQ(again.output,
            "Compiled 0044.cls.new new class file... Done!\n"
            "Compiled 0045.cls.new new class file... Done!\n"
            "Compiled 0046.cls.new new class file... Done!\n"
            "3 classes: 3 written, 0 refused, 0 missing, 0 skipped.\n");
  EXPECT_EQ(again.exitStatus, 0);
  EXPECT_EQ(dir.read("0044.cls.new"), callerBuilt("Hello, world"));
  EXPECT_EQ(dir.read("0045.cls.new"), calleeBuilt("Hello, world"));
}

// The same after a proven build of both: the refused 0044 ships as its
// earlier build, which still lands in the new 0045, so 0045 is written
// and the game stays proven.
TEST(Z4compGameProgram, ARefusedClassShipsAsItsEarlierBuildAndItsCalleeIsWritten) {
  TempDir dir;
  const Files before = {{"index.txt", kIndex},
                        {"0044.cls", kCaller},
                        {"0045.cls", kCallee},
                        {"0044.txt", kCallerEdited},
                        {"0045.txt", calleeEdited("Hello, world")},
                        {"0044.txt.new", callerListing("008B", "0093")},
                        {"0045.txt.new", calleeRecalculated("Hello, world")},
                        {"0044.cls.new", callerBuilt("Hello, world")},
                        {"0045.cls.new", calleeBuilt("Hello")}};
  writeAll(dir, before);
  const auto result = run(dir, {"-a"});
  EXPECT_EQ(result.output,
            "Error: listing 0044.txt.new, class 0044.cls: the call at [0082] lands at 0045:008B, "
            "but what it reached in 0045.cls (0045:008B) is at 0045:0092 in 0045.cls.new; "
            "recalculate it against the classes as they ship: z4calc -c 0044.txt -l (or z4calc "
            "-a). No class file written; 0044.cls.new, built before this edit, still ships.\n"
            "Compiled 0045.cls.new new class file... Done!\n"
            "2 classes: 1 written, 1 refused (0044), 0 missing, 0 skipped.\n");
  EXPECT_EQ(result.exitStatus, 1);
  Files after = before;
  after["0045.cls.new"] = calleeBuilt("Hello, world");
  EXPECT_EQ(dir.files(), after);
}

// A class the index does not name is in the game all the same: built
// alone, it leaves its caller's earlier build calling its old address, and
// the batch run, which compiles only the index's classes, says so too.
TEST(Z4compGameProgram, AClassTheIndexDoesNotNameIsProvenByTheBatchRun) {
  TempDir dir;
  const Files before = {{"index.txt", "h\nh\n0044.cls;caller\n"},
                        {"0044.cls", kCaller},
                        {"0045.cls", kCallee},
                        {"0044.txt", kCallerEdited},
                        {"0044.txt.new", callerRecalculated("Hello")},
                        {"0044.cls.new", callerBuilt("Hello")},
                        {"0045.txt", calleeEdited("Hello, world")},
                        {"0045.txt.new", calleeRecalculated("Hello, world")}};
  writeAll(dir, before);
  const auto alone = run(dir, {"0045.txt.new"});
  EXPECT_EQ(alone.output,
            "Compiled 0045.cls.new new class file... Done!\n"
            "Error: 0044.cls.new: the call at [0082] lands at 0045:008B, but what it reached in "
            "0045.cls (0045:008B) is at 0045:0092 in 0045.cls.new: run z4calc -c 0044.txt -l; "
            "z4comp 0044.txt.new.\n");
  EXPECT_EQ(alone.exitStatus, 1);
  Files after = before;
  after["0045.cls.new"] = calleeBuilt("Hello, world");
  EXPECT_EQ(dir.files(), after);

  const auto all = run(dir, {"-a"});
  EXPECT_EQ(all.output,
            "Error: listing 0044.txt.new, class 0044.cls: the call at [0082] lands at 0045:008B, "
            "but what it reached in 0045.cls (0045:008B) is at 0045:0092 in 0045.cls.new; "
            "recalculate it against the classes as they ship: z4calc -c 0044.txt -l (or z4calc "
            "-a). No class file written; 0044.cls.new, built before this edit, still ships.\n"
            "Error: 0044.cls.new: the call at [0082] lands at 0045:008B, but what it reached in "
            "0045.cls (0045:008B) is at 0045:0092 in 0045.cls.new: run z4calc -c 0044.txt -l; "
            "z4comp 0044.txt.new.\n"
            "1 class: 0 written, 1 refused (0044), 0 missing, 0 skipped.\n");
  EXPECT_EQ(all.exitStatus, 1);
  EXPECT_EQ(dir.files(), after);

  // Recalculated against the game as it ships, both are proven.
  dir.write("0044.txt.new", callerRecalculated("Hello, world"));
  const auto again = run(dir, {"-a"});
  EXPECT_EQ(again.output,
            "Compiled 0044.cls.new new class file... Done!\n"
            "1 class: 1 written, 0 refused, 0 missing, 0 skipped.\n");
  EXPECT_EQ(again.exitStatus, 0);
  EXPECT_EQ(dir.read("0044.cls.new"), callerBuilt("Hello, world"));
}

// An index line whose name differs from the file's in case names no file
// where names tell case: the class is in the game by its own name, and a
// later line naming it is no repeat. 0044 was built against the callee's
// earlier texts.
TEST(Z4compGameProgram, AnIndexLineInAnotherCaseLeavesTheClassInTheGame) {
  // A name in another case names the file itself where names tell no case.
  if (z4test::testingWindowsPrograms()) GTEST_SKIP() << "Windows names tell no case";
  struct Case {
    const char* name;
    std::string index;
    std::string output;
  };
  const std::string head =
      "Modified 0044.txt.new text file... No exists.\n"
      "Error: 0044.cls.new: the call at [0082] lands at 0045:008B, but what it reached in "
      "0045.cls (0045:008B) is at 0045:0092 in 0045.cls.new: run z4calc -c 0044.txt -l; z4comp "
      "0044.txt.new.\n"
      "Original 0045.CLS class file... No exists.\n";
  const Case cases[] = {
      {"another case only", "h\nh\n0044.cls;caller\n0045.CLS;callee\n",
       head + "2 classes: 0 written, 1 refused (0044), 1 missing, 0 skipped.\n"},
      {"another case, then the file's", "h\nh\n0044.cls;caller\n0045.CLS;gone\n0045.cls;callee\n",
       head + "Compiled 0045.cls.new new class file... Done!\n"
              "2 classes: 1 written, 1 refused (0044), 0 missing, 0 skipped.\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    writeAll(dir, {{"index.txt", c.index},
                   {"0044.cls", kCaller},
                   {"0045.cls", kCallee},
                   {"0044.txt", kCallerEdited},
                   {"0044.cls.new", callerBuilt("Hello")},
                   {"0045.cls.new", calleeBuilt("Hello, world")},
                   {"0045.txt", calleeEdited("Hello, world")},
                   {"0045.txt.new", calleeRecalculated("Hello, world")}});
    const auto result = run(dir, {"-a"});
    EXPECT_EQ(result.output, c.output) << c.name;
    EXPECT_EQ(result.exitStatus, 1) << c.name;
  }
}

// Two files of one class whose names differ only in case and whose bytes
// differ: which one the game gets depends on the system, so the game is
// not proven; with the same bytes they are one class.
TEST(Z4compGameProgram, ClassNamesDifferingOnlyInCaseAreOneClass) {
  const std::string plain = ClassBuilder().routineStart().string("Plain").slot(0, 0x80).build();
  const std::string other = ClassBuilder().routineStart().string("Other").slot(0, 0x80).build();
  const std::string clash =
      "Error: 0046.CLS and 0046.cls name one class but hold different bytes; remove or rename "
      "the one not in use. The game is not proven.\n";
  for (const bool sameBytes : {false, true}) {
    TempDir dir;
    writeAll(dir, {{"0044.cls", kCaller},
                   {"0045.cls", kCallee},
                   {"0045.cls.new", calleeBuilt("Hello")},
                   {"0046.cls", plain},
                   {"0046.CLS", sameBytes ? plain : other},
                   {"0044.txt.new", callerRecalculated("Hello")}});
    const auto result = run(dir, {"0044.txt.new"});
    EXPECT_EQ(result.output,
              "Compiled 0044.cls.new new class file... Done!\n" + (sameBytes ? "" : clash))
        << sameBytes;
    EXPECT_EQ(result.exitStatus, sameBytes ? 0 : 1) << sameBytes;
  }
}

// A class with a twin in another case is refused before anything is
// written: its earlier new class stays as it was, alone and in the batch.
TEST(Z4compGameProgram, AClassWithATwinInAnotherCaseWritesNothing) {
  const std::string plain = ClassBuilder().routineStart().string("Plain").slot(0, 0x80).build();
  const Files before = {
      {"index.txt", "h\nh\n0046.cls;plain\n"},
      {"0046.cls", plain},
      {"0046.CLS", plain + '\0'},
      {"0046.cls.new", ClassBuilder().routineStart().string("Plain!").slot(0, 0x80).build()},
      {"0046.txt.new", "01|0080|0080\n02|0082|0005|Plain, too\n"}};
  const std::string refusal =
      "Error: 0046.cls and 0046.CLS name one class but hold different bytes; remove or rename "
      "the one not in use. The game is not proven; no class file written; 0046.cls.new, built "
      "before this edit, still ships.\n";
  const struct {
    std::vector<std::string> args;
    std::string output;
  } runs[] = {{{"0046.txt.new"}, refusal},
              {{"-a"}, refusal + "1 class: 0 written, 1 refused (0046), 0 missing, 0 skipped.\n"}};
  for (const auto& r : runs) {
    TempDir dir;
    writeAll(dir, before);
    const auto result = run(dir, r.args);
    EXPECT_EQ(result.output, r.output) << r.args[0];
    EXPECT_EQ(result.exitStatus, 1) << r.args[0];
    EXPECT_EQ(dir.files(), before) << r.args[0];
  }
}

// An earlier new class that is no rebuild of its class is not proven: the
// refusal says so, and it stays as it was.
TEST(Z4compGameProgram, ARefusedClassWhoseEarlierBuildIsNoRebuildIsNamed) {
  TempDir dir;
  const Files before = {{"index.txt", kIndex},
                        {"0044.cls", kCaller},
                        {"0045.cls", kCallee},
                        {"0044.txt", kCallerEdited},
                        {"0045.txt", calleeEdited("Hello, world")},
                        {"0044.txt.new", callerListing("008B", "0093")},
                        {"0045.txt.new", calleeRecalculated("Hello, world")},
                        {"0044.cls.new", kCallee}};
  writeAll(dir, before);
  const auto result = run(dir, {"-a"});
  EXPECT_EQ(result.output,
            "Error: listing 0044.txt.new, class 0044.cls: the call at [0082] lands at 0045:008B, "
            "but what it reached in 0045.cls (0045:008B) is at 0045:0092 in 0045.cls.new; "
            "recalculate it against the classes as they ship: z4calc -c 0044.txt -l (or z4calc "
            "-a). No class file written; 0044.cls.new, built before this edit, still ships.\n"
            "Error: 0044.cls.new, against 0044.cls: the new code at 0082 is not the instruction "
            "of the original at [0082]; it is not a proven rebuild of it: run z4comp "
            "0044.txt.new again.\n"
            "Compiled 0045.cls.new new class file... Done!\n"
            "2 classes: 1 written, 1 refused (0044), 0 missing, 0 skipped.\n");
  EXPECT_EQ(result.exitStatus, 1);
  Files after = before;
  after["0045.cls.new"] = calleeBuilt("Hello, world");
  EXPECT_EQ(dir.files(), after);
}

// A class the run does not compile (it was never decompiled) that calls
// into a class whose target moved is named with what to run.
TEST(Z4compGameProgram, AClassWithoutAListingThatNoLongerLandsIsNamed) {
  TempDir dir;
  const Files before = {{"index.txt", kIndex},
                        {"0044.cls", kCaller},
                        {"0045.cls", kCallee},
                        {"0045.txt", calleeEdited("Hello, world")},
                        {"0045.txt.new", calleeListing("Hello, world", "0092", "008D")}};
  writeAll(dir, before);
  const auto result = run(dir, {"-a"});
  EXPECT_EQ(result.output,
            "Modified 0044.txt.new text file... No exists.\n"
            "Error: 0044.cls: the call at [0082] lands at 0045:008B, but what it reached in "
            "0045.cls (0045:008B) is at 0045:0092 in 0045.cls.new: run z4dec 0044.cls; z4calc "
            "-c 0044.txt -l; z4comp 0044.txt.new.\n"
            "Compiled 0045.cls.new new class file... Done!\n"
            "2 classes: 1 written, 1 refused (0044), 0 missing, 0 skipped.\n");
  EXPECT_EQ(result.exitStatus, 1);
  Files after = before;
  after["0045.cls.new"] = callee(0x8D, "Hello, world");
  EXPECT_EQ(dir.files(), after);
}

// A call into a class the folder does not have is not proven: a warning
// names it, and the batch run counts such classes. The game is every
// nnnn.cls of the folder, whether index.txt lists it or not.
TEST(Z4compGameProgram, CallsIntoClassesNotInTheFolderAreNamed) {
  const std::string listing = callerListing("008B", "0093");
  const std::string warning =
      "Warning: 0044.cls.new: the call at [0082] goes into class 0045, which is not in the "
      "folder; it is not proven.\n";
  {
    TempDir dir;
    writeAll(dir, {{"0044.cls", kCaller}, {"0044.txt.new", listing}});
    const auto result = run(dir, {"0044.txt.new"});
    EXPECT_EQ(result.output, "Compiled 0044.cls.new new class file... Done!\n" + warning);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(dir.read("0044.cls.new"), caller(0x8B, "Hi there"));
  }
  {
    // 0045.cls is there, but the index does not list it: it is in the
    // game all the same, and its call into 0044 no longer lands.
    TempDir dir;
    writeAll(dir, {{"index.txt", "h\nh\n0044.cls;caller\n"},
                   {"0044.cls", kCaller},
                   {"0045.cls", kCallee},
                   {"0044.txt.new", listing}});
    const auto result = run(dir, {"0044.txt.new"});
    EXPECT_EQ(result.output,
              "Compiled 0044.cls.new new class file... Done!\n"
              "Error: 0045.cls: the call at [008D] lands at 0044:008D, but what it reached in "
              "0044.cls (0044:008D) is at 0044:0093 in 0044.cls.new: run z4dec 0045.cls; z4calc "
              "-c 0045.txt -l; z4comp 0045.txt.new.\n");
    EXPECT_EQ(result.exitStatus, 1);
  }
  {
    TempDir dir;
    writeAll(dir, {{"index.txt", kIndex}, {"0044.cls", kCaller}, {"0044.txt.new", listing}});
    const auto result = run(dir, {"-a"});
    EXPECT_EQ(result.output,
              warning +
                  "Compiled 0044.cls.new new class file... Done!\n"
                  "Original 0045.cls class file... No exists.\n"
                  "1 class called into but not in the folder (0045); calls into them are not "
                  "proven.\n"
                  "2 classes: 1 written, 0 refused, 1 missing, 0 skipped.\n");
    EXPECT_EQ(result.exitStatus, 0);
  }
  {
    // Without index.txt the classes of the listing's own folder are read.
    TempDir dir;
    writeAll(dir, {{"game/0044.cls", kCaller},
                   {"game/0045.cls", kCallee},
                   {"0045.cls", callee(0x93, "Hello")},
                   {"game/0044.txt.new", callerListing("008B", "0093")}});
    const auto result = run(dir, {"game/0044.txt.new"});
    EXPECT_EQ(result.output,
              "Compiled game/0044.cls.new new class file... Done!\n"
              "Error: game/0045.cls: the call at [008D] lands at 0044:008D, but what it reached "
              "in game/0044.cls (0044:008D) is at 0044:0093 in game/0044.cls.new: run z4dec "
              "game/0045.cls; z4calc -c game/0045.txt -l; z4comp game/0045.txt.new.\n");
    EXPECT_EQ(result.exitStatus, 1);
  }
}

// A listing that is not there has nothing to refuse: the new class of an
// earlier run stays.
TEST(Z4compGameProgram, AMissingListingRemovesNothing) {
  const std::string earlier = callerBuilt("Hello");
  {
    TempDir dir;
    writeAll(dir, {{"0044.cls", kCaller}, {"0044.cls.new", earlier}});
    const auto before = dir.files();
    const auto result = run(dir, {"0044.txt.new"});
    EXPECT_EQ(result.output, "Error opening class 0044.txt.new for reading.\n");
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(dir.files(), before);
  }
  {
    TempDir dir;
    writeAll(dir, {{"index.txt", "h\nh\n0044.cls;caller\n"},
                   {"0044.cls", kCaller},
                   {"0044.cls.new", earlier}});
    const auto before = dir.files();
    const auto result = run(dir, {"-a"});
    EXPECT_EQ(result.output,
              "Modified 0044.txt.new text file... No exists.\n"
              "Warning: 0044.cls.new: the call at [0082] goes into class 0045, which is not in "
              "the folder; it is not proven.\n"
              "1 class called into but not in the folder (0045); calls into them are not "
              "proven.\n"
              "1 class: 0 written, 0 refused, 1 missing, 0 skipped.\n");
    EXPECT_EQ(dir.files(), before);
  }
}

}  // namespace
