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
  // The routine start and the one string give the two lines of kListing, which the Z4DEC_PATH
  // program writes as 0046.txt for the import to work on. A failed ASSERT returns from this helper
  // alone, not from the test that called it, and needs the helper to return void.
  z4test::ClassBuilder b;
  b.routineStart();
  b.string("Go now.");
  dir.write("0046.cls", b.build());
  ASSERT_EQ(z4test::runProgram(dir, Z4DEC_PATH, {"0046.cls"}).exitStatus, 0);
}

// What 0046.txt holds before an import, and must still hold after a refused one. An import
// replaces the text and leaves the fields before it: 0007 stays in the listings expected below,
// though "Go now." has seven characters and "Allez." six.
const std::string kListing = "01|0080|0080\n02|0082|0007|Go now.\n";

// The escapes gettext knows, as the refusal of any other names them.
const std::string kKnownEscapes =
    "gettext reads only \\n, \\t, \\r, \\a, \\b, \\f, \\v, \\\\, \\\", \\NNN (octal) and "
    "\\xHH; write \\\\ for a backslash; nothing imported.\n";

// A quoted string of a PO line with its escapes undone as gettext undoes
// them, continued on the lines after it; or the line refused, at the line
// and column msgfmt names.
TEST(PoReader, UnquotesStringsAsGettextDoes) {
  // Columns count from 1. In msgstr "\?" the quote is at 8, the backslash at 9 and the ? at 10, so
  // an unknown escape is placed at the character after its backslash; the byte 04 is placed at the
  // backslash itself, 9. An unclosed string is placed one past the line's last character: 13 for
  // the twelve of msgstr "ab\". An octal escape stops at three digits, so \1234 is \123, an S, and
  // then a 4.
  const struct {
    std::vector<std::string> str;  // the msgstr line and those that continue it
    std::string text;              // the msgstr read
    std::string refusal;           // or the refusal, after "x.po:"
  } cases[] = {
      {{"msgstr \"a\\tb\\101\\x42\\\"q\\\\\""}, "a\tbAB\"q\\", ""},
      // \x takes every hexadecimal digit; the byte is that of the last two.
      {{"msgstr \"\\x414\\x4142\\xfF\\1234\\n\\r\\a\\b\\f\\v\""},
       "\x14"
       "B\xFF"
       "S4\n\r\a\b\f\v",
       ""},
      {{"msgstr \"ab\" \t", "", "\"\"", "  \"c\\\"d\""}, "abc\"d", ""},
      {{"msgstr\"a\" \"b\" # a note"}, "ab", ""},
      {{"msgstr \"a \\", "b\""}, "a b", ""},
      {{"msgstr \"\\?\""}, "", "2:10: invalid escape \\?; " + kKnownEscapes},
      {{"msgstr \"\\'\""}, "", "2:10: invalid escape \\'; " + kKnownEscapes},
      {{"msgstr\t\"\xC3\xA9\\q\""}, "", "2:12: invalid escape \\q; " + kKnownEscapes},
      {{"msgstr \"\\\xC3\xA9\""}, "", "2:10: invalid escape \\\xC3\xA9; " + kKnownEscapes},
      {{"msgstr \"\\\xE9\""}, "", "2:10: invalid escape \\\\xE9; " + kKnownEscapes},
      {{"msgstr \"\\x\""}, "", "2:11: \\x without a hexadecimal digit after it; " + kKnownEscapes},
      {{"msgstr \"\\x4g\""},
       "",
       "2:9: the byte 04 in a string, which gettext keeps to join a msgctxt to its msgid; take "
       "it out; nothing imported.\n"},
      {{"msgstr \"ab\\\""},
       "",
       "2:13: end of line within a string: its closing quote is missing (a \\\" is a quote "
       "inside the string); nothing imported.\n"},
      {{"msgstr \"a\"b\""},
       "",
       "2:11: text after the closing quote of the string (write \\\" for a quote inside it); "
       "nothing imported.\n"},
      {{"msgstr \"ok\"", "\"b\"c\""},
       "",
       "3:4: text after the closing quote of the string (write \\\" for a quote inside it); "
       "nothing imported.\n"},
      {{"msgstr"},
       "",
       "2:7: no string after msgstr; a keyword takes a quoted string, if only \"\"; nothing "
       "imported.\n"},
      {{"msgstr \"a\\"},
       "",
       "2: end of file within a string: the backslash at the end of the line goes on past the "
       "last line; nothing imported.\n"},
  };
  for (const auto& c : cases) {
    // Stays empty when no message is handed on, so a text left over from one case cannot pass for
    // that of the next.
    std::string read;
    // The text is copied because the message's own is gone once the call returns, and the
    // comparison comes after the reading.
    PoReader reader("x.po", [&read](const PoMessage& message, bool /*obsolete*/) {
      read = std::string(message.str);
    });
    std::vector<std::string> lines = {"msgid \"a\""};
    lines.insert(lines.end(), c.str.begin(), c.str.end());
    bool taken = true;
    // Reading stops at the first line refused, so the refusal compared below is the one that line
    // gave.
    for (std::size_t i = 0; i < lines.size() && taken; ++i) {
      taken = reader.line(lines[i], static_cast<int>(i + 1));
    }
    // Asked only when every line was taken. A backslash at the end of the last line is no fault
    // until the file is known to end there, so that case is refused here, with a line and no
    // column.
    if (taken) taken = reader.end();
    // Names the case in a failure by its last line; every case has at least one, which back()
    // needs.
    const std::string said = c.str.back();
    if (!c.refusal.empty()) {
      EXPECT_FALSE(taken) << said;
      EXPECT_EQ(reader.refusal(), "x.po:" + c.refusal) << said;
    } else {
      // An ASSERT, as the text means nothing when the file was refused. It ends the whole test, so
      // the cases after it are not run, while a failed EXPECT lets them go on.
      ASSERT_TRUE(taken) << said << ": " << reader.refusal();
      EXPECT_EQ(read, c.text) << said;
    }
  }
}

// Two kinds of refusal are told apart here. A fault in the file itself ends the run with no
// summary line, while a translation that cannot go into the game is reported against its msgctxt
// and counted as refused in the summary. Both exit with 1 and leave the listing as it was.
TEST(Z4poReading, FilesAsGettextToolsLeaveThem) {
  struct Case {
    const char* what;
    std::string po;
    std::string output;
    int status;
    std::string listing;  // 0046.txt after the run
  };
  // The msgctxt is the class and the address of the string in kListing. The msgstr is left off, so
  // that each case can add its own, or put comments inside it.
  const std::string live = "msgctxt \"0046:0082\"\nmsgid \"Go now.\"\n";
  // The line of a message right after the header and a blank line.
  const std::string header = poHeader();
  // The header's lines, one for the blank line, and one to reach the msgctxt, whose line the
  // errors name. With a header of 16 lines this is 18; the msgstr is then at 20, a comment after
  // it at 21 (+ 3) and the continuation at 22 (+ 4).
  const std::string afterHeader =
      std::to_string(std::count(header.begin(), header.end(), '\n') + 2);
  // The file in a wide encoding: each ASCII byte with the zero bytes of
  // the encoding, the mark first.
  const auto widened = [](const std::string& mark, const std::string& text, std::size_t width,
                          bool little) {
    // The mark goes in as given, already in the encoding's bytes. That of UTF-32 little-endian is
    // FF FE 00 00 and starts with the whole mark of UTF-16, so its case shows that the longer one
    // is recognised.
    std::string wide = mark;
    for (const char c : text) {
      std::string unit(width, '\0');
      // The letter A (41) becomes 41 00 at width 2 little-endian, 00 41 big-endian, and 00 00 00
      // 41 at width 4 big-endian.
      unit[little ? 0 : width - 1] = c;
      wide += unit;
    }
    return wide;
  };
  const std::string plain = header + "\n" + live + "msgstr \"Allez.\"\n";
  // The end the four wide-encoding errors share; it follows the name of the encoding in the iconv
  // command, hence the space it starts with.
  const std::string kNoneImported = " -t UTF-8). Nothing imported.\n";
  // In the first case the flag must end with the obsolete message: the summary counts 1 message
  // and 0 fuzzy, so neither the obsolete message nor its flag reaches the tally. In the third, the
  // word fuzzy in "# " and "#." comments is plain text and flags nothing. The bytes CC 81 are the
  // UTF-8 of U+0301.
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
      {"a translator comment and an extracted one that say fuzzy",
       header + "\n# fuzzy: the tone to check\n#. fuzzy\n" + live + "msgstr \"Allez.\"\n",
       "Kept the earlier 0046.txt as 0046.txt.~1~.\nImported 0046.txt.\n"
       "1 message: 1 written, 0 unchanged, 0 untranslated, 0 fuzzy, 0 refused; 1 listing: 1 "
       "written, 0 unchanged\n",
       0, "01|0080|0080\n02|0082|0007|Allez.\n"},
      {"a comment between a msgstr and its continuation",
       header + "\n" + live + "msgstr \"Al\"\n# the tone to check\n\"lez.\"\n",
       "fr.po:" + std::to_string(std::stoi(afterHeader) + 4) + ":1: the comment of line " +
           std::to_string(std::stoi(afterHeader) + 3) +
           " cuts this string from the msgstr before it; put the comment before the message's "
           "msgctxt or msgid; nothing imported.\n",
       1, kListing},
      {"UTF-16 with its mark", widened("\xFF\xFE", plain, 2, true),
       "Error: fr.po is UTF-16; save it as UTF-8 (in the PO editor, or with iconv -f UTF-16LE" +
           kNoneImported,
       1, kListing},
      {"UTF-16 big-endian without a mark", widened("", plain, 2, false),
       "Error: fr.po is UTF-16; save it as UTF-8 (in the PO editor, or with iconv -f UTF-16BE" +
           kNoneImported,
       1, kListing},
      {"UTF-32 with its mark", widened(std::string("\xFF\xFE\0\0", 4), plain, 4, true),
       "Error: fr.po is UTF-32; save it as UTF-8 (in the PO editor, or with iconv -f UTF-32LE" +
           kNoneImported,
       1, kListing},
      {"UTF-32 big-endian without a mark", widened("", plain, 4, false),
       "Error: fr.po is UTF-32; save it as UTF-8 (in the PO editor, or with iconv -f UTF-32BE" +
           kNoneImported,
       1, kListing},
      {"a decomposed letter", header + "\n" + live + "msgstr \"Alle\xCC\x81\"\n",
       "fr.po:" + afterHeader +
           ": error: 0046:0082: the translation cannot go into the game: the accent U+0301, typed "
           "apart "
           "from the letter before it (the text is decomposed, NFD), has no byte in the character "
           "map; save the PO file with composed characters (NFC), where a letter and its accent "
           "are one character.\n"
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
  // A new folder for each case, since an import that succeeds changes 0046.txt and leaves a backup
  // that the next case would find.
  for (const Case& c : cases) {
    TempDir dir;
    writeGame(dir);
    dir.write("fr.po", c.po);
    // Taken after fr.po is written, so the comparison at the end also shows that the import left
    // the PO file alone.
    const Files before = dir.files();
    const auto result = z4test::runProgram(dir, Z4PO_PATH, {"import", "fr.po"});
    EXPECT_EQ(result.output, c.output) << c.what;
    EXPECT_EQ(result.exitStatus, c.status) << c.what;
    Files expected = before;
    expected["0046.txt"] = c.listing;
    // An earlier copy is expected just where the listing changed. As the whole map is compared, a
    // backup made by a refused import, or any other stray file, fails the case.
    if (c.listing != kListing) expected["0046.txt.~1~"] = kListing;
    EXPECT_EQ(dir.files(), expected) << c.what;
  }
}

// z4po check says what import would, but for the lines of the listings it
// would write, and writes nothing: the import after it says the rest.
TEST(Z4poCheck, SaysWhatImportWouldAndWritesNothing) {
  // The check runs first, on the folder the import then starts from; after the import, 0046.txt
  // would already hold the translation and the two outputs could not be compared.
  TempDir dir;
  z4test::ClassBuilder b;
  b.routineStart();
  b.string("Go now.");
  // A second string, so that one listing has both a translation that is written and one that is
  // refused, the {x} below.
  b.string("Stop.");
  dir.write("0046.cls", b.build());
  ASSERT_EQ(z4test::runProgram(dir, Z4DEC_PATH, {"0046.cls"}).exitStatus, 0);
  const std::string po = poHeader() +
                         "\nmsgctxt \"0046:0082\"\nmsgid \"Go now.\"\nmsgstr \"Allez.\"\n"
                         "\nmsgctxt \"0046:008D\"\nmsgid \"Stop.\"\nmsgstr \"Halte{x}\"\n";
  dir.write("fr.po", po);
  const Files before = dir.files();
  const auto check = z4test::runProgram(dir, Z4PO_PATH, {"check", "fr.po"});
  // Compared before the import runs, which does change the folder.
  EXPECT_EQ(dir.files(), before);
  EXPECT_EQ(check.exitStatus, 1);
  const auto import = z4test::runProgram(dir, Z4PO_PATH, {"import", "fr.po"});
  // One refused message is enough for a status of 1, even though the other was written to the
  // listing.
  EXPECT_EQ(import.exitStatus, 1);
  const std::string written = "Kept the earlier 0046.txt as 0046.txt.~1~.\nImported 0046.txt.\n";
  // Must stop the test when the text is not there: find would give npos, and replace throws on a
  // position past the end.
  ASSERT_NE(import.output.find(written), std::string::npos) << import.output;
  // The check's output is derived from the import's by two replacements, so all the rest, the
  // error for the refused message included, has to be the same in both.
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
