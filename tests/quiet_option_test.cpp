// -q on every program, through the real programs: each run is made twice
// in two folders prepared alike, once with -q and once without; the exit
// status and every file must be the same, and the quiet run prints only the
// warnings, the errors and the summary line (a single run's done line).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "files.h"

namespace {

using z4test::TempDir;

// A preparation step may end with a nonzero status, since some cases are meant to meet errors;
// what fails here is -1, the status given when the command did not exit normally. A failed ASSERT
// leaves this function alone, and the caller goes on with its next step.
void runStep(const TempDir& dir, const std::string& program, const std::vector<std::string>& args) {
  const z4test::RunResult result = z4test::runProgram(dir, program, args);
  ASSERT_NE(result.exitStatus, -1) << program;
}

// Seven class files are copied, and the two index lines added below make nine entries: 0050.cls is
// missing and the second 0044.cls is a repeat. The summaries expected in this file count on that,
// as in 7 written, 1 missing and 1 skipped out of 9. A class added here changes those totals and
// the index line number, 11, in the expected text.
void copySampleGame(const TempDir& dir) {
  for (const char* name :
       {"index.txt", "0001.cls", "0044.cls", "0045.cls", "0046.cls", "0100.cls", "0101.cls",
        "0102.cls", "QUOTES.DAT", "ECREDITS.DAT", "table.txt", "charmap.txt"}) {
    dir.write(name, z4test::readFileBytes(std::string(Z4SAMPLE_DIR) + "/" + name));
  }
  // A class that is not there and one named twice.
  dir.write("index.txt", dir.read("index.txt") + "0050.cls;gone\n0044.cls;again\n");
}

// The sample game decompiled and edited with longer and shorter strings.
void editedGame(const TempDir& dir) {
  copySampleGame(dir);
  runStep(dir, Z4DEC_PATH, {"-a"});
  runStep(dir, Z4SAMPLE_PATH, {"edit", "."});
}

// One message gets a translation holding {x01}, an escape its msgid lacks, so that import and
// check have a warning to print which -q must keep. The other 64 of the 65 messages stay
// untranslated.
void translatedGame(const TempDir& dir) {
  copySampleGame(dir);
  runStep(dir, Z4DEC_PATH, {"-a"});
  runStep(dir, Z4PO_PATH, {"export", "-o", "fr.po"});
  std::string po = dir.read("fr.po");
  const std::string message = "msgid \"The door is locked.\"\nmsgstr \"\"";
  const std::size_t at = po.find(message);
  ASSERT_NE(at, std::string::npos);
  po.replace(at, message.size(), "msgid \"The door is locked.\"\nmsgstr \"La porte{x01}\"");
  dir.write("fr.po", po);
}

// The prepare function runs once for each of the two folders and must leave the same bytes both
// times, or the comparison of files fails for a reason that has nothing to do with -q. The
// quietOutput is the whole expected output, compared exactly; it is empty when the quiet run has
// nothing to say.
struct Case {
  std::string name;
  std::function<void(const TempDir&)> prepare;
  std::string program;
  std::vector<std::string> args;
  std::string quietOutput;
};

const std::vector<Case>& cases() {
  static const std::vector<Case> kCases = {
      {"DecompileAll",
       [](const TempDir& dir) {
         copySampleGame(dir);
         // Address 00B4 is 180, and addresses count from file offset 12, so that instruction
         // starts at offset 192. Cutting the file to 200 bytes leaves eight of its bytes, which
         // brings out the warning expected first.
         dir.write("0102.cls", dir.read("0102.cls").substr(0, 200));
       },
       Z4DEC_PATH,
       {"-a"},
       "Warning: instruction at [00B4] of 0102.cls is cut short by the end of the file; its "
       "missing bytes count as zero.\n"
       "Class 0050.cls... No exists.\n"
       "Index line 11: 0044.cls is listed again; skipped.\n"
       "9 classes: 7 written, 0 refused, 1 missing, 1 skipped.\n"},
      {"DecompileOne", copySampleGame, Z4DEC_PATH, {"0044.cls"}, ""},
      {"RecalculateAll",
       [](const TempDir& dir) {
         editedGame(dir);
         // The added line makes listing 0045 unreadable, so it is refused in the partial pass. The
         // lines about 0045.txt.new not being found follow from that, and the summary counts 5
         // written, 1 refused, 1 missing and 2 skipped: 0001 and the repeated 0044.
         dir.write("0045.txt", dir.read("0045.txt") + "garbage line\n");
       },
       Z4CALC_PATH,
       {"-a"},
       "Partial process for 0001 class file not needed.\n"
       "Error: line 9 of listing 0045.txt does not start with a two-digit entry type; it is not "
       "read.\n"
       "PARTIAL: Class 0050.txt... No exists.\n"
       "Index line 11: 0044.cls is listed again; skipped.\n"
       "Recalculated Class file 0045.txt.new....: Not Found.\n"
       "Recalculated Class file 0045.txt.new....: Not Found.\n"
       "EXTERNAL: Class 0045.txt.new... Refused in the partial pass; left as it is.\n"
       "Index line 11: 0044.cls is listed again; skipped.\n"
       "9 classes: 5 written, 1 refused (0045), 1 missing, 2 skipped.\n"},
      {"RecalculateOneWithCalls",
       editedGame,
       Z4CALC_PATH,
       {"-c", "0044.txt", "-l"},
       "Recalculated Class file 0045.txt.new....: Not Found.\n"
       "Recalculated Class file 0045.txt.new....: Not Found.\n"
       "Full proccess done for 0044 class file.\n"},
      {"CompileAll",
       [](const TempDir& dir) {
         editedGame(dir);
         runStep(dir, Z4CALC_PATH, {"-a"});
         // Compiling needs the recalculated listings, so this comes after z4calc. With
         // 0046.txt.new gone, the summary has two missing, 0046 and 0050, besides the two skipped,
         // 0001 and the repeated 0044.
         dir.remove("0046.txt.new");
       },
       Z4COMP_PATH,
       {"-a"},
       "Modified 0001.txt.new text file... No exists.\n"
       "Class 0001 skipped: z4calc -a does not recalculate classes 0000 and 0001; to change it, "
       "run z4calc -c 0001.txt -l first.\n"
       "Modified 0046.txt.new text file... No exists.\n"
       "Original 0050.cls class file... No exists.\n"
       "Index line 11: 0044.cls is listed again; skipped.\n"
       "9 classes: 5 written, 0 refused, 2 missing, 2 skipped.\n"},
      {"QuoteWithMixedLineEnds",
       [](const TempDir& dir) { dir.write("E.txt", "one\r\ntwo\nthree"); },
       Z4Q_PATH,
       {"-c", "E.txt"},
       "Warning: text file (E.txt) mixes CR LF and LF line ends; its CRs stay in the quotes. Save "
       "it with LF line ends (or CR LF throughout).\n"
       "Quote of E.DAT.new .DAT file... Completed.\n"},
      {"ImportPo",
       translatedGame,
       Z4PO_PATH,
       {"import", "fr.po"},
       "fr.po:22: warning: 0044: the translation adds an escape {x01}, which its msgid does "
       "not hold; the byte it stands for is likely a control code of the game.\n"
       "Kept the earlier 0044.txt as 0044.txt.~1~.\n"
       "65 messages: 1 written, 0 unchanged, 64 untranslated, 0 fuzzy, 0 refused; 6 listings: 1 "
       "written, 5 unchanged\n"},
      {"CheckPo",
       translatedGame,
       Z4PO_PATH,
       {"check", "fr.po"},
       "fr.po:22: warning: 0044: the translation adds an escape {x01}, which its msgid does "
       "not hold; the byte it stands for is likely a control code of the game.\n"
       "Would write 0044.txt.\n"
       "65 messages: 1 to write, 0 unchanged, 64 untranslated, 0 fuzzy, 0 refused; 6 listings: 1 "
       "to write, 5 unchanged\n"},
  };
  return kCases;
}

// A line end at the very end of the text adds no empty line, and an empty text gives no lines, so
// a case that expects no quiet output passes the order check at once.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// True when every line of `part` is a line of `whole`, in the same order.
bool linesKeptInOrder(const std::string& part, const std::string& whole) {
  const std::vector<std::string> all = linesOf(whole);
  auto next = all.begin();
  for (const std::string& line : linesOf(part)) {
    // The search goes on from just after the last match, so a line printed twice by the quiet run
    // must be there twice in the full one. With part "a, a" and whole "a, b", the second search
    // reaches the end and the answer is false.
    next = std::find(next, all.end(), line);
    if (next == all.end()) return false;
    ++next;
  }
  return true;
}

TEST(QuietOption, SameStatusAndFilesWithOnlyWarningsErrorsAndTheSummary) {
  // The PO file's creation date, the same in both folders.
  setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
  for (const Case& test : cases()) {
    SCOPED_TRACE(test.name);
    TempDir loud;
    TempDir quiet;
    // Each run needs a folder of its own, because the first would leave its output files behind
    // and change what the second one finds.
    test.prepare(loud);
    test.prepare(quiet);
    const z4test::RunResult full = z4test::runProgram(loud, test.program, test.args);
    std::vector<std::string> quietArgs = test.args;
    // The option goes in the middle to show that its place does not matter: "-a" becomes "-q -a",
    // "import fr.po" becomes "import -q fr.po", and "-c 0044.txt -l" becomes "-c -q 0044.txt -l",
    // where it even parts -c from the file name.
    quietArgs.insert(quietArgs.begin() + static_cast<std::ptrdiff_t>(quietArgs.size() / 2), "-q");
    const z4test::RunResult brief = z4test::runProgram(quiet, test.program, quietArgs);
    EXPECT_EQ(brief.output, test.quietOutput);
    EXPECT_EQ(brief.exitStatus, full.exitStatus);
    // The captured output is kept outside the work folder, so it takes no part in this comparison,
    // although the two outputs differ.
    EXPECT_EQ(quiet.files(), loud.files());
    // The quiet run leaves lines out and changes none.
    EXPECT_TRUE(linesKeptInOrder(brief.output, full.output)) << full.output;
  }
}

TEST(QuietOption, LongFormAnywhereOnTheCommandLine) {
  TempDir dir;
  copySampleGame(dir);
  const z4test::RunResult run = z4test::runProgram(dir, Z4DEC_PATH, {"-a", "--quiet"});
  EXPECT_EQ(run.output,
            "Class 0050.cls... No exists.\n"
            "Index line 11: 0044.cls is listed again; skipped.\n"
            "9 classes: 7 written, 0 refused, 1 missing, 1 skipped.\n");
  EXPECT_EQ(run.exitStatus, 0);
}

}  // namespace
