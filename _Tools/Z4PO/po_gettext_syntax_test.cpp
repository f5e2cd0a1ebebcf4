// PO syntax and escapes as gettext reads them: each file of the table goes
// through the real msgfmt --check and z4po check in a fresh game folder.
// Both take it or both refuse it; where both take it, z4po import writes
// into the listing the very msgstr that msgfmt compiled (read back from the
// compiled file by polib), for the msgctxt and msgid the game has.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "class_builder.h"
#include "files.h"

namespace z4po {
namespace {

using z4test::TempDir;

// Class 0046 of one string, "Go now.", at 0082, and its listing.
void writeGame(const TempDir& dir) {
  // The class has to be built and written before z4dec runs on it; the run leaves the listing
  // 0046.txt that an import later rewrites.
  z4test::ClassBuilder b;
  b.routineStart();
  b.string("Go now.");
  dir.write("0046.cls", b.build());
  // A fatal assertion returns from this helper only: the test that called it goes on with its row.
  // It also needs the helper to return void.
  ASSERT_EQ(z4test::runProgram(dir, Z4DEC_PATH, {"0046.cls"}).exitStatus, 0);
}

// A header msgfmt reads without a warning that matters; the rows start on
// line 5.
const std::string kHeader =
    "msgid \"\"\n"
    "msgstr \"\"\n"
    "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
    "\n";

// The messages of a compiled file, one a line: msgctxt, msgid and msgstr
// in hexadecimal (the context after "c" when there is one).
const std::string kReadMo =
    "import sys, polib\n"
    "for e in polib.mofile(sys.argv[1]):\n"
    "    if e.msgid == '':\n"
    "        continue\n"
    "    c = '-' if e.msgctxt is None else 'c' + e.msgctxt.encode().hex()\n"
    "    print(c, e.msgid.encode().hex(), e.msgstr.encode().hex())\n";

// Lowercase, two digits a byte with nothing between, which is the form Python's hex() gives, so
// the two outputs can be compared as text.
std::string hexOf(const std::string& text) {
  std::string hex;
  for (const char c : text) {
    char two[3];
    // Without the cast a byte from 80 up could be negative as a char, print as eight digits and be
    // cut to "ff". The buffer has room for two digits and the NUL.
    std::snprintf(two, sizeof two, "%02x", static_cast<unsigned char>(c));
    hex += two;
  }
  return hex;
}

// The text of the listing's line of the string at 0082.
std::string listedText(const std::string& listing) {
  // A line has the form 02|0082|field|text, so the first two fields with their bars take 8
  // characters.
  const std::size_t line = listing.find("02|0082|");
  if (line == std::string::npos) return "<no line>";
  // The search starts past those 8 characters and finds the bar that closes the third field; the
  // text begins one after it.
  const std::size_t text = listing.find('|', line + 8) + 1;
  return listing.substr(text, listing.find('\n', text) - text);
}

// One PO file body and what both programs must make of it. An empty spot means that the places the
// two programs name are not compared.
struct Row {
  const char* what;
  std::string messages;  // after the header
  bool taken;            // by both
  std::string refusal;   // what z4po says when it refuses, after "fr.po:"
  std::string spot;      // where msgfmt says the fault is too ("5:10", or a line)
};

const std::string kLive = "msgctxt \"0046:0082\"\nmsgid \"Go now.\"\n";
// These strings are built at start-up in the order they stand in: the ones that add this ending
// must come after it, and the table after them all.
const std::string kNothing = "; nothing imported.\n";
// The common end of the refusals about escapes; each row puts its own place and escape before it.
const std::string kEscapes =
    "gettext reads only \\n, \\t, \\r, \\a, \\b, \\f, \\v, \\\\, \\\", \\NNN (octal) and "
    "\\xHH; write \\\\ for a backslash" +
    kNothing;
const std::string kObsoleteMix =
    "inconsistent use of #~: every line of a message starts with #~ (an obsolete message) or "
    "none does" +
    kNothing;
const std::string kCommentInside =
    "a comment inside a message, before its msgstr: comments and flags go before msgctxt and "
    "msgid" +
    kNothing;
const std::string kAfterQuote =
    "text after the closing quote of the string (write \\\" for a quote inside it)" + kNothing;
// A backslash before the closing quote ends up here as well: it makes that quote part of the
// string, which is then still open at the end of the line.
const std::string kUnclosed =
    "end of line within a string: its closing quote is missing (a \\\" is a quote inside the "
    "string)" +
    kNothing;

// Rows may be added freely, but places count from the start of the file, header included. For an
// unknown escape the column is that of the character after the backslash: in "Allez\q" the string
// opens at 8, the backslash is at 14, and the refusal says 15. For the byte 04 it is the backslash
// itself, at 10. In the msgctxt row, \x0036 is read as one byte, 36, the digit 6, because the
// colon ends the hexadecimal digits; that gives 0046:0082, the string the game has.
const std::vector<Row> kRows = {
    {"plain", kLive + "msgstr \"Allez.\"\n", true, "", ""},
    {"the escapes of a quote and a backslash, octal and hex",
     kLive + "msgstr \"\\\"\\101\\x6c\\154\\x4165z\\\\.\"\n", true, "", ""},
    {"hex of more than two digits in the msgctxt",
     "msgctxt \"004\\x0036:0082\"\nmsgid \"Go now.\"\nmsgstr \"Allez.\"\n", true, "", ""},
    {"octal and hex in the msgid",
     "msgctxt \"0046:0082\"\nmsgid \"Go\\040now\\x2E\"\nmsgstr \"Oui\"\n", true, "", ""},
    {"continuation lines", kLive + "msgstr \"\"\n\"Al\"\n  \"lez.\"\n", true, "", ""},
    {"two strings on one line", kLive + "msgstr \"Al\" \t\"lez.\"\n", true, "", ""},
    {"a form feed and a vertical tab as blanks", kLive + "msgstr\f\"Allez.\" \v\n", true, "", ""},
    {"a backslash at the end of a line", kLive + "msgstr \"Al\\\nlez.\"\n", true, "", ""},
    {"blank lines inside a message",
     "msgctxt \"0046:0082\"\n\nmsgid \"Go now.\"\n\nmsgstr \"Al\"\n\n\"lez.\"\n", true, "", ""},
    {"a comment after the msgstr", kLive + "msgstr \"Allez.\" # checked\n", true, "", ""},
    {"no blank after the keyword", "msgctxt\"0046:0082\"\nmsgid\t\"Go now.\"\nmsgstr\"Allez.\"\n",
     true, "", ""},
    {"a translator comment and an extracted one that say fuzzy",
     "# fuzzy, to review\n#. fuzzy\n" + kLive + "msgstr \"Allez.\"\n", true, "", ""},
    {"the fuzzy flag among others", "#, c-format,fuzzy\n" + kLive + "msgstr \"Allez.\"\n", true, "",
     ""},
    {"an obsolete message with its previous msgid",
     "#~| msgid \"Went.\"\n#~ msgctxt \"0046:0090\"\n#~ msgid \"Gone.\"\n#~ msgstr \"\"\n"
     "#~ \"Parti.\"\n#~\n" +
         kLive + "msgstr \"Allez.\"\n",
     true, "", ""},
    {"CR LF line ends",
     "msgctxt \"0046:0082\"\r\nmsgid \"Go now.\"\r\nmsgstr \"Al\"\r\n\"lez.\"\r\n", true, "", ""},
    {"\\q", kLive + "msgstr \"Allez\\q\"\n", false, "7:15: invalid escape \\q; " + kEscapes,
     "7:15"},
    {"\\'", kLive + "msgstr \"l\\'ami\"\n", false, "7:11: invalid escape \\'; " + kEscapes, "7:11"},
    {"\\?", kLive + "msgstr \"Oui\\?\"\n", false, "7:13: invalid escape \\?; " + kEscapes, "7:13"},
    {"\\8", kLive + "msgstr \"\\8\"\n", false, "7:10: invalid escape \\8; " + kEscapes, "7:10"},
    {"\\x with no digit", kLive + "msgstr \"\\xg\"\n", false,
     "7:11: \\x without a hexadecimal digit after it; " + kEscapes, "7:11"},
    {"an escape in the msgctxt", "msgctxt \"0046\\:0082\"\nmsgid \"Go now.\"\nmsgstr \"Allez.\"\n",
     false, "5:15: invalid escape \\:; " + kEscapes, "5:15"},
    {"the byte 04", kLive + "msgstr \"a\\004b\"\n", false,
     "7:10: the byte 04 in a string, which gettext keeps to join a msgctxt to its msgid; take it "
     "out" +
         kNothing,
     "7"},
    {"a backslash before the closing quote", kLive + "msgstr \"Allez\\\"\n", false,
     "7:16: " + kUnclosed, ""},
    {"no closing quote", kLive + "msgstr \"Allez\n", false, "7:14: " + kUnclosed, ""},
    {"a quote inside a string", kLive + "msgstr \"Dis \"oui\".\"\n", false, "7:14: " + kAfterQuote,
     ""},
    {"a live msgstr going on in a #~ line", kLive + "msgstr \"Allez \"\n#~ \"vite.\"\n", false,
     "8:1: " + kObsoleteMix, "8"},
    {"a live string after an obsolete message",
     "#~ msgctxt \"0046:0090\"\n#~ msgid \"Gone.\"\n#~ msgstr \"Parti.\"\n\"encore\"\n\n" + kLive +
         "msgstr \"Allez.\"\n",
     false, "8:1: " + kObsoleteMix, "8"},
    {"an obsolete msgid with a live msgstr",
     "#~ msgctxt \"0046:0090\"\n#~ msgid \"Gone.\"\nmsgstr \"Parti.\"\n", false,
     "7:1: " + kObsoleteMix, "7"},
    {"a comment between msgid and msgstr", kLive + "# to check\nmsgstr \"Allez.\"\n", false,
     "7:1: " + kCommentInside, ""},
    {"a flag between msgid and msgstr", kLive + "#, fuzzy\nmsgstr \"Allez.\"\n", false,
     "7:1: " + kCommentInside, ""},
    {"a comment between a msgstr and its continuation",
     kLive + "msgstr \"Al\"\n# to check\n\"lez.\"\n", false,
     "9:1: the comment of line 8 cuts this string from the msgstr before it; put the comment "
     "before the message's msgctxt or msgid" +
         kNothing,
     "9"},
    {"a second msgstr", kLive + "msgstr \"Allez.\"\nmsgstr \"Va.\"\n", false,
     "8:1: a second msgstr in one message" + kNothing, "8"},
    {"a msgid without msgstr before the next message",
     kLive + "\nmsgctxt \"0046:0090\"\nmsgid \"Gone.\"\nmsgstr \"\"\n", false,
     "5: the message has no msgstr" + kNothing, ""},
};

// Needs msgfmt, /usr/bin/python3 and its polib module on the machine that runs it.
TEST(Z4poGettextSyntax, ReadsAndRefusesAsMsgfmtDoes) {
  for (const Row& row : kRows) {
    // Made anew for each row, since an import changes the listing and the next row must start from
    // "Go now." again.
    TempDir dir;
    writeGame(dir);
    const std::string po = kHeader + row.messages;
    dir.write("fr.po", po);
    const std::string mo = (dir.root() / "fr.mo").string();
    const auto msgfmt = z4test::runHostProgram(dir, "msgfmt", {"--check", "-o", mo, "fr.po"});
    const auto check = z4test::runProgram(dir, Z4PO_PATH, {"check", "fr.po"});
    // Not fatal, so that one row on which the programs differ does not hide the others; the
    // program's output is shown with it.
    EXPECT_EQ(msgfmt.exitStatus == 0, row.taken) << row.what << "\n" << msgfmt.output;
    EXPECT_EQ(check.exitStatus == 0, row.taken) << row.what << "\n" << check.output;
    if (!row.taken) {
      // The whole output is compared: a refused check prints its one refusal and nothing else.
      EXPECT_EQ(check.output, "fr.po:" + row.refusal) << row.what;
      if (!row.spot.empty()) {
        // msgfmt may print other lines too, so its place is looked for anywhere in the output.
        EXPECT_NE(msgfmt.output.find("fr.po:" + row.spot + ":"), std::string::npos)
            << row.what << "\n"
            << msgfmt.output;
        // Searching backwards from position 0 can match only at the start. A spot of "7" also fits
        // a refusal that begins "7:10:", because only the line and the colon after it are
        // compared.
        EXPECT_EQ(check.output.rfind("fr.po:" + row.spot + ":", 0), 0u) << row.what;
      }
      // A refused file has no translation to compare, so the compiled file and the import are left
      // alone.
      continue;
    }
    const std::string script = (dir.root() / "read_mo.py").string();
    z4test::writeFileBytes(script, kReadMo);
    const auto compiled = z4test::runHostProgram(dir, "/usr/bin/python3", {script, mo});
    // Fatal, and it ends the remaining rows too: without the script's output there is nothing to
    // hold the import against.
    ASSERT_EQ(compiled.exitStatus, 0) << row.what << "\n" << compiled.output;
    // Read before the import writes, so that the last check of the loop sees the listing as z4dec
    // made it.
    const std::string original = dir.read("0046.txt");
    const auto import = z4test::runProgram(dir, Z4PO_PATH, {"import", "fr.po"});
    EXPECT_EQ(import.exitStatus, 0) << row.what << "\n" << import.output;
    // A message msgfmt leaves out (fuzzy) leaves the game's text.
    const std::string text = listedText(dir.read("0046.txt"));
    // A text still "Go now." means that nothing was imported, and then msgfmt must have compiled
    // no message either. Otherwise one line is expected: for the translation "Oui" it is
    // c303034363a30303832 476f206e6f772e 4f7569.
    const std::string expected =
        text == "Go now."
            ? ""
            : "c" + hexOf("0046:0082") + " " + hexOf("Go now.") + " " + hexOf(text) + "\n";
    // The equality is exact, so an obsolete message that found its way into the compiled file
    // would show as an extra line.
    EXPECT_EQ(compiled.output, expected) << row.what << "\n" << import.output;
    EXPECT_NE(listedText(original), "<no line>");
  }
}

}  // namespace
}  // namespace z4po
