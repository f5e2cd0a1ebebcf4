// The guards of the recalculate tool, through the real program: a listing
// that does not match its class, a refused class that leaves no earlier
// result, files read as a user saved them, and the lookups into other
// classes.
#include <gtest/gtest.h>

#include <filesystem>

#include "class_builder.h"
#include "files.h"

namespace {

using z4test::ClassBuilder;
using z4test::TempDir;
using Files = std::map<std::string, std::string>;
using namespace std::string_literals;

const std::string kNoTable = "Error opening table.txt for reading (optional).\n";

z4test::RunResult z4calc(const TempDir& dir, const std::vector<std::string>& args) {
  return z4test::runProgram(dir, Z4CALC_PATH, args);
}

// A routine, a jump over a string to the next routine, a call into it.
std::string doorClass() {
  return ClassBuilder()
      .routineStart()    // 0080
      .jump52(0x0006)    // 0082: lands on 008B
      .string("Hi")      // 0085
      .routineStart()    // 008B
      .call(0x44, 0x8B)  // 008D
      .build();
}
const std::string kDoorListing =
    "01|0080|0080\n03|0082|0006\n02|0085|0002|Hi\n01|008B|008B\n05|008D|0044:008B\n";

TEST(Z4calcGuards, EveryNumberIsCheckedAgainstTheClass) {
  struct Case {
    const char* name;
    std::string listing;
    std::string output;
    std::string result;  // the .txt.new, empty when none is written
  };
  const std::string onlyTexts =
      "; only the texts of string lines may be edited. Nothing written.\n";
  const Case cases[] = {
      {"an edited text",
       "01|0080|0080\n03|0082|0006\n02|0085|0002|Hi there\n01|008B|008B\n05|008D|0044:008B\n",
       kNoTable,
       "01|0080|0080\n03|0082|000C\n02|0085|0002|Hi there\n01|008B|0091\n05|008D|0044:0091\n"},
      {"an offset typed by hand",
       "01|0080|0080\n03|0082|0007\n02|0085|0002|Hi\n01|008B|008B\n05|008D|0044:008B\n",
       kNoTable + "Error: 0044.txt line 2 reads 03|0082|0007 where 0044.cls gives 03|0082|0006" +
           onlyTexts,
       ""},
      {"a stated length changed",
       "01|0080|0080\n03|0082|0006\n02|0085|0003|Hi\n01|008B|008B\n05|008D|0044:008B\n",
       kNoTable + "Error: 0044.txt line 3 reads 02|0085|0003 where 0044.cls gives 02|0085|0002" +
           onlyTexts,
       ""},
      {"a line the class does not have", kDoorListing + "03|0092|0001\n",
       kNoTable + "Error: 0044.txt line 6 reads 03|0092|0001, a line 0044.cls does not have" +
           onlyTexts,
       ""},
      {"a repeated line", kDoorListing + "01|008B|008B\n",
       kNoTable + "Error: 0044.txt line 6 repeats line 4, 01|008B|008B" + onlyTexts, ""},
      {"a lost string line", "01|0080|0080\n03|0082|0006\n01|008B|008B\n05|008D|0044:008B\n",
       kNoTable + "Error: 0044.txt lacks the string line 02|0085|0002 of 0044.cls, whose text "
                  "only the listing holds. Nothing written.\n",
       ""},
      {"a lost jump line is put back",
       "01|0080|0080\n02|0085|0002|Hi!\n01|008B|008B\n05|008D|0044:008B\n",
       kNoTable + "Warning: 0044.txt lacks the line 03|0082|0006 of 0044.cls; put back from "
                  "the class.\n",
       "01|0080|0080\n03|0082|0007\n02|0085|0002|Hi!\n01|008B|008C\n05|008D|0044:008C\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.write("0044.cls", doorClass());
    dir.write("0044.txt", c.listing);
    const auto run = z4calc(dir, {"-c", "0044.txt"});
    // The done line only for a class that was written.
    EXPECT_EQ(run.output,
              c.output + (c.result.empty() ? "" : "Partial proccess done for 0044 class file.\n"))
        << c.name;
    EXPECT_EQ(run.exitStatus, c.result.empty() ? 1 : 0) << c.name;
    EXPECT_EQ(dir.exists("0044.txt.new"), !c.result.empty()) << c.name;
    if (!c.result.empty()) {
      EXPECT_EQ(dir.read("0044.txt.new"), c.result) << c.name;
    }
  }
}

// A refusal leaves the game as it ships: the earlier results stay, and the
// note says which build ships and why z4comp will not take the old listing.
TEST(Z4calcGuards, ARefusedClassLeavesItsEarlierResultsAsTheyShip) {
  struct Case {
    const char* name;
    std::string listing;
    std::string refusal;  // without the note
  };
  const Case cases[] = {
      {"a text longer than a listing carries", "02|0080|0001|" + std::string(9000, 'x') + "\n",
       "Error: line 1 of listing 0045.txt holds a text longer than 8191 characters; it is not "
       "read"},
      {"a value out of range", "01|0080|0080\n02|0082|0003|\n01|0083|0001\n",
       "Error: class 0045, entry at [0083]: new routine value -0002 leaves 0000 to FFFF; no "
       ".txt.new written"},
      {"a listing with CR-only line ends", "01|0080|0080\r01|0082|0082\r",
       "Error: listing 0045.txt has line ends of CR alone, which would make it one line; save "
       "it with LF or CR LF line ends. It is not read"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.write("0045.txt", c.listing);
    dir.write("0045.txt.new", "01|0080|0080\n");
    dir.write("0045.cls.new", "old class");
    const auto run = z4calc(dir, {"-c", "0045.txt"});
    EXPECT_EQ(run.output, kNoTable + c.refusal +
                              "; 0045.cls.new, built before this edit, still ships; z4comp "
                              "refuses 0045.txt.new until z4calc accepts 0045.txt.\n")
        << c.name;
    EXPECT_EQ(run.exitStatus, 1) << c.name;
    EXPECT_EQ(dir.files(), (Files{{"0045.txt", c.listing},
                                  {"0045.txt.new", "01|0080|0080\n"},
                                  {"0045.cls.new", "old class"}}))
        << c.name;
  }
}

TEST(Z4calcGuards, FilesAsEditorsSaveThem) {
  TempDir dir;
  dir.write("0044.cls", doorClass());
  // CR LF lines and one LF-only blank line an editor added at the end.
  dir.write("0044.txt",
            "01|0080|0080\r\n03|0082|0006\r\n02|0085|0002|Hi!\r\n01|008B|008B\r\n"
            "05|008D|0044:008B\r\n\n");
  auto run = z4calc(dir, {"-c", "0044.txt"});
  EXPECT_EQ(run.output, kNoTable + "Partial proccess done for 0044 class file.\n");
  EXPECT_EQ(dir.read("0044.txt.new"),
            "01|0080|0080\n03|0082|0007\n02|0085|0002|Hi!\n01|008B|008C\n05|008D|0044:008C\n");
  // A zero byte typed into a text ends the game's text there. The earlier
  // 0044.txt.new, whose text is another, is kept.
  dir.write("0044.txt",
            "01|0080|0080\n03|0082|0006\n02|0085|0002|H\0i\n01|008B|008B\n"
            "05|008D|0044:008B\n"s);
  run = z4calc(dir, {"-c", "0044.txt"});
  EXPECT_EQ(run.output, kNoTable +
                            "Warning: 0044.txt line 3: the string at [0085] holds a zero byte; "
                            "the game will end its text there.\n"
                            "Note: 0044.txt.new held texts other than those z4calc made of "
                            "0044.txt; kept it as 0044.txt.new.~1~. Edits belong in 0044.txt.\n"
                            "Partial proccess done for 0044 class file.\n");
  // table.txt with CR-only line ends would put the typed characters into
  // the game unchanged: the class is refused.
  dir.write("table.txt", "E9 #\rF1 ~\r");
  run = z4calc(dir, {"-c", "0044.txt"});
  EXPECT_EQ(run.output,
            "Error: table.txt has line ends of CR alone, which would make it one line; save it "
            "with LF or CR LF line ends. It is not read; z4comp refuses 0044.txt.new until "
            "z4calc accepts 0044.txt.\n");
  EXPECT_TRUE(dir.exists("0044.txt.new"));
}

TEST(Z4calcGuards, RefusesUtf8TypedIntoATextTheClassDidNotHoldWithoutACharmap) {
  TempDir dir;
  // The class already holds C3 A9 in its first string: that is the game's.
  dir.write("0044.cls",
            ClassBuilder().routineStart().string("\xC3\xA9t\xC3\xA9").string("x").build());
  dir.write("0044.txt",
            "01|0080|0080\n02|0082|0004|\xC3\xA9t\xC3\xA9!\n02|0089|0001|Caf\xC3\xA9 \xC2\xA0\n");
  const Files before = dir.files();
  auto run = z4calc(dir, {"-c", "0044.txt"});
  EXPECT_EQ(run.output,
            kNoTable +
                "Error: 0044.txt line 3: the text is UTF-8, as an editor saves it, with the "
                "characters \xC3\xA9 (U+00E9) and U+00A0, and there is no charmap.txt to say "
                "which byte of the game each character is; add charmap.txt (lines XX=c), or save "
                "the listing in the game's 8-bit encoding.\n");
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(dir.files(), before);
  // Without the class file, any UTF-8 text is refused, every line named; a
  // text with a lone 8-bit character of the game (E9) is no UTF-8.
  TempDir alone;
  alone.write("0044.txt",
              "02|0080|0004|\xC3\xA9t\xE9\n02|0087|0001|\xC3\xA9\n02|008B|0001|\xC3\xA9\n");
  run = z4calc(alone, {"-c", "0044.txt"});
  const std::string fault =
      ": the text is UTF-8, as an editor saves it, with the character \xC3\xA9 (U+00E9), and "
      "there is no charmap.txt to say which byte of the game each character is; add charmap.txt "
      "(lines XX=c), or save the listing in the game's 8-bit encoding.\n";
  EXPECT_EQ(run.output,
            kNoTable + "Error: 0044.txt line 2" + fault + "Error: 0044.txt line 3" + fault);
  EXPECT_EQ(run.exitStatus, 1);
}

TEST(Z4calcGuards, NamesTheFolderBesideTheListingThatWasNotSearched) {
  TempDir dir;
  dir.write("wf/table.txt", "E9 #\n");
  dir.write("wf/0045.txt.new", "01|0090|0092\n");
  dir.write("wf/0044.txt", "05|0080|0045:0090\n");
  const auto run = z4calc(dir, {"-c", "wf/0044.txt", "-l"});
  EXPECT_EQ(run.output,
            kNoTable +
                "Note: table.txt is looked for in the current folder; wf/table.txt beside "
                "wf/0044.txt was not used (run z4calc in wf/).\n"
                "Recalculated Class file 0045.txt.new....: Not Found.\n"
                "Note: 0045.txt.new is looked for in the current folder; wf/0045.txt.new beside "
                "wf/0044.txt was not used (run z4calc in wf/).\n"
                "Full proccess done for 0044 class file.\n");
  EXPECT_EQ(dir.read("wf/0044.txt.new"), "05|0080|0045:0090\n");
}

TEST(Z4calcGuards, BatchIndexAsUsersHaveIt) {
  TempDir dir;
  dir.write("0044.cls", doorClass());
  dir.write("0044.txt", kDoorListing);
  // Mixed line ends, and the class listed twice.
  dir.write("index.txt", "h\r\nh\n0044.cls;door\r\n0044.CLS;again\n");
  auto run = z4calc(dir, {"-a"});
  EXPECT_EQ(run.output, kNoTable +
                            "Partial proccess done for 0044 class file.\n"
                            "Index line 4: 0044.CLS is listed again; skipped.\n"
                            "External proccess done for 0044 class file.\n"
                            "Index line 4: 0044.CLS is listed again; skipped.\n"
                            "2 classes: 1 written, 0 refused, 0 missing, 1 skipped.\n");
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(dir.read("0044.txt.new"), kDoorListing);
  // A line whose listing is missing takes no class from the next line.
  dir.write("index.txt", "h\nh\n0044.CLS;gone\n0044.cls;door\n");
  run = z4calc(dir, {"-a"});
  EXPECT_EQ(run.output, "PARTIAL: Class 0044.TXT... No exists.\n" + kNoTable +
                            "Partial proccess done for 0044 class file.\n"
                            "EXTERNAL: Class 0044.TXT.new... No exists.\n"
                            "External proccess done for 0044 class file.\n"
                            "1 class: 1 written, 0 refused, 0 missing, 0 skipped.\n");
  EXPECT_EQ(run.exitStatus, 0);
  dir.write("index.txt", "h\rh\r0044.cls;\r");
  run = z4calc(dir, {"-a"});
  EXPECT_EQ(run.output,
            "Error: index.txt has line ends of CR alone, which would make it one line; save it "
            "with LF or CR LF line ends. It is not read.\n");
}

TEST(Z4calcGuards, AClassRefusedInTheSecondPassTakesItsCallersAlong) {
  TempDir dir;
  dir.write("index.txt", "h\nh\n0045.cls;\n0046.cls;\n0047.cls;\n");
  // 0045 calls a routine of 0046 that moves; 0046 spawns into 0047 over a
  // span that the growth of 0047's strings takes past FFFF.
  dir.write("0045.txt", "05|0080|0046:0085\n");
  dir.write("0046.txt", "02|0080|0001|abcd\n01|0085|0085\n07|0087|0047:0080|FFF0\n");
  dir.write("0047.txt", "01|0080|0080\n02|0082|0001|" + std::string(40, 'x') + "\n");
  // Results of an earlier run, which the refusals leave as they are.
  dir.write("0045.txt.new", "05|0080|0046:0085\n");
  dir.write("0046.txt.new", "old\n");
  dir.write("0046.cls.new", "old class");
  const auto run = z4calc(dir, {"-a"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.output.find("Error: class 0046, entry at [0087]: new span 10017 leaves 0000 to "
                            "FFFF; no .txt.new written; 0046.cls.new, built before this edit, "
                            "still ships; z4comp refuses 0046.txt.new until z4calc accepts "
                            "0046.txt.\n"),
            std::string::npos)
      << run.output;
  // The earlier 0045.txt.new has the texts of 0045.txt: z4comp takes it.
  EXPECT_NE(run.output.find("Error: class 0045 calls into class 0046, which was refused; no "
                            ".txt.new written.\n"),
            std::string::npos)
      << run.output;
  // A class refused in its pass ends with its refusal (0045's pass was
  // done before 0046 was refused).
  EXPECT_EQ(run.output.find("External proccess done for 0046"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("3 classes: 1 written, 2 refused (0045, 0046), 0 missing, 0 skipped."),
            std::string::npos)
      << run.output;
  EXPECT_EQ(dir.read("0045.txt.new"), "05|0080|0046:0085\n");
  EXPECT_EQ(dir.read("0046.txt.new"), "old\n");
  EXPECT_EQ(dir.read("0046.cls.new"), "old class");
  EXPECT_TRUE(dir.exists("0047.txt.new"));
}

TEST(Z4calcGuards, TheRefusalRunsUpTheWholeChainOfCallers) {
  TempDir dir;
  // 0044 calls 0045, which calls 0046, whose span into 0047 grows past
  // FFFF: 0046 is refused, then 0045 for calling it, then 0044 for calling
  // 0045. 0048 calls 0047, which was written, and is written too.
  dir.write("index.txt", "h\nh\n0044.cls;\n0045.cls;\n0046.cls;\n0047.cls;\n0048.cls;\n");
  dir.write("0044.txt", "02|0080|0001|ab\n05|0083|0045:0085\n");
  dir.write("0045.txt", "02|0080|0001|abcd\n01|0085|0085\n05|0087|0046:0085\n");
  dir.write("0046.txt", "02|0080|0001|abcd\n01|0085|0085\n07|0087|0047:0080|FFF0\n");
  dir.write("0047.txt", "01|0080|0080\n02|0082|0001|" + std::string(40, 'x') + "\n");
  dir.write("0048.txt", "05|0080|0047:0080\n");
  const auto run = z4calc(dir, {"-a"});
  EXPECT_EQ(run.exitStatus, 1);
  // No earlier results: this run's are staged, so nothing is there to remove.
  const std::string removed = "; no .txt.new written.\n";
  for (const std::string& refusal :
       {"Error: class 0046, entry at [0087]: new span 10017 leaves 0000 to FFFF" + removed,
        "Error: class 0045 calls into class 0046, which was refused" + removed,
        "Error: class 0044 calls into class 0045, which was refused" + removed,
        std::string("5 classes: 2 written, 3 refused (0044, 0045, 0046), 0 missing, 0 skipped.")}) {
    EXPECT_NE(run.output.find(refusal), std::string::npos) << refusal << "\n" << run.output;
  }
  for (const char* refused : {"0044.txt.new", "0045.txt.new", "0046.txt.new"}) {
    EXPECT_FALSE(dir.exists(refused)) << refused;
  }
  EXPECT_TRUE(dir.exists("0047.txt.new"));
  EXPECT_EQ(dir.read("0048.txt.new"), "05|0080|0047:0080\n");
}

TEST(Z4calcGuards, OtherClassesListingsWhateverTheirCase) {
  const std::string caller = "05|0080|00AB:0090\n07|0085|00AB:0090|0010\n";
  for (const std::string name : {"00ab.txt.new", "00AB.TXT.new"}) {
    TempDir dir;
    // In 00AB, the string at 0092 (inside the window [0090, 00A0)) grows by
    // 3 and the one at 00A0 (outside it) by 5.
    dir.write(name,
              "01|0080|0080\n02|0082|0001|abc\n01|0090|0092\n02|0092|0001|abcd\n"
              "02|00A0|0001|abcdef\n");
    dir.write("0044.txt", caller);
    const auto run = z4calc(dir, {"-c", "0044.txt", "-l"});
    EXPECT_EQ(run.output, kNoTable + "Full proccess done for 0044 class file.\n") << name;
    EXPECT_EQ(dir.read("0044.txt.new"), "05|0080|00AB:0092\n07|0085|00AB:0092|0013\n") << name;
  }
  TempDir dir;
  dir.write("00ab.txt.new", "01|0090|0092\n");
  dir.write("00AB.TXT.new", "01|0090|0094\n");
  dir.write("0044.txt", caller);
  dir.write("0044.txt.new", "old\n");
  const auto run = z4calc(dir, {"-c", "0044.txt", "-l"});
  const std::string both =
      "both 00AB.TXT.new and 00ab.txt.new could be the recalculated listing of class 00AB; "
      "remove the one not in use. No .txt.new written";
  EXPECT_EQ(run.output, kNoTable + "Error: class 0044, entry at [0080]: " + both +
                            ".\nError: class 0044, entry at [0085]: " + both +
                            "; z4comp refuses 0044.txt.new until z4calc accepts 0044.txt.\n");
  EXPECT_EQ(dir.read("0044.txt.new"), "old\n");
}

}  // namespace
