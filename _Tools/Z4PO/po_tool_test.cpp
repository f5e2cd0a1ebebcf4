// z4po through the real programs, and against the PO tools translators use:
// gettext's msgfmt, msgen and msgmerge, and Python's polib.
#include "po_tool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>

#include "class_builder.h"
#include "cli/game_files.h"
#include "files.h"
#include "format/listing.h"
#include "generator.h"
#include "landing_check.h"
#include "po_file.h"
#include "sample_game.h"
#include "support/names.h"
#include "support/numbers.h"

namespace z4po {
namespace {

using z4test::TempDir;
using Files = std::map<std::string, std::string>;

using z4test::run;
// Runs a program from outside the project, such as msgfmt, msgmerge or Python, with the files of
// `dir` at hand; the z4 tools themselves go through run.
z4test::RunResult host(const TempDir& dir, const std::string& program,
                       const std::vector<std::string>& args) {
  return z4test::runHostProgram(dir, program, args);
}
// Debian's own Python, which sees Debian's polib and Babel.
constexpr const char* kPython = "/usr/bin/python3";

// Every export of the tests of z4po is made at one moment, the one
// SOURCE_DATE_EPOCH gives, so that no expected header depends on the clock.
constexpr const char* kCreationDate = "2023-11-14 22:13+0000";
// 1700000000 is 2023-11-14 22:13:20 UTC; the header has no seconds, so kCreationDate ends at the
// minute. GoogleTest calls SetUp before the first test, and the programs the tests start take the
// variable over from this process. A test that changes it has to put this value back.
class FixedCreationDate : public ::testing::Environment {
 public:
  void SetUp() override { setenv("SOURCE_DATE_EPOCH", "1700000000", 1); }
};
// The initializer registers the environment before main runs, and nothing reads the pointer
// afterwards. GoogleTest owns the object and deletes it, so it must come from new and must not be
// deleted here.
[[maybe_unused]] ::testing::Environment* const kFixedCreationDate =
    ::testing::AddGlobalTestEnvironment(new FixedCreationDate);

// Returns void because ASSERT_EQ leaves the function with a plain return. A failure therefore ends
// this helper alone, and the test that called it goes on. z4dec -a makes the listings that an
// export reads beside the classes.
void writeSampleGame(const TempDir& dir) {
  for (const auto& [name, bytes] : z4sample::sampleGame()) dir.write(name, bytes);
  ASSERT_EQ(run(dir, Z4DEC_PATH, {"-a"}).exitStatus, 0);
}

// The listings of a folder, by name.
Files listingsOf(const TempDir& dir) {
  Files listings;
  for (const auto& [name, bytes] : dir.files()) {
    // Eight characters with .txt at the end fit 0044.txt. The names index.txt and table.txt have
    // nine, QUOTES.txt has ten, and a backup such as 0044.txt.~1~ has twelve, so none of them
    // counts as a listing.
    if (name.size() == 8 && name.substr(4) == ".txt") listings[name] = bytes;
  }
  return listings;
}

// A PO file with the msgstr of each string replaced, the strings named by
// class and address ("0044:0085") as the extracted comment gives them.
std::string translated(const std::string& po, const std::map<std::string, std::string>& msgstr) {
  // Walks the file line by line and remembers the address last seen, which works because the
  // extracted comment stands before the msgstr of its message. The header's msgstr comes while
  // `context` is still empty and stays as it is. The text has to end in a line feed, so that each
  // find gives a position and `start` moves on. Just the msgstr line itself is replaced: the tests
  // pass exports whose msgstr is the one line msgstr "".
  std::string out;
  std::string context;
  std::size_t start = 0;
  while (start < po.size()) {
    std::size_t end = po.find('\n', start);
    std::string line = po.substr(start, end - start);
    start = end + 1;
    // "#. 0044:0085" has 12 characters: three for the mark, four for the class, the colon at index
    // 7 and four for the address. Comments such as "#. class: door" fail the length or the colon
    // test.
    if (line.size() == 12 && line.rfind("#. ", 0) == 0 && line[7] == ':') context = line.substr(3);
    if (line.rfind("msgstr ", 0) == 0 && msgstr.count(context))
      line = "msgstr " + quotePo(msgstr.at(context));
    out += line + "\n";
  }
  return out;
}

// The PO file as an older z4po exported it: each context the class and
// address of the string, which the extracted comment now gives.
std::string withAddressContexts(const std::string& po) {
  // The same walk as in translated: the comment with the address comes before msgctxt, so
  // `address` is known when the context is rewritten. For the first string of the door class,
  // msgctxt "0044" becomes msgctxt "0044:0085". The text has to end in a line feed here too.
  std::string out;
  std::string address;
  std::size_t start = 0;
  while (start < po.size()) {
    std::size_t end = po.find('\n', start);
    std::string line = po.substr(start, end - start);
    start = end + 1;
    if (line.size() == 12 && line.rfind("#. ", 0) == 0 && line[7] == ':') address = line.substr(3);
    if (line.rfind("msgctxt ", 0) == 0) line = "msgctxt \"" + address + "\"";
    out += line + "\n";
  }
  return out;
}

TEST(Z4poProgram, ExportsEveryStringOfTheGame) {
  TempDir dir;
  writeSampleGame(dir);
  // A hand edit of a listing carries over as a translation.
  std::string listing = dir.read("0044.txt");
  // The text replaced has 18 characters. The byte E1 written here is the letter that the PO file
  // must show in UTF-8 as C3 A1. The msgid must still come from 0044.cls, so the listing and the
  // class have to differ for a msgstr to appear.
  listing.replace(listing.find("You open the door."), 18, "Se abre la puerta\xE1");
  dir.write("0044.txt", listing);
  const auto result = run(dir, Z4PO_PATH, {"export"});
  EXPECT_EQ(result.exitStatus, 0) << result.output;
  const std::string pot = dir.read("game.pot");
  // The header has no msgctxt line, so the count of these lines is the count of messages. The line
  // feed in the pattern ties the match to the start of a line and keeps out the same word inside a
  // text.
  std::size_t messages = 0;
  for (std::size_t at = pot.find("\nmsgctxt "); at != std::string::npos;
       at = pot.find("\nmsgctxt ", at + 1)) {
    ++messages;
  }
  // The batch tools pass over class 0001: its texts are left out.
  EXPECT_EQ(result.output,
            "Note: 0001.cls is left out of game.pot: z4calc -a and z4comp -a do not rebuild "
            "classes 0000 and 0001; translate it by hand: edit the listing, then z4calc -c "
            "0001.txt -l and z4comp 0001.txt.new.\n" +
                std::to_string(messages) +
                " messages of 6 classes and 2 quote files written to game.pot.\n");
  EXPECT_EQ(pot.find("msgctxt \"0001:"), std::string::npos);
  EXPECT_NE(pot.find("\n#. class: door\n#. original length 19\n#. 0044:0085\n#: 0044.txt:3\n"
                     "msgctxt \"0044\"\n"
                     "msgid \"The door is locked.\"\nmsgstr \"\"\n"),
            std::string::npos)
      << pot;
  EXPECT_NE(pot.find("#. 0044:00A1\n#: 0044.txt:5\nmsgctxt \"0044\"\nmsgid \"You open the door.\"\n"
                     "msgstr \"Se abre la puerta\xC3\xA1\"\n"),
            std::string::npos);
  EXPECT_NE(pot.find("charset=UTF-8"), std::string::npos);
  const auto check = host(dir, "msgfmt", {"--check", "-o", "/dev/null", "game.pot"});
  EXPECT_EQ(check.exitStatus, 0) << check.output;
  // -o names the file; an edited one is kept.
  dir.write("fr.po", "my work\n");
  // The fr.po just written differs from what the export makes, so it must survive as a backup. The
  // new fr.po equals game.pot byte for byte: the name of the output does not enter its contents.
  const auto again = run(dir, Z4PO_PATH, {"export", "-o", "fr.po"});
  EXPECT_NE(again.output.find("Kept the earlier fr.po as fr.po.~1~.\n"), std::string::npos);
  EXPECT_EQ(dir.read("fr.po"), pot);
}

// A listing whose lines a person moved: each message's #: reference is the
// line where its string's address stands now, and a translation typed
// there still comes over.
TEST(Z4poExport, ReferencesFollowTheLinesOfAListingInAnyOrder) {
  TempDir dir;
  writeSampleGame(dir);
  std::vector<std::string> asWritten;
  {
    // Cuts the listing into lines that keep their line feeds, so that joining them in another
    // order gives a well-formed listing again. asWritten[i] is line i + 1 of the file.
    const std::string listing = dir.read("0044.txt");
    for (std::size_t at = 0; at < listing.size();) {
      const std::size_t end = listing.find('\n', at);
      asWritten.push_back(listing.substr(at, end + 1 - at));
      at = end + 1;
    }
  }
  ASSERT_EQ(asWritten[4], "02|00A1|0012|You open the door.\n");
  // The length field stays 0012, which is 18 in hexadecimal, although the new text has 12
  // characters. Export has to carry the text over all the same, as it would for a person who types
  // into the listing and leaves the number alone.
  asWritten[4] = "02|00A1|0012|You open it.\n";
  using Order = std::vector<std::size_t>;  // the lines as written, in their new order
  Order inOrder(asWritten.size());
  for (std::size_t i = 0; i < inOrder.size(); ++i) inOrder[i] = i;
  Order oneMoved = inOrder;
  std::rotate(oneMoved.begin() + 2, oneMoved.begin() + 3, oneMoved.begin() + 6);
  Order reversed(inOrder.rbegin(), inOrder.rend());
  for (const Order& order : {inOrder, oneMoved, reversed}) {
    std::string listing;
    for (const std::size_t i : order) listing += asWritten[i];
    dir.write("0044.txt", listing);
    ASSERT_EQ(run(dir, Z4PO_PATH, {"-q", "export", "0044.cls"}).exitStatus, 0);
    const std::string pot = dir.read("game.pot");
    for (const char* address : {"0085", "00A1", "00D9", "00F7"}) {
      const std::size_t at = listing.find(std::string("|") + address + "|");
      ASSERT_NE(at, std::string::npos);
      // The number of line feeds before the address, plus one, is the line the reference must
      // name. It is counted in the listing just written and not taken from the order, so the same
      // check serves all three orders.
      const auto line =
          std::count(listing.begin(), listing.begin() + static_cast<std::ptrdiff_t>(at), '\n');
      const std::string comments =
          std::string("#. 0044:") + address + "\n#: 0044.txt:" + std::to_string(line + 1) + "\n";
      EXPECT_NE(pot.find(comments), std::string::npos) << comments << pot;
    }
    EXPECT_NE(pot.find("msgid \"You open the door.\"\nmsgstr \"You open it.\"\n"),
              std::string::npos)
        << pot;
  }
}

TEST(Z4poProgram, ImportWritesTranslationsThroughTheMap) {
  TempDir dir;
  writeSampleGame(dir);
  dir.remove("table.txt");
  ASSERT_EQ(run(dir, Z4PO_PATH, {"export"}).exitStatus, 0);
  // The first text has the letter C3 A9, which must reach the listing as the single byte E9. The
  // second carries the escape {x7B}, which stands for the byte of an opening brace. They lie in
  // different classes, so two listings are written.
  dir.write("fr.po", translated(dir.read("game.pot"), {{"0044:0085",
                                                        "La porte est ferm\xC3\xA9"
                                                        "e."},
                                                       {"0045:0082", "Halte {x7B}ici"}}));
  auto result = run(dir, Z4PO_PATH, {"import", "fr.po"});
  EXPECT_EQ(result.exitStatus, 0) << result.output;
  EXPECT_NE(result.output.find("Kept the earlier 0044.txt as 0044.txt.~1~.\nImported 0044.txt.\n"),
            std::string::npos)
      << result.output;
  const std::string last =
      result.output.substr(result.output.rfind('\n', result.output.size() - 2) + 1);
  // Cuts out the last line of the output, then builds the expected text from that line's own tail.
  // The check thus pins the count of 2 written messages and leaves the other counts of the summary
  // free.
  EXPECT_EQ(last.substr(last.find(':')), ": 2 written, " + last.substr(last.find("written, ") + 9));
  // The length field still says 0013, 19 in hexadecimal, though the new text has 20 characters:
  // import puts in the text and leaves the numbers to z4calc, which has to run afterwards.
  EXPECT_NE(dir.read("0044.txt")
                .find("02|0085|0013|La porte est ferm\xE9"
                      "e.\n"),
            std::string::npos);
  // Again: nothing changes, nothing is written.
  const Files before = dir.files();
  // The listings already hold these texts, so a second import must leave every file alone, with no
  // further backup. The comparison of the whole folder would show either.
  result = run(dir, Z4PO_PATH, {"import", "fr.po"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.output.find("Imported"), std::string::npos) << result.output;
  EXPECT_EQ(dir.files(), before);
}

// Each case has one refused message beside two good ones, one in the same class and one in
// another. The good ones must be written and the status must still be 1, so a refusal costs its
// own line and nothing more.
TEST(Z4poProgram, ARefusedMessageLeavesItsOwnLineAsItWas) {
  TempDir dir;
  writeSampleGame(dir);
  ASSERT_EQ(run(dir, Z4PO_PATH, {"export"}).exitStatus, 0);
  const std::string pot = dir.read("game.pot");
  struct Case {
    const char* name;
    std::map<std::string, std::string> msgstr;
    std::string error;
  };
  const Case cases[] = {
      {"a character the map lacks",
       {{"0044:0085",
         "\xE2\x82\xAC"
         "5"}},
       ": error: 0044: the translation cannot go into the game: the character \xE2\x82\xAC "
       "(U+20AC) "
       "has no byte in the character map."},
      {"a line feed",
       {{"0044:0085", "two\nlines"}},
       ": error: 0044: the translation cannot go into the game: it holds a line feed, which a "
       "listing line cannot carry."},
      {"a text too long",
       {{"0044:0085", std::string(8192, 'x')}},
       ": error: 0044: the translation takes 8192 bytes, more than the 8191 a text may hold."},
  };
  // The listing expected after every case: the refused string at 0085 keeps its English text, and
  // the one at 00A1 has its translation. The first case brings the listing to this state, and the
  // later ones must leave it there.
  std::string door = dir.read("0044.txt");
  door.replace(door.find("You open the door."), 18, "Ouvert.");
  for (const Case& c : cases) {
    dir.write("fr.po", translated(pot, [&] {
                auto m = c.msgstr;
                m["0044:00A1"] = "Ouvert.";  // the same class: written all the same
                m["0045:0082"] = "Halte.";   // another class: written
                return m;
              }()));
    const auto result = run(dir, Z4PO_PATH, {"import", "fr.po"});
    EXPECT_EQ(result.exitStatus, 1) << c.name;
    EXPECT_EQ(result.output.rfind("fr.po:", 0), 0u) << c.name;
    EXPECT_NE(result.output.find(c.error), std::string::npos) << c.name << "\n" << result.output;
    EXPECT_EQ(result.output.find("was left as it was"), std::string::npos) << c.name;
    EXPECT_NE(result.output.find(" 1 refused; "), std::string::npos) << c.name;
    EXPECT_EQ(dir.read("0044.txt"), door) << c.name;
    EXPECT_NE(dir.read("0045.txt").find("|Halte.\n"), std::string::npos) << c.name;
  }
  // An outdated message and a context with no string line, in a PO file of
  // an older export, whose contexts give the address.
  std::string outdated = withAddressContexts(pot);
  // A context with an address leads to the string directly, and the msgid is then held against the
  // text of the class. The changed msgid therefore counts as outdated, while 00A2 is an address
  // where no string line stands. The numbers 27 and 19 are the lengths of the two pieces replaced,
  // quotes included.
  outdated.replace(outdated.find("msgid \"The door is locked.\""), 27,
                   "msgid \"The door is shut.\"");
  outdated.replace(outdated.find("msgctxt \"0044:00A1\""), 19, "msgctxt \"0044:00A2\"");
  dir.write("old.po", outdated);
  const auto result = run(dir, Z4PO_PATH, {"import", "old.po"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.output.find("0044:0085: the msgid is not the text of 0044.cls (the PO file was "
                               "made from another version of the game, or charmap.txt lost a "
                               "character the msgid holds); update it with msgmerge and a fresh "
                               "template from z4po export."),
            std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find("0044:00A2: class 0044 has no string line at [00A2]"),
            std::string::npos);
}

// Warnings are not refusals: both translations are written and the status stays 0. One text brings
// in a byte its original lacks, the other loses a byte its original has, so the check is seen to
// work in both directions.
TEST(Z4poProgram, WarnsOfControlBytesAndDroppedEscapes) {
  TempDir dir;
  writeSampleGame(dir);
  dir.remove("table.txt");
  // The byte 01 in the text appears in the PO file as the escape {x01}. The string follows the
  // routine start and so lies at 0082, the address the translation below names.
  dir.write("0046.cls", z4test::ClassBuilder().routineStart().string("Go\x01now").build());
  dir.write("index.txt", "h\nh\n0044.cls;\n0046.cls;\n");
  ASSERT_EQ(run(dir, Z4DEC_PATH, {"0046.cls"}).exitStatus, 0);
  ASSERT_EQ(run(dir, Z4PO_PATH, {"export"}).exitStatus, 0);
  dir.write("fr.po", translated(dir.read("game.pot"),
                                {{"0044:00A1", "Ouvert{x0D}"}, {"0046:0082", "Allez maintenant"}}));
  const auto result = run(dir, Z4PO_PATH, {"import", "fr.po"});
  EXPECT_EQ(result.exitStatus, 0) << result.output;
  EXPECT_NE(result.output.find(": warning: 0044: the translation brings in the byte 0D, which the "
                               "original text does not hold.\n"),
            std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find(": warning: 0046: the translation drops an escape {x01} of its "
                               "msgid;"),
            std::string::npos)
      << result.output;
  // The CR belongs to the text, though with the line feed behind it the line looks as if it ended
  // in CR LF. That does no harm here because other lines of the listing end without a CR; the next
  // test has the case where none does.
  EXPECT_NE(dir.read("0044.txt").find("|Ouvert\r\n"), std::string::npos);
}

// With LF line ends, a listing whose every line ends in CR reads back as CR
// LF line ends: the class would ship "xy" for "xy\r".
TEST(Z4poProgram, ImportRefusesAListingWhoseEveryLineWouldEndInCr) {
  TempDir dir;
  dir.write("0044.cls", z4test::ClassBuilder().string("a\rb").string("c\rd").build());
  ASSERT_EQ(run(dir, Z4DEC_PATH, {"0044.cls"}).exitStatus, 0);
  // Builds a PO file of two messages in the older form, with the address in the context. Both
  // msgids hold {x0D}, so a CR in a translation is no new byte and brings no warning into the
  // expected output.
  const auto po = [](const char* first, const char* second) {
    return poHeader() + "\nmsgctxt \"0044:0080\"\nmsgid \"a{x0D}b\"\nmsgstr \"" + first +
           "\"\n\nmsgctxt \"0044:0087\"\nmsgid \"c{x0D}d\"\nmsgstr \"" + second + "\"\n";
  };
  dir.write("fr.po", po("xy{x0D}", "zw{x0D}"));
  const Files before = dir.files();
  auto result = run(dir, Z4PO_PATH, {"import", "fr.po"});
  if (z4test::testingWindowsPrograms()) {
    // CR LF line ends keep such a CR: the reader takes only one.
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    return;
  }
  const std::string header = poHeader();
  // The blank line after the header is line count + 1, and the first msgctxt is on count + 2. A
  // message takes three lines and a blank one, so the second msgctxt stands four lines further
  // down, as the expected output below has it.
  const auto firstLine = std::count(header.begin(), header.end(), '\n') + 2;
  const std::string endsInCr =
      ": the text ends in {x0D}, as would every line of 0044.txt, which then reads back as CR "
      "LF line ends and loses those CRs; at least one text of class 0044 must not end in "
      "{x0D}.\n";
  EXPECT_EQ(result.output, "fr.po:" + std::to_string(firstLine) + ": error: 0044:0080" + endsInCr +
                               "fr.po:" + std::to_string(firstLine + 4) + ": error: 0044:0087" +
                               endsInCr +
                               "Error: 0044.txt was left as it was: 2 of its 2 messages were "
                               "refused.\n"
                               "2 messages: 0 written, 0 unchanged, 0 untranslated, 0 fuzzy, 2 "
                               "refused; 1 listing: 0 written, 1 unchanged\n");
  EXPECT_EQ(result.exitStatus, 1);
  // `before` was taken after fr.po was written, so equality means that the refused import left no
  // listing, backup or other file behind.
  EXPECT_EQ(dir.files(), before);
  // One text without a CR at its end is enough: the other keeps its CR.
  dir.write("fr.po", po("xy{x0D}", "z{x0D}w"));
  result = run(dir, Z4PO_PATH, {"import", "fr.po"});
  EXPECT_EQ(result.output,
            "Kept the earlier 0044.txt as 0044.txt.~1~.\n"
            "Imported 0044.txt.\n"
            "2 messages: 2 written, 0 unchanged, 0 untranslated, 0 fuzzy, 0 refused; 1 "
            "listing: 1 written, 0 unchanged\n");
  EXPECT_EQ(result.exitStatus, 0);
  // Spells out the whole folder expected: the new PO file, the old listing as a backup and the new
  // listing. In the listing the first line ends in CR LF and the second in a plain LF, so the
  // reader takes LF as the line end and the CR as part of the text.
  Files after = before;
  after["fr.po"] = dir.read("fr.po");
  after["0044.txt.~1~"] = before.at("0044.txt");
  after["0044.txt"] = "02|0080|0003|xy\r\n02|0087|0003|z\rw\n";
  EXPECT_EQ(dir.files(), after);
  EXPECT_EQ(z4::readListing(dir.file("0044.txt")).value()[0].text, "xy\r");
}

TEST(Z4poProgram, CommandLine) {
  TempDir dir;
  const auto noIndex = run(dir, Z4PO_PATH, {"export"});
  EXPECT_EQ(noIndex.output, "Error opening index.txt for reading.\n");
  EXPECT_EQ(noIndex.exitStatus, 255);
  const auto noLanguage = run(dir, Z4PO_PATH, {"export", "--language", "fr\"x"});
  EXPECT_EQ(noLanguage.output,
            "Error: --language fr\"x is no language code; give one such as fr, pt_BR or "
            "sr@latin.\n");
  EXPECT_EQ(noLanguage.exitStatus, 2);
  // Neither run left a file. The first stopped at the missing index.txt, and the second was
  // refused while its options were read, before exportGame was called.
  EXPECT_EQ(dir.files(), Files{});
  EXPECT_EQ(run(dir, Z4PO_PATH, {"import", "none.po"}).exitStatus, 1);
}

// The messages of a PO file after its header, each with its comments, by
// the class of its context.
std::vector<std::string> messagesOfClasses(const std::string& po,
                                           const std::vector<std::string>& classes) {
  // Messages are parted by blank lines, and the first blank line ends the header, so the walk
  // starts there and passes the header over. Each piece runs from behind the blank line up to and
  // including its own last line feed; the last piece runs to the end of the file. The messages
  // come in the order of the file, whatever the order of `classes`.
  std::vector<std::string> kept;
  for (std::size_t at = po.find("\n\n"); at != std::string::npos;) {
    const std::size_t next = po.find("\n\n", at + 2);
    const std::string message =
        po.substr(at + 2, next == std::string::npos ? next : next + 1 - (at + 2));
    for (const std::string& number : classes) {
      // The line feed in the pattern asks for a line above the address. A message of a class has
      // one, since its comments open with the class name or the original length.
      if (message.find("\n#. " + number + ":") != std::string::npos) kept.push_back(message);
    }
    at = next;
  }
  return kept;
}

// Compares the header once as a template and once with a language. The template is marked fuzzy
// and holds placeholders. The translation has no such mark and names its revision date,
// translator, team and language. The part after the header must be the same in both files.
TEST(Z4poExport, TheHeaderIsATemplatesOrWithALanguageATranslationsAsGettextWritesThem) {
  TempDir dir;
  writeSampleGame(dir);
  ASSERT_EQ(run(dir, Z4PO_PATH, {"export"}).exitStatus, 0);
  const auto fr = run(dir, Z4PO_PATH, {"export", "--language", "fr", "-o", "fr.po"});
  EXPECT_EQ(fr.exitStatus, 0) << fr.output;
  const std::string comment =
      "# Texts of Zyndra 4, made by z4po export. Each message is one string of a\n"
      "# class; its context is the class, and for a text the class holds more\n"
      "# than once, the nearest unrepeated text before it and its count since.\n"
      "#\n";
  const std::string start =
      "msgid \"\"\n"
      "msgstr \"\"\n"
      "\"Project-Id-Version: Zyndra 4\\n\"\n"
      "\"Report-Msgid-Bugs-To: \\n\"\n"
      "\"POT-Creation-Date: " +
      std::string(kCreationDate) + "\\n\"\n";
  const std::string end =
      "\"MIME-Version: 1.0\\n\"\n"
      "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
      "\"Content-Transfer-Encoding: 8bit\\n\"\n\n";
  const std::string pot = dir.read("game.pot");
  const std::string po = dir.read("fr.po");
  const std::string templateHeader = comment + "#, fuzzy\n" + start +
                                     "\"PO-Revision-Date: YEAR-MO-DA HO:MI+ZONE\\n\"\n"
                                     "\"Last-Translator: FULL NAME <EMAIL@ADDRESS>\\n\"\n"
                                     "\"Language-Team: LANGUAGE <LL@li.org>\\n\"\n" +
                                     end;
  const std::string frHeader = comment + start + "\"PO-Revision-Date: " + kCreationDate +
                               "\\n\"\n"
                               "\"Last-Translator: Automatically generated\\n\"\n"
                               "\"Language-Team: none\\n\"\n"
                               "\"Language: fr\\n\"\n" +
                               end;
  EXPECT_EQ(pot.substr(0, templateHeader.size()), templateHeader);
  EXPECT_EQ(po.substr(0, frHeader.size()), frHeader);
  // Cuts each file behind its own header, as the two headers differ in length. What is left must
  // match to the byte, so --language touches nothing but the header.
  EXPECT_EQ(po.substr(frHeader.size()), pot.substr(templateHeader.size()));
  std::size_t count = 0;
  for (std::size_t at = pot.find("\nmsgctxt "); at != std::string::npos;
       at = pot.find("\nmsgctxt ", at + 1)) {
    ++count;
  }
  const std::string messages = std::to_string(count);

  // msgfmt checks the translation's header too: not one warning. A template
  // it always warns of, for the placeholders, as of xgettext's own: every
  // other check is silent.
  const auto checked = host(dir, "msgfmt", {"--check", "-o", "/dev/null", "fr.po"});
  EXPECT_EQ(checked.output, "");
  EXPECT_EQ(checked.exitStatus, 0);
  // Names the format and domain checks one by one and so leaves out the header check, which the
  // placeholders of a template cannot pass.
  const auto formats =
      host(dir, "msgfmt", {"--check-format", "--check-domain", "-o", "/dev/null", "game.pot"});
  EXPECT_EQ(formats.output, "");
  EXPECT_EQ(formats.exitStatus, 0);
  // Babel and polib, with every warning shown, and translate-toolkit.
  dir.write("read.py", R"(
import sys, warnings
from babel.messages.pofile import read_po
import polib
# After the imports: Babel's own import of cgi is deprecated.
warnings.simplefilter('always')
for name in sys.argv[1:]:
    with open(name, 'rb') as f:
        catalog = read_po(f, abort_invalid=True)
    ids = sum(1 for m in catalog if m.id)
    print(name, 'babel', ids, catalog.locale, catalog.fuzzy, catalog.creation_date.isoformat(),
          catalog.charset, catalog.last_translator)
    po = polib.pofile(name)
    print(name, 'polib', len(po), po.metadata.get('Language'), po.percent_translated())
)");
  const auto read = host(dir, kPython, {"read.py", "game.pot", "fr.po"});
  // Babel takes the header as a message with an empty id, which the script does not count, so its
  // number equals the count of msgctxt lines. The seconds read 00, though the epoch falls at
  // second 20, because the header stops at the minute. A template has no Language field, hence
  // None from both libraries.
  EXPECT_EQ(read.output,
            "game.pot babel " + messages +
                " None True 2023-11-14T22:13:00+00:00 utf-8 FULL NAME <EMAIL@ADDRESS>\n"
                "game.pot polib " +
                messages + " None 0\nfr.po babel " + messages +
                " fr False 2023-11-14T22:13:00+00:00 utf-8 Automatically generated\nfr.po polib " +
                messages + " fr 0\n");
  EXPECT_EQ(read.exitStatus, 0);
  // 86 words of the classes' strings, 28 of the quote files' texts.
  const auto counted = host(dir, "pocount", {"--csv", "game.pot", "fr.po"});
  // Drops the first line, the column titles, and compares the counts. Nothing is translated yet,
  // so the untranslated and the total columns both show all messages and 114 words, which is 86 +
  // 28.
  EXPECT_EQ(counted.output.substr(counted.output.find('\n') + 1),
            "game.pot,  0, 0, 0, 0, 0, " + messages + ", 114, " + messages +
                ", 114 \nfr.po,  0, 0, 0, 0, 0, " + messages + ", 114, " + messages + ", 114 \n");
  EXPECT_EQ(counted.exitStatus, 0);
}

// The creation date line of a PO file.
std::string creationLine(const std::string& po) {
  // Gives the line from its opening quote to its closing one, without the line feed. A file
  // without the field gives an empty string, which matches none of the patterns used below.
  const std::size_t at = po.find("\"POT-Creation-Date: ");
  return at == std::string::npos ? "" : po.substr(at, po.find('\n', at) - at);
}

TEST(Z4poExport, TheCreationDateIsNowInLocalTimeUnlessSourceDateEpochSaysWhen) {
  TempDir dir;
  writeSampleGame(dir);
  struct Case {
    const char* epoch;  // nullptr: unset
    const char* zone;   // TZ, as POSIX writes a zone
    std::string line;   // a regular expression
  };
  // In TZ a minus sign means east of Greenwich, so XST-5:30 must come out as +0530 and YST+3:30 as
  // -0330. With an epoch the date is in UTC whatever the zone, as the case of 0 shows. 951827399
  // is 12:29:59 on a leap day, so the seconds must be cut and not rounded up to 12:30.
  // 253402300799 is the last second of the year 9999.
  const std::vector<Case> cases = {
      {nullptr, "XST-5:30", R"("POT-Creation-Date: 20\d\d-\d\d-\d\d \d\d:\d\d\+0530\\n")"},
      {nullptr, "YST+3:30", R"("POT-Creation-Date: 20\d\d-\d\d-\d\d \d\d:\d\d-0330\\n")"},
      {"0", "XST-5:30", R"("POT-Creation-Date: 1970-01-01 00:00\+0000\\n")"},
      {"951827399", "UTC0", R"("POT-Creation-Date: 2000-02-29 12:29\+0000\\n")"},
      {"253402300799", "UTC0", R"("POT-Creation-Date: 9999-12-31 23:59\+0000\\n")"},
  };
  for (const Case& c : cases) {
    if (c.epoch == nullptr && z4test::testingWindowsPrograms()) continue;  // POSIX zones
    if (c.epoch == nullptr) {
      unsetenv("SOURCE_DATE_EPOCH");
    } else {
      setenv("SOURCE_DATE_EPOCH", c.epoch, 1);
    }
    setenv("TZ", c.zone, 1);
    const auto result = run(dir, Z4PO_PATH, {"export", "-o", "dated.po"});
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    const std::string line = creationLine(dir.read("dated.po"));
    EXPECT_TRUE(std::regex_match(line, std::regex(c.line))) << c.zone << ": " << line;
  }
  // A value that is no count of seconds: nothing is written.
  const Files before = dir.files();
  // A word, a negative number, and the first second of the year 10000, which is one more than the
  // largest value accepted above. dated.po from the last good run is part of `before`, so it must
  // neither change nor gain a backup.
  for (const char* epoch : {"soon", "-1", "253402300800"}) {
    setenv("SOURCE_DATE_EPOCH", epoch, 1);
    const auto result = run(dir, Z4PO_PATH, {"export", "-o", "dated.po"});
    EXPECT_EQ(result.output, std::string("Error: SOURCE_DATE_EPOCH is ") + epoch +
                                 ", not the seconds since 1970-01-01 00:00 UTC of a date up to "
                                 "the year 9999; set it to such a count or unset it. Nothing "
                                 "written.\n");
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(dir.files(), before);
  }
  unsetenv("TZ");
  // The variables belong to the whole test process, so the tests that run later need the fixed
  // date back and the zone cleared.
  setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
}

TEST(Z4poExport, NamedClassesAloneInIndexOrderAndAnUnknownNameWritesNothing) {
  TempDir dir;
  writeSampleGame(dir);
  ASSERT_EQ(run(dir, Z4PO_PATH, {"export"}).exitStatus, 0);
  const std::string pot = dir.read("game.pot");
  // Keeps the line feed that ends the last header line and leaves out the blank line. The loop
  // below puts a line feed before every message, which makes that blank line again.
  const std::string header = pot.substr(0, pot.find("\n\n") + 1);
  // Named in any case and order, and one of them twice.
  const auto part =
      run(dir, Z4PO_PATH, {"export", "-o", "door.po", "0045.cls", "0044.CLS", "0045.cls"});
  EXPECT_EQ(part.exitStatus, 0) << part.output;
  std::string want = header;
  // The full export supplies the expected messages in the order of index.txt, with 0044 before
  // 0045, though the command names 0045 first and twice. Each message must appear once.
  for (const std::string& message : messagesOfClasses(pot, {"0044", "0045"})) {
    want += "\n" + message;
  }
  EXPECT_NE(want.find("#. 0044:0085\n#: 0044.txt:3\nmsgctxt \"0044\""), std::string::npos);
  EXPECT_EQ(dir.read("door.po"), want);
  const std::size_t count = messagesOfClasses(pot, {"0044", "0045"}).size();
  EXPECT_EQ(part.output, std::to_string(count) + " messages of 2 classes written to door.po.\n");
  // Guards the comparison above: if messagesOfClasses found nothing, a bare header could pass for
  // the right result.
  EXPECT_GT(count, 2u);
  // A name that is no class of index.txt: nothing is written.
  const Files before = dir.files();
  const auto unknown =
      run(dir, Z4PO_PATH, {"export", "-o", "door.po", "0044.cls", "0099.cls", "door"});
  // Both wrong names are reported in one run, each with its own line. The good name 0044.cls
  // beside them does not lead to a partial file, and the earlier door.po stays as it was.
  EXPECT_EQ(unknown.output,
            "Error: 0099.cls is not a class of index.txt; name the classes as index.txt lists "
            "them, such as 0001.cls. Nothing written.\n"
            "Error: door is not a class of index.txt; name the classes as index.txt lists them, "
            "such as 0001.cls. Nothing written.\n");
  EXPECT_EQ(unknown.exitStatus, 1);
  EXPECT_EQ(dir.files(), before);
}

// A class whose file or listing is missing, a folder, or holds a string no
// listing line can carry: one verdict each, the first of them when there
// are several. A missing file passes the class over; the others refuse it.
TEST(Z4poExport, AClassWithoutItsFilesIsPassedOverAndOneThatCannotBeReadIsRefused) {
  const std::string noListing =
      "Class 0044.cls... No listing 0044.txt; decompile it first (z4dec -a).\n";
  const std::string lineFeed =
      "Error: string at [0085] of 0044.cls holds a line feed, which a listing line cannot "
      "carry; no listing written.\n";
  struct Case {
    const char* name;
    bool classFolder;     // 0044.cls is a folder
    bool noClass;         // no 0044.cls
    bool withLineFeed;    // "The door is locked." holds a line feed in 0044.cls
    int listing;          // 0: there, 1: missing, 2: a folder
    std::string verdict;  // the line export prints
    int status;
  };
  // The combined cases fix which fault is told first. A missing class file comes before a missing
  // listing, and a missing listing before a class that cannot be read or that holds a line feed.
  // That in turn comes before a listing that cannot be opened. So a line feed together with a
  // listing folder gives the line feed's verdict.
  const Case cases[] = {
      {"no class", false, true, false, 0, "Class 0044.cls... No exists.\n", 0},
      {"no class and no listing", false, true, false, 1, "Class 0044.cls... No exists.\n", 0},
      {"no listing", false, false, false, 1, noListing, 0},
      {"a class folder", true, false, false, 0, "Error opening .cls file 0044.cls for reading.\n",
       1},
      {"a class folder and no listing", true, false, false, 1, noListing, 0},
      {"a listing folder", false, false, false, 2, "Error opening class 0044.txt for reading.\n",
       1},
      {"a line feed", false, false, true, 0, lineFeed, 1},
      {"a line feed and no listing", false, false, true, 1, noListing, 0},
      {"a line feed and a listing folder", false, false, true, 2, lineFeed, 1},
  };
  for (const Case& c : cases) {
    TempDir dir;
    writeSampleGame(dir);
    if (c.withLineFeed) {
      // Turns the space after "The" into a line feed. The length stays the same, so the string
      // keeps its address 0085, which the verdict names. This has to follow writeSampleGame, whose
      // z4dec run needs the sound class to make the listing.
      std::string bytes = dir.read("0044.cls");
      bytes[bytes.find("The door") + 3] = '\n';
      dir.write("0044.cls", bytes);
    }
    if (c.noClass || c.classFolder) dir.remove("0044.cls");
    if (c.classFolder) std::filesystem::create_directory(dir.file("0044.cls"));
    if (c.listing != 0) dir.remove("0044.txt");
    if (c.listing == 2) std::filesystem::create_directory(dir.file("0044.txt"));
    const auto result = run(dir, Z4PO_PATH, {"export", "0044.cls"});
    // The class is named on the command line, so the quote files stay out and the summary counts 0
    // messages of 0 classes, whichever verdict comes before it.
    EXPECT_EQ(result.output, c.verdict + "0 messages of 0 classes written to game.pot.\n")
        << c.name;
    EXPECT_EQ(result.exitStatus, c.status) << c.name;
  }
}

TEST(Z4poExport, CommentsNameTheClassAndTheControlBytesOfTheText) {
  TempDir dir;
  // The addresses expected below follow from the lengths, each string taking four bytes more than
  // its characters. The first lies at 0082 with 11 characters, the next at 0082 + 15 = 0091, then
  // 0091 + 15 = 00A0, and the last at 00A0 + 7 = 00A7. Two strings have the same text on purpose.
  dir.write("0044.cls", z4test::ClassBuilder()
                            .routineStart()
                            .string("Go\x01now\rthen")
                            .string("{x41} plain")
                            .string("\x02\xE9\x02")
                            .string("{x41} plain")
                            .build());
  dir.write("0045.cls", z4test::ClassBuilder().routineStart().string("Halt\x03").build());
  dir.write("index.txt", "h\nh\n0044.cls; the \xE9 gate \r\n0045.cls;\n");
  dir.write("charmap.txt", "E9=\xC3\xA9\n");
  ASSERT_EQ(run(dir, Z4DEC_PATH, {"-a"}).exitStatus, 0);
  const auto result = run(dir, Z4PO_PATH, {"export"});
  EXPECT_EQ(result.output, "5 messages of 2 classes written to game.pot.\n");
  EXPECT_EQ(result.exitStatus, 0);
  const std::string pot = dir.read("game.pot");
  // A brace that belongs to the text is written as {x7B}, so that "{x41} plain" cannot be read
  // back as an escape. Its two copies take the nearest unrepeated text before them into their
  // contexts. That text differs, so the count starts afresh and both say #1. The index line of
  // 0045 gives no name, so its message has no class comment.
  EXPECT_EQ(pot.substr(pot.find("\n\n") + 1),
            "\n#. class: the \xC3\xA9 gate\n#. original length 11\n"
            "#. escapes (control bytes of the game): {x01} {x0D}\n#. 0044:0082\n#: 0044.txt:2\n"
            "msgctxt \"0044\"\nmsgid \"Go{x01}now{x0D}then\"\nmsgstr \"\"\n"
            "\n#. class: the \xC3\xA9 gate\n#. original length 11\n#. 0044:0091\n#: 0044.txt:3\n"
            "msgctxt \"0044 after \\\"Go{x01}now{x0D}then\\\" #1\"\nmsgid \"{x7B}x41} "
            "plain\"\nmsgstr \"\"\n"
            "\n#. class: the \xC3\xA9 gate\n#. original length 3\n"
            "#. escapes (control bytes of the game): {x02} {x02}\n#. 0044:00A0\n#: 0044.txt:4\n"
            "msgctxt \"0044\"\nmsgid \"{x02}\xC3\xA9{x02}\"\nmsgstr \"\"\n"
            // The second string of the class with one text: its copy number.
            "\n#. class: the \xC3\xA9 gate\n#. original length 11\n#. 0044:00A7\n#: 0044.txt:5\n"
            "msgctxt \"0044 after \\\"{x02}\xC3\xA9{x02}\\\" #1\"\nmsgid \"{x7B}x41} "
            "plain\"\nmsgstr \"\"\n"
            "\n#. original length 5\n#. escapes (control bytes of the game): {x03}\n"
            "#. 0045:0082\n#: 0045.txt:2\nmsgctxt \"0045\"\nmsgid \"Halt{x03}\"\nmsgstr \"\"\n");
  const auto check = host(dir, "msgfmt", {"--check-format", "-o", "/dev/null", "game.pot"});
  EXPECT_EQ(check.output, "");
}

// A generated game with one more class whose strings hold every byte value
// a listing can carry.
void writeEveryByteGame(const TempDir& dir, std::uint64_t seed) {
  z4gen::GameOptions options;
  options.seed = seed;
  options.classes = 4;
  options.maxCode = 4000;
  std::string index;
  // The generator hands over index.txt like any other file. It is held back here, because the line
  // of the added class has to be joined to it before it is written.
  z4gen::generateGame(options, [&](const std::string& name, const std::string& bytes) {
    if (name == "index.txt") {
      index = bytes;
    } else {
      dir.write(name, bytes);
    }
  });
  z4test::ClassBuilder every;
  every.routineStart();
  // Eight strings cover the values 1 to 255 in steps of 32. The first leaves out the line feed,
  // and the last stops at 255, so both have 31 bytes and the others 32. The value 0 is not used.
  for (int start = 1; start < 256; start += 32) {
    std::string text;
    for (int b = start; b < start + 32 && b < 256; ++b) {
      if (b != '\n') text += static_cast<char>(b);
    }
    // A text that looks like escapes follows each byte string. It must come back as the same
    // characters, and as it stands in the class eight times, it also puts the contexts of repeated
    // texts to the test.
    every.string(text).string("{x41} {{x7B}").routineStart();
  }
  dir.write("0120.cls", every.slot(0, 0x80).build());
  dir.write("index.txt", index + "0120.cls;every byte\n");
  dir.write("charmap.txt", "E9=\xC3\xA9\n80=\xE2\x82\xAC\n");
  ASSERT_EQ(run(dir, Z4DEC_PATH, {"-a"}).exitStatus, 0);
}

// msgen fills each msgstr with its msgid, so the import of en.po must find every text unchanged.
// Any loss in the escapes, the character map or the contexts would show as a changed listing or a
// refused message.
TEST(Z4poClients, MsgfmtAcceptsAndMsgenGivesBackEveryListing) {
  for (std::uint64_t seed = 1; seed <= 3; ++seed) {
    TempDir dir;
    writeEveryByteGame(dir, seed);
    const Files listings = listingsOf(dir);
    ASSERT_EQ(run(dir, Z4PO_PATH, {"export"}).exitStatus, 0);
    const auto check = host(dir, "msgfmt", {"--check", "-o", "/dev/null", "game.pot"});
    EXPECT_EQ(check.exitStatus, 0) << check.output;
    ASSERT_EQ(host(dir, "msgen", {"-o", "en.po", "game.pot"}).exitStatus, 0);
    const auto imported = run(dir, Z4PO_PATH, {"import", "en.po"});
    EXPECT_EQ(imported.exitStatus, 0) << imported.output;
    EXPECT_EQ(imported.output.find("Imported"), std::string::npos) << imported.output;
    EXPECT_EQ(listingsOf(dir), listings) << "seed " << seed;
  }
}

// Saves the template through polib as editors save a translation: every
// message translated by a rule, a few fuzzy, an obsolete one, the header
// edited; once wrapped at 79 columns with CR LF and a byte-order mark, once
// unwrapped.
const char* kPolibScript = R"(
import polib, sys
po = polib.pofile('game.pot')
po.metadata['Last-Translator'] = 'A Translator <t@example.org>'
po.metadata['Language'] = 'fr'
for i, entry in enumerate(po):
    entry.msgstr = '[fr] ' + entry.msgid + ' \u00e9t\u00e9 ' * (i % 9)
    if i % 7 == 3:
        entry.flags.append('fuzzy')
old = polib.POEntry(msgctxt='0044:0099', msgid='Gone.', msgstr='Parti.', obsolete=True)
po.append(old)
po.wrapwidth = 100000
po.save('plain.po')
po.wrapwidth = 79
po.save('wrapped.po')
data = open('wrapped.po', 'rb').read().replace(b'\n', b'\r\n')
open('wrapped.po', 'wb').write(b'\xef\xbb\xbf' + data)
)";

// Both folders hold the same generated game, and the script saves both forms in each. One folder
// imports the wrapped file with CR LF and a byte-order mark, the other the plain one. Equal
// listings then show that the form of the file does not matter.
TEST(Z4poClients, EditorsSavesImportAlikeAndTheChainCarriesThem) {
  TempDir wrapped;
  TempDir plain;
  for (const TempDir* dir : {&wrapped, &plain}) {
    writeEveryByteGame(*dir, 5);
    // The game's table.txt turns '#', '~' and '^' into other bytes, and no
    // character into those: a translation that holds them is refused (see
    // tests/game_bytes_test.cpp). A game translated through PO files goes
    // without it.
    dir->remove("table.txt");
    ASSERT_EQ(run(*dir, Z4PO_PATH, {"export"}).exitStatus, 0);
    dir->write("polib_save.py", kPolibScript);
    const auto saved = host(*dir, kPython, {"polib_save.py"});
    ASSERT_EQ(saved.exitStatus, 0) << saved.output;
  }
  EXPECT_NE(wrapped.read("wrapped.po").find("\r\n\""), std::string::npos);  // continuation lines
  const auto a = run(wrapped, Z4PO_PATH, {"import", "wrapped.po"});
  const auto b = run(plain, Z4PO_PATH, {"import", "plain.po"});
  ASSERT_EQ(a.exitStatus, 0) << a.output;
  ASSERT_EQ(b.exitStatus, 0) << b.output;
  EXPECT_EQ(listingsOf(wrapped), listingsOf(plain));
  // The fuzzy entries are counted and passed over, and none of the messages is refused. The
  // obsolete entry names an address of class 0044 and must not count as a refusal either.
  EXPECT_NE(b.output.find(" fuzzy, 0 refused; "), std::string::npos) << b.output;
  // Importing again changes nothing.
  const Files imported = plain.files();
  run(plain, Z4PO_PATH, {"import", "plain.po"});
  EXPECT_EQ(plain.files(), imported);
  // Through the chain: every string of the new classes holds its
  // translation, and every class lands.
  ASSERT_EQ(run(plain, Z4CALC_PATH, {"-a"}).exitStatus, 0);
  const auto comp = run(plain, Z4COMP_PATH, {"-a"});
  ASSERT_EQ(comp.exitStatus, 0) << comp.output;
  // The map is made once, before the loop writes anything, so it holds the imported listings and
  // not the files that go into new/.
  for (const auto& [name, listing] : listingsOf(plain)) {
    const std::string number = name.substr(0, 4);
    // The rebuilt class goes into a folder of its own, so that z4dec writes its listing there and
    // the imported listing of the same number stays for comparison.
    plain.write("new/" + number + ".cls", plain.read(number + ".cls.new"));
    ASSERT_EQ(run(plain, Z4DEC_PATH, {"new/" + number + ".cls"}).exitStatus, 0);
    const auto want = z4::parseListing(listing, "a").value();
    const auto got = z4::parseListing(plain.read("new/" + number + ".txt"), "b").value();
    std::vector<std::string> wantTexts;
    std::vector<std::string> gotTexts;
    // Type 2 marks the string lines, the ones that begin with 02 in a listing. The texts are
    // compared and the addresses are not, since longer translations move the strings behind them.
    for (const auto& e : want)
      if (e.type == 2) wantTexts.push_back(e.text);
    for (const auto& e : got)
      if (e.type == 2) gotTexts.push_back(e.text);
    EXPECT_EQ(gotTexts, wantTexts) << number;
    z4test::LandingCounts counts;
    EXPECT_EQ(z4test::landingFault(plain.read(number + ".cls"), plain.read(number + ".cls.new"),
                                   z4::parseNumber(number, 16), {}, counts),
              "")
        << number;
  }
  // Shows that translations really arrived: if the import had changed nothing, the comparisons in
  // the loop would hold as well.
  EXPECT_NE(plain.read("0120.txt").find("[fr] "), std::string::npos);
}

TEST(Z4poClients, MsgmergeIntoThePatchedGameKeepsWhatStillHolds) {
  TempDir dir;
  writeSampleGame(dir);
  ASSERT_EQ(run(dir, Z4PO_PATH, {"export"}).exitStatus, 0);
  // Two strings of one class are translated: the one that the patch will change and one that it
  // leaves alone. After the merge they must fare differently.
  dir.write("fr.po", translated(dir.read("game.pot"), {{"0044:0085",
                                                        "La porte est ferm\xC3\xA9"
                                                        "e."},
                                                       {"0044:00A1", "Vous ouvrez la porte."}}));
  // The patch changes the first text of the door class.
  std::string listing = dir.read("0044.txt");
  listing.replace(listing.find("The door is locked."), 19, "The door is locked!");
  dir.write("0044.txt", listing);
  ASSERT_EQ(run(dir, Z4CALC_PATH, {"-c", "0044.txt"}).exitStatus, 0);
  ASSERT_EQ(run(dir, Z4COMP_PATH, {"0044.txt.new"}).exitStatus, 0);
  dir.write("0044.cls", dir.read("0044.cls.new"));
  dir.remove("0044.txt");
  ASSERT_EQ(run(dir, Z4DEC_PATH, {"0044.cls"}).exitStatus, 0);
  ASSERT_EQ(run(dir, Z4PO_PATH, {"export", "-o", "new.pot"}).exitStatus, 0);
  // msgmerge pairs the changed msgid with the old one that resembles it and marks the result
  // fuzzy. The unchanged msgid keeps its translation without a mark. Import passes fuzzy messages
  // over, so the patched English text stays and the other translation goes in.
  const auto merged = host(dir, "msgmerge", {"-q", "-o", "merged.po", "fr.po", "new.pot"});
  ASSERT_EQ(merged.exitStatus, 0) << merged.output;
  const auto result = run(dir, Z4PO_PATH, {"import", "merged.po"});
  EXPECT_EQ(result.exitStatus, 0) << result.output;
  const std::string door = dir.read("0044.txt");
  EXPECT_NE(door.find("|The door is locked!\n"), std::string::npos) << door;  // fuzzy: original
  EXPECT_NE(door.find("|Vous ouvrez la porte.\n"), std::string::npos) << door;
}

}  // namespace
}  // namespace z4po
