// What z4po import makes of PO files as gettext's tools and editors leave
// them, through the real program: the flags of an obsolete message, a typed
// escape that is none, an empty file and one with CR-only line ends. Each
// run's output, exit status and files compared whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "class_builder.h"
#include "files.h"
#include "po_file.h"
#include "po_reader.h"

namespace z4po {
namespace {

using z4test::TempDir;
using Files = std::map<std::string, std::string>;

// A folder with class 0046 of one string, "Go now.", at 0082, and its listing.
void writeGame(const TempDir& dir) {
  z4test::ClassBuilder b;
  b.routineStart();
  b.string("Go now.");
  dir.write("0046.cls", b.build());
  ASSERT_EQ(z4test::runProgram(dir, Z4DEC_PATH, {"0046.cls"}).exitStatus, 0);
}

const std::string kListing = "01|0080|0080\n02|0082|0007|Go now.\n";

// A quoted string of a PO line with its escapes undone, continued on the
// lines after it; or the line refused.
TEST(PoReader, UnquotesStrings) {
  const struct {
    std::vector<std::string> str;  // the msgstr line and those that continue it
    std::string text;              // the msgstr read; empty: refused
  } cases[] = {
      {{"msgstr \"a\\tb\\101\\x42\\\"q\\\\\""}, "a\tbAB\"q\\"},
      {{"msgstr \"\\x4\\x414\\1234\\n\\r\\?\\'\""},
       "\x04"
       "A4S4\n\r?'"},
      {{"msgstr \"ab\" \t", "\"\"", "  \"c\\\"d\""}, "abc\"d"},
      {{"msgstr \"a\"b\""}, ""},
      {{"msgstr \"ab\\\""}, ""},
      {{"msgstr \"\\q\""}, ""},
      {{"msgstr \"\\x\""}, ""},
      {{"msgstr \"ok\"", "\"b\"c\""}, ""},
      {{"msgstr \""}, ""},
  };
  for (const auto& c : cases) {
    std::string read;
    PoReader reader("x.po", [&read](const PoMessage& message, bool /*obsolete*/) {
      read = std::string(message.str);
    });
    std::vector<std::string> lines = {"msgid \"a\""};
    lines.insert(lines.end(), c.str.begin(), c.str.end());
    bool taken = true;
    for (std::size_t i = 0; i < lines.size() && taken; ++i) {
      taken = reader.line(lines[i], static_cast<int>(i + 1));
    }
    const std::string said = c.str.back();
    if (c.text.empty()) {
      EXPECT_FALSE(taken) << said;
      EXPECT_EQ(reader.refusal(), "Error: x.po line " + std::to_string(lines.size()) +
                                      ": the string is not quoted right; nothing imported.\n")
          << said;
    } else {
      ASSERT_TRUE(taken) << said << ": " << reader.refusal();
      ASSERT_TRUE(reader.end()) << said << ": " << reader.refusal();
      EXPECT_EQ(read, c.text) << said;
    }
  }
}

TEST(Z4poReading, FilesAsGettextToolsLeaveThem) {
  struct Case {
    const char* what;
    std::string po;
    std::string output;
    int status;
    std::string listing;  // 0046.txt after the run
  };
  const std::string live = "msgctxt \"0046:0082\"\nmsgid \"Go now.\"\n";
  // The line of a message right after the header and a blank line.
  const std::string header = poHeader();
  const std::string afterHeader =
      std::to_string(std::count(header.begin(), header.end(), '\n') + 2);
  const std::vector<Case> cases = {
      {"the fuzzy flag of an obsolete message before a live one",
       poHeader() +
           "\n#, fuzzy\n#~ msgctxt \"0046:0099\"\n#~ msgid \"Gone.\"\n#~ msgstr \"Parti.\"\n\n" +
           live + "msgstr \"Allez.\"\n",
       "Kept the earlier 0046.txt as 0046.txt.~1~.\nImported 0046.txt.\n"
       "1 message: 1 written, 0 unchanged, 0 untranslated, 0 fuzzy, 0 refused; 1 listing: 1 "
       "written, 0 unchanged\n",
       0, "01|0080|0080\n02|0082|0007|Allez.\n"},
      {"an escape typed with one digit", header + "\n" + live + "msgstr \"Allez{x7}\"\n",
       "fr.po:" + afterHeader +
           ": error: 0046:0082: the translation cannot go into the game: it holds "
           "{x7}, which is no escape: an escape is {x, two upper-case hexadecimal digits and }; a "
           "{ "
           "before an x is written {x7B}.\n"
           "1 message: 0 written, 0 unchanged, 0 untranslated, 0 fuzzy, 1 refused; 1 listing: 0 "
           "written, 1 unchanged\n",
       1, kListing},
      {"an empty file", "",
       "Error: fr.po holds no message and no header; it is empty or no PO file. Nothing "
       "imported.\n",
       1, kListing},
      {"CR-only line ends", "msgid \"\"\rmsgstr \"\"\r\rmsgctxt \"0046:0082\"\r",
       "Error: fr.po has line ends of CR alone, which would make it one line; save it with LF or "
       "CR LF line ends. It is not read.\n",
       1, kListing},
  };
  for (const Case& c : cases) {
    TempDir dir;
    writeGame(dir);
    dir.write("fr.po", c.po);
    const Files before = dir.files();
    const auto result = z4test::runProgram(dir, Z4PO_PATH, {"import", "fr.po"});
    EXPECT_EQ(result.output, c.output) << c.what;
    EXPECT_EQ(result.exitStatus, c.status) << c.what;
    Files expected = before;
    expected["0046.txt"] = c.listing;
    if (c.listing != kListing) expected["0046.txt.~1~"] = kListing;
    EXPECT_EQ(dir.files(), expected) << c.what;
  }
}

// z4po check says what import would, but for the lines of the listings it
// would write, and writes nothing: the import after it says the rest.
TEST(Z4poCheck, SaysWhatImportWouldAndWritesNothing) {
  TempDir dir;
  z4test::ClassBuilder b;
  b.routineStart();
  b.string("Go now.");
  b.string("Stop.");
  dir.write("0046.cls", b.build());
  ASSERT_EQ(z4test::runProgram(dir, Z4DEC_PATH, {"0046.cls"}).exitStatus, 0);
  const std::string po = poHeader() +
                         "\nmsgctxt \"0046:0082\"\nmsgid \"Go now.\"\nmsgstr \"Allez.\"\n"
                         "\nmsgctxt \"0046:008D\"\nmsgid \"Stop.\"\nmsgstr \"Halte{x}\"\n";
  dir.write("fr.po", po);
  const Files before = dir.files();
  const auto check = z4test::runProgram(dir, Z4PO_PATH, {"check", "fr.po"});
  EXPECT_EQ(dir.files(), before);
  EXPECT_EQ(check.exitStatus, 1);
  const auto import = z4test::runProgram(dir, Z4PO_PATH, {"import", "fr.po"});
  EXPECT_EQ(import.exitStatus, 1);
  const std::string written = "Kept the earlier 0046.txt as 0046.txt.~1~.\nImported 0046.txt.\n";
  ASSERT_NE(import.output.find(written), std::string::npos) << import.output;
  std::string expected = import.output;
  expected.replace(expected.find(written), written.size(), "Would write 0046.txt.\n");
  const std::string tally =
      "2 messages: 1 written, 0 unchanged, 0 untranslated, 0 fuzzy, 1 refused; 1 listing: 1 "
      "written, 0 unchanged\n";
  ASSERT_NE(expected.find(tally), std::string::npos) << import.output;
  // A check calls nothing written.
  expected.replace(expected.find(tally), tally.size(),
                   "2 messages: 1 to write, 0 unchanged, 0 untranslated, 0 fuzzy, 1 refused; 1 "
                   "listing: 1 to write, 0 unchanged\n");
  EXPECT_EQ(check.output, expected);
  EXPECT_NE(check.output.find("fr.po:22: error: 0046:008D: "), std::string::npos) << check.output;
}

}  // namespace
}  // namespace z4po
