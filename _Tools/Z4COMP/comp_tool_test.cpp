/*
 * Runs the built z4comp on small folders and compares its output, its exit status and the files
 * left behind with exact expectations. Many cases rest on one hand-built class, original(), its
 * recalculated listing kRecalculated and the class the two should give, rebuilt(); others build
 * classes whose jumps, calls or slots try one landing rule. The SampleChain fixture and the
 * upper-case test run z4dec, z4calc and z4comp over the sample game, each reading what the one
 * before wrote, so the order of those runs matters.
 */
#include "comp_tool.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>

#include "class_builder.h"
#include "files.h"
#include "format/listing.h"
#include "sample_game.h"

namespace z4comp {
namespace {

using z4test::ClassBuilder;
using z4test::TempDir;
using Files = std::map<std::string, std::string>;

// A class that calls a routine of its own: class 0044 unless `number` says
// otherwise.
std::string original(std::uint16_t number = 0x44) {
  // The code starts at 0080 and the addresses follow from the sizes: two bytes of routine start,
  // two of 08, then at 0084 the string with its opcode, two length bytes, five letters and a
  // terminator, nine bytes in all. That puts the second routine at 008D, the value the call and
  // slot 1 must carry. The call stays inside the class only while `number` is the number in the
  // class's file name.
  return ClassBuilder()
      .routineStart(2)
      .raw({0x08, 0x08})
      .string("Hello")
      .routineStart()
      .call(number, 0x8D)
      .raw({0x08, 0x08, 0x08})
      .slot(0, 0x80)
      .slot(1, 0x8D)
      .build();
}

// The second column keeps the old addresses and the string line its old length 0005; only the
// values that point at a routine move. "Hello, world" is seven characters longer than "Hello", so
// 008D becomes 0094 in the routine line and in the call.
const std::string kRecalculated =
    "01|0080|0080\n02|0084|0005|Hello, world\n01|008D|0094\n05|008F|0044:0094\n";

std::string rebuilt() {
  // Built from its parts and not by the tool, so the comparison is independent of it. 23 is the
  // size of the old code (2 + 2 + 9 + 2 + 5 + 3 bytes) and 7 the growth of the text, which both
  // length words take on.
  return ClassBuilder()
      .routineStart(2)
      .raw({0x08, 0x08})
      .string("Hello, world")
      .routineStart()
      .call(0x44, 0x94)
      .raw({0x08, 0x08, 0x08})
      .slot(0, 0x80)
      .slot(1, 0x94)
      .lengthWords(23 + 7, 23 + 0x20 + 7)
      .build();
}

using z4test::run;

// A recalculated listing is compiled only when its texts are what z4calc
// makes of the listing beside it now: compared by content, never by file
// times, and through table.txt as z4calc writes them.
TEST(Z4compProgram, RefusesAListingEditedAfterTheRecalculation) {
  const std::string stale =
      "Error: 0044.txt.new is not the recalculation of 0044.txt as it is now (line 2, the string "
      "at [0084], differs); edits belong in 0044.txt: run z4calc -c 0044.txt -l (or z4calc -a) "
      "again. No class file "
      "written.\n";
  struct Case {
    const char* name;
    Files extra;
    std::vector<std::string> args;
    std::string output;
  };
  // The last listing has the recalculated text unchanged and adds a string at 0090, so the check
  // must also notice a string line that the .txt.new lacks, not only a text that differs.
  const Case cases[] = {
      {"an edit after the recalculation",
       {{"0044.txt", "01|0080|0080\n02|0084|0005|Hello, world, again\n"}},
       {"0044.txt.new"},
       stale},
      {"the same in a batch run",
       {{"0044.txt", "01|0080|0080\n02|0084|0005|Hello, world, again\n"},
        {"index.txt", "h\nh\n0044.cls;door\n"}},
       {"-a"},
       stale + "1 class: 0 written, 1 refused (0044), 0 missing, 0 skipped.\n"},
      {"a string line the recalculation does not have",
       {{"0044.txt", "01|0080|0080\n02|0084|0005|Hello, world\n02|0090|0001|x\n"}},
       {"0044.txt.new"},
       "Error: 0044.txt.new is not the recalculation of 0044.txt as it is now (line 3, the "
       "string at [0090], is not in 0044.txt.new); edits belong in 0044.txt: run z4calc -c "
       "0044.txt -l (or z4calc -a) "
       "again. No class file written.\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.write("0044.cls", original());
    dir.write("0044.txt.new", kRecalculated);
    for (const auto& [name, data] : c.extra) dir.write(name, data);
    // The folder must be the same after the run: no class file written and no input altered.
    const auto before = dir.files();
    const auto result = run(dir, Z4COMP_PATH, c.args);
    EXPECT_EQ(result.output, c.output) << c.name;
    EXPECT_EQ(result.exitStatus, 1) << c.name;
    EXPECT_EQ(dir.files(), before) << c.name;
  }
}

TEST(Z4compProgram, AListingOfTheSameTextsIsCompiledWhateverItsTime) {
  TempDir dir;
  dir.write("0044.cls", original());
  dir.write("0044.txt.new", kRecalculated);
  // The routine line still says 008D and there is no call line: only the string texts count in the
  // comparison with the .txt.new.
  dir.write("0044.txt", "01|0080|0080\n02|0084|0005|Hello, world\n01|008D|008D\n");
  // The listing is made five seconds newer than its recalculation, as saving it again unchanged
  // would do. A check by file times would refuse it.
  const auto later =
      std::filesystem::last_write_time(dir.file("0044.txt.new")) + std::chrono::seconds(5);
  std::filesystem::last_write_time(dir.file("0044.txt"), later);
  const auto result = run(dir, Z4COMP_PATH, {"0044.txt.new"});
  EXPECT_EQ(result.output, "Compiled 0044.cls.new new class file... Done!\n");
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(dir.read("0044.cls.new"), rebuilt());
  // A character typed through table.txt is compared as the game gets it.
  dir.write("table.txt", "2C #\n");
  // table.txt gives # the byte 2C, the comma, so "Hello# world" becomes "Hello, world" and matches
  // the text of the .txt.new.
  dir.write("0044.txt", "01|0080|0080\n02|0084|0005|Hello# world\n");
  EXPECT_EQ(run(dir, Z4COMP_PATH, {"0044.txt.new"}).output,
            "Compiled 0044.cls.new new class file... Done!\n");
}

// A listing saved as UTF-8 is compared as z4calc writes it: through
// charmap.txt (here byte 2C, the comma, is the game's é).
TEST(Z4compProgram, AListingSavedAsUtf8IsComparedAsTheGameGetsIt) {
  // The é is two bytes in the listing, C3 A9, and one in the game once charmap.txt maps it to 2C.
  // The line then stands for "Hello, world" and agrees with kRecalculated, which holds the comma
  // itself.
  const std::string utf8 = "01|0080|0080\n02|0084|0005|Hello\xC3\xA9 world\n";
  const std::string head =
      "Error: 0044.txt.new is not the recalculation of 0044.txt as it is now (line 2, the string "
      "at [0084], ";
  const std::string again =
      "); edits belong in 0044.txt: run z4calc -c 0044.txt -l (or z4calc -a) again. No class "
      "file written.\n";
  struct Case {
    const char* name;
    std::string charmap;  // empty: none
    std::string listing;
    std::string output;  // empty: compiled
  };
  // The second map gives ñ the byte 2E, so its text becomes "Hello. world" and differs. With no
  // map or a broken one the text cannot be compared, and the run is refused instead of compiled
  // unchecked.
  const Case cases[] = {
      {"through charmap.txt", "2C=\xC3\xA9\n", utf8, ""},
      {"another letter of the map", "2C=\xC3\xA9\n2E=\xC3\xB1\n",
       "01|0080|0080\n02|0084|0005|Hello\xC3\xB1 world\n", head + "differs" + again},
      {"without charmap.txt", "", utf8,
       head +
           "cannot go into the game: the text is UTF-8, as an editor saves it, with the "
           "character \xC3\xA9 (U+00E9), and there is no charmap.txt to say which byte of the "
           "game each character is; add charmap.txt (lines XX=c), or save the listing in the "
           "game's 8-bit encoding" +
           again},
      {"a broken charmap.txt", "2C=ab\n", utf8,
       "Error: charmap.txt line 1 is not of the form XX=c (two hexadecimal digits, '=', one "
       "character); the map is not used.\nError: 0044.txt.new cannot be checked against "
       "0044.txt, whose line 2 is saved as UTF-8, without charmap.txt. No class file written.\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.write("0044.cls", original());
    dir.write("0044.txt.new", kRecalculated);
    dir.write("0044.txt", c.listing);
    if (!c.charmap.empty()) dir.write("charmap.txt", c.charmap);
    Files want = dir.files();
    const auto result = run(dir, Z4COMP_PATH, {"0044.txt.new"});
    if (c.output.empty()) {
      EXPECT_EQ(result.output, "Compiled 0044.cls.new new class file... Done!\n") << c.name;
      EXPECT_EQ(result.exitStatus, 0) << c.name;
      want["0044.cls.new"] = rebuilt();
    } else {
      EXPECT_EQ(result.output, c.output) << c.name;
      EXPECT_EQ(result.exitStatus, 1) << c.name;
    }
    EXPECT_EQ(dir.files(), want) << c.name;
  }
}

// No 0044.txt lies in the folder, so there is nothing to compare the recalculated listing with;
// its absence must not stop the compile.
TEST(Z4compProgram, SingleRun) {
  TempDir dir;
  dir.write("0044.cls", original());
  dir.write("0044.txt.new", kRecalculated);
  const auto result = run(dir, Z4COMP_PATH, {"0044.txt.new"});
  EXPECT_EQ(result.output, "Compiled 0044.cls.new new class file... Done!\n");
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(dir.files(), (Files{{"0044.cls", original()},
                                {"0044.txt.new", kRecalculated},
                                {"0044.cls.new", rebuilt()}}));
}

// The folder's name holds .txt as well. Replacing the first .txt of the whole path would give
// old.cls.d/0044.txt.new and miss the class beside the listing.
TEST(Z4compProgram, TheFileNamePartDecidesTheNames) {
  TempDir dir;
  dir.write("old.txt.d/0044.cls", original());
  dir.write("old.txt.d/0044.txt.new", kRecalculated);
  EXPECT_EQ(run(dir, Z4COMP_PATH, {"old.txt.d/0044.txt.new"}).output,
            "Compiled old.txt.d/0044.cls.new new class file... Done!\n");
  EXPECT_EQ(dir.read("old.txt.d/0044.cls.new"), rebuilt());
  // A listing that was never recalculated is read as it is.
  dir.write("0045.cls", original(0x45));
  // The text keeps its old length, so nothing moves and the result is the class byte for byte.
  dir.write("0045.txt", "01|0080|0080\n02|0084|0005|Hello\n");
  EXPECT_EQ(run(dir, Z4COMP_PATH, {"0045.txt"}).output,
            "Compiled 0045.cls.new new class file... Done!\n");
  EXPECT_EQ(dir.read("0045.cls.new"), original(0x45));
}

TEST(Z4compProgram, AListingFromAWindowsEditorGivesTheSameClass) {
  TempDir dir;
  dir.write("0044.cls", original());
  // The listing gets a UTF-8 byte order mark, a carriage return before every line feed and blank
  // lines at the end. None of them may reach a text or count as an entry, or the class would
  // differ from rebuilt().
  std::string windows = "\xEF\xBB\xBF";
  for (char c : kRecalculated) windows += c == '\n' ? std::string("\r\n") : std::string(1, c);
  dir.write("0044.txt.new", windows + "\r\n\r\n");  // and blank lines at the end
  EXPECT_EQ(run(dir, Z4COMP_PATH, {"0044.txt.new"}).output,
            "Compiled 0044.cls.new new class file... Done!\n");
  EXPECT_EQ(dir.read("0044.cls.new"), rebuilt());
}

TEST(Z4compProgram, NamesLongerThan255Characters) {
  TempDir dir;
  // Each folder name has 150 characters, within the 255 that common file systems allow for one
  // name, while the whole path passes 300. Code that held a path to 255 characters would cut it.
  const std::string folder = std::string(150, 'a') + "/" + std::string(150, 'b');
  dir.write(folder + "/0044.cls", original());
  dir.write(folder + "/0044.txt.new", kRecalculated);
  EXPECT_EQ(run(dir, Z4COMP_PATH, {folder + "/0044.txt.new"}).output,
            "Compiled " + folder + "/0044.cls.new new class file... Done!\n");
  EXPECT_EQ(dir.read(folder + "/0044.cls.new"), rebuilt());
}

TEST(Z4compProgram, RefusedRunsWriteNothing) {
  struct Case {
    const char* name;
    std::string argument;
    Files before;
    std::string output;
  };
  // The first name has .txt in its folder part alone, which does not count. In the listing
  // recalculated twice the growth of 7 was added two times: 008D became 0094 and then 009B, while
  // the class allows only 0094. The 100-byte class comes with an empty listing, so that no line of
  // the listing can be the cause of the refusal.
  const Case cases[] = {
      {"no .txt in the file-name part",
       "x.txt/0044",
       {{"x.txt/0044", kRecalculated}},
       "Error: listing name x.txt/0044 has no .txt in it; nothing written.\n"},
      {"missing listing",
       "0044.txt.new",
       {{"0044.cls", original()}},
       "Error opening class 0044.txt.new for reading.\n"},
      {"missing class",
       "0044.txt.new",
       {{"0044.txt.new", kRecalculated}},
       "Error opening 0044.cls class file for reading.\n"},
      {"listing recalculated twice",
       "0044.txt.new",
       {{"0044.cls", original()},
        {"0044.txt.new",
         "01|0080|0080\n02|0084|0005|Hello, world\n01|008D|009B\n05|008F|0044:009B\n"}},
       "Error: listing 0044.txt.new does not match class 0044.cls at [008D]: the routine value "
       "is 009B where 0094 was expected (is the listing recalculated, and only once?); no "
       "class file written.\n"},
      {"listing that does not fit",
       "0044.txt.new",
       {{"0044.cls", original()},
        {"0044.txt.new", "02|0084|0005|" + std::string(9000, 'x') + "\n"}},
       "Error: line 1 of listing 0044.txt.new holds a text longer than 8191 characters; it is "
       "not read.\n"},
      {"short class file with an empty listing",
       "0044.txt.new",
       {{"0044.cls", std::string(100, '\0')}, {"0044.txt.new", ""}},
       "Error: class file 0044.cls is shorter than 140 bytes; no class file written.\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    for (const auto& [name, data] : c.before) dir.write(name, data);
    const auto result = run(dir, Z4COMP_PATH, {c.argument});
    EXPECT_EQ(result.output, c.output) << c.name;
    EXPECT_EQ(result.exitStatus, 1) << c.name;
    EXPECT_EQ(dir.files(), c.before) << c.name;
  }
}

// The earlier new class was proven with the game it was built in: a
// refusal leaves it shipping, and says so.
TEST(Z4compProgram, ARefusedClassLeavesItsEarlierNewClassShipping) {
  TempDir dir;
  dir.write("0044.cls", original());
  dir.write("0044.txt.new",
            "01|0080|0080\n02|0084|0005|Hello, world\n01|008D|009B\n05|008F|0044:009B\n");
  // These bytes are no class at all: the run has to leave the file untouched and mention it,
  // whatever it holds.
  dir.write("0044.cls.new", "old");
  const auto before = dir.files();
  const auto result = run(dir, Z4COMP_PATH, {"0044.txt.new"});
  EXPECT_EQ(result.output,
            "Error: listing 0044.txt.new does not match class 0044.cls at [008D]: the routine "
            "value is 009B where 0094 was expected (is the listing recalculated, and only "
            "once?); no class file written; 0044.cls.new, built before this edit, still "
            "ships.\n");
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(dir.files(), before);
}

// A routine that two slots name and a call into the class calls, after a
// string: the routine is at `routine`.
std::string calledTwice(const std::string& text, std::uint16_t routine) {
  // The caller must pass an address that agrees with the text: 0080 plus two bytes of routine
  // start, three of string opcode and length, the text and its terminator. "Hello" gives 008B,
  // "Hello!" gives 008C.
  return ClassBuilder()
      .routineStart()
      .string(text)
      .routineStart()
      .call(0x44, routine)
      .slot(0, routine)
      .slot(7, routine)
      .build();
}

// The landing proof: listings that pass every line check and would still
// give a class whose jumps, calls or slots land elsewhere.
TEST(Z4compProgram, TheLandingProofRefusesWhatWouldLandElsewhere) {
  struct Case {
    const char* name;
    std::string original;
    std::string listingName;
    std::string listing;
    std::string output;
  };
  // A jump over a string to an instruction that is no routine start: only
  // the proof sees that the jump of an unrecalculated listing lands short.
  const std::string jumpOver =
      ClassBuilder().routineStart().jump52(6).string("Hi").raw({0x08, 0x08}).build();
  const std::string called = calledTwice("Hello", 0x8B);
  // In jumpOver the 0x52 jump at 0082 is three bytes long and its operand counts from the byte
  // after it: 0085 + 6 = 008B, just behind the string. "Hi there" is six characters longer, so
  // that byte moves to 0091, and an operand left at 6 lands inside the text. Deleting the jump's
  // line leaves the same operand in place. In the call case "Hello!" pushes the routine to 008C,
  // while the operand stays at 008B, now the string's terminator.
  const Case cases[] = {
      {"an edited listing that was never recalculated", jumpOver, "0044.txt",
       "01|0080|0080\n03|0082|0006\n02|0085|0002|Hi there\n",
       "Error: listing 0044.txt, class 0044.cls: jump at [0082] lands at 008B, inside the "
       "string at [0085]; it should land at 0091. No class file written.\n"},
      {"the jump line retyped as out of range", jumpOver, "0044.txt.new",
       "01|0080|0080\n08|0082|0006\n02|0085|0002|Hi there\n",
       "Error: listing 0044.txt.new does not match class 0044.cls at [0082]: entry type 08 is "
       "for a jump that leaves the class, but this one lands at 008B, inside it; no class file "
       "written.\n"},
      {"the jump line deleted", jumpOver, "0044.txt.new", "01|0080|0080\n02|0085|0002|Hi there\n",
       "Error: listing 0044.txt.new, class 0044.cls: jump at [0082] lands at 008B, inside the "
       "string at [0085]; it should land at 0091. No class file written.\n"},
      {"a call operand edited by hand", called, "0044.txt.new",
       "01|0080|0080\n02|0082|0005|Hello!\n01|008B|008C\n05|008D|0044:008B\n",
       "Error: listing 0044.txt.new, class 0044.cls: call at [008D] lands at 008B, inside the "
       "string at [0082]; it should land at 008C. No class file written.\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.write("0044.cls", c.original);
    dir.write(c.listingName, c.listing);
    const auto result = run(dir, Z4COMP_PATH, {c.listingName});
    EXPECT_EQ(result.output, c.output) << c.name;
    EXPECT_FALSE(dir.exists("0044.cls.new")) << c.name;
  }
}

// Every transfer inside a class lands by the offset rule, not only those
// aimed at routine starts: a call into the class at an instruction that
// starts no routine, a 0x75 jump at a string's length word, a jump into a
// text. Each listing that moves it wrongly is refused, the right one
// compiles.
TEST(Z4compProgram, EveryTransferInsideTheClassIsProved) {
  // The string takes 0082 to 0087, so the call aims at the lone 08 at 0088, where no routine
  // starts. With "Hi there" that byte is at 008E, and no routine line tells that the call has to
  // follow it.
  const std::string callMid =
      ClassBuilder().routineStart().string("Hi").raw({0x08}).call(0x44, 0x88).build();
  // The 0x75 jump counts from its own first byte, unlike the 0x52 jump: 0082 + 6 = 0088, the
  // length word of the string at 0087. That word lies before the text and stays put when the text
  // grows, so an operand raised to 000C lands wrongly at 008E.
  const std::string jumpAtLength =
      ClassBuilder().routineStart().jump75(6).string("Hi").raw({0x08}).build();
  // The jump lands at 0085 + 4 = 0089, the second letter of "Hi". A place inside a changed text
  // has no counterpart in the new one, so changing that string is refused. The string at 008B
  // comes after the target, and its growth leaves the jump alone.
  const std::string jumpIntoText =
      ClassBuilder().routineStart().jump52(4).string("Hi").string("Yo").raw({0x08}).build();
  struct Case {
    const char* name;
    std::string original;
    std::string listing;
    std::string output;  // empty: compiled
  };
  const Case cases[] = {
      {"a call not moved", callMid, "01|0080|0080\n02|0082|0002|Hi there\n05|0089|0044:0088\n",
       "Error: listing 0044.txt.new, class 0044.cls: call at [0089] lands at 0088, inside the "
       "string at [0082]; it should land at 008E. No class file written.\n"},
      {"the call moved", callMid, "01|0080|0080\n02|0082|0002|Hi there\n05|0089|0044:008E\n", ""},
      {"a 0x75 jump given its string's growth", jumpAtLength,
       "01|0080|0080\n10|0082|000C\n02|0087|0002|Hi there\n",
       "Error: listing 0044.txt.new, class 0044.cls: jump at [0082] lands at 008E, inside the "
       "string at [0087]; it should land at 0088. No class file written.\n"},
      {"the 0x75 jump kept", jumpAtLength, "01|0080|0080\n10|0082|0006\n02|0087|0002|Hi there\n",
       ""},
      {"a jump into a text that changed", jumpIntoText,
       "01|0080|0080\n03|0082|0004\n02|0085|0002|Hi there\n02|008B|0002|Yo\n",
       "Error: listing 0044.txt.new, class 0044.cls: jump at [0082] lands at 0089, inside the "
       "text of the string at [0085], which changed; keep that text as it was or aim it "
       "elsewhere. No class file written.\n"},
      {"a jump into a text that stayed", jumpIntoText,
       "01|0080|0080\n03|0082|0004\n02|0085|0002|Hi\n02|008B|0002|Yo there\n", ""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.write("0044.cls", c.original);
    dir.write("0044.txt.new", c.listing);
    const auto result = run(dir, Z4COMP_PATH, {"0044.txt.new"});
    EXPECT_EQ(result.output,
              c.output.empty() ? "Compiled 0044.cls.new new class file... Done!\n" : c.output)
        << c.name;
    EXPECT_EQ(result.exitStatus, c.output.empty() ? 0 : 1) << c.name;
    EXPECT_EQ(dir.exists("0044.cls.new"), c.output.empty()) << c.name;
  }
}

TEST(Z4compProgram, EverySlotOfAMovedRoutineIsProvedToLand) {
  TempDir dir;
  // Both slots and the call hold 008B, so one moved routine has to be carried to three places.
  // Comparing all bytes with the class built for 008C shows that slot 7 moved along with slot 0.
  dir.write("0044.cls", calledTwice("Hello", 0x8B));
  dir.write("0044.txt.new", "01|0080|0080\n02|0082|0005|Hello!\n01|008B|008C\n05|008D|0044:008C\n");
  const auto result = run(dir, Z4COMP_PATH, {"0044.txt.new"});
  EXPECT_EQ(result.output, "Compiled 0044.cls.new new class file... Done!\n");
  EXPECT_EQ(dir.read("0044.cls.new"), calledTwice("Hello!", 0x8C));
}

// A write that fails names the new class file, never the temporary file
// its bytes were staged in, in the single run and in the batch run.
TEST(Z4compProgram, UnwritableNewClassFile) {
  namespace fs = std::filesystem;
  const std::string refused = "Error opening 0044.cls.new class file for writing.\n";
  const std::string batchEnd = "1 class: 0 written, 1 refused (0044), 0 missing, 0 skipped.\n";
  struct Case {
    const char* name;
    bool readOnlyFolder;  // else a folder stands where the new class goes
    std::string arg;
    std::string output;
  };
  const std::vector<Case> cases = {
      {"folder in the way", false, "0044.txt.new", refused},
      {"folder in the way, -a", false, "-a", refused + batchEnd},
      {"read-only folder", true, "0044.txt.new", refused},
      {"read-only folder, -a", true, "-a", refused + batchEnd},
  };
  for (const Case& c : cases) {
    TempDir dir;
    // Permission bits do not bind root; a read-only file system does.
    const bool root = geteuid() == 0;
    std::optional<z4test::SmallDisk> disk;
    // The disk is made before the files are written and turned read-only after, since nothing
    // could be put on it later. Where none is available the case is passed over.
    if (c.readOnlyFolder && root) {
      disk.emplace(dir.path(), 256 * 1024);
      if (!disk->available()) continue;
    }
    dir.write("index.txt", "h\nh\n0044.cls;door\n");
    dir.write("0044.cls", original());
    dir.write("0044.txt.new", kRecalculated);
    if (!c.readOnlyFolder) {
      fs::create_directory(dir.file("0044.cls.new"));
    } else if (root) {
      disk->makeReadOnly();
    } else {
      // Reading and entering the folder stay allowed, so the inputs can still be opened and only
      // creating files is denied.
      fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    }
    const auto result = run(dir, Z4COMP_PATH, {c.arg});
    // Write permission comes back before the checks, since without it the folder's entries could
    // not be deleted.
    if (c.readOnlyFolder && !root) fs::permissions(dir.path(), fs::perms::owner_all);
    EXPECT_EQ(result.output, c.output) << c.name;
    EXPECT_EQ(result.exitStatus, 1) << c.name;
    // The three are index.txt, the class and the listing; a staged file left by the failed write
    // would be a fourth.
    EXPECT_EQ(dir.files().size(), 3u) << c.name;
  }
}

TEST(Z4compProgram, BatchOverTheIndex) {
  TempDir dir;
  dir.write("index.txt",
            "h\nh\n0043.cls;no class\n0044.cls;door\n0045.cls;no listing\nsub/0046.cls;x\n"
            "0047.CLS;y\n0044.cls;again\n0048.cls;last line");
  dir.write("0044.cls", original());
  dir.write("0044.txt.new", kRecalculated);
  dir.write("0045.cls", original(0x45));
  dir.write("0047.CLS", original(0x47));
  dir.write("0048.cls", original(0x48));
  dir.write("0048.txt.new", "");
  dir.write(".z4tmp99-3", "left by a run stopped before its renames");
  const auto before = dir.files();
  const auto result = run(dir, Z4COMP_PATH, {"-a"});
  EXPECT_EQ(result.output,
            "Removed 1 temporary file that an interrupted run left.\n"
            "Original 0043.cls class file... No exists.\n"
            "Compiled 0044.cls.new new class file... Done!\n"
            "Modified 0045.txt.new text file... No exists.\n"
            "Index line 6: sub/0046.cls is not a file of the current folder; skipped.\n"
            "Modified 0047.TXT.new text file... No exists.\n"
            "Index line 8: 0044.cls is listed again; skipped.\n"
            "Compiled 0048.cls.new new class file... Done!\n"
            "7 classes: 2 written, 0 refused, 3 missing, 2 skipped.\n");
  // Missing and skipped classes do not make the batch fail; a refused one gives status 1, as in
  // the tests above.
  EXPECT_EQ(result.exitStatus, 0);
  Files after = before;
  after.erase(".z4tmp99-3");  // the batch run clears what stopped runs left
  after["0044.cls.new"] = rebuilt();
  after["0048.cls.new"] = original(0x48);  // an empty listing gives a copy
  EXPECT_EQ(dir.files(), after);
}

// Without the list of classes the batch cannot begin, and its status is 255, apart from the 1 of a
// run that refused a class.
TEST(Z4compProgram, BatchWithoutIndex) {
  TempDir dir;
  const auto result = run(dir, Z4COMP_PATH, {"-a"});
  EXPECT_EQ(result.output, "Error opening index.txt file for reading.\n");
  EXPECT_EQ(result.exitStatus, 255);
}

// The sample game through z4dec, z4calc and z4comp, as a user runs them.
class SampleChain : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& [name, bytes] : z4sample::sampleGame()) dir_.write(name, bytes);
  }
  // The edit has to come between z4dec, which writes the listings, and z4calc, which reads them:
  // earlier it would be overwritten, later it would not be recalculated. ASSERT_EQ works only in a
  // function that returns void, and on failure leaves this helper alone, not the test that called
  // it.
  void runChain(bool edit) {
    ASSERT_EQ(run(dir_, Z4DEC_PATH, {"-a"}).exitStatus, 0);
    if (edit) {
      for (const char* name : {"0044.txt", "0045.txt", "0046.txt"}) {
        dir_.write(name, z4sample::editListing(dir_.read(name)));
      }
    }
    ASSERT_EQ(run(dir_, Z4CALC_PATH, {"-a"}).exitStatus, 0);
    const auto compiled = run(dir_, Z4COMP_PATH, {"-a"});
    ASSERT_EQ(compiled.exitStatus, 0);
    EXPECT_EQ(compiled.output.find("Error"), std::string::npos) << compiled.output;
  }
  TempDir dir_;
};

// With no text changed no address moves, so the three tools together must give back the same
// bytes; anything lost between class and listing shows here.
TEST_F(SampleChain, UneditedChainGivesBackEveryClass) {
  runChain(false);
  for (const char* name : {"0044", "0045", "0046"}) {
    EXPECT_EQ(dir_.read(std::string(name) + ".cls.new"), dir_.read(std::string(name) + ".cls"))
        << name;
  }
  // Class 0001 is never recalculated, so it has no listing to compile.
  EXPECT_FALSE(dir_.exists("0001.cls.new"));
}

// z4calc -a leaves class 0001 as it is; z4comp -a counts it as z4calc does,
// and compiles it like any other once it has a recalculated listing.
TEST_F(SampleChain, Class0001IsSkippedByBothBatchRunsUntilRecalculatedByHand) {
  ASSERT_EQ(run(dir_, Z4DEC_PATH, {"-a"}).exitStatus, 0);
  const auto calc = run(dir_, Z4CALC_PATH, {"-a"});
  const auto comp = run(dir_, Z4COMP_PATH, {"-a"});
  // One summary serves both tools, since they must count alike. After z4calc -a class 0001 has no
  // .txt.new, and z4comp counts it as skipped, not as missing.
  const std::string summary = "7 classes: 6 written, 0 refused, 0 missing, 1 skipped.\n";
  EXPECT_TRUE(calc.output.ends_with(summary)) << calc.output;
  EXPECT_TRUE(comp.output.ends_with(summary)) << comp.output;
  EXPECT_NE(comp.output.find("Modified 0001.txt.new text file... No exists.\n"
                             "Class 0001 skipped: z4calc -a does not recalculate classes 0000 "
                             "and 0001; to change it, run z4calc -c 0001.txt -l first.\n"),
            std::string::npos)
      << comp.output;
  EXPECT_EQ(comp.exitStatus, 0);

  // The single run does make 0001.txt.new, and the batch then treats class 0001 like the others:
  // seven written, none skipped. Its listing was not edited, so the new class equals the old one.
  ASSERT_EQ(run(dir_, Z4CALC_PATH, {"-c", "0001.txt", "-l"}).exitStatus, 0);
  const auto again = run(dir_, Z4COMP_PATH, {"-a"});
  EXPECT_TRUE(again.output.ends_with("7 classes: 7 written, 0 refused, 0 missing, 0 skipped.\n"))
      << again.output;
  EXPECT_EQ(dir_.read("0001.cls.new"), dir_.read("0001.cls"));
}

TEST_F(SampleChain, EditedClassesDecompileToTheEditedTexts) {
  runChain(true);
  for (const std::string name : {"0044", "0045", "0046"}) {
    // The new class goes under its plain name into a folder of its own, so that z4dec writes the
    // listing there and not over the edited one.
    dir_.write("rebuilt/" + name + ".cls", dir_.read(name + ".cls.new"));
    run(dir_, Z4DEC_PATH, {"rebuilt/" + name + ".cls"});
    const auto edited = z4::parseListing(dir_.read(name + ".txt.new"), "edited").value();
    const auto again = z4::parseListing(dir_.read("rebuilt/" + name + ".txt"), "again").value();
    // The entries are paired by position, so the counts must agree before the loop may index both
    // lists.
    ASSERT_EQ(again.size(), edited.size()) << name;
    for (std::size_t i = 0; i < edited.size(); ++i) {
      EXPECT_EQ(again[i].type, edited[i].type) << name << " entry " << i;
      if (edited[i].type == 2) {
        EXPECT_EQ(again[i].text, edited[i].text) << name << " entry " << i;
      }
      if (edited[i].type == 1) {
        EXPECT_EQ(again[i].address, edited[i].routine) << name << " entry " << i;
      }
    }
  }
}

// A game whose files are upper case, as games of this age ship them: every
// derived name follows the case of the piece it replaces.
TEST(UpperCaseGame, RunsThroughTheWholeChain) {
  TempDir dir;
  const auto game = z4sample::sampleGame();
  // 0044.CLS has to lead to 0044.TXT, 0044.TXT.new and 0044.CLS.new. Where the file system tells
  // upper from lower case, a name derived in the wrong case would not be found.
  std::string index = "Zyndra 4\n----\n";
  for (const char* number : {"0044", "0045", "0046"}) {
    dir.write(std::string(number) + ".CLS", game.at(std::string(number) + ".cls"));
    index += std::string(number) + ".CLS;class\n";
  }
  dir.write("index.txt", index);
  dir.write("table.txt", game.at("table.txt"));
  EXPECT_EQ(run(dir, Z4DEC_PATH, {"-a"}).exitStatus, 0);
  for (const char* name : {"0044.TXT", "0045.TXT", "0046.TXT"}) {
    dir.write(name, z4sample::editListing(dir.read(name)));
  }
  const auto calc = run(dir, Z4CALC_PATH, {"-a"});
  EXPECT_EQ(calc.exitStatus, 0) << calc.output;
  EXPECT_EQ(calc.output.find("Not Found"), std::string::npos) << calc.output;
  const auto comp = run(dir, Z4COMP_PATH, {"-a"});
  EXPECT_EQ(comp.exitStatus, 0) << comp.output;
  // The counts are checked as well as the status, because a batch with missing files still ends
  // with status 0.
  EXPECT_NE(comp.output.find("3 classes: 3 written, 0 refused, 0 missing, 0 skipped."),
            std::string::npos)
      << comp.output;
  // The same bytes as the chain over lower-case names.
  TempDir lower;
  // This folder gets the whole sample game with its own index and the same edit, so equal classes
  // show that the case of the names has no effect on the bytes.
  for (const auto& [name, bytes] : game) lower.write(name, bytes);
  run(lower, Z4DEC_PATH, {"-a"});
  for (const char* name : {"0044.txt", "0045.txt", "0046.txt"}) {
    lower.write(name, z4sample::editListing(lower.read(name)));
  }
  run(lower, Z4CALC_PATH, {"-a"});
  run(lower, Z4COMP_PATH, {"-a"});
  for (const std::string number : {"0044", "0045", "0046"}) {
    EXPECT_EQ(dir.read(number + ".CLS.new"), lower.read(number + ".cls.new")) << number;
  }
}

}  // namespace
}  // namespace z4comp
