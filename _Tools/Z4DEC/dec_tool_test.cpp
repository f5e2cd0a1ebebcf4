/*
 * Runs the built z4dec program in temporary folders and compares its printed output, exit status
 * and resulting files with exact expected values. The tests go from single classes, through
 * listing names, backups and refusals, to the batch run over index.txt. Each scenario fills a
 * fresh folder first, so none depends on what another left behind. Inputs come from the shared
 * door class or are put together with ClassBuilder.
 */
#include "dec_tool.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "class_builder.h"
#include "door_class.h"
#include "files.h"

namespace z4dec {
namespace {

using z4test::ClassBuilder;
using z4test::TempDir;
using Files = std::map<std::string, std::string>;

using z4test::doorClass;
using z4test::kDoorListing;

// The reports printed for the door class in a run without -q. They hold no file name, so the same
// text serves whichever name the class is stored under.
const std::string kDoorReport =
    "Function NOT FOUND: 0x04\n"
    "JMP or JNE shifting is: [0000].\n"
    "JMP or JNE shifting ADRESSES file at: [009F] by +[6FF1].\n";

// The program runs with `dir` as its current folder, which is why the tests pass bare names and
// why -a finds the index.txt written there.
z4test::RunResult z4dec(const TempDir& dir, const std::vector<std::string>& args) {
  return z4test::runProgram(dir, Z4DEC_PATH, args);
}

TEST(Z4decProgram, DecompilesOneClass) {
  TempDir dir;
  dir.write("0044.cls", doorClass());
  const auto run = z4dec(dir, {"0044.cls"});
  EXPECT_EQ(run.output, kDoorReport);
  EXPECT_EQ(run.exitStatus, 0);
  // Comparing the whole folder also shows that no temporary file stays behind and that the class
  // file is unchanged.
  EXPECT_EQ(dir.files(), (Files{{"0044.cls", doorClass()}, {"0044.txt", kDoorListing}}));
}

TEST(Z4decProgram, AnEditedListingIsKeptAsANumberedBackup) {
  TempDir dir;
  dir.write("0044.cls", doorClass());
  dir.write("0044.txt", "my translation\n");
  dir.write("0044.txt.~1~", "an older one\n");
  // Backup 2 is absent on purpose: the next number is one above the highest, 3 + 1 = 4, and does
  // not fill the gap.
  dir.write("0044.txt.~3~", "the newest backup\n");
  auto run = z4dec(dir, {"0044.cls"});
  EXPECT_EQ(run.output, kDoorReport + "Kept the earlier 0044.txt as 0044.txt.~4~.\n");
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(dir.files(), (Files{{"0044.cls", doorClass()},
                                {"0044.txt", kDoorListing},
                                {"0044.txt.~1~", "an older one\n"},
                                {"0044.txt.~3~", "the newest backup\n"},
                                {"0044.txt.~4~", "my translation\n"}}));
  // The very bytes again: nothing is rewritten, no backup is made.
  const auto stamp = std::filesystem::last_write_time(dir.file("0044.txt"));
  run = z4dec(dir, {"0044.cls"});
  EXPECT_EQ(run.output, kDoorReport);
  // The class, its listing and the three backups.
  EXPECT_EQ(dir.files().size(), 5u);
  EXPECT_EQ(std::filesystem::last_write_time(dir.file("0044.txt")), stamp);
}

// The listing's ending follows the case of the class file's ending: .CLS gives .TXT, while the
// mixed .Cls gives .txt.
TEST(Z4decProgram, UpperCaseNames) {
  TempDir dir;
  dir.write("0044.CLS", doorClass());
  dir.write("0045.Cls", doorClass());
  EXPECT_EQ(z4dec(dir, {"0044.CLS"}).output, kDoorReport);
  EXPECT_EQ(z4dec(dir, {"0045.Cls"}).output, kDoorReport);
  EXPECT_EQ(dir.read("0044.TXT"), kDoorListing);
  EXPECT_EQ(dir.read("0045.txt"), kDoorListing);
}

TEST(Z4decProgram, ListingsHaveThePlatformsLineEnds) {
  TempDir dir;
  dir.write("0044.cls", doorClass());
  z4dec(dir, {"0044.cls"});
  // Read as raw bytes, because the line ends themselves are what is compared.
  const std::string raw = z4test::readFileBytes(dir.path() / "0044.txt");
  std::string expected;
  for (char c : kDoorListing) {
    expected +=
        c == '\n' && z4test::testingWindowsPrograms() ? std::string("\r\n") : std::string(1, c);
  }
  EXPECT_EQ(raw, expected);
}

TEST(Z4decProgram, TheFileNamePartDecidesTheListingName) {
  TempDir dir;
  // The folder name holds .cls as well; replacing the first match in the whole path would aim at
  // game.txt/0044.cls.
  dir.write("game.cls/0044.cls", doorClass());
  EXPECT_EQ(z4dec(dir, {"game.cls/0044.cls"}).output, kDoorReport);
  EXPECT_EQ(dir.read("game.cls/0044.txt"), kDoorListing);
}

TEST(Z4decProgram, NamesLongerThan255CharactersAreNeitherCutNorOverflowed) {
  TempDir dir;
  // The folder path is 120 + 1 + 120 + 1 + 60 = 302 characters, 311 with the file name, yet each
  // part stays below the usual limit of 255 for one name.
  const std::string folder =
      std::string(120, 'a') + "/" + std::string(120, 'b') + "/" + std::string(60, 'c');
  dir.write(folder + "/0044.cls", doorClass());
  const auto run = z4dec(dir, {folder + "/0044.cls"});
  EXPECT_EQ(run.output, kDoorReport);
  EXPECT_EQ(dir.read(folder + "/0044.txt"), kDoorListing);
}

TEST(Z4decProgram, OutputNamesUpTo255CharactersAreWritten) {
  // The temporary file beside the output must fit wherever the output does.
  TempDir dir;
  // 247 + 8 = 255 characters, so a temporary name made by adding to the full output name would be
  // too long.
  const std::string name = std::string(247, 'a') + "0044.cls";
  dir.write(name, doorClass());
  const auto run = z4dec(dir, {name});
  EXPECT_EQ(run.output, kDoorReport);
  EXPECT_EQ(dir.read(std::string(247, 'a') + "0044.txt"), kDoorListing);
  EXPECT_EQ(dir.files().size(), 2u);
}

TEST(Z4decProgram, RefusesNamesWithoutCls) {
  // -A and -a1 must not pass for the option -a, and a .cls in the folder part alone does not
  // count. Each file exists with good class bytes, so only its name can be the reason for refusal.
  for (const std::string name : {"-A", "-a1", "0044.CLX", "x.cls/0044"}) {
    TempDir dir;
    dir.write(name == "x.cls/0044" ? "x.cls/0044" : name, doorClass());
    const auto before = dir.files();
    const auto run = z4dec(dir, {name});
    EXPECT_EQ(run.output,
              "Error: class file name " + name + " has no .cls in it; nothing written.\n");
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(dir.files(), before) << name;
  }
}

TEST(Z4decProgram, MissingClassAndUnwritableListing) {
  TempDir dir;
  auto run = z4dec(dir, {"0099.cls"});
  EXPECT_EQ(run.output, "Error opening .cls file 0099.cls for reading.\n");
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_TRUE(dir.files().empty());

  dir.write("0044.cls", doorClass());
  // A folder in the listing's place makes the write fail without relying on file permissions. The
  // scan's reports still come out before the error.
  std::filesystem::create_directory(dir.file("0044.txt"));
  run = z4dec(dir, {"0044.cls"});
  EXPECT_EQ(run.output, kDoorReport + "Error opening .txt file 0044.txt for writing.\n");
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(dir.files(), (Files{{"0044.cls", doorClass()}}));
}

TEST(Z4decProgram, RefusedClassLeavesAnExistingListingAlone) {
  TempDir dir;
  // The routine start at 0080 takes two bytes, which puts the string at 0082, the address in the
  // message. A line feed inside it would split its entry over two listing lines.
  dir.write("0044.cls", ClassBuilder().routineStart().string("two\nlines").build());
  dir.write("0044.txt", "01|0080|0080\n");
  const auto run = z4dec(dir, {"0044.cls"});
  EXPECT_EQ(run.output,
            "Error: string at [0082] of 0044.cls holds a line feed, which a listing line cannot "
            "carry; no listing written.\n");
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(dir.read("0044.txt"), "01|0080|0080\n");
  // Still two files, so the refusal made no backup either.
  EXPECT_EQ(dir.files().size(), 2u);
}

TEST(Z4decProgram, BatchOverTheIndex) {
  TempDir dir;
  ClassBuilder many;
  // Fifty routine starts give fifty listing lines, counted at the end of the test.
  for (int i = 0; i < 50; ++i) many.routineStart();
  const std::string small = ClassBuilder().routineStart().string("x").build();
  dir.write("0045.cls", many.build());
  dir.write("0046.cls", small);
  dir.write("0047.cls", doorClass());
  dir.write("index.txt",
            "Zyndra 4 classes\n"
            "----\n"
            "0044.cls;missing\n"
            "0045.cls;many entries\n"
            "\n"
            "0046.cls;few entries\n"
            "0046.cls;listed twice\r\n"
            "sub/0047.cls;not here\n"
            "0047.cls;last line without a line end");
  const auto run = z4dec(dir, {"-a"});
  EXPECT_EQ(run.output,
            "Class 0044.cls... No exists.\n"
            "Class 0045.cls... Done.\n"
            "Class 0046.cls... Done.\n"
            "Index line 7: 0046.cls is listed again; skipped.\n"
            "Index line 8: sub/0047.cls is not a file of the current folder; skipped.\n" +
                kDoorReport +
                "Class 0047.cls... Done.\n"
                "6 classes: 3 written, 0 refused, 1 missing, 2 skipped.\n");
  // Missing and skipped classes do not make the batch fail; a refused one does, as the next test
  // shows.
  EXPECT_EQ(run.exitStatus, 0);
  const auto files = dir.files();
  // The index, three class files and three listings.
  EXPECT_EQ(files.size(), 7u);
  EXPECT_EQ(files.at("0046.txt"), "01|0080|0080\n02|0082|0001|x\n");
  EXPECT_EQ(files.at("0047.txt"), kDoorListing);
  EXPECT_EQ(std::count(files.at("0045.txt").begin(), files.at("0045.txt").end(), '\n'), 50);
}

TEST(Z4decProgram, BatchReportsEveryClassThatExists) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("0044.cls"));  // exists, cannot be read
  dir.write("0045.CLS", doorClass());
  dir.write("0046.CLX", doorClass());
  dir.write("index.txt", "h\nh\n0044.cls;x\n0045.CLS;y\n0046.CLX;z\n");
  const auto run = z4dec(dir, {"-a"});
  // "Done." also follows a class that could not be read, but not one refused for its name. The
  // summary shortens 0044.cls to 0044 and gives 0046.CLX in full.
  EXPECT_EQ(run.output,
            "Error opening .cls file 0044.cls for reading.\n"
            "Class 0044.cls... Done.\n" +
                kDoorReport +
                "Class 0045.CLS... Done.\n"
                "Error: class file name 0046.CLX has no .cls in it; nothing written.\n"
                "3 classes: 1 written, 2 refused (0044, 0046.CLX), 0 missing, 0 skipped.\n");
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(dir.read("0045.TXT"), kDoorListing);
  EXPECT_EQ(dir.files().size(), 4u);
}

// An index line naming no file (another case, where names tell case) takes
// no class: the line naming the class file is worked on, not skipped.
TEST(Z4decProgram, ALineNamingNoFileLeavesItsClassToTheNextLine) {
  // A name in another case names the file itself where names tell no case.
  if (z4test::testingWindowsPrograms()) GTEST_SKIP() << "Windows names tell no case";
  TempDir dir;
  dir.write("0045.cls", doorClass());
  dir.write("index.txt", "h\nh\n0045.CLS;gone\n0045.cls;door\n0045.Cls;again\n");
  const auto run = z4dec(dir, {"-a"});
  EXPECT_EQ(run.output, "Class 0045.CLS... No exists.\n" + kDoorReport +
                            "Class 0045.cls... Done.\n"
                            "Index line 5: 0045.Cls is listed again; skipped.\n"
                            "2 classes: 1 written, 0 refused, 0 missing, 1 skipped.\n");
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(dir.read("0045.txt"), kDoorListing);
}

TEST(Z4decProgram, BatchWithoutIndexOrWithHeadersOnly) {
  TempDir dir;
  auto run = z4dec(dir, {"-a"});
  EXPECT_EQ(run.output, "Error opening index.txt file for reading.\n");
  // A missing index has its own status, apart from the 1 of a refusal.
  EXPECT_EQ(run.exitStatus, 255);
  dir.write("index.txt", "h\nh\n");
  run = z4dec(dir, {"-a"});
  EXPECT_EQ(run.output, "0 classes: 0 written, 0 refused, 0 missing, 0 skipped.\n");
  EXPECT_EQ(run.exitStatus, 0);
  // Split at LF, this would be a single header line and pass as an index of 0 classes, so it must
  // be refused instead.
  dir.write("index.txt", "h\rh\r0044.cls;\r");
  run = z4dec(dir, {"-a"});
  EXPECT_EQ(run.output,
            "Error: index.txt has line ends of CR alone, which would make it one line; save it "
            "with LF or CR LF line ends. It is not read.\n");
  EXPECT_EQ(run.exitStatus, 1);
}

}  // namespace
}  // namespace z4dec

namespace z4dec {
namespace {

// z4dec -a reads and lists classes ahead of the listings it writes, and must
// still give what taking the lines in turn gives: where a line's file is
// one an earlier line writes, it sees it written.
TEST(Z4decTurns, ALineSeesTheListingAnEarlierLineWrote) {
  {
    TempDir dir;
    dir.write("0044.cls", doorClass());
    dir.write("index.txt", "h\nh\n0044.cls;door\n0044.txt;x\n");
    const auto run = z4dec(dir, {"-a"});
    EXPECT_NE(
        run.output.find("Error: class file name 0044.txt has no .cls in it; nothing written.\n"),
        std::string::npos)
        << run.output;
  }
  {
    // A class file that is a link to the listing of the class before.
    TempDir dir;
    dir.write("0044.cls", doorClass());
    dir.write("index.txt", "h\nh\n0044.cls;door\n0045.cls;x\n");
    // The link leads nowhere until 0044.txt is written, so 0045.cls counts as existing only if it
    // is looked up again after that.
    std::filesystem::create_symlink("0044.txt", dir.path() / "0045.cls");
    const auto run = z4dec(dir, {"-a"});
    EXPECT_EQ(run.output.find("Class 0045.cls... No exists."), std::string::npos) << run.output;
    EXPECT_TRUE(dir.exists("0045.txt")) << run.output;
  }
}

}  // namespace
}  // namespace z4dec
