// What every program says of its command line, one table for all five: the
// usage text and status 2 for a command line it cannot use (and no file
// touched), the usage text for --help and -h, its name and version for
// --version, both with status 0.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "files.h"

namespace {

using z4test::TempDir;
using Files = std::map<std::string, std::string>;

// Compared byte for byte with what the program prints, so every space, blank line and the final
// newline count. Adjacent literals join without a separator: a line ends only where \n stands, and
// this text ends with an empty line.
const char* const kDecUsage =
    "Z4DEC - Zyndra 4 Decompile Tool v1.0\n"
    "====================================\n\n"
    "Usage:\n"
    "z4dec [-q] <nnnn.cls file> | -a\n\n"
    " - <nnnn.cls file>: One of the files extracted with Z4FT tool.\n"
    " -a               : Decompiles ALL the files extracted with Z4FT\n"
    "                    tool. Each file is known by index.txt file.\n"
    " -q, --quiet      : Prints only warnings, errors and the summary line.\n"
    "\n"
    "Output:\n"
    "  <nnnn.txt file>   This creates nnnn.txt file for editing.\n"
    "\n"
    "Samples:   z4dec 0044.cls    (door class)\n"
    "\n";

// Ends right after the last sample, without the empty line that closes the z4dec, z4comp and z4q
// texts; adding one here makes both tests of z4calc fail.
const char* const kCalcUsage =
    "Z4CALC - Zyndra 4 ReCalculate Tool v1.0\n"
    "=======================================\n\n"
    "Usage:\n"
    "z4calc [-q] -a|-c <nnnn.txt file> [-l]\n\n"
    " -a               : Recalculates ALL the addresses for ALL the .txt files\n"
    "                    decompiled with Z4DEC tool. Original index.txt file needed.\n"
    " -c               : Recalculates the addresses for a concrete .txt file\n"
    "                    decompiled with Z4DEC tool. If used with -l parameter\n"
    "                    index.txt file may be needed.\n"
    " - <nnnn.txt file>: One of the files decompiled with Z4DEC tool.\n"
    " -l               : Parameter which indicates if recalculate external addresses to\n"
    "                    CALL/SPAWN instructions.\n"
    " -q, --quiet      : Prints only warnings, errors and the summary line.\n"
    "\n"
    "Output:\n"
    "  <nnnn.txt.new file>   This file(s) is created with new addresses changed.\n"
    "\n"
    "Samples:   z4calc -c 0044.txt -l   (door class)\n"
    "           z4calc -c 0044.txt\n"
    "           z4calc -a\n";

// The uneven indents and the missing space after "tool." are part of the expected output: tidying
// them here alone breaks the comparison.
const char* const kCompUsage =
    "Z4COMP - Zyndra 4 Compile Tool v1.0\n"
    "===================================\n\n"
    "Usage:\n"
    "z4comp [-q] <nnnn.txt.new file> | -a\n\n"
    " - <nnnn.txt.new file>: One of the files that has recalculated\n"
    "                  addresses with Z4CALC tool.We need original\n"
    "                    nnnn.cls class file.\n"
    " -a              :  Compiles ALL the files that have recalculated\n"
    "                    addresses with Z4CALC tool. We need original\n"
    "                    nnnn.cls class files.\n"
    "                    Each file is known by index.txt file.\n"
    " -q, --quiet     :  Prints only warnings, errors and the summary line.\n"
    "\n"
    "Output:\n"
    "  <nnnn.cls.new file>   This creates nnnn.cls.new binary file.\n"
    "\n"
    "Samples:   z4comp 0044.txt.new    (door class)\n"
    "           z4comp -a\n"
    "\n";

const char* const kQUsage =
    "Z4Q - Zyndra 4 Quote Tool v1.0\n"
    "==============================\n\n"
    "Usage:\n"
    "z4q [-q] -x <.dat file>|-c <.txt file>\n\n"
    "  -x     Extracts text from <.dat file> into <.txt file>.\n"
    "\n"
    "  -c     Creates a new <.dat file> from <.txt file>.\n"
    " <.dat file>   ECREDITS.DAT or QUOTES.DAT.\n"
    "\n"
    "  -q, --quiet   Prints only warnings, errors and the summary line.\n"
    "\n"
    "Sample:   z4q -x ECREDITS.DAT\n"
    "          This creates ECREDITS.txt\n"
    "\n"
    "Sample:   z4q -c ECREDITS.txt\n"
    "          This creates ECREDITS.DAT.new\n"
    "\n";

// The heading carries no version, unlike the four texts above, so for this program only the
// --version test sees one.
const char* const kPoUsage =
    "Z4PO - Zyndra 4 PO Tool\n"
    "=======================\n"
    "\n"
    "Usage:\n"
    "z4po [-q] export [--language <ll>] [-o <file.po> | --split <folder>]\n"
    "                 [<class> ...]\n"
    "     | import <file.po> ... | check <file.po> ...\n"
    "\n"
    " export            : Writes every string of every class of index.txt\n"
    "                     and every text of QUOTES.DAT and ECREDITS.DAT\n"
    "                     (or of the classes and quote files named)\n"
    "                     to one PO file (game.pot unless -o names another),\n"
    "                     for PO editors. Needs the listings of z4dec -a.\n"
    "   --language <ll> : the language of the translation (fr, pt_BR), for\n"
    "                     the header's Language field.\n"
    "   --split <folder>: one PO file per class (0044.po) and quotes.po for\n"
    "                     the quote files, in the folder, made if need be.\n"
    " import <file.po>  : Puts the translations of the PO file into the\n"
    "                     listings nnnn.txt, QUOTES.txt and ECREDITS.txt;\n"
    "                     run z4calc -a, z4comp -a and z4q -c after.\n"
    "                     Several files, or folders of *.po files, in one run.\n"
    " check <file.po>   : Says all that import would say, and writes nothing.\n"
    " -q, --quiet       : Prints only warnings, errors and the summary line.\n"
    "\n"
    "charmap.txt (optional, UTF-8): lines XX=c say which character byte XX is.\n"
    "\n"
    "Samples:   z4po export\n"
    "           z4po export --language fr -o door.po 0044.cls\n"
    "           z4po export --language fr --split fr\n"
    "           z4po import fr.po\n"
    "           z4po import fr\n";

// The backslashes before the quotes in the first sample belong to the C++ literal; the program
// must print plain quotes.
const char* const kPatchUsage =
    "Z4PATCH - Zyndra 4 Patch Tool\n"
    "=============================\n"
    "\n"
    "Usage:\n"
    "z4patch [-q] make [-o <file.z4p>] [--title <text>]\n"
    "      | apply <file.z4p> | revert <file.z4p> | info <file.z4p>\n"
    "\n"
    " make              : Writes one patch (translation.z4p unless -o names\n"
    "                     another) of every nnnn.cls.new, QUOTES.DAT.new and\n"
    "                     ECREDITS.DAT.new that differs from its original,\n"
    "                     once the game as shipped is proven.\n"
    "   --title <text>  : the patch's title, which info and apply show.\n"
    " apply <file.z4p>  : Patches the original game files of the folder, all\n"
    "                     or none, keeping the originals for revert.\n"
    " revert <file.z4p> : Gives back the original files the patch replaced.\n"
    " info <file.z4p>   : Shows the patch's title, the files it changes and\n"
    "                     the game files it needs.\n"
    " -q, --quiet       : Prints only warnings, errors and the summary line.\n"
    "\n"
    "Samples:   z4patch make -o french.z4p --title \"French translation\"\n"
    "           z4patch apply french.z4p\n"
    "           z4patch revert french.z4p\n";

// One row of the table, and the parameter of both tests. It is an aggregate filled by position, so
// a member added or moved here means changing every row of programs() in step.
struct Program {
  // Serves as the name in the test's suffix, in printed parameters and at the start of the
  // expected --version line, so it must match what the program calls itself.
  std::string tool;
  std::string path;
  // One text for both tests: a wrong command line and --help must print the same and differ only
  // in exit status.
  std::string usage;
  // Each inner list holds the arguments of one run, without the program's name; an empty list is a
  // run with no arguments at all.
  std::vector<std::vector<std::string>> wrongCommandLines;
  Files present;  // files in the folder, which a wrong command line leaves as they are
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Program. Without it a parameter would be printed as a dump of the object's raw bytes.
void PrintTo(const Program& program, std::ostream* out) { *out << program.tool; }

// The table is a static inside the function, built on the first call, so it is ready whenever the
// suite's instantiation asks for it, whatever the order of static initialisation.
const std::vector<Program>& programs() {
  // Many rows are one step away from a usable line: -L for -l, -o given twice, -o with --split in
  // either order. In {"-x", "-q", "A.DAT", "more"}, taking out -q leaves -x A.DAT more, one
  // argument too many, so the quiet flag must not hide the surplus. Where files are present, a
  // program that wrongly accepted the line would have a file to work on.
  static const std::vector<Program> kPrograms = {
      {"z4dec", Z4DEC_PATH, kDecUsage, {{}, {"a", "b"}, {"-q"}, {"--quiet", "a", "b"}}, {}},
      {"z4calc",
       Z4CALC_PATH,
       kCalcUsage,
       {{},
        {"-c"},
        {"-C", "0044.txt"},
        {"-c", "0044.txt", "-L"},
        {"-c", "0044.txt", "-l", "-x"},
        {"-a", "x"},
        {"-q", "-a", "x"},
        {"-x", "0044.txt"}},
       {{"0044.txt",
         "01|0080|0080\n03|0082|0010\n02|0085|0005|Hello, world\n01|008E|008E\n"
         "05|0090|0044:008E\n04|0095|FFED\n"}}},
      {"z4comp", Z4COMP_PATH, kCompUsage, {{}, {"a", "b"}, {"-q"}}, {}},
      {"z4q",
       Z4Q_PATH,
       kQUsage,
       {{},
        {"-x"},
        {"-x", "A.DAT", "more"},
        {"-X", "A.DAT"},
        {"x", "A.DAT"},
        {"-xc", "A.DAT"},
        {"-x", "-q", "A.DAT", "more"}},
       {{"A.DAT", "abc"}}},
      {"z4po",
       Z4PO_PATH,
       kPoUsage,
       {{},
        {"export", "-o"},
        {"export", "-x"},
        {"export", "--language"},
        {"export", "-o", "a.po", "-o", "b.po"},
        {"export", "--split"},
        {"export", "--split", ""},
        {"export", "-o", "a.po", "--split", "parts"},
        {"export", "--split", "parts", "-o", "a.po"},
        {"import"},
        {"-q", "import"},
        {"other"}},
       {}},
      {"z4patch",
       Z4PATCH_PATH,
       kPatchUsage,
       {{},
        {"make", "-o"},
        {"make", "-o", "a.z4p", "-o", "b.z4p"},
        {"make", "--title"},
        {"make", "-x"},
        {"apply"},
        {"apply", "a.z4p", "b.z4p"},
        {"revert"},
        {"info"},
        {"-q", "apply"},
        {"other", "a.z4p"}},
       {{"0044.cls", "abc"}}},
  };
  return kPrograms;
}

// Holds no state of its own; GetParam() gives the row. Six rows and two TEST_P bodies make twelve
// tests.
class CommandLine : public testing::TestWithParam<Program> {};

TEST_P(CommandLine, UsageForAWrongCommandLineTouchesNoFile) {
  const Program& program = GetParam();
  for (const std::vector<std::string>& args : program.wrongCommandLines) {
    // A new folder for each command line, so that a file left behind by one run cannot make a
    // later one fail or pass.
    TempDir dir;
    for (const auto& [name, bytes] : program.present) dir.write(name, bytes);
    const z4test::RunResult run = z4test::runProgram(dir, program.path, args);
    // Names the failing command line in each message, for example { "-c", "0044.txt", "-L" },
    // since one test goes through the whole list and the EXPECT checks let it go on after a
    // failure.
    const std::string shown = testing::PrintToString(args);
    EXPECT_EQ(run.output, program.usage) << shown;
    EXPECT_EQ(run.exitStatus, 2) << shown;
    // Compares names and contents together, so a file created, removed or changed by the run fails
    // here.
    EXPECT_EQ(dir.files(), program.present) << shown;
  }
}

TEST_P(CommandLine, HelpAndVersion) {
  const Program& program = GetParam();
  // One empty folder serves all three runs, since none of them may write to it.
  TempDir dir;
  for (const char* flag : {"--help", "-h"}) {
    const z4test::RunResult run = z4test::runProgram(dir, program.path, {flag});
    EXPECT_EQ(run.output, program.usage) << flag;
    EXPECT_EQ(run.exitStatus, 0) << flag;
  }
  const z4test::RunResult run = z4test::runProgram(dir, program.path, {"--version"});
  // For z4dec this is "z4dec (Zyndra 4 text tools) ", then Z4_VERSION and a newline. The v1.0 in
  // some usage headings is fixed text and does not follow Z4_VERSION.
  EXPECT_EQ(run.output, program.tool + " (Zyndra 4 text tools) " + Z4_VERSION + "\n");
  EXPECT_EQ(run.exitStatus, 0);
  // Checked once after the three runs, so a failure does not tell which of them left a file.
  EXPECT_TRUE(dir.files().empty());
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, CommandLine, testing::ValuesIn(programs()),
                         [](const testing::TestParamInfo<Program>& info) {
                           // Gives names such as EveryProgram/CommandLine.HelpAndVersion/z4dec
                           // instead of a row number. GoogleTest accepts only letters, digits and
                           // underscores here, and no name twice, so a tool name with a hyphen
                           // would need converting.
                           return info.param.tool;
                         });

}  // namespace
