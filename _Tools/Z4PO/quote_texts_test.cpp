// The texts of the quote files through the real programs: z4po export and
// import, then z4q -c, on the sample game.
#include "quote_texts.h"

#include <gtest/gtest.h>

#include "files.h"
#include "format/quote_file.h"
#include "sample_game.h"

namespace z4po {
namespace {

using z4test::TempDir;
using Files = std::map<std::string, std::string>;

using z4test::run;

// QUOTES.DAT of the tests: a text twice, an empty text, a letter of
// charmap.txt (E9), a control byte (01), a '{' and a '#', which table.txt
// would turn into E9 in a listing; the last text without its zero.
const std::string kQuotes("Locked.\0\0Wait.\0Locked.\0Caf\xE9\x01{#\0Go", 33);

// Lays out the sample game, then puts the test's own QUOTES.DAT over it, so the order of the two
// writes matters. ECREDITS.DAT is not written here; it comes with the sample game. The ASSERT_EQ
// leaves only this helper when z4dec fails: the calling test is marked failed but runs on.
void writeGame(const TempDir& dir) {
  for (const auto& [name, bytes] : z4sample::sampleGame()) dir.write(name, bytes);
  dir.write("QUOTES.DAT", z4::scrambleQuotes(kQuotes));
  ASSERT_EQ(run(dir, Z4DEC_PATH, {"-a"}).exitStatus, 0);
}

// The messages of QUOTES.DAT that export writes, the msgstrs given.
std::string quoteMessages(const std::string& locked, const std::string& wait,
                          const std::string& again, const std::string& cafe,
                          const std::string& go) {
  // The arguments go between the quotes as they are, so they must already be PO text: a line feed
  // is given as backslash and n. The numbers go from 1 to 3 because the empty text counts but has
  // no message. Only the text that occurs twice has a longer msgctxt, the second copy's naming the
  // text before it, "Wait."; without that, two messages would share msgctxt and msgid. The '{' of
  // the fourth message stays bare since a '#', not an 'x', follows it.
  return "#. QUOTES.DAT:1\n#: QUOTES.txt:1\nmsgctxt \"QUOTES.DAT #1\"\nmsgid \"Locked.\"\nmsgstr "
         "\"" +
         locked +
         "\"\n\n"
         "#. QUOTES.DAT:3\n#: QUOTES.txt:3\nmsgctxt \"QUOTES.DAT\"\nmsgid \"Wait.\"\nmsgstr \"" +
         wait +
         "\"\n\n"
         "#. QUOTES.DAT:4\n#: QUOTES.txt:4\nmsgctxt \"QUOTES.DAT after \\\"Wait.\\\" #1\"\n"
         "msgid \"Locked.\"\n"
         "msgstr \"" +
         again +
         "\"\n\n"
         "#. QUOTES.DAT:5\n#. escapes (control bytes of the game): {x01}\n#: QUOTES.txt:5\n"
         "msgctxt \"QUOTES.DAT\"\nmsgid \"Caf\xC3\xA9{x01}{#\"\nmsgstr \"" +
         cafe +
         "\"\n\n"
         "#. QUOTES.DAT:6\n#: QUOTES.txt:6\nmsgctxt \"QUOTES.DAT\"\nmsgid \"Go\"\nmsgstr \"" +
         go + "\"\n";
}

// The header and the class messages of an export, without its quote
// messages.
std::string upToTheQuotes(const std::string& po) { return po.substr(0, po.find("#. QUOTES")); }

TEST(QuoteTextsProgram, ExportTranslateImportAndZ4qGiveTheTranslatedQuoteFile) {
  TempDir dir;
  writeGame(dir);
  auto result = run(dir, Z4PO_PATH, {"export"});
  EXPECT_EQ(result.exitStatus, 0) << result.output;
  // The text searched for starts after the number of messages, so the test does not depend on how
  // many the sample's classes give.
  EXPECT_NE(result.output.find(" messages of 6 classes and 2 quote files written to game.pot.\n"),
            std::string::npos)
      << result.output;
  const std::string pot = dir.read("game.pot");
  // In file order, the empty text left out, the second "Locked." its copy;
  // ECREDITS.DAT follows.
  const std::size_t quotesAt = pot.find("#. QUOTES.DAT:1\n");
  // The leading line feed is the blank line between two messages. Cutting there leaves the
  // QUOTES.DAT part ending in a single line feed, just as quoteMessages ends.
  const std::size_t creditsAt = pot.find("\n#. ECREDITS.DAT:1\n#: ECREDITS.txt:1\n");
  ASSERT_NE(creditsAt, std::string::npos) << pot;
  EXPECT_EQ(pot.substr(quotesAt, creditsAt - quotesAt), quoteMessages("", "", "", "", ""));

  // The translation: '#' stays the byte 23 (no table.txt), é is E9
  // (charmap.txt); the fuzzy message and the untranslated one leave their
  // texts. An edited QUOTES.txt is kept.
  std::string po = upToTheQuotes(pot) + quoteMessages("Ferm\xC3\xA9.", "", "Ferm\xC3\xA9 #2.",
                                                      "Caf\xC3\xA9{x01}{x7B}!", "Va");
  // 16 is the length of "#: QUOTES.txt:6" with its line feed, so the flag lands between the
  // reference and the msgctxt of "Go". Its translation "Va" must then not reach the game.
  po.insert(po.find("#: QUOTES.txt:6\n") + 16, "#, fuzzy\n");
  dir.write("fr.po", po);
  // This content is no text form of QUOTES.DAT at all, so the import below has to take the
  // unchanged texts from QUOTES.DAT and not from here.
  dir.write("QUOTES.txt", "my edit");
  const Files before = dir.files();
  result = run(dir, Z4PO_PATH, {"check", "fr.po"});
  EXPECT_EQ(result.exitStatus, 0) << result.output;
  // The three to write are both copies of "Locked." and the "Café" text; "Wait." has an empty
  // msgstr and "Go" is fuzzy.
  EXPECT_NE(result.output.find("Would write QUOTES.txt.\n"), std::string::npos) << result.output;
  // Check counts the messages as import will.
  EXPECT_NE(result.output.find(": 3 to write, 0 unchanged, "), std::string::npos) << result.output;
  // A check may report, but it must leave every file as it was, the edited QUOTES.txt included.
  EXPECT_EQ(dir.files(), before);

  result = run(dir, Z4PO_PATH, {"import", "fr.po"});
  EXPECT_EQ(result.exitStatus, 0) << result.output;
  EXPECT_NE(result.output.find("Kept the earlier QUOTES.txt as QUOTES.txt.~1~.\n"
                               "Imported QUOTES.txt; make the quote file of it with z4q -c "
                               "QUOTES.txt.\n"),
            std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find(": 3 written, 0 unchanged, "), std::string::npos) << result.output;
  // The number before "untranslated" is left out of the search, since the class messages, which
  // have no translation here either, may count in it.
  EXPECT_NE(result.output.find(" untranslated, 1 fuzzy, 0 refused; "), std::string::npos);
  // {x01} and {x7B} have become single bytes, and the empty second text is still there as two
  // zeros in a row. The length has to be given because of the zeros inside: 6+2+5+1+9+1+7+1+2 =
  // 34.
  const std::string intended("Ferm\xE9.\0\0Wait.\0Ferm\xE9 #2.\0Caf\xE9\x01{!\0Go", 34);
  Files want = before;
  want["QUOTES.txt"] = intended;
  want["QUOTES.txt.~1~"] = "my edit";
  // Comparing the whole folder shows that import adds just these two files: QUOTES.DAT itself is
  // untouched, and no temporary is left behind.
  EXPECT_EQ(dir.files(), want);

  // z4q -c writes its result beside the game's file, as QUOTES.DAT.new.
  result = run(dir, Z4Q_PATH, {"-c", "QUOTES.txt"});
  EXPECT_EQ(result.exitStatus, 0) << result.output;
  EXPECT_EQ(z4::descrambleQuotes(dir.read("QUOTES.DAT.new")), intended);
  EXPECT_EQ(dir.read("QUOTES.DAT.new"), z4::scrambleQuotes(intended));

  // Again: the text form holds these translations already.
  want = dir.files();
  // The expected files were read anew because z4q has added QUOTES.DAT.new. A second import must
  // neither rewrite QUOTES.txt nor make another backup, so the name does not even appear in the
  // output.
  result = run(dir, Z4PO_PATH, {"import", "fr.po"});
  EXPECT_EQ(result.exitStatus, 0) << result.output;
  EXPECT_EQ(result.output.find("QUOTES.txt"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find(": 0 written, 3 unchanged, "), std::string::npos) << result.output;
  EXPECT_EQ(dir.files(), want);
}

// One bad message must not hold back the good ones: each case spoils the message of "Go" alone,
// expects exit status 1 and one refusal, and still finds "Attends." in QUOTES.txt.
TEST(QuoteTextsProgram, RefusedMessagesLeaveTheirTextsAndTheOthersAreWritten) {
  TempDir dir;
  writeGame(dir);
  ASSERT_EQ(run(dir, Z4PO_PATH, {"export"}).exitStatus, 0);
  const std::string head = upToTheQuotes(dir.read("game.pot"));
  // The message of "Wait." is translated in each case, and written.
  struct Case {
    const char* name;
    std::string messages;
    std::string error;  // of the message of "Go"
  };
  const std::string at = "fr.po:";
  // The line of the msgctxt of the message of "Go".
  const auto lineOfGo = [](const std::string& po) {
    const std::size_t found = po.find("#: QUOTES.txt:6\n");
    return std::to_string(2 + std::count(po.begin(), po.begin() + found, '\n'));
  };
  // The first two cases hold the same line feed, once as PO's own escape and once as {x0A}, and
  // must give the same error. Its wording is that of the quote files; encodeTextInto would speak
  // of a listing line.
  const Case cases[] = {
      {"a line feed", quoteMessages("", "Attends.", "", "", "deux\\nlignes"),
       ": error: QUOTES.DAT: the translation holds a line feed, which would end the text there and "
       "split it in two in QUOTES.DAT; write it as one line.\n"},
      {"a line feed as an escape", quoteMessages("", "Attends.", "", "", "deux{x0A}lignes"),
       ": error: QUOTES.DAT: the translation holds a line feed, which would end the text there and "
       "split it in two in QUOTES.DAT; write it as one line.\n"},
      {"a zero byte", quoteMessages("", "Attends.", "", "", "deux{x00}textes"),
       ": error: QUOTES.DAT: the translation holds the byte 00 ({x00}), which ends a text in "
       "QUOTES.DAT and would split it in two; leave it out.\n"},
      {"a character the map lacks", quoteMessages("", "Attends.", "", "", "5 \xE2\x82\xAC"),
       ": error: QUOTES.DAT: the translation cannot go into the game: the character \xE2\x82\xAC "
       "(U+20AC) has no byte in the character map.\n"},
      {"a text the file does not hold",
       [&] {
         std::string m = quoteMessages("", "Attends.", "", "", "Va");
         // Replaces the 10 characters of the msgid line. The reference still says QUOTES.txt:6,
         // which exists, yet the message is refused: with a msgctxt, the msgid decides and not the
         // number.
         m.replace(m.find("msgid \"Go\""), 10, "msgid \"Run\"");
         return m;
       }(),
       ": error: QUOTES.DAT: the msgid is not a text of QUOTES.DAT (the PO file was made from "
       "another "
       "version of the game, or charmap.txt changed); update it with msgmerge and a fresh "
       "template from z4po export.\n"},
      {"a copy the file does not hold",
       [&] {
         std::string m = quoteMessages("", "Attends.", "", "", "Va");
         // The search takes in the msgid line because "Wait." and "Café" have the same msgctxt;
         // only the 20 characters of the msgctxt line are replaced. "Go" occurs once in the file,
         // so there is no third copy.
         m.replace(m.find("msgctxt \"QUOTES.DAT\"\nmsgid \"Go\""), 20, "msgctxt \"QUOTES.DAT#3\"");
         return m;
       }(),
       ": error: QUOTES.DAT#3: the msgid is not a text of QUOTES.DAT that often (the PO file was "
       "made "
       "from another version of the game, or charmap.txt changed); update it with msgmerge and "
       "a fresh template from z4po export.\n"},
      {"a copy number that is none",
       [&] {
         std::string m = quoteMessages("", "Attends.", "", "", "Va");
         // A leading zero makes the number malformed, yet isQuoteContext still claims such a
         // context, so the message gets this error as a quote message.
         m.replace(m.find("msgctxt \"QUOTES.DAT\"\nmsgid \"Go\""), 20, "msgctxt \"QUOTES.DAT#02\"");
         return m;
       }(),
       ": error: QUOTES.DAT#02: no copy number (QUOTES.DAT#2, QUOTES.DAT#3, ...) of a text; the "
       "message "
       "is not z4po's.\n"},
  };
  for (const Case& c : cases) {
    // Without this, the QUOTES.txt of the case before would already hold "Attends.", and the
    // message would count as unchanged instead of written.
    dir.remove("QUOTES.txt");
    const std::string po = head + c.messages;
    dir.write("fr.po", po);
    const auto result = run(dir, Z4PO_PATH, {"import", "fr.po"});
    EXPECT_EQ(result.exitStatus, 1) << c.name;
    EXPECT_NE(result.output.find(at + lineOfGo(po) + c.error), std::string::npos) << c.name << "\n"
                                                                                  << result.output;
    EXPECT_NE(result.output.find(": 1 written, 0 unchanged, "), std::string::npos) << c.name;
    EXPECT_NE(result.output.find(" fuzzy, 1 refused; "), std::string::npos) << c.name;
    EXPECT_EQ(dir.read("QUOTES.txt"),
              std::string("Locked.\0\0Attends.\0Locked.\0Caf\xE9\x01{#\0Go", 36))
        << c.name;
  }
}

// In the older form a bare QUOTES.DAT means the first copy of a repeated text and QUOTES.DAT#2 the
// second. Both must still find their own copy, which the two different translations show.
TEST(QuoteTextsProgram, AnOlderExportsCopyNumbersImportAsTheyDidWhereNoTextMoved) {
  TempDir dir;
  writeGame(dir);
  ASSERT_EQ(run(dir, Z4PO_PATH, {"export"}).exitStatus, 0);
  // The contexts of the two "Locked." as z4po wrote them before.
  std::string po = upToTheQuotes(dir.read("game.pot")) +
                   quoteMessages("Ferm\xC3\xA9.", "", "Ferm\xC3\xA9 #2.", "", "");
  const std::string first = "msgctxt \"QUOTES.DAT #1\"";
  const std::string second = "msgctxt \"QUOTES.DAT after \\\"Wait.\\\" #1\"";
  po.replace(po.find(first), first.size(), "msgctxt \"QUOTES.DAT\"");
  po.replace(po.find(second), second.size(), "msgctxt \"QUOTES.DAT#2\"");
  dir.write("fr.po", po);
  const auto result = run(dir, Z4PO_PATH, {"import", "fr.po"});
  EXPECT_EQ(result.exitStatus, 0) << result.output;
  EXPECT_EQ(dir.read("QUOTES.txt"),
            std::string("Ferm\xE9.\0\0Wait.\0Ferm\xE9 #2.\0Caf\xE9\x01{#\0Go", 34));
}

TEST(QuoteTextsProgram, AQuoteFileThatIsNotThereOrWouldNotReadBack) {
  TempDir dir;
  writeGame(dir);
  ASSERT_EQ(run(dir, Z4PO_PATH, {"export"}).exitStatus, 0);
  // The game's own text holds a line feed, which z4q -c would make a zero.
  // (XOR with the key alone, as the game's file has it.)
  dir.write("QUOTES.DAT", z4::descrambleQuotes(
                              std::string("Locked.\0\0Wa\nit.\0Locked.\0Caf\xE9\x01{#\0Go", 34)));
  std::string po =
      upToTheQuotes(dir.read("game.pot")) + quoteMessages("Ferm\xC3\xA9.", "", "", "", "Va");
  // The template was exported before QUOTES.DAT was replaced, so its msgid has to be brought in
  // line with the new text, or the message would not match.
  po.replace(po.find("msgid \"Wait.\""), 13, "msgid \"Wa{x0A}it.\"");
  // The copy after it names it so too.
  const std::string anchor = "after \\\"Wait.\\\"";
  po.replace(po.find(anchor), anchor.size(), "after \\\"Wa{x0A}it.\\\"");
  dir.write("fr.po", po);
  const Files before = dir.files();
  auto result = run(dir, Z4PO_PATH, {"import", "fr.po"});
  EXPECT_EQ(result.exitStatus, 1);
  // Byte 11 counts from 1 in the translated texts: "Fermé." takes 6 bytes, two zeros and "Wa" make
  // 10, and the line feed comes next.
  EXPECT_NE(result.output.find("Error: QUOTES.txt would not give back the texts of QUOTES.DAT "
                               "through z4q -c (from byte 11 on: z4q -c keeps no line feed or CR "
                               "LF of the game's own texts): the translations of fr.po lines "),
            std::string::npos)
      << result.output;
  // The file is refused as a whole, so both translated messages count, though neither holds the
  // line feed itself.
  EXPECT_NE(result.output.find(" 2 refused; "), std::string::npos) << result.output;
  EXPECT_EQ(dir.files(), before);

  dir.remove("QUOTES.DAT");
  result = run(dir, Z4PO_PATH, {"import", "fr.po"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.output.find(", QUOTES.DAT: there is no QUOTES.DAT in this folder; import in "
                               "the game's folder, where z4po export found it.\n"),
            std::string::npos)
      << result.output;
  // With no QUOTES.DAT to look texts up in, all five messages are refused, the three without a
  // translation too.
  EXPECT_NE(result.output.find(" 5 refused; "), std::string::npos) << result.output;
}

TEST(QuoteTextsProgram, NamedExportTakesTheQuoteFilesNamedInAnyCase) {
  TempDir dir;
  writeGame(dir);
  auto result = run(dir, Z4PO_PATH, {"export", "-o", "part.po", "0044.cls", "quotes.dat"});
  // Four messages are the class's, as the export of the class alone shows below, and five are
  // those of QUOTES.DAT.
  EXPECT_EQ(result.output, "9 messages of 1 class and 1 quote file written to part.po.\n");
  EXPECT_EQ(result.exitStatus, 0);
  const std::string part = dir.read("part.po");
  // The comparison runs to the end of the file, so nothing may follow the quote messages.
  EXPECT_EQ(part.substr(part.find("#. QUOTES.DAT:1")), quoteMessages("", "", "", "", ""));
  EXPECT_EQ(part.find("ECREDITS"), std::string::npos);
  // Classes alone: no quote file.
  result = run(dir, Z4PO_PATH, {"export", "-o", "door.po", "0044.cls"});
  EXPECT_EQ(result.output, "4 messages of 1 class written to door.po.\n");
  // A quote file named that is not there.
  dir.remove("ECREDITS.DAT");
  // A quote file asked for by name must exist. The export still writes its PO file, with 0
  // messages, but reports the error and exits with 1.
  result = run(dir, Z4PO_PATH, {"export", "-o", "credits.po", "ECREDITS.DAT"});
  EXPECT_EQ(result.output,
            "Error: ECREDITS.DAT is not in this folder; export in the game's folder, or leave the "
            "name out.\n"
            "0 messages of 0 classes written to credits.po.\n");
  EXPECT_EQ(result.exitStatus, 1);
}

}  // namespace
}  // namespace z4po
