/*
 * Runs the z4calc program on small listings in temporary folders and checks what a user would see:
 * the console text, the exit status and the files left behind. Each test writes its input files,
 * starts the program through the z4calc helper and compares the results with literal text. Where
 * the whole folder matters, the expected files are built as a map and compared with dir.files(),
 * so a stray, missing or altered file fails the test as well. The record z4calc.sums is computed
 * from that same map by recordOf, so the expected listings must be in the map before the record is
 * added. Tests driven by a table of cases use a new folder for each case, so no result carries
 * over.
 */
#include "recalc_tool.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "files.h"
#include "support/sha256.h"

namespace z4calc {
namespace {

using z4test::TempDir;
using Files = std::map<std::string, std::string>;

// Printed when the folder holds no table.txt, which does not stop a run. Expected texts without it
// belong to runs that found a table or ended before looking for one.
const std::string kNoTable = "Error opening table.txt for reading (optional).\n";

// The text has 12 characters against a stated length of 0005, so everything behind it moves by 7.
// The listing has a forward jump over the text (03), a backward jump across it (04), a routine
// start behind it and a call to that routine, so one growth touches each kind of value.
const std::string kWorkedListing =
    "01|0080|0080\n03|0082|0010\n02|0085|0005|Hello, world\n01|008E|008E\n"
    "05|0090|0044:008E\n04|0095|FFED\n";
// Worked through with a growth of 7: forward offset 0010 becomes 0017, routine 008E becomes 0095
// and the call operand follows it, while the backward offset FFED falls to FFE6. The address
// column and the stated length 0005 keep their original values; only the targets change.
const std::string kWorkedResult =
    "01|0080|0080\n03|0082|0017\n02|0085|0005|Hello, world\n01|008E|0095\n"
    "05|0090|0044:0095\n04|0095|FFE6\n";

// The arguments are those after the command name, and relative names among them are looked up in
// `dir`.
z4test::RunResult z4calc(const TempDir& dir, const std::vector<std::string>& args) {
  return z4test::runProgram(dir, Z4CALC_PATH, args);
}

// The record of the listings `names` (in name order) z4calc wrote, as
// sha256sum prints them, their bytes taken from `files`.
std::string recordOf(const Files& files, std::initializer_list<const char*> names) {
  // The names are taken in the order given, without sorting, so the caller must list them in name
  // order. A name that is not in `files` makes at() throw, which fails the test instead of
  // yielding a record of nothing.
  std::string record;
  for (const char* name : names) {
    // The files are compared with LF line ends; the Windows programs write CR LF.
    std::string bytes;
    for (const char c : files.at(name)) {
      if (c == '\n' && z4test::testingWindowsPrograms()) bytes += '\r';
      bytes += c;
    }
    // Two spaces separate digest and name; the comparison is of bytes, so one space would already
    // fail.
    record += z4::hexDigest(z4::sha256(bytes)) + "  " + name + "\n";
  }
  return record;
}

// The expected map holds the untouched input, the result and the record, and nothing else: a
// partial run that succeeds leaves no temporary file and no backup.
TEST(Z4calcProgram, PartialRunOfTheWorkedExample) {
  TempDir dir;
  dir.write("0044.txt", kWorkedListing);
  const auto run = z4calc(dir, {"-c", "0044.txt"});
  EXPECT_EQ(run.output, kNoTable + "Partial proccess done for 0044 class file.\n");
  EXPECT_EQ(run.exitStatus, 0);
  Files after{{"0044.txt", kWorkedListing}, {"0044.txt.new", kWorkedResult}};
  after["z4calc.sums"] = recordOf(after, {"0044.txt.new"});
  EXPECT_EQ(dir.files(), after);
}

// A text typed into the .txt.new (as a refusal of z4comp may have led the
// user to do) is kept as a backup when z4calc writes the listing again,
// in a single run and in a batch run; a .txt.new with the very texts it
// writes is replaced as ever, whatever its addresses.
TEST(Z4calcProgram, AHandEditOfTheRecalculatedListingEndsInABackup) {
  // Differs from kWorkedResult in one word of the same length, so lengths and addresses all agree
  // and only a comparison of the texts themselves can notice the edit.
  const std::string handEdited =
      "01|0080|0080\n03|0082|0017\n02|0085|0005|Hello, there\n01|008E|0095\n"
      "05|0090|0044:0095\n04|0095|FFE6\n";
  // The same texts as the result but with the addresses from before the recalculation. No backup
  // may come of it, or each change that moves addresses would leave one behind.
  const std::string otherAddresses =
      "01|0080|0080\n03|0082|0010\n02|0085|0005|Hello, world\n01|008E|008E\n"
      "05|0090|0044:008E\n04|0095|FFED\n";
  const std::string note =
      "Note: 0044.txt.new held texts other than those z4calc made of 0044.txt; kept it as "
      "0044.txt.new.~1~. Edits belong in 0044.txt.\n";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string earlier;  // the 0044.txt.new there before
    std::string output;
    bool kept;
  };
  // The note stands in a different place in each kind of run. A single run prints it before its
  // done line; the batch run prints it after both passes, just before the summary, because
  // listings are put in place only at the end.
  const Case cases[] = {
      {"single run",
       {"-c", "0044.txt"},
       handEdited,
       kNoTable + note + "Partial proccess done for 0044 class file.\n",
       true},
      {"batch run",
       {"-a"},
       handEdited,
       kNoTable +
           "Partial proccess done for 0044 class file.\nExternal proccess done for 0044 "
           "class file.\n" +
           note + "1 class: 1 written, 0 refused, 0 missing, 0 skipped.\n",
       true},
      {"same texts",
       {"-c", "0044.txt"},
       otherAddresses,
       kNoTable + "Partial proccess done for 0044 class file.\n",
       false},
  };
  // No z4calc.sums exists beforehand, so the program has to tell a hand edit from its own output
  // by the listings alone.
  for (const Case& c : cases) {
    TempDir dir;
    // The first two lines of index.txt are headers and are not taken as classes. The single runs
    // get the file too, which keeps the expected folder the same for all cases.
    dir.write("index.txt", "h\nh\n0044.cls;door\n");
    dir.write("0044.txt", kWorkedListing);
    dir.write("0044.txt.new", c.earlier);
    const auto run = z4calc(dir, c.args);
    EXPECT_EQ(run.output, c.output) << c.name;
    EXPECT_EQ(run.exitStatus, 0) << c.name;
    Files after{{"index.txt", "h\nh\n0044.cls;door\n"},
                {"0044.txt", kWorkedListing},
                {"0044.txt.new", kWorkedResult}};
    if (c.kept) after["0044.txt.new.~1~"] = c.earlier;
    // The record covers the new listing only; the backup gets no line in it.
    after["z4calc.sums"] = recordOf(after, {"0044.txt.new"});
    EXPECT_EQ(dir.files(), after) << c.name;
  }
}

// Each folder name has 150 characters, which file systems accept, while the path as a whole passes
// 300. The class number must still come from the last part of the path, as the 0044 in the output
// shows.
TEST(Z4calcProgram, NamesLongerThan255Characters) {
  TempDir dir;
  const std::string folder = std::string(150, 'a') + "/" + std::string(150, 'b');
  dir.write(folder + "/0044.txt", kWorkedListing);
  EXPECT_EQ(z4calc(dir, {"-c", folder + "/0044.txt"}).output,
            kNoTable + "Partial proccess done for 0044 class file.\n");
  EXPECT_EQ(dir.read(folder + "/0044.txt.new"), kWorkedResult);
}

// The table line maps # to the byte E9, so the text is written with that byte. One # counts as one
// character, which makes the text 4 long, equal to its stated length. The message shows the class
// number in upper case, but the file keeps the lower case of its name.
TEST(Z4calcProgram, CharacterTableAndLowerCaseClassNumbers) {
  TempDir dir;
  dir.write("table.txt", "e9 #\n");
  dir.write("00a1.txt", "02|0080|0004|caf#\n");
  const auto run = z4calc(dir, {"-c", "00a1.txt"});
  EXPECT_EQ(run.output, "Partial proccess done for 00A1 class file.\n");
  EXPECT_EQ(dir.read("00a1.txt.new"), "02|0080|0004|caf\xE9\n");
}

TEST(Z4calcProgram, FullRunFollowsCallsIntoOtherClasses) {
  TempDir dir;
  dir.write("0045.txt.new", "01|0080|0080\n02|0082|0001|abc\n01|0090|0092\n");
  dir.write("0044.txt", "01|0080|0080\n05|0082|0045:0090\n05|0087|0046:0090\n");
  const auto run = z4calc(dir, {"-c", "0044.txt", "-l"});
  EXPECT_EQ(run.output, kNoTable +
                            "Recalculated Class file 0046.txt.new....: Not Found.\n"
                            "Full proccess done for 0044 class file.\n");
  EXPECT_EQ(dir.read("0044.txt.new"), "01|0080|0080\n05|0082|0045:0092\n05|0087|0046:0090\n");
}

// A call's new address comes from the routine line at its target alone: the
// value column of a string line (its stated length) or of a call line (its
// class number) is no address.
TEST(Z4calcProgram, CallsTakeOnlyRoutineStartsOfOtherClasses) {
  TempDir dir;
  // If the value column were taken from any line, 0045:0082 would turn into 0045:0002 and
  // 0045:0088 into 0045:0044. Only 008D stands on an 01 line, which gives 0091.
  const std::string other = "01|0080|0080\n02|0082|0002|abcdef\n05|0088|0044:0080\n01|008D|0091\n";
  const std::string listing =
      "01|0080|0080\n05|0082|0045:0082\n06|0087|0045:0088\n07|008C|0045:0082|0010\n"
      "05|0098|0045:008D\n";
  const Files before{{"0045.txt.new", other}, {"0044.txt", listing}};
  for (const auto& [name, data] : before) dir.write(name, data);
  const auto run = z4calc(dir, {"-c", "0044.txt", "-l"});
  EXPECT_EQ(run.output,
            kNoTable +
                "0044.txt line 2: 0045:0082 is not a routine start in 0045.txt.new; left as it "
                "is.\n"
                "0044.txt line 3: 0045:0088 is not a routine start in 0045.txt.new; left as it "
                "is.\n"
                "0044.txt line 4: 0045:0082 is not a routine start in 0045.txt.new; left as it "
                "is.\n"
                "Full proccess done for 0044 class file.\n");
  EXPECT_EQ(run.exitStatus, 0);
  Files after = before;
  // The 07 line keeps its last field 0010 along with its target, although the text at 0082 grew by
  // 4 characters: a target that is not a routine start leaves the whole line as it was.
  after["0044.txt.new"] =
      "01|0080|0080\n05|0082|0045:0082\n06|0087|0045:0088\n07|008C|0045:0082|0010\n"
      "05|0098|0045:0091\n";
  after["z4calc.sums"] = recordOf(after, {"0044.txt.new"});
  EXPECT_EQ(dir.files(), after);
}

// The numbers of another class's listing are read whatever the length of
// its texts; a listing that cannot be read at all refuses the class, whose
// calls would otherwise keep addresses that moved.
TEST(Z4calcProgram, ExternalListingsAreReadWholeOrRefuseTheClass) {
  const std::string listing = "01|0080|0080\n05|0082|0045:0090\n";
  const std::string refusalLine =
      "Error: 0044.txt line 2 calls into class 0045, whose recalculated listing 0045.txt.new "
      "cannot be read; make it readable or remove it. No .txt.new written; z4comp refuses "
      "0044.txt.new until z4calc accepts 0044.txt.\n";
  struct Case {
    const char* name;
    std::string other;  // 0045.txt.new; empty: a folder of that name
    std::string output;
    std::string result;  // 0044.txt.new, empty when refused (the earlier one stays)
  };
  // The earlier 0044.txt.new does not read as a listing: a written one
  // keeps it as a backup.
  const std::string written = kNoTable +
                              "Note: 0044.txt.new held texts other than those z4calc made of "
                              "0044.txt; kept it as 0044.txt.new.~1~. Edits belong in 0044.txt.\n"
                              "Full proccess done for 0044 class file.\n";
  // The first two cases hold texts that would refuse a class if they stood in its own listing, yet
  // only the 01 lines of another class matter here. Since 0090 maps to 0090, the written result
  // equals the input. The last two cases give no usable addresses and must refuse.
  const Case cases[] = {
      {"a text past what the game takes",
       "02|0080|0001|" + std::string(9000, 'x') + "\n01|0090|0090\n", written,
       "01|0080|0080\n05|0082|0045:0090\n"},
      {"a line longer than a listing line",
       "01|0080|0080\n02|0082|0001|" + std::string(70000, 'x') + "\n01|0090|0090\n", written,
       "01|0080|0080\n05|0082|0045:0090\n"},
      {"a line out of form", "01|0080|0080\n01|0090\n",
       kNoTable +
           "Error: line 2 of listing 0045.txt.new does not have the form 01|AAAA|RRRR: the line "
           "ends before character 8; it is not read.\n" +
           refusalLine,
       ""},
      {"a folder", "", kNoTable + "Error opening external class file 0045.txt.new.\n" + refusalLine,
       ""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.write("0044.txt", listing);
    dir.write("0044.txt.new", "earlier\n");
    // A folder of that name exists but cannot be read as a file. This differs from a listing that
    // is absent, which is reported and does not refuse the class.
    if (c.other.empty()) {
      std::filesystem::create_directory(dir.file("0045.txt.new"));
    } else {
      dir.write("0045.txt.new", c.other);
    }
    const auto run = z4calc(dir, {"-c", "0044.txt", "-l"});
    EXPECT_EQ(run.output, c.output) << c.name;
    EXPECT_EQ(run.exitStatus, c.result.empty() ? 1 : 0) << c.name;
    // Nothing is added to the map for the folder case, so the comparison relies on dir.files()
    // leaving folders out.
    Files after{{"0044.txt", listing}};
    if (!c.other.empty()) after["0045.txt.new"] = c.other;
    // A refusal leaves the earlier result under its own name, with neither a backup nor a record;
    // a written listing moves it to the backup name.
    after["0044.txt.new"] = c.result.empty() ? "earlier\n" : c.result;
    if (!c.result.empty()) after["0044.txt.new.~1~"] = "earlier\n";
    if (!c.result.empty()) after["z4calc.sums"] = recordOf(after, {"0044.txt.new"});
    EXPECT_EQ(dir.files(), after) << c.name;
  }
}

// Without -l the calls into other classes keep their original targets:
// where those classes were recalculated, the run says how to follow them.
TEST(Z4calcProgram, APartialRunNamesTheRecalculatedClassesItDidNotFollow) {
  TempDir dir;
  // Class 0045 is called twice, 0046 has no recalculated listing yet, and the last call stays
  // within 0044. The note must therefore name 0045.txt.new once and nothing else.
  const std::string listing =
      "01|0080|0080\n05|0082|0045:0090\n06|0087|0046:0090\n05|008C|0045:0080\n"
      "05|0091|0044:0080\n";
  dir.write("0044.txt", listing);
  dir.write("0045.txt.new", "01|0090|0092\n");
  auto run = z4calc(dir, {"-c", "0044.txt"});
  EXPECT_EQ(run.output, kNoTable +
                            "Note: 0044.txt calls into classes recalculated here (0045.txt.new); "
                            "their targets were left as in the original. Run z4calc -c 0044.txt "
                            "-l to follow them.\n"
                            "Partial proccess done for 0044 class file.\n");
  EXPECT_EQ(run.exitStatus, 0);
  // No text grows here and calls into other classes are not followed, so the result is the input
  // unchanged.
  EXPECT_EQ(dir.read("0044.txt.new"), listing);
  dir.write("0046.txt.new", "01|0090|0092\n");
  run = z4calc(dir, {"-c", "0044.txt"});
  // The parentheses are part of the searched text, so the list must hold exactly these two names.
  // By now the first run has left a 0044.txt.new, and the class's call to itself must not bring
  // that into the list.
  EXPECT_NE(run.output.find("(0045.txt.new, 0046.txt.new)"), std::string::npos) << run.output;
  // Followed, nothing is left to say.
  run = z4calc(dir, {"-c", "0044.txt", "-l"});
  // The full run drops the note but reports the call to 0045:0080, for which 0045.txt.new has no
  // 01 line. The two calls to 0090 both become 0092.
  EXPECT_EQ(run.output, kNoTable +
                            "0044.txt line 4: 0045:0080 is not a routine start in 0045.txt.new; "
                            "left as it is.\n"
                            "Full proccess done for 0044 class file.\n");
  EXPECT_EQ(dir.read("0044.txt.new"),
            "01|0080|0080\n05|0082|0045:0092\n06|0087|0046:0092\n05|008C|0045:0080\n"
            "05|0091|0044:0080\n");
}

// A batch run passes over classes 0000 and 0001 as not needed, but a class named with -c is always
// worked on. The text ab is one character longer than stated, so 0084 becomes 0085.
TEST(Z4calcProgram, ClassesBelowTwoAreProcessedInSingleRuns) {
  TempDir dir;
  dir.write("0001.txt", "02|0080|0001|ab\n01|0084|0084\n");
  EXPECT_EQ(z4calc(dir, {"-c", "0001.txt"}).output,
            kNoTable + "Partial proccess done for 0001 class file.\n");
  EXPECT_EQ(dir.read("0001.txt.new"), "02|0080|0001|ab\n01|0084|0085\n");
}

TEST(Z4calcProgram, RefusalsWriteNothing) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    Files before;
    std::string output;
  };
  // Cases without kNoTable are refused on the listing name alone, before the table is looked for;
  // the others get as far as the table. In the last case an empty text with stated length 3
  // shrinks the class by 3, so routine value 0001 would become -0002.
  const Case cases[] = {
      {"missing listing keeps a stale result",
       {"-c", "0099.txt"},
       {{"0099.txt.new", "old\n"}},
       kNoTable + "Error opening class 0099.txt for reading.\n"},
      {"listing that does not fit",
       {"-c", "0044.txt"},
       {{"0044.txt", "02|0080|0001|" + std::string(9000, 'x') + "\n"}},
       kNoTable +
           "Error: line 1 of listing 0044.txt holds a text longer than 8191 characters; it is "
           "not read.\n"},
      {"input equal to output",
       {"-c", "0044.txt.new", "-l"},
       {{"0044.txt.new", kWorkedResult}},
       "Error: listing 0044.txt.new would be written over itself; nothing written.\n"},
      {"no class number",
       {"-c", "ab.txt"},
       {{"ab.txt", kWorkedListing}},
       "Error: no class number can be taken from the listing name ab.txt; nothing "
       "written.\n"},
      {"txt only in the folder name",
       {"-c", "0044.txt.d/0044"},
       {{"0044.txt.d/0044", kWorkedListing}},
       "Error: no class number can be taken from the listing name 0044.txt.d/0044; nothing "
       "written.\n"},
      {"value out of range",
       {"-c", "0044.txt"},
       {{"0044.txt", "01|0080|0080\n02|0082|0003|\n01|0083|0001\n"}},
       kNoTable +
           "Error: class 0044, entry at [0083]: new routine value -0002 leaves 0000 to FFFF; "
           "no .txt.new written.\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    for (const auto& [name, data] : c.before) dir.write(name, data);
    const auto run = z4calc(dir, c.args);
    EXPECT_EQ(run.output, c.output) << c.name;
    EXPECT_EQ(run.exitStatus, 1) << c.name;
    // Comparing with the untouched input also shows that a refusal writes no z4calc.sums and
    // leaves an older .txt.new as it was.
    EXPECT_EQ(dir.files(), c.before) << c.name;
  }
}

// Texts that all end in CR (here kept from a listing saved with an extra CR
// on every line): with LF line ends every line of the recalculated listing
// would end in CR LF, and read back each text would lose its CR.
TEST(Z4calcProgram, AListingWhoseEveryLineWouldEndInCrIsRefused) {
  TempDir dir;
  // The reader takes one CR together with the LF, so the text of the first line is abc followed by
  // a CR. Written with a bare LF, that CR would look like part of the line end on the next
  // reading.
  const Files before{{"0044.txt", "02|0080|0003|abc\r\r\n02|0086|0003|xyz\r\r\n"}};
  for (const auto& [name, data] : before) dir.write(name, data);
  const auto run = z4calc(dir, {"-c", "0044.txt"});
  if (z4test::testingWindowsPrograms()) {
    // CR LF line ends keep such a CR: the reader takes only one.
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    return;
  }
  EXPECT_EQ(run.output, kNoTable +
                            "Error: every line of 0044.txt.new would end in CR; no .txt.new "
                            "written.\n");
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(dir.files(), before);
}

// A folder under the output name cannot be opened for writing. It is not set aside as a backup
// either: the error is the only message after the table line.
TEST(Z4calcProgram, UnwritableOutputIsARefusal) {
  TempDir dir;
  dir.write("0044.txt", kWorkedListing);
  std::filesystem::create_directory(dir.file("0044.txt.new"));
  const auto run = z4calc(dir, {"-c", "0044.txt"});
  EXPECT_EQ(run.output, kNoTable + "Error opening .txt file 0044.txt.new for writing.\n");
  EXPECT_EQ(run.exitStatus, 1);
}

// Classes 0044 and 0045 call each other, so each needs the other's new addresses and one pass in
// index order could not serve both. In 0044 the text has 13 characters against 5, so 008B becomes
// 0093; in 0045 it has 6 against 3, so 0090 becomes 0093. The second pass then carries both values
// into the calls.
TEST(Z4calcProgram, BatchRunInTwoPasses) {
  TempDir dir;
  const Files before = {
      {"index.txt",
       "Zyndra 4\n----\n0000.cls;a\n0001.cls;b\n0044.cls;door\n0045.cls;guard\n"
       "0046.cls;gone\nsub/0047.cls;x\nab;short"},
      {"table.txt", "E9 #\n"},
      {"0000.txt", "01|0080|0080\n"},
      {"0001.txt", "01|0080|0080\n"},
      {"0044.txt",
       "01|0080|0080\n02|0082|0005|Hello, world#\n01|008B|008B\n05|008D|0045:0090\n"
       "06|0092|0044:008B\n"},
      {"0045.txt", "01|0080|0080\n02|0082|0003|abcdef\n01|0090|0090\n05|0092|0044:008B\n"},
      {"0046.txt.new", "01|0080|0080\n05|0082|0044:008B\n"},
  };
  for (const auto& [name, data] : before) dir.write(name, data);
  // Left by a run stopped before its renames: this run clears it.
  dir.write(".z4tmp99-3", "01|0080|0080\n");
  const auto run = z4calc(dir, {"-a"});
  const std::string skipped =
      "Index line 8: sub/0047.cls is not a file of the current folder; skipped.\n"
      "Index line 9: ab has fewer than three characters before its ';'; skipped.\n";
  EXPECT_EQ(run.output,
            "Removed 1 temporary file that an interrupted run left.\n"
            "Partial process for 0000 class file not needed.\n"
            "Partial process for 0001 class file not needed.\n"
            "Partial proccess done for 0044 class file.\n"
            "Partial proccess done for 0045 class file.\n"
            "PARTIAL: Class 0046.txt... No exists.\n" +
                skipped +
                "EXTERNAL: Class 0000.txt.new... No exists.\n"
                "EXTERNAL: Class 0001.txt.new... No exists.\n"
                "External proccess done for 0044 class file.\n"
                "External proccess done for 0045 class file.\n"
                "EXTERNAL: Class 0046.txt.new... Not written by this run (its listing is "
                "missing); left as it is.\n" +
                skipped + "7 classes: 2 written, 0 refused, 1 missing, 4 skipped.\n");
  // Missing and skipped classes do not count as failures; only a refusal makes the status 1. The
  // four skipped are 0000, 0001 and the two index lines that name no usable file.
  EXPECT_EQ(run.exitStatus, 0);
  // Starting from `before` leaves out the temporary file, so the comparison also proves its
  // removal. It keeps 0046.txt.new with its old call to 0044:008B, since a class without its
  // listing is not updated.
  Files after = before;
  after["0044.txt.new"] =
      "01|0080|0080\n02|0082|0005|Hello, world\xE9\n01|008B|0093\n05|008D|0045:0093\n"
      "06|0092|0044:0093\n";
  after["0045.txt.new"] = "01|0080|0080\n02|0082|0003|abcdef\n01|0090|0093\n05|0092|0044:0093\n";
  after["z4calc.sums"] = recordOf(after, {"0044.txt.new", "0045.txt.new"});
  EXPECT_EQ(dir.files(), after);
}

// A class refused in either pass ends with its refusal, without a done
// line; its earlier results stay as they ship.
TEST(Z4calcProgram, BatchRefusalsEndWithTheRefusal) {
  TempDir dir;
  // Each class ends differently. 0044 succeeds, 0045 fails in the first pass on its own malformed
  // line, and 0046 passes the first but fails in the second, because 0047.txt.new, which is not in
  // the index, cannot be read. The 0045.cls.new is there to bring out the part of the message
  // about a built class that still ships.
  const Files before = {
      {"index.txt", "h\nh\n0044.cls;\n0045.cls;\n0046.cls;\n"},
      {"0044.txt", "01|0080|0080\n02|0082|0001|ab\n01|0086|0086\n"},
      {"0045.txt", "01|0080\n"},
      {"0045.txt.new", "earlier\n"},
      {"0045.cls.new", "earlier class"},
      {"0046.txt", "01|0080|0080\n05|0082|0047:0080\n"},
      {"0046.txt.new", "earlier\n"},
      {"0047.txt.new", "01|0080\n"},
  };
  for (const auto& [name, data] : before) dir.write(name, data);
  const auto run = z4calc(dir, {"-a"});
  EXPECT_EQ(run.output,
            kNoTable + "Partial proccess done for 0044 class file.\n" + kNoTable +
                "Error: line 1 of listing 0045.txt does not have the form 01|AAAA|RRRR: the line "
                "ends before character 8; it is not read; 0045.cls.new, built before this edit, "
                "still ships; z4comp refuses 0045.txt.new until z4calc accepts 0045.txt.\n" +
                kNoTable +
                "Partial proccess done for 0046 class file.\n"
                "External proccess done for 0044 class file.\n"
                "EXTERNAL: Class 0045.txt.new... Refused in the partial pass; left as it is.\n"
                "Error: line 1 of listing 0047.txt.new does not have the form 01|AAAA|RRRR: the "
                "line ends before character 8; it is not read.\n"
                "Error: 0046.txt.new line 2 calls into class 0047, whose recalculated listing "
                "0047.txt.new cannot be read; make it readable or remove it. No .txt.new "
                "written; z4comp refuses 0046.txt.new until z4calc accepts 0046.txt.\n"
                "3 classes: 1 written, 2 refused (0045, 0046), 0 missing, 0 skipped.\n");
  // One refusal is enough for status 1, even though 0044 was written.
  EXPECT_EQ(run.exitStatus, 1);
  Files after = before;
  after["0044.txt.new"] = "01|0080|0080\n02|0082|0001|ab\n01|0086|0087\n";
  // The record names only the class that was written. 0046 had a staged result from the first
  // pass, but it is dropped and gets no line.
  after["z4calc.sums"] = recordOf(after, {"0044.txt.new"});
  EXPECT_EQ(dir.files(), after);
}

// The table is looked for once per class in the first pass, so its message appears before each
// partial line and not again in the second pass. Without a table # stays an ordinary character,
// and the string line keeps its stated length 0001 although b# has two characters.
TEST(Z4calcProgram, BatchTableMessagesComeFromThePartialPass) {
  TempDir dir;
  dir.write("index.txt", "h\nh\n0044.cls;\n0045.cls;\n");
  dir.write("0044.txt", "02|0080|0001|a#\n");
  dir.write("0045.txt", "02|0080|0001|b#\n");
  const auto run = z4calc(dir, {"-a"});
  EXPECT_EQ(run.output, kNoTable + "Partial proccess done for 0044 class file.\n" + kNoTable +
                            "Partial proccess done for 0045 class file.\n"
                            "External proccess done for 0044 class file.\n"
                            "External proccess done for 0045 class file.\n"
                            "2 classes: 2 written, 0 refused, 0 missing, 0 skipped.\n");
  EXPECT_EQ(dir.read("0045.txt.new"), "02|0080|0001|b#\n");
}

// A missing index ends with 255, apart from the 1 of a refused class, so a calling script can tell
// them apart. An index with only its two header lines is a valid, empty batch: status 0, and no
// table message because no class is read.
TEST(Z4calcProgram, BatchWithoutIndexOrWithHeadersOnly) {
  TempDir dir;
  auto run = z4calc(dir, {"-a"});
  EXPECT_EQ(run.output, "Error opening index.txt for reading.\n");
  EXPECT_EQ(run.exitStatus, 255);
  dir.write("index.txt", "h\nh\n");
  run = z4calc(dir, {"-a"});
  EXPECT_EQ(run.output, "0 classes: 0 written, 0 refused, 0 missing, 0 skipped.\n");
  EXPECT_EQ(run.exitStatus, 0);
}

}  // namespace
}  // namespace z4calc
