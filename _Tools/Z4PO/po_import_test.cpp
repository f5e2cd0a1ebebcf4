// z4po import through the real program, one small game per behaviour:
// every run's output, exit status and files compared whole.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "class_builder.h"
#include "files.h"
#include "po_file.h"
#include "support/numbers.h"

namespace z4po {
namespace {

using z4test::ClassBuilder;
using z4test::TempDir;
using Files = std::map<std::string, std::string>;

using z4test::run;

// The files of a folder as the tests compare them: a listing's backup, like
// the listing, with LF line ends where the programs under test write CR LF.
Files filesOf(const TempDir& dir) {
  // A backup is the old listing moved aside or copied, so on Windows its line ends can differ from
  // what the tests read elsewhere. Taking the CR out on this side lets one expected text serve
  // both kinds of program.
  Files files = dir.files();
  // With other programs under test the bytes are compared as they are, so a stray CR in a backup
  // would fail the test.
  if (!z4test::testingWindowsPrograms()) return files;
  for (auto& [name, bytes] : files) {
    // The mark sits in names such as 0044.txt.~1~. Class files, PO files and the listing itself
    // lack it and keep their bytes.
    if (name.find(".txt.~") == std::string::npos) continue;
    // After an erase the LF stands at `at`, so the search goes on from there and takes one CR per
    // line end: "a\r\nb" becomes "a\nb", and a CR with no LF behind it stays.
    for (std::size_t at = bytes.find("\r\n"); at != std::string::npos;
         at = bytes.find("\r\n", at)) {
      bytes.erase(at, 1);
    }
  }
  return files;
}

// The order of the fields is the order of the brace lists in the tests: context, msgid, msgstr,
// fuzzy, plural. The two flags can be left off, as in {"0044", "Door.", "Porte."}; a new field
// belongs at the end, or those lists shift.
struct Entry {
  std::string context;
  std::string id;
  std::string str;
  bool fuzzy = false;
  bool plural = false;
};

// A PO file as z4po writes one, with these messages after the header.
std::string poText(const std::vector<Entry>& entries) {
  // The header is the one the program's own code builds, so a change to it moves the line numbers
  // in the tests' PO files. That is why the tests look lines up with lineOf instead of writing
  // them as numbers.
  std::string po = poHeader();
  for (const Entry& e : entries) {
    PoMessage message;
    message.context = e.context;
    message.hasContext = true;
    message.id = e.id;
    message.str = e.str;
    message.fuzzy = e.fuzzy;
    message.plural = e.plural;
    // The newline goes before a message, not after it, which gives the blank line between blocks
    // and leaves none at the end of the file.
    po += '\n';
    appendPoMessage(po, message);
  }
  return po;
}

// The line (from 1) of the first line of `text` that starts with `start`.
int lineOf(const std::string& text, const std::string& start) {
  int line = 1;
  // `at` is the start of a line on each pass, so a match inside a line does not count. The line
  // number moves together with it.
  for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1, ++line) {
    if (text.compare(at, start.size(), start) == 0) return line;
    // Without this stop a last line with no newline would give npos, and npos + 1 is 0: the search
    // would begin again at the top and not end.
    if (text.find('\n', at) == std::string::npos) break;
  }
  ADD_FAILURE() << start << " not in the file";
  return 0;
}

// "fr.po:12: error: 0046:0082: " for the message of that context.
std::string at(const std::string& po, const std::string& context, const char* kind = "error") {
  // The search leaves out the closing quote, so it finds the first msgctxt that begins with the
  // context. The context goes in unescaped: one that holds a quote or a tab is written differently
  // in the file, and its line has to be found another way, as the tests with such contexts do.
  return "fr.po:" + std::to_string(lineOf(po, "msgctxt \"" + context)) + ": " + kind + ": " +
         context + ": ";
}

std::string context(std::int32_t classNumber, std::int32_t address) {
  // This is the class and address form, for example 0x46 and 0x82 give "0046:0082". An export now
  // writes the class alone or with a copy number, so PO texts made with this helper also test that
  // the address form is still taken.
  return z4::hex(classNumber) + ":" + z4::hex(address);
}

// A listing with the texts of some lines replaced.
std::string withTexts(std::string listing, const std::map<std::string, std::string>& texts) {
  // The replacements run in the sorted order of the map, each on the result of the one before, so
  // a new text should not equal a later key.
  for (const auto& [from, to] : texts) {
    // The text is the last field of a line, so the bar before it and the newline after it make
    // sure that the whole field matches: "Go" does not match in "Go now.". Where two lines hold
    // the same text, the first one is changed.
    const std::size_t found = listing.find("|" + from + "\n");
    EXPECT_NE(found, std::string::npos) << from;
    // The check above does not stop the function, so a text that was not found must not reach
    // replace. The + 1 steps over the bar, and the length field before it stays as it was.
    if (found != std::string::npos) listing.replace(found + 1, from.size(), to);
  }
  return listing;
}

// A class of the given strings after a routine start; their addresses.
std::vector<std::int32_t> writeClass(const TempDir& dir, const std::string& name,
                                     const std::vector<std::string>& strings) {
  ClassBuilder b;
  b.routineStart();
  std::vector<std::int32_t> addresses;
  for (const std::string& text : strings) {
    // The address is taken before the string is added, so it is the place where the string begins.
    // Right behind the routine start that is 0082, which is why 0044:0082 stands for the first
    // string in the tests.
    addresses.push_back(b.here());
    b.string(text);
  }
  dir.write(name, b.build());
  // z4dec makes the listing beside the class, and the tests read and import into that listing. The
  // check is an EXPECT because the ASSERT macros of gtest return without a value and do not
  // compile in a function that returns one.
  EXPECT_EQ(run(dir, Z4DEC_PATH, {name}).exitStatus, 0);
  return addresses;
}

// The PO line of the first message after the header: its first keyword.
int firstMessageLine(const std::string& po) {
  int line = 1;
  // The header is a message too, with an empty msgid, and its keyword line must be passed over
  // once.
  bool header = true;
  for (std::size_t at = 0; at < po.size(); at = po.find('\n', at) + 1, ++line) {
    const bool keyword = po.compare(at, 8, "msgctxt ") == 0 || po.compare(at, 6, "msgid ") == 0;
    // This test has to come before the one that clears `header`: in the other order the header's
    // own msgid line would be returned. Comment lines such as "#: 0044.txt:2" are no keywords, so
    // for a message that starts with one the line below it is the answer.
    if (keyword && !header) return line;
    if (po.compare(at, 9, "msgid \"\"\n") == 0 && header) header = false;
    // As in lineOf, this keeps npos + 1 from wrapping to 0 and starting the search again.
    if (po.find('\n', at) == std::string::npos) break;
  }
  ADD_FAILURE() << "no message in\n" << po;
  return 0;
}

// A listing with the texts of some lines (from 1) replaced.
std::string withLines(const std::string& listing, const std::map<int, std::string>& texts) {
  std::string out;
  int line = 1;
  // The listing must end with a newline. For a last line without one `end` would be npos, `at`
  // would go back to 0 and the loop would not finish.
  for (std::size_t at = 0; at < listing.size(); ++line) {
    const std::size_t end = listing.find('\n', at);
    std::string text = listing.substr(at, end - at);
    // Unlike withTexts this goes by line number, so it can change the second of two equal texts.
    // What stands up to the last bar is kept, so the old text of such a line must not hold a bar
    // itself. An empty map gives the listing back unchanged.
    if (const auto found = texts.find(line); found != texts.end()) {
      // The length field stays: z4calc writes the new one.
      text = text.substr(0, text.rfind('|') + 1) + found->second;
    }
    out += text + "\n";
    at = end + 1;
  }
  return out;
}

// The strings at index 1 and 3 are both "Yes.", which makes the ways to name a string differ.
// "0044#2" means the second copy, index 3; "0044#3" is refused because the class has two; "0044#1"
// is not a form of context at all. A message without a context goes by its reference, and the line
// it names must hold the text of the msgid.
TEST(Z4poImport, AMessageFindsItsStringByTextByAddressOrByReference) {
  // Two strings with one text, and one with a backslash, which csv2po
  // doubles in the msgid and the msgstr of a CSV file that po2csv made.
  const std::vector<std::string> texts = {"Door.", "Yes.", "Knock?", "Yes.", "a\\b"};
  std::vector<std::int32_t> a;
  std::vector<int> lineOfString;  // in the listing, from 1
  {
    // This folder serves to learn the addresses and line numbers before the table of cases is
    // built from them. The cases write the same strings into folders of their own, so the numbers
    // hold there too.
    TempDir dir;
    a = writeClass(dir, "0044.cls", texts);
    for (const std::int32_t address : a) {
      // A string's line starts with "02|" and its address, which is unique, so the two lines of
      // "Yes." are told apart here.
      lineOfString.push_back(lineOf(dir.read("0044.txt"), "02|" + z4::hex(address)));
    }
  }
  const auto ref = [&](std::size_t i) { return "0044.txt:" + std::to_string(lineOfString[i]); };
  // The ending depends on how the message named its string: a message that went by its reference
  // gets this advice, and one that went by its msgctxt gets the advice about msgmerge below.
  const std::string noContext =
      "; the message has no msgctxt, so its #: reference names the string: translate in a PO "
      "file of z4po export, or export again and msgmerge the translations into it.";
  const std::string update =
      "; update the PO file with msgmerge and a fresh template from z4po export.";
  // One message and what import makes of it. An empty `error` marks a case that is written, and
  // then `where` is not used; in a refused case `written` stays empty.
  struct Case {
    std::string name;
    std::string message;                 // after the header
    std::map<int, std::string> written;  // listing line to its new text
    std::string where;                   // of the refusal
    std::string error;                   // none: written
    // A message whose context or reference has no usable form is refused before a class is opened,
    // so the tally then counts 0 listings instead of 1.
    bool visitsClass = true;             // the class is read
  };
  // For the backslash cases count the layers. The string is a\b with one backslash. Eight in the
  // C++ literal are four in the PO file, which a PO reader takes as two: the doubled form. The
  // msgid shows the doubling, so "c" and "d" with two between them are written with one. If the
  // msgid has no backslash, or the translation has a single one beside a doubled msgid, the
  // meaning is open and the message is refused.
  const std::vector<Case> cases = {
      {"the class and the msgid",
       "msgctxt \"0044\"\nmsgid \"Door.\"\nmsgstr \"Porte.\"\n",
       {{lineOfString[0], "Porte."}},
       "",
       ""},
      {"the second string with the msgid",
       "msgctxt \"0044#2\"\nmsgid \"Yes.\"\nmsgstr \"Oui.\"\n",
       {{lineOfString[3], "Oui."}},
       "",
       ""},
      {"an older export's context, by address",
       "msgctxt \"0044:" + z4::hex(a[2]) + "\"\nmsgid \"Knock?\"\nmsgstr \"Toc ?\"\n",
       {{lineOfString[2], "Toc ?"}},
       "",
       ""},
      {"no context: the reference",
       "#: " + ref(3) + "\nmsgid \"Yes.\"\nmsgstr \"Oui.\"\n",
       {{lineOfString[3], "Oui."}},
       "",
       ""},
      {"a context that repeats the reference, as csv2po gives a repeated msgid",
       "#: " + ref(1) + "\nmsgctxt \"" + ref(1) + "\"\n\"" + ref(1) +
           "\"\nmsgid \"Yes.\"\nmsgstr \"Oui.\"\n",
       {{lineOfString[1], "Oui."}},
       "",
       ""},
      {"backslashes csv2po doubled",
       "#: " + ref(4) + "\nmsgid \"a\\\\\\\\b\"\nmsgstr \"c\\\\\\\\d\"\n",
       {{lineOfString[4], "c\\d"}},
       "",
       ""},
      {"a reference to another text",
       "#: " + ref(0) + "\nmsgid \"Yes.\"\nmsgstr \"Oui.\"\n",
       {},
       ref(0),
       "0044.txt line " + std::to_string(lineOfString[0]) +
           " holds another text of class 0044 than the msgid" + noContext},
      {"a reference to a line of no string",
       "#: 0044.txt:1\nmsgid \"Yes.\"\nmsgstr \"Oui.\"\n",
       {},
       "0044.txt:1",
       "0044.txt line 1 holds no string of class 0044" + noContext},
      {"a msgid the class lacks",
       "msgctxt \"0044\"\nmsgid \"Gone.\"\nmsgstr \"Parti.\"\n",
       {},
       "0044",
       "no string of class 0044 has this msgid (the PO file was made from another version of "
       "the game)" +
           update},
      {"a copy the class lacks",
       "msgctxt \"0044#3\"\nmsgid \"Yes.\"\nmsgstr \"Oui.\"\n",
       {},
       "0044#3",
       "class 0044 has 2 strings with this msgid, not 3" + update},
      {"a doubled backslash that the msgid cannot tell from a typed one",
       "#: " + ref(0) + "\nmsgid \"Door.\"\nmsgstr \"P\\\\\\\\orte\"\n",
       {},
       ref(0),
       "the translation holds a doubled backslash (\\\\), and the msgid holds none to tell "
       "whether a tool doubled it, as csv2po does every backslash of a PO file of po2csv; "
       "write the backslashes of the translation in a PO file of z4po export."},
      {"a single backslash beside a doubled msgid",
       "#: " + ref(4) + "\nmsgid \"a\\\\\\\\b\"\nmsgstr \"c\\\\d\"\n",
       {},
       ref(4),
       "the msgid holds every backslash of the string twice, as csv2po leaves a PO file of "
       "po2csv, but the translation holds a backslash once; write each backslash of the "
       "translation twice, as csv2po left the others."},
      {"no context and no reference",
       "msgid \"Yes.\"\nmsgstr \"Oui.\"\n",
       {},
       "no context and no reference",
       "no msgctxt, and no #: reference (NNNN.txt:LINE) of a listing line to find the string "
       "by; the message is not z4po's.",
       false},
      {"an empty context",
       "msgctxt \"\"\nmsgid \"Yes.\"\nmsgstr \"Oui.\"\n",
       {},
       "\"\"",
       "no class (NNNN, NNNN after \"TEXT\" #N, NNNN #N, NNNN#N, or NNNN:AAAA with the "
       "address) of a string; the message is not z4po's.",
       false},
      {"a first copy numbered",
       "msgctxt \"0044#1\"\nmsgid \"Yes.\"\nmsgstr \"Oui.\"\n",
       {},
       "0044#1",
       "no class (NNNN, NNNN after \"TEXT\" #N, NNNN #N, NNNN#N, or NNNN:AAAA with the "
       "address) of a string; the message is not "
       "z4po's.",
       false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    writeClass(dir, "0044.cls", texts);
    const std::string po = poHeader() + "\n" + c.message;
    dir.write("fr.po", po);
    // The files are taken before the import and then changed by hand into what is expected, so a
    // file that import makes or alters beyond that fails the comparison.
    Files after = filesOf(dir);
    const auto result = run(dir, Z4PO_PATH, {"import", "fr.po"});
    const bool written = c.error.empty();
    // The tally follows from the two flags. A written case ends in "1 listing: 1 written, 0
    // unchanged", a refusal after the class was read in "1 listing: 0 written, 1 unchanged", and a
    // refusal before that in "0 listings: 0 written, 0 unchanged".
    const std::string tally =
        std::string("1 message: ") + (written ? "1" : "0") +
        " written, 0 unchanged, 0 untranslated, 0 fuzzy, " + (written ? "0" : "1") + " refused; " +
        (c.visitsClass ? "1 listing: " : "0 listings: ") +
        (written ? "1 written, 0 unchanged\n"
                 : "0 written, " + std::string(c.visitsClass ? "1" : "0") + " unchanged\n");
    if (written) {
      EXPECT_EQ(result.output,
                "Kept the earlier 0044.txt as 0044.txt.~1~.\nImported 0044.txt.\n" + tally)
          << c.name;
      // The backup is taken from the old text first; with the two lines swapped it would hold the
      // translation.
      after["0044.txt.~1~"] = after["0044.txt"];
      after["0044.txt"] = withLines(after["0044.txt"], c.written);
    } else {
      // A refusal points at the message's first keyword line, not at the "#:" line above it, so a
      // message with a reference is reported one line below its start.
      EXPECT_EQ(result.output, "fr.po:" + std::to_string(firstMessageLine(po)) +
                                   ": error: " + c.where + ": " + c.error + "\n" + tally)
          << c.name;
    }
    // One refused message is enough for exit status 1.
    EXPECT_EQ(result.exitStatus, written ? 0 : 1) << c.name;
    EXPECT_EQ(filesOf(dir), after) << c.name;
  }
}

// Each case imports twice: the first import writes the listing, the second
// says the same warnings and refusals and changes nothing.
TEST(Z4poImport, OnlyATranslationReplacesALineAndARefusedOneLeavesOnlyItsOwn) {
  // Messages name strings by index, because the addresses that go into their contexts are known
  // only after writeClass has built the class.
  struct Message {
    std::size_t string;  // the index of its string, whose text is the msgid
    std::string str;
    bool fuzzy = false;
  };
  // What import prints about one message. `message` is an index into the messages of the case, not
  // into the strings; the test turns it into the file, line and context with at().
  struct Said {
    std::size_t message;
    const char* kind;  // "error" or "warning"
    std::string text;
  };
  struct Case {
    const char* name;
    std::vector<std::string> strings;          // of class 0046
    // The keys are texts of the class and the values are what the listing holds instead when
    // import starts.
    std::map<std::string, std::string> edits;  // hand edits of the listing before
    std::vector<Message> messages;
    std::vector<Said> said;                      // by each import, in order
    // The keys are texts of the listing after the hand edits, as withTexts is applied to the
    // edited listing.
    std::map<std::string, std::string> written;  // what the first import changes
    std::string firstTally;
    std::string secondTally;
    // Both imports must end with this status: warnings alone leave it 0, a refusal makes it 1 the
    // second time as well.
    int status;
  };
  // In the first case "Wait." is the one message written. "Go now." has no translation and "Stop."
  // a fuzzy one, so the hand edits "Allez." and "Halte." stay, with a warning each. "Keep." is
  // fuzzy too, but its listing line already holds the translation "Garde.", so nothing is said.
  // That makes 1 written, 1 untranslated and 2 fuzzy. In the second case the refused euro sign
  // does not keep "Halte." out of the same listing.
  const std::vector<Case> cases = {
      {"hand edits and fuzzy messages",
       {"Go now.", "Stop.", "Wait.", "Keep."},
       {{"Go now.", "Allez."}, {"Stop.", "Halte."}, {"Keep.", "Garde."}},
       {{0, ""}, {1, "Arretez.", true}, {2, "Attendez."}, {3, "Garde.", true}},
       {{0, "warning",
         "the message is untranslated, and 0046.txt line 2 holds a text that is not the "
         "class's: that text stays; translate the message to replace it."},
        {1, "warning",
         "the message is fuzzy, and 0046.txt line 3 holds a text that is neither the class's "
         "nor the translation: that text stays; clear the fuzzy flag to import the "
         "translation."}},
       {{"Wait.", "Attendez."}},
       "4 messages: 1 written, 0 unchanged, 1 untranslated, 2 fuzzy, 0 refused; 1 listing: 1 "
       "written, 0 unchanged\n",
       "4 messages: 0 written, 1 unchanged, 1 untranslated, 2 fuzzy, 0 refused; 1 listing: 0 "
       "written, 1 unchanged\n",
       0},
      {"a refused message",
       {"Five euros.", "Halt.", "Bye."},
       {},
       {{0,
         "\xE2\x82\xAC"
         "5."},
        {1, "Halte."},
        {2, ""}},
       {{0, "error",
         "the translation cannot go into the game: the character \xE2\x82\xAC (U+20AC) has no "
         "byte in the character map."}},
       {{"Halt.", "Halte."}},
       "3 messages: 1 written, 0 unchanged, 1 untranslated, 0 fuzzy, 1 refused; 1 listing: 1 "
       "written, 0 unchanged\n",
       "3 messages: 0 written, 1 unchanged, 1 untranslated, 0 fuzzy, 1 refused; 1 listing: 0 "
       "written, 1 unchanged\n",
       1},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const auto a = writeClass(dir, "0046.cls", c.strings);
    const std::string edited = withTexts(dir.read("0046.txt"), c.edits);
    // The edits are made after z4dec has run, so the listing differs from the class while the
    // class file itself stays as it was. Import can then tell a hand edit from the class's own
    // text.
    dir.write("0046.txt", edited);
    std::vector<Entry> entries;
    for (const Message& m : c.messages) {
      entries.push_back({context(0x46, a[m.string]), c.strings[m.string], m.str, m.fuzzy});
    }
    const std::string po = poText(entries);
    dir.write("fr.po", po);
    std::string said;
    for (const Said& line : c.said) {
      // The lines are expected in the order of the table, and before the lines about the backup
      // and the written listing.
      said += at(po, entries[line.message].context, line.kind) + line.text + "\n";
    }
    auto result = run(dir, Z4PO_PATH, {"import", "fr.po"});
    EXPECT_EQ(
        result.output,
        said + "Kept the earlier 0046.txt as 0046.txt.~1~.\nImported 0046.txt.\n" + c.firstTally)
        << c.name;
    EXPECT_EQ(result.exitStatus, c.status) << c.name;
    // The backup holds the listing with its hand edits, so a person's work can be found again
    // after an import. The class file and the PO file are not touched.
    const Files after = {{"0046.cls", dir.read("0046.cls")},
                         {"0046.txt", withTexts(edited, c.written)},
                         {"0046.txt.~1~", edited},
                         {"fr.po", po}};
    EXPECT_EQ(filesOf(dir), after) << c.name;
    // The text written by the first run now counts as unchanged. Comparing with the same `after`
    // shows that no second backup appears when there is nothing to write.
    result = run(dir, Z4PO_PATH, {"import", "fr.po"});
    EXPECT_EQ(result.output, said + c.secondTally) << c.name;
    EXPECT_EQ(result.exitStatus, c.status) << c.name;
    EXPECT_EQ(filesOf(dir), after) << c.name;
  }
}

// Class 0001 is left out at both ends: export prints a note and goes on with status 0, while
// import refuses the message and ends with status 1, because there a translation would be lost.
TEST(Z4poImport, ClassesTheBatchToolsPassOverAreNeitherExportedNorImported) {
  TempDir dir;
  const auto system = writeClass(dir, "0001.cls", {"System."});
  const auto door = writeClass(dir, "0044.cls", {"Door."});
  // index.txt names both classes, so the missing message in game.pot comes from the rule for 0000
  // and 0001 and not from a class that export did not see.
  dir.write("index.txt", "Classes\n-------\n0001.cls;system\n0044.cls;door\n");
  auto result = run(dir, Z4PO_PATH, {"export"});
  EXPECT_EQ(result.output,
            "Note: 0001.cls is left out of game.pot: z4calc -a and z4comp -a do not rebuild "
            "classes 0000 and 0001; translate it by hand: edit the listing, then z4calc -c "
            "0001.txt -l and z4comp 0001.txt.new.\n"
            "1 message of 1 class written to game.pot.\n");
  EXPECT_EQ(result.exitStatus, 0);
  // The template is compared whole, which fixes the order of its comment lines, the reference to
  // the listing line and the short context "0044" that a string with a unique text gets.
  EXPECT_EQ(
      dir.read("game.pot"),
      poHeader({"2023-11-14 22:13+0000", ""}) +  // SOURCE_DATE_EPOCH of the tests
          "\n#. class: door\n#. original length 5\n#. 0044:0082\n#: 0044.txt:2\nmsgctxt \"0044\"\n"
          "msgid \"Door.\"\nmsgstr \"\"\n");
  // A PO file of an older z4po holds class 0001 still.
  const std::string po = poText({{context(1, system[0]), "System.", "Systeme."},
                                 {context(0x44, door[0]), "Door.", "Porte."}});
  dir.write("fr.po", po);
  Files after = filesOf(dir);
  result = run(dir, Z4PO_PATH, {"import", "fr.po"});
  // The refusal names the class where others name the context, so at() cannot build this line. It
  // comes before the lines about 0044.txt, whose message is imported all the same.
  EXPECT_EQ(
      result.output,
      "fr.po:" + std::to_string(lineOf(po, "msgctxt \"0001:")) +
          ": error: class 0001: z4calc -a and z4comp -a do not rebuild classes 0000 and 0001, so "
          "this message is not imported. To translate class 0001, edit 0001.txt by hand "
          "and build the class with z4calc -c 0001.txt -l and z4comp 0001.txt.new.\n"
          "Kept the earlier 0044.txt as 0044.txt.~1~.\n"
          "Imported 0044.txt.\n"
          "2 messages: 1 written, 0 unchanged, 0 untranslated, 0 fuzzy, 1 refused; 1 "
          "listing: 1 written, 0 unchanged\n");
  EXPECT_EQ(result.exitStatus, 1);
  // Only the entries of class 0044 are changed, so the comparison below also demands that 0001.txt
  // stays as it was and gets no backup.
  after["0044.txt.~1~"] = after["0044.txt"];
  after["0044.txt"] = withTexts(after["0044.txt"], {{"Door.", "Porte."}});
  EXPECT_EQ(filesOf(dir), after);
}

// The msgid is turned back into class bytes and compared as bytes, not as letters. The byte 82 is
// written {x82} while the map has no letter for it, and that spelling must still find the string
// after the map has given it one.
TEST(Z4poImport, MsgidsStandForTheClassBytesThroughTheMapOfToday) {
  TempDir dir;
  const auto a = writeClass(dir, "0044.cls", {"Caf\x82", "Go\x01"});
  dir.write("index.txt", "Classes\n-------\n0044.cls;cafe\n");
  ASSERT_EQ(run(dir, Z4PO_PATH, {"export"}).exitStatus, 0);
  const std::string pot = dir.read("game.pot");
  // This makes sure that the export had no letter for the byte, or the rest of the test would
  // prove nothing.
  ASSERT_NE(pot.find("msgid \"Caf{x82}\""), std::string::npos) << pot;
  // Translated with the template of before; then charmap.txt gives 82 a
  // letter, as the import's own refusal of a missing letter advises.
  const std::string po = poText({{context(0x44, a[0]), "Caf{x82}", "Un caf\xC3\xA9 {x82}"},
                                 {context(0x44, a[1]), "Go{x01}", "Va{x01}"}});
  dir.write("fr.po", po);
  dir.write("charmap.txt", "82=\xC3\xA9\n");
  Files after = filesOf(dir);
  const auto result = run(dir, Z4PO_PATH, {"import", "fr.po"});
  EXPECT_EQ(result.output,
            "Kept the earlier 0044.txt as 0044.txt.~1~.\n"
            "Imported 0044.txt.\n"
            "2 messages: 2 written, 0 unchanged, 0 untranslated, 0 fuzzy, 0 refused; 1 listing: "
            "1 written, 0 unchanged\n");
  EXPECT_EQ(result.exitStatus, 0);
  after["0044.txt.~1~"] = after["0044.txt"];
  // The letter and the escape both become the byte 82, so one translation may mix them: it ends in
  // 82, a space and 82 again. The code {x01} goes back to its byte in the same way.
  after["0044.txt"] =
      withTexts(after["0044.txt"], {{"Caf\x82", "Un caf\x82 \x82"}, {"Go\x01", "Va\x01"}});
  EXPECT_EQ(filesOf(dir), after);
  // The msgid as the new template writes it names the same string: one
  // file with both is refused for the second.
  const std::string twice = poText({{context(0x44, a[0]), "Caf{x82}", "Un caf\xC3\xA9 {x82}"},
                                    {context(0x44, a[0]), "Caf\xC3\xA9", "Autre"}});
  // Under the new map "Caf{x82}" and the spelling with the letter are the same bytes, so these two
  // messages name one string although their msgids differ as text.
  dir.write("twice.po", twice);
  const auto both = run(dir, Z4PO_PATH, {"import", "twice.po"});
  // The second message starts 4 lines below the first: msgctxt, msgid, msgstr and the blank line.
  // The first one still counts, as unchanged, since the listing holds its translation already.
  EXPECT_EQ(both.output, "twice.po:" + std::to_string(lineOf(twice, "msgctxt") + 4) +
                             ": error: 0044:0082: the message of line " +
                             std::to_string(lineOf(twice, "msgctxt")) +
                             " has the same context and the same text of the class; keep one of "
                             "the two.\n"
                             "2 messages: 0 written, 1 unchanged, 0 untranslated, 0 fuzzy, 1 "
                             "refused; 1 listing: 0 written, 1 unchanged\n");
  EXPECT_EQ(both.exitStatus, 1);
}

// A letter added to the map is harmless, since the escape in the old PO file still means the same
// byte. A letter taken away is not: the PO file then holds a character that no longer stands for a
// byte, and the string cannot be found by it.
TEST(Z4poImport, AChangeToCharmapTxtSinceTheExportFindsTheSameStringsOrSaysWhichLetterWentAway) {
  // Exported with the charmap.txt of before (none, or a letter for byte
  // 82), translated, then imported with the charmap.txt of now.
  struct Case {
    const char* name;
    const char* mapBefore;  // nullptr: no charmap.txt
    const char* mapNow;
    std::string id;  // of the string 82 as the export wrote it
    bool written;
  };
  // In the second case the new charmap.txt still has a line, but for the byte 83, so the file is
  // there and only the letter the PO file needs is gone.
  const std::vector<Case> cases = {
      {"a letter added", nullptr, "82=\xC3\xA9\n", "Caf{x82}", true},
      {"a letter removed", "82=\xC3\xA9\n", "83=\xC3\xA8\n", "Caf\xC3\xA9", false},
  };
  const std::string lost =
      " is no text of the game through charmap.txt now: the character \xC3\xA9 (U+00E9) has no "
      "byte in the character map (charmap.txt lost it since the export); put the line for that "
      "character back into charmap.txt, or update the PO file with msgmerge and a fresh template "
      "from z4po export.\n";
  for (const Case& c : cases) {
    TempDir dir;
    // The text after "Caf\x82" is repeated, so its context names that text.
    writeClass(dir, "0044.cls", {"Caf\x82", "Go", "Go"});
    dir.write("index.txt", "Classes\n-------\n0044.cls;cafe\n");
    if (c.mapBefore) dir.write("charmap.txt", c.mapBefore);
    ASSERT_EQ(run(dir, Z4PO_PATH, {"export"}).exitStatus, 0);
    // A repeated text is named by the text before it and a number, here 1 and 2 for the two
    // strings "Go". In the PO file the inner quotes carry a backslash, so the search below spells
    // the context differently from this string.
    const std::string after = "0044 after \"" + c.id + "\" #";
    ASSERT_NE(dir.read("game.pot").find("msgctxt \"0044 after \\\"" + c.id + "\\\" #2\"\n"),
              std::string::npos)
        << c.name << dir.read("game.pot");
    // The second "Go" is left untranslated. When the letter is gone it is refused like the others
    // instead of being counted as untranslated, because its string has to be found first.
    const std::string po =
        poText({{after + "1", "Go", "Va"}, {after + "2", "Go", ""}, {"0044", c.id, "Un caf{x82}"}});
    dir.write("fr.po", po);
    dir.write("charmap.txt", c.mapNow);
    Files want = filesOf(dir);
    const auto result = run(dir, Z4PO_PATH, {"import", "fr.po"});
    if (c.written) {
      EXPECT_EQ(result.output,
                "Kept the earlier 0044.txt as 0044.txt.~1~.\nImported 0044.txt.\n"
                "3 messages: 2 written, 0 unchanged, 1 untranslated, 0 fuzzy, 0 refused; 1 "
                "listing: 1 written, 0 unchanged\n")
          << c.name;
      want["0044.txt.~1~"] = want["0044.txt"];
      // withTexts changes the first line that holds "Go", and that is the copy the context with #1
      // names; the second keeps its text.
      want["0044.txt"] = withTexts(want["0044.txt"], {{"Caf\x82", "Un caf\x82"}, {"Go", "Va"}});
    } else {
      // The place of a message, by its context as the file quotes it.
      const auto place = [&](const std::string& quoted, const std::string& shown) {
        return "fr.po:" + std::to_string(lineOf(po, "msgctxt \"" + quoted + "\"\n")) +
               ": error: " + shown + ": ";
      };
      // Two spellings of one context are needed: the quoted one finds the line in the file, and
      // the plain one is what the program prints.
      const std::string quotedAfter = "0044 after \\\"" + c.id + "\\\" #";
      // The first two messages fail on the text inside their context and the third on its msgid,
      // so the refusals begin differently and then share one ending.
      EXPECT_EQ(result.output,
                place(quotedAfter + "1", after + "1") + "the text the context names" + lost +
                    place(quotedAfter + "2", after + "2") + "the text the context names" + lost +
                    place("0044", "0044") + "the msgid" + lost +
                    "3 messages: 0 written, 0 unchanged, 0 untranslated, 0 fuzzy, 3 refused; 1 "
                    "listing: 0 written, 1 unchanged\n")
          << c.name;
    }
    EXPECT_EQ(result.exitStatus, c.written ? 0 : 1) << c.name;
    EXPECT_EQ(filesOf(dir), want) << c.name;
  }
}

// The limit belongs to the class as a whole, so a refusal here is about the sum of the
// translations. One "error" line can stand for several messages, and no part of the class is
// written.
TEST(Z4poImport, ATranslationThatPushesTheClassPastFfffIsRefused) {
  // Eight long strings bring the class near the top of its addresses; the
  // two short ones at its end are translated.
  std::vector<std::string> strings(8, std::string(8000, 'a'));
  strings.push_back("End.");
  strings.push_back("Tail.");
  // The lengths depend on the room that is left in the built class, so a case says how far to go
  // beyond that room and the loop works out the string.
  struct Case {
    const char* name;
    std::size_t endGrowth;  // beyond the room left, for "End."
    const char* tail;       // the translation of "Tail."; no message when null
    std::string wanted;     // the refusal, or empty
  };
  // The last case adds up two translations. "End." grows to fill the room exactly, and "Queue.."
  // has 7 bytes where "Tail." has 5, so the end moves from FFFF to 10001, which is 2 bytes past.
  // An empty tail is a message without translation: it is counted among the 2 messages but is not
  // one of the refused.
  const Case cases[] = {
      {"up to FFFF", 0, "", ""},
      {"one byte past", 1, "",
       "the translation would move the end of class 0044 to 10000, 1 byte past FFFF, the last "
       "address of a class; shorten it by 1 byte.\n"
       "Error: 0044.txt was left as it was: 1 of its 2 messages was refused.\n"
       "2 messages: 0 written, 0 unchanged, 1 untranslated, 0 fuzzy, 1 refused; 1 listing: 0 "
       "written, 1 unchanged\n"},
      {"the only message, past", 1, nullptr,
       "the translation would move the end of class 0044 to 10000, 1 byte past FFFF, the last "
       "address of a class; shorten it by 1 byte.\n"
       "Error: 0044.txt was left as it was: its one message was refused.\n"
       "1 message: 0 written, 0 unchanged, 0 untranslated, 0 fuzzy, 1 refused; 1 listing: 0 "
       "written, 1 unchanged\n"},
      {"two translations past", 0, "Queue..",
       "these translations would move the end of class 0044 to 10001, 2 bytes past FFFF, the "
       "last address of a class; shorten them by 2 bytes.\n"
       "Error: 0044.txt was left as it was: 2 of its 2 messages were refused.\n"
       "2 messages: 0 written, 0 unchanged, 0 untranslated, 0 fuzzy, 2 refused; 1 listing: 0 "
       "written, 1 unchanged\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const auto a = writeClass(dir, "0044.cls", strings);
    // The file is 12 bytes longer than the class's end address, the same difference that the size
    // check of the rebuilt class uses.
    const auto end = static_cast<std::int64_t>(dir.read("0044.cls").size()) - 12;
    const std::size_t room = static_cast<std::size_t>(0xFFFF - end);
    // The 4 is the length of "End.", whose bytes are free to use again. A string of 4 + room bytes
    // thus ends the class at FFFF, and one more byte gives 10000.
    const std::string longer(4 + room + c.endGrowth, 'x');
    // The eight long strings have the indexes 0 to 7, so 8 is "End." and 9 is "Tail.". A null tail
    // leaves the second message out, which changes the wording to "its one message".
    const std::string po = c.tail == nullptr ? poText({{context(0x44, a[8]), "End.", longer}})
                                             : poText({{context(0x44, a[8]), "End.", longer},
                                                       {context(0x44, a[9]), "Tail.", c.tail}});
    dir.write("fr.po", po);
    const Files before = filesOf(dir);
    const auto result = run(dir, Z4PO_PATH, {"import", "fr.po"});
    if (c.wanted.empty()) {
      EXPECT_EQ(result.exitStatus, 0) << c.name << "\n" << result.output;
      // The chain takes the class that ends at FFFF.
      EXPECT_EQ(run(dir, Z4CALC_PATH, {"-c", "0044.txt", "-l"}).exitStatus, 0) << c.name;
      const auto comp = run(dir, Z4COMP_PATH, {"0044.txt.new"});
      EXPECT_EQ(comp.exitStatus, 0) << c.name << "\n" << comp.output;
      // z4comp has to build a class that ends exactly at FFFF, so the case at the limit shows that
      // import does not let through what the next programs refuse.
      EXPECT_EQ(dir.read("0044.cls.new").size(), 0xFFFFu + 12) << c.name;
      continue;
    }
    const std::string first = std::to_string(lineOf(po, "msgctxt"));
    // When both messages add to the growth, the error stands at the first one's line and lists
    // both. With a single cause the line number in front is enough, and this part stays empty.
    const std::string lines =
        c.tail == nullptr || *c.tail == '\0'
            ? ""
            : "lines " + first + " and " +
                  std::to_string(lineOf(po, "msgctxt \"0044:" + z4::hex(a[9]))) + ", ";
    EXPECT_EQ(result.output, "fr.po:" + first + ": error: " + lines + "class 0044: " + c.wanted)
        << c.name;
    EXPECT_EQ(result.exitStatus, 1) << c.name;
    // A class over the limit leaves no trace: the listing keeps its text and no backup is made.
    EXPECT_EQ(filesOf(dir), before) << c.name;
  }
}

TEST(Z4poImport, ErrorsNameTheFileTheLineAndTheMessage) {
  TempDir dir;
  const auto a =
      writeClass(dir, "0044.cls", {"Door.", "Go\x01now", "Brace", "Tab", "Bad", "Hi", "Old"});
  const std::string listing = dir.read("0044.txt");
  // Ten messages, 3 written and 7 refused. "Allez", the brace and "Salut{x02}" go in, two of them
  // with a warning about an escape. Refused are the plural, the tab, the bad bytes in a msgstr and
  // in a msgid, the two of class 0047, which has no class file, and the context with a tab. The
  // escape {x7B} is how a translation writes the character { itself.
  const std::string po = poText({
      {context(0x44, a[0]), "Door.", "Porte.", false, true},
      {context(0x44, a[1]), "Go{x01}now", "Allez"},
      {context(0x44, a[2]), "Brace", "Accolade {x7B}"},
      {context(0x44, a[3]), "Tab", "a\tb"},
      {context(0x44, a[4]), "Bad", "\xE9t\xE9"},
      {context(0x44, a[5]), "Hi", "Salut{x02}"},
      {context(0x44, a[6]), "\xE9Old", "Vieux"},
      {"0047:0082", "Gone.", "Parti."},
      {"0047:0090", "Away.", "Loin."},
      {"00\t44:1", "x", "y"},
  });
  // The writer escapes the bytes "\xE9t\xE9", which are no UTF-8: the file
  // is UTF-8, its string is not.
  ASSERT_NE(po.find("\"\\351t\\351\""), std::string::npos);
  dir.write("fr.po", po);
  const auto result = run(dir, Z4PO_PATH, {"import", "fr.po"});
  // The tab has three forms: a byte in the test's string, \t in the PO file and U+0009 in the
  // printed context, so "00", "U+0009" and "44:1" run together. at() uses one form for both and
  // cannot serve here.
  const std::string tabContext =
      "fr.po:" + std::to_string(lineOf(po, "msgctxt \"00\\t44")) + ": error: 00U+000944:1: ";
  // The order is not that of the file. The plural and the malformed context come first, although
  // the latter is the last message; then the messages of class 0044 follow with its listing, and
  // then class 0047. The missing class adds no listing to the tally.
  EXPECT_EQ(result.output,
            at(po, context(0x44, a[0])) +
                "a plural message (msgid_plural), which no string of a class has; the message is "
                "not z4po's.\n" +
                tabContext +
                "no class (NNNN, NNNN after \"TEXT\" #N, NNNN #N, NNNN#N, or NNNN:AAAA with the "
                "address) of a string; the message is "
                "not z4po's.\n" +
                at(po, context(0x44, a[1]), "warning") +
                "the translation drops an escape {x01} of its msgid; the byte it stands for is "
                "likely a control code of the game.\n" +
                at(po, context(0x44, a[3])) +
                "the translation cannot go into the game: the character U+0009 has no byte in "
                "the character map.\n" +
                at(po, context(0x44, a[4])) +
                "the translation is not valid UTF-8 (at byte 1); save the file as UTF-8, with no "
                "escapes such as \\351 for a character.\n" +
                at(po, context(0x44, a[5]), "warning") +
                "the translation adds an escape {x02}, which its msgid does not hold; the byte it "
                "stands for is likely a control code of the game.\n" +
                at(po, context(0x44, a[6])) +
                "the msgid is not valid UTF-8 (at byte 1); save the file as UTF-8, with no "
                "escapes such as \\351 for a character.\n"
                "Kept the earlier 0044.txt as 0044.txt.~1~.\n"
                "Imported 0044.txt.\n"
                "Class 0047.cls... No exists.\n"
                "fr.po:" +
                std::to_string(lineOf(po, "msgctxt \"0047:0082")) + ": error: lines " +
                std::to_string(lineOf(po, "msgctxt \"0047:0082")) + " and " +
                std::to_string(lineOf(po, "msgctxt \"0047:0090")) +
                ", class 0047: the 2 messages of class 0047 were not imported.\n"
                "10 messages: 3 written, 0 unchanged, 0 untranslated, 0 fuzzy, 7 refused; 1 "
                "listing: 1 written, 0 unchanged\n");
  EXPECT_EQ(result.exitStatus, 1);
  // The written lines hold bytes, not escapes: {x7B} has become "{" and {x02} the byte 02. The
  // lines of the refused messages keep the class's text.
  const Files after = {
      {"0044.cls", dir.read("0044.cls")},
      {"0044.txt",
       withTexts(listing, {{"Go\x01now", "Allez"}, {"Brace", "Accolade {"}, {"Hi", "Salut\x02"}})},
      {"0044.txt.~1~", listing},
      {"fr.po", po}};
  EXPECT_EQ(filesOf(dir), after);
  // A file saved as Latin-1 that says UTF-8.
  std::string latin = poText({{context(0x44, a[0]), "Door.",
                               "Entr\xE9"
                               "e"}});
  // The writer has put the byte down as the four characters \351. Putting the raw byte in their
  // place makes the file itself invalid, where before only the string it describes was.
  latin.replace(latin.find("\\351"), 4, "\xE9");
  dir.write("latin.po", latin);
  const auto refused = run(dir, Z4PO_PATH, {"import", "latin.po"});
  // Column 13 is the bad byte: msgstr, a space and the quote take 8 columns, and "Entr" takes 9 to
  // 12. A file that cannot be read as UTF-8 is refused as a whole, so there is no tally.
  EXPECT_EQ(refused.output, "latin.po:" + std::to_string(lineOf(latin, "msgstr \"E")) +
                                ":13: the line is not valid UTF-8; save the file as UTF-8 (in the "
                                "PO editor, or with iconv -t UTF-8); nothing imported.\n");
  EXPECT_EQ(refused.exitStatus, 1);
}

// The blocks of a PO file between blank lines, the header first.
std::vector<std::string> blocksOf(const std::string& po) {
  std::vector<std::string> blocks;
  for (std::size_t at = 0; at < po.size();) {
    // A blank line shows as two newlines in a row. The search result is limited to the size, so
    // without a further blank line the rest is the last block, and `end` + 2 then lies past the
    // end and stops the loop.
    const std::size_t end = std::min(po.find("\n\n", at), po.size());
    blocks.push_back(po.substr(at, end - at) + "\n");
    at = end + 2;
  }
  return blocks;
}

std::string joined(const std::vector<std::string>& blocks) {
  std::string po;
  // The blocks bring their own line ends, so one more newline between two of them makes the blank
  // line. None goes before the first.
  for (const std::string& b : blocks) po += (po.empty() ? "" : "\n") + b;
  return po;
}

// A message block made obsolete, as msgmerge writes one: "#~ " before
// each keyword and string line.
std::string obsolete(const std::string& block) {
  std::string out;
  // The block must end with a newline, since the next line starts at `end` + 1.
  for (std::size_t at = 0; at < block.size();) {
    const std::size_t end = block.find('\n', at);
    const std::string line = block.substr(at, end - at);
    // A line such as msgid "Door." becomes #~ msgid "Door.", while "#: 0044.txt:2" is a comment
    // already and stays as it is.
    out += (line[0] == '#' ? "" : "#~ ") + line + "\n";
    at = end + 1;
  }
  return out;
}

std::string withoutMsgstr(const std::string& block) {
  // The cut is made at the start of the msgstr keyword, so the newline of the msgid line stays and
  // the result can still go through obsolete() or joined(). It has to come before obsolete() to
  // leave no lone mark behind.
  return block.substr(0, block.find("msgstr "));
}

// With two classes on one file, the second write would replace the first one's translation. The
// file is therefore written only if both classes would make the same text of it, and otherwise
// neither class gets its way.
TEST(Z4poImport, TwoClassesOfOneListingFileGetItOnlyWithTheSameTranslations) {
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    bool hardLink;       // else 0047.txt is a symbolic link to 0044.txt
    const char* second;  // the translation of class 0047
  };
  const std::vector<Case> cases = {
      {"a symbolic link, other translations", false, "Huis."},
      {"a hard link, other translations", true, "Huis."},
      {"a symbolic link, the same translation", false, "Porte."},
      {"a hard link, the same translation", true, "Porte."},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const auto a = writeClass(dir, "0044.cls", {"Door."});
    // The second class has the same bytes, so its strings have the same addresses, and a[0] serves
    // for both contexts below.
    dir.write("0047.cls", dir.read("0044.cls"));
    dir.remove("0044.txt");
    ASSERT_EQ(run(dir, Z4DEC_PATH, {"0044.cls"}).exitStatus, 0);
    const std::string listing = dir.read("0044.txt");
    if (c.hardLink) {
      fs::create_hard_link(dir.file("0044.txt"), dir.file("0047.txt"));
    } else {
      // The target is a bare name, which is looked up from the folder of the link itself, so it
      // does not depend on where the tests run.
      fs::create_symlink("0044.txt", dir.file("0047.txt"));
    }
    const std::string po = poText(
        {{context(0x44, a[0]), "Door.", "Porte."}, {context(0x47, a[0]), "Door.", c.second}});
    dir.write("fr.po", po);
    Files want = filesOf(dir);
    const auto result = run(dir, Z4PO_PATH, {"import", "fr.po"});
    // The comparison is made through std::string because comparing the pointers would not compare
    // the texts.
    if (std::string(c.second) == "Porte.") {
      // Written once through a symbolic link; a hard link's two names part
      // at the first write, and the second is written too.
      EXPECT_EQ(result.output,
                "Kept the earlier 0044.txt as 0044.txt.~1~.\nImported 0044.txt.\n" +
                    std::string(c.hardLink ? "Kept the earlier 0047.txt as 0047.txt.~1~.\n"
                                             "Imported 0047.txt.\n"
                                           : "") +
                    "2 messages: 2 written, 0 unchanged, 0 untranslated, 0 fuzzy, 0 refused; 2 "
                    "listings: " +
                    (c.hardLink ? "2 written, 0" : "1 written, 1") + " unchanged\n")
          << c.name;
      EXPECT_EQ(result.exitStatus, 0) << c.name;
      const std::string translated = withTexts(listing, {{"Door.", "Porte."}});
      want["0044.txt.~1~"] = listing;
      want["0044.txt"] = translated;
      // After the write through a hard link the two names are two files, each with its backup. A
      // symbolic link keeps one file and one backup, and the tally then says 1 written and 1
      // unchanged although both messages count as written.
      if (c.hardLink) {
        want["0047.txt.~1~"] = listing;
        want["0047.txt"] = translated;
      } else {
        // `want` has nothing new for the link's name, so the text it leads to is checked here by
        // itself. It also shows that the link still leads to the written file.
        EXPECT_EQ(dir.read("0047.txt"), translated) << c.name;
      }
    } else {
      // Both translations are refused, also that of class 0044, whose own name the file has.
      // Keeping one would make the result depend on the order of the classes.
      EXPECT_EQ(result.output,
                "Error: 0044.txt of class 0044 and 0047.txt of class 0047 are one file (a link, "
                "or one name in two cases), and the translations of the classes would make it "
                "differently: it was left as it was, and the translations that would have "
                "changed it were refused; translate the classes alike, or give each class a "
                "listing file of its own (z4dec).\n"
                "2 messages: 0 written, 0 unchanged, 0 untranslated, 0 fuzzy, 2 refused; 2 "
                "listings: 0 written, 2 unchanged\n")
          << c.name;
      EXPECT_EQ(result.exitStatus, 1) << c.name;
    }
    EXPECT_EQ(filesOf(dir), want) << c.name;
  }
}

// The two class files differ in the case of their names alone, so this needs a file system that
// tells the cases apart. The line in index.txt decides which of them is class 0044.
TEST(Z4poImport, WritesTheListingOfTheClassFileIndexTxtNamesBesideACaseTwin) {
  TempDir dir;
  const auto a = writeClass(dir, "0044.CLS", {"Door."});
  // A stray copy in lower case, of another text.
  z4test::ClassBuilder stray;
  // Its text differs from the other's, so taking the wrong file shows at once: the msgid "Door."
  // would not be found.
  stray.routineStart().string("Wall.");
  dir.write("0044.cls", stray.build());
  dir.write("index.txt", "Classes\n-------\n0044.CLS;door\n");
  // The listing of writeClass is removed so that the one used below comes from z4dec -a, which
  // goes by index.txt.
  dir.remove("0044.TXT");
  ASSERT_EQ(run(dir, Z4DEC_PATH, {"-a"}).exitStatus, 0);
  ASSERT_EQ(run(dir, Z4PO_PATH, {"export"}).exitStatus, 0);
  // The export must have read the named file; if not, the import below would test something else.
  ASSERT_NE(dir.read("game.pot").find("msgid \"Door.\""), std::string::npos);
  const std::string po = poText({{"0044", "Door.", "Porte."}});
  dir.write("fr.po", po);
  Files want = filesOf(dir);
  const auto result = run(dir, Z4PO_PATH, {"import", "fr.po"});
  EXPECT_EQ(result.output,
            "Kept the earlier 0044.TXT as 0044.TXT.~1~.\nImported 0044.TXT.\n"
            "1 message: 1 written, 0 unchanged, 0 untranslated, 0 fuzzy, 0 refused; 1 listing: 1 "
            "written, 0 unchanged\n");
  EXPECT_EQ(result.exitStatus, 0);
  // The listing and its backup keep the upper case of the class file's name.
  want["0044.TXT.~1~"] = want["0044.TXT"];
  want["0044.TXT"] = withTexts(want["0044.TXT"], {{"Door.", "Porte."}});
  EXPECT_EQ(filesOf(dir), want);
  (void)a;
}

// A check is useful only if it foretells the import, so both run on the same folder and must print
// the same refusal and end with the same status. Just the tally differs, with "to write" for
// "written".
TEST(Z4poCheck, RefusesAListingImportCouldNotWriteAsImportDoes) {
  TempDir dir;
  // Permission bits do not bind root; a read-only file system does.
  const bool root = geteuid() == 0;
  // The disk is made for root alone, and the optional keeps it alive to the end of the test,
  // beyond the block that creates it.
  std::optional<z4test::SmallDisk> disk;
  if (root) {
    // This has to come before the class and the PO file are written, so that they lie on the disk
    // that is made read-only later.
    disk.emplace(dir.path(), 256 * 1024);
    if (!disk->available()) GTEST_SKIP() << "no way to make a folder read-only";
  }
  const auto a = writeClass(dir, "0044.cls", {"Door.", "Wall."});
  const std::string po =
      poText({{context(0x44, a[0]), "Door.", "Porte."}, {context(0x44, a[1]), "Wall.", ""}});
  dir.write("fr.po", po);
  if (root) {
    disk->makeReadOnly();
  } else {
    // Reading and entering the folder stay allowed, so the files can still be listed and read.
    // Without the write bit no name can be added or replaced in it, neither a backup nor a new
    // listing.
    std::filesystem::permissions(
        dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  }
  const Files before = filesOf(dir);
  const auto check = run(dir, Z4PO_PATH, {"check", "fr.po"});
  const auto import = run(dir, Z4PO_PATH, {"import", "fr.po"});
  // The right to write is given back before the expectations, so the folder can be cleared away
  // whatever they find.
  if (!root) std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
  const std::string refused = "Error opening .txt file 0044.txt for writing.\n";
  // The translation of "Door." becomes the one refused message, while "Wall." is still counted as
  // untranslated: it would not have written anything.
  EXPECT_EQ(check.output, refused +
                              "2 messages: 0 to write, 0 unchanged, 1 untranslated, 0 fuzzy, 1 "
                              "refused; 1 listing: 0 to write, 1 unchanged\n");
  EXPECT_EQ(import.output, refused +
                               "2 messages: 0 written, 0 unchanged, 1 untranslated, 0 fuzzy, 1 "
                               "refused; 1 listing: 0 written, 1 unchanged\n");
  EXPECT_EQ(check.exitStatus, 1);
  EXPECT_EQ(import.exitStatus, 1);
  EXPECT_EQ(filesOf(dir), before);
}

// msgfmt is the measure here: each file in the table must first be refused by it, and then import
// has to refuse the whole file too. The files are made by damaging a fresh template in one place,
// so nothing else can be the cause.
TEST(Z4poClients, WhatMsgfmtRefusesForDuplicatesOrAMissingMsgstrImportRefuses) {
  TempDir dir;
  writeClass(dir, "0044.cls", {"Door.", "Open.", "Bye."});
  dir.write("index.txt", "Classes\n-------\n0044.cls;door\n");
  ASSERT_EQ(run(dir, Z4PO_PATH, {"export"}).exitStatus, 0);
  const std::vector<std::string> blocks = blocksOf(dir.read("game.pot"));
  // The header and one block for each of the three strings; the loop below relies on block 0 being
  // the header.
  ASSERT_EQ(blocks.size(), 4u);
  std::vector<std::pair<std::string, std::string>> cases;  // name, PO file
  // Seven damaged files for each of the 3 messages and 5 more below make 26 cases.
  for (std::size_t k = 1; k < blocks.size(); ++k) {
    const std::string n = " of message " + std::to_string(k);
    // The block is added to a copy of the list, with the good message still in place. Position 1
    // is right behind the header, so there the copy comes first and the original is the duplicate.
    auto with = [&](std::size_t at, const std::string& block) {
      std::vector<std::string> b = blocks;
      b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), block);
      return joined(b);
    };
    // Here the good message goes away, so the damaged block is the only one for its string.
    auto replaced = [&](const std::string& block) {
      std::vector<std::string> b = blocks;
      b[k] = block;
      return joined(b);
    };
    cases.emplace_back("a copy" + n, with(blocks.size(), blocks[k]));
    cases.emplace_back("a copy before" + n, with(1, blocks[k]));
    cases.emplace_back("a fuzzy copy" + n, with(blocks.size(), "#, fuzzy\n" + blocks[k]));
    cases.emplace_back("an obsolete copy" + n, with(blocks.size(), obsolete(blocks[k])));
    // The original is replaced and not just joined by the two, or the file would be refused for a
    // clash with it and the case of two obsolete ones would go untested.
    cases.emplace_back("two obsolete copies" + n,
                       replaced(obsolete(blocks[k]) + "\n" + obsolete(blocks[k])));
    cases.emplace_back("no msgstr" + n, replaced(withoutMsgstr(blocks[k])));
    cases.emplace_back("an obsolete one without msgstr" + n,
                       replaced(obsolete(withoutMsgstr(blocks[k]))));
  }
  const std::string head = joined({blocks[0]});
  cases.emplace_back("a second header", joined(blocks) + "\nmsgid \"\"\nmsgstr \"x\"\n");
  // The plural cases start from the header alone, so that the form of the one message is the only
  // thing to refuse.
  cases.emplace_back("a plural without msgstr[0]",
                     head +
                         "\nmsgctxt \"0044:0099\"\nmsgid \"a\"\nmsgid_plural \"b\"\n"
                         "msgstr[1] \"c\"\n");
  cases.emplace_back("a plural with msgstr",
                     head +
                         "\nmsgctxt \"0044:0099\"\nmsgid \"a\"\nmsgid_plural \"b\"\n"
                         "msgstr \"c\"\n");
  cases.emplace_back("msgstr[0] without a plural",
                     head + "\nmsgctxt \"0044:0099\"\nmsgid \"a\"\nmsgstr[0] \"c\"\n");
  cases.emplace_back("a context alone at the end", joined(blocks) + "\nmsgctxt \"0044:0099\"\n");
  for (const auto& [name, po] : cases) {
    // One folder serves for the whole table. That works because a refused import leaves it
    // unchanged, which the last check of the loop demands.
    dir.write("fr.po", po);
    const Files before = filesOf(dir);
    const auto check =
        z4test::runHostProgram(dir, "msgfmt", {"--check", "-o", "/dev/null", "fr.po"});
    // An ASSERT, since a file that msgfmt accepts does not belong in this table and what import
    // does with it would say nothing.
    ASSERT_NE(check.exitStatus, 0) << name << ": msgfmt takes it\n" << po;
    const auto result = run(dir, Z4PO_PATH, {"import", "fr.po"});
    EXPECT_EQ(result.exitStatus, 1) << name;
    const std::string& out = result.output;
    // The output must be a single line: the first newline is also its last character. It starts
    // with the place in the PO file and ends with the words that nothing was imported, so no tally
    // may follow.
    EXPECT_TRUE(out.rfind("fr.po:", 0) == 0 && out.find('\n') + 1 == out.size() &&
                (out.ends_with("; nothing imported.\n")))
        << name << "\n"
        << out << po;
    EXPECT_EQ(filesOf(dir), before) << name;
  }
  // The file itself is good.
  dir.write("fr.po", joined(blocks));
  EXPECT_EQ(
      z4test::runHostProgram(dir, "msgfmt", {"--check", "-o", "/dev/null", "fr.po"}).exitStatus, 0);
  EXPECT_EQ(run(dir, Z4PO_PATH, {"import", "fr.po"}).exitStatus, 0);
}

}  // namespace
}  // namespace z4po
