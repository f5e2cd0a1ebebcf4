// z4po's files through the tools of other translation workflows: Debian's
// translate-toolkit (po2csv and csv2po, po2xliff and xliff2po, which drop
// the msgctxt, and csv2po doubles backslashes), and the readers Babel,
// polib, pocount and msgfmt on an export with repeated texts.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "class_builder.h"
#include "files.h"
#include "format/quote_file.h"

namespace z4po {
namespace {

using z4test::TempDir;
using Files = std::map<std::string, std::string>;

using z4test::run;
z4test::RunResult host(const TempDir& dir, const std::string& program,
                       const std::vector<std::string>& args) {
  return z4test::runHostProgram(dir, program, args);
}

// A game of two classes with a text twice in one class and once in the
// other, a backslash, a quote and control bytes, and a quote file with a
// text twice and a backslash; translated whole into fr.po ("[fr] " before
// each msgid).
void writeTranslatedGame(const TempDir& dir) {
  dir.write("0044.cls", z4test::ClassBuilder()
                            .routineStart()
                            .string("The door is shut.")
                            .string("Yes.")
                            .string("Back\\slash and \"quotes\"")
                            .string("Go\x01now\rthen \\\\ twice")
                            .string("Yes.")
                            .build());
  dir.write("0045.cls", z4test::ClassBuilder().routineStart().string("Yes.").build());
  dir.write("index.txt", "h\nh\n0044.cls;door\n0045.cls;guard\n");
  dir.write("QUOTES.DAT", z4::scrambleQuotes("Fear the guard.\nBack\\slash\nFear the guard.\n"));
  ASSERT_EQ(run(dir, Z4DEC_PATH, {"-a"}).exitStatus, 0);
  ASSERT_EQ(run(dir, Z4PO_PATH, {"export", "--language", "fr", "-o", "game.po"}).exitStatus, 0);
  ASSERT_EQ(host(dir, "msgen", {"--no-wrap", "-o", "fr.po", "game.po"}).exitStatus, 0);
  ASSERT_EQ(
      host(dir, "sed", {"-i", "/^msgctxt/,/^$/s/^msgstr \"/msgstr \"[fr] /", "fr.po"}).exitStatus,
      0);
}

// The listings and the quote file's text form.
Files listingsOf(const TempDir& dir) {
  Files listings;
  for (const auto& [name, bytes] : dir.files()) {
    if ((name.size() == 8 && name.substr(4) == ".txt") || name == "QUOTES.txt")
      listings[name] = bytes;
  }
  return listings;
}

TEST(Z4poToolkit, RoundTripsThatDropTheContextImportAsTheFileItself) {
  // The listings the translation itself gives.
  TempDir direct;
  writeTranslatedGame(direct);
  const auto imported = run(direct, Z4PO_PATH, {"import", "fr.po"});
  ASSERT_EQ(imported.exitStatus, 0) << imported.output;
  const Files want = listingsOf(direct);
  ASSERT_NE(want.at("0044.txt").find("|[fr] Back\\slash and \"quotes\"\n"), std::string::npos);
  ASSERT_NE(want.at("0044.txt").find("|[fr] Go\x01now\rthen \\\\ twice\n"), std::string::npos);
  ASSERT_EQ(want.at("QUOTES.txt"),
            std::string("[fr] Fear the guard.\0[fr] Back\\slash\0[fr] Fear the guard.\0", 58));
  const std::string tally =
      "9 messages: 9 written, 0 unchanged, 0 untranslated, 0 fuzzy, 0 refused; 2 listings: 2 "
      "written, 0 unchanged\n";
  ASSERT_EQ(imported.output.substr(imported.output.rfind("9 messages")), tally);

  struct Trip {
    const char* name;
    std::vector<std::vector<std::string>> commands;  // each a program and its arguments
    // What the trip leaves of a message: the msgctxt and the msgid of the
    // template (csv2po -t), which doubles the backslashes of the msgstr alone.
    bool keepsContext = false;
  };
  const std::vector<Trip> trips = {
      {"csv", {{"po2csv", "fr.po", "fr.csv"}, {"csv2po", "fr.csv", "back.po"}}},
      {"csv with the template",
       {{"po2csv", "fr.po", "fr.csv"}, {"csv2po", "-t", "game.po", "fr.csv", "back.po"}},
       true},
      {"xliff", {{"po2xliff", "fr.po", "fr.xlf"}, {"xliff2po", "fr.xlf", "back.po"}}},
  };
  for (const Trip& trip : trips) {
    TempDir dir;
    writeTranslatedGame(dir);
    for (const auto& command : trip.commands) {
      const auto done =
          host(dir, command[0], std::vector<std::string>(command.begin() + 1, command.end()));
      ASSERT_EQ(done.exitStatus, 0) << trip.name << " " << command[0] << "\n" << done.output;
    }
    // What the round trip made of the messages: no z4po context is left,
    // and csv2po doubled every backslash; or, with the template, the
    // contexts and msgids are the export's, and the msgstrs doubled.
    const std::string back = dir.read("back.po");
    EXPECT_EQ(back.find("msgctxt \"0044\"\n") != std::string::npos, trip.keepsContext) << back;
    if (trip.keepsContext) {
      EXPECT_NE(back.find("msgid \"Back\\\\slash and \\\"quotes\\\"\"\nmsgstr \"[fr] "
                          "Back\\\\\\\\slash"),
                std::string::npos)
          << back;
      EXPECT_NE(back.find("msgid \"Back\\\\slash\"\nmsgstr \"[fr] Back\\\\\\\\slash"),
                std::string::npos)
          << back;
    } else if (std::string(trip.name) == "csv") {
      EXPECT_NE(back.find("msgid \"Back\\\\\\\\slash"), std::string::npos) << back;
    }
    const auto result = run(dir, Z4PO_PATH, {"import", "back.po"});
    EXPECT_EQ(result.exitStatus, 0) << trip.name << "\n" << result.output;
    EXPECT_EQ(result.output.substr(result.output.rfind("9 messages")), tally) << trip.name;
    EXPECT_EQ(listingsOf(dir), want) << trip.name;
  }
}

TEST(Z4poToolkit, ReadersTakeAnExportWithRepeatedTextsWithoutAWarning) {
  TempDir dir;
  writeTranslatedGame(dir);
  const std::string po = dir.read("game.po");
  // Each copy of a repeated text names the unrepeated text before it, its
  // backslashes escaped as in any PO string.
  EXPECT_NE(po.find(R"(#. 0044:0097
#: 0044.txt:3
msgctxt "0044 after \"The door is shut.\" #1"
msgid "Yes.")"),
            std::string::npos)
      << po;
  EXPECT_NE(po.find(R"(msgctxt "0044 after \"Go{x01}now{x0D}then \\\\ twice\" #1"
msgid "Yes.")"),
            std::string::npos)
      << po;
  EXPECT_NE(po.find("msgctxt \"0045\"\nmsgid \"Yes.\""), std::string::npos) << po;
  const auto checked = host(dir, "msgfmt", {"--check", "-o", "/dev/null", "game.po"});
  EXPECT_EQ(checked.output, "");
  EXPECT_EQ(checked.exitStatus, 0);
  dir.write("read.py", R"(
import sys, warnings
from babel.messages.pofile import read_po
import polib
warnings.simplefilter('always')
for name in sys.argv[1:]:
    with open(name, 'rb') as f:
        catalog = read_po(f, abort_invalid=True)
    print(name, 'babel', sorted(str(m.context) for m in catalog if m.id))
    po = polib.pofile(name)
    print(name, 'polib', sorted(e.msgctxt for e in po), po.percent_translated())
)");
  const auto read = host(dir, "/usr/bin/python3", {"read.py", "game.po", "fr.po"});
  const std::string contexts =
      R"(['0044', '0044', '0044', '0044 after "Go{x01}now{x0D}then \\\\ twice" #1', )"
      R"('0044 after "The door is shut." #1', '0045', 'QUOTES.DAT', 'QUOTES.DAT #1', )"
      R"('QUOTES.DAT after "Back\\slash" #1'])";
  EXPECT_EQ(read.output, "game.po babel " + contexts + "\ngame.po polib " + contexts +
                             " 0\nfr.po babel " + contexts + "\nfr.po polib " + contexts +
                             " 100\n");
  const auto counted = host(dir, "pocount", {"--csv", "fr.po"});
  EXPECT_EQ(counted.exitStatus, 0);
  EXPECT_EQ(counted.output.substr(counted.output.find('\n') + 1).substr(0, 10), "fr.po,  9,")
      << counted.output;
}

}  // namespace
}  // namespace z4po
