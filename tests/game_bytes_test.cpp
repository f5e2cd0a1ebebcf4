// The game's bytes are the charmap.txt encoding of what the translator
// wrote, with or without table.txt: through the real programs, on the
// sample game (which ships both tables) and on generated games translated
// through polib as editors save them.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "files.h"
#include "format/class_listing.h"
#include "format/listing.h"
#include "format/quote_file.h"
#include "generator.h"
#include "sample_game.h"
#include "support/numbers.h"

namespace {

using z4test::TempDir;
using Files = std::map<std::string, std::string>;

using z4test::run;

void writeSampleGame(const TempDir& dir) {
  for (const auto& [name, bytes] : z4sample::sampleGame()) dir.write(name, bytes);
  ASSERT_EQ(run(dir, Z4DEC_PATH, {"-a"}).exitStatus, 0);
}

// The texts of the strings of a class file, in order.
std::vector<std::string> stringsOf(const std::string& classBytes) {
  const z4::Outcome<z4::EntryTable> listed = z4::listClass(classBytes, "class");
  EXPECT_TRUE(listed.ok()) << listed.report();
  std::vector<std::string> texts;
  for (const z4::ListingEntry& e : listed.value()) {
    if (e.type == z4::kString) texts.push_back(e.text);
  }
  return texts;
}

// The number of the line of `listing` that holds `text`, counted from 1.
int lineHolding(const std::string& listing, const std::string& text) {
  const std::size_t at = listing.find(text);
  EXPECT_NE(at, std::string::npos) << text;
  return 1 + static_cast<int>(std::count(listing.begin(), listing.begin() + at, '\n'));
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The PO template with the msgstr of the message of `msgid` set; the
// message's context into `context`, the line of its msgctxt into `line`.
std::string translated(const std::string& po, const std::string& msgid, const std::string& msgstr,
                       std::string& context, int& line) {
  const std::string keyword = "msgid \"" + msgid + "\"\nmsgstr \"\"";
  const std::size_t at = po.find(keyword);
  EXPECT_NE(at, std::string::npos) << msgid;
  if (at == std::string::npos) return po;
  const std::size_t contextAt = po.rfind("msgctxt \"", at);
  context = po.substr(contextAt + 9, po.find('"', contextAt + 9) - (contextAt + 9));
  line = 1 + static_cast<int>(std::count(po.begin(), po.begin() + contextAt, '\n'));
  std::string out = po;
  out.replace(at, keyword.size(), "msgid \"" + msgid + "\"\nmsgstr \"" + msgstr + "\"");
  return out;
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(GameBytes, ImportWritesWhatTableTxtTurnsIntoTheCharmapEncoding) {
  TempDir dir;
  writeSampleGame(dir);
  ASSERT_EQ(run(dir, Z4PO_PATH, {"export"}).exitStatus, 0);
  const std::string pot = dir.read("game.pot");
  std::string opened;
  std::string locked;
  int openedLine = 0;
  int lockedLine = 0;
  std::string po = translated(pot, "You open the door.",
                              "Porte 3 verrouill\xC3\xA9"
                              "e, ma\xC3\xB1"
                              "ana",
                              opened, openedLine);
  // table.txt turns a typed '#', '~' and '^' into E9, F1 and E1, and no
  // character into 23, 7E or 5E: no listing line gives them.
  po = translated(po, "The door is locked.",
                  "Porte #3 ~ verrouill\xC3\xA9"
                  "e ^^",
                  locked, lockedLine);
  dir.write("fr.po", po);
  const Files before = dir.files();
  const std::string listing = dir.read("0044.txt");

  const auto imported = run(dir, Z4PO_PATH, {"import", "fr.po"});
  const std::size_t messages = count(pot, "\nmsgctxt ");
  std::set<std::string> classes;  // whose messages the template holds
  for (std::size_t at = pot.find("\nmsgctxt \""); at != std::string::npos;
       at = pot.find("\nmsgctxt \"", at + 1)) {
    const std::string context = pot.substr(at + 10, 12);
    if (context.rfind("QUOTES.DAT", 0) == 0 || context.rfind("ECREDITS.DAT", 0) == 0) continue;
    classes.insert(context.substr(0, 4));
  }
  EXPECT_EQ(imported.output,
            "fr.po:" + std::to_string(lockedLine) + ": error: " + locked +
                ": the translation cannot go into the game: no listing text gives # (byte 23, "
                "which table.txt turns into E9) or ~ (byte 7E, which table.txt turns into F1) or "
                "^ (byte 5E, which table.txt turns into E1); take the line for those bytes out of "
                "table.txt (a game translated through PO files needs none), or leave the "
                "characters out of the translation.\n"
                "Kept the earlier 0044.txt as 0044.txt.~1~.\n"
                "Imported 0044.txt.\n" +
                std::to_string(messages) + " messages: 1 written, 0 unchanged, " +
                std::to_string(messages - 2) + " untranslated, 0 fuzzy, 1 refused; " +
                std::to_string(classes.size()) + " listings: 1 written, " +
                std::to_string(classes.size() - 1) + " unchanged\n");
  EXPECT_EQ(imported.exitStatus, 1);
  // The line holds what table.txt turns into the charmap encoding: E9 and
  // F1 themselves, which the table leaves as they are.
  Files want = before;
  want["0044.txt"] = replaced(listing, "|You open the door.",
                              "|Porte 3 verrouill\xE9"
                              "e, ma\xF1"
                              "ana");
  want["0044.txt.~1~"] = listing;
  EXPECT_EQ(dir.files(), want);

  ASSERT_EQ(run(dir, Z4CALC_PATH, {"-a"}).exitStatus, 0);
  const auto comp = run(dir, Z4COMP_PATH, {"-a"});
  ASSERT_EQ(comp.exitStatus, 0) << comp.output;
  std::vector<std::string> shipped = stringsOf(dir.read("0044.cls"));
  std::replace(shipped.begin(), shipped.end(), std::string("You open the door."),
               std::string("Porte 3 verrouill\xE9"
                           "e, ma\xF1"
                           "ana"));
  EXPECT_EQ(stringsOf(dir.read("0044.cls.new")), shipped);
}

TEST(GameBytes, ImportRefusesBytesThatWouldReadAsUtf8InTheListing) {
  // E9 80 80, the game's é and two bytes without a character, is also the
  // UTF-8 of U+9000: z4calc would take the line for one an editor saved.
  TempDir dir;
  writeSampleGame(dir);
  ASSERT_EQ(run(dir, Z4PO_PATH, {"export"}).exitStatus, 0);
  std::string context;
  int line = 0;
  dir.write("fr.po", translated(dir.read("game.pot"), "You open the door.",
                                "Ouvert \xC3\xA9{x80}{x80}", context, line));
  const Files before = dir.files();
  const auto imported = run(dir, Z4PO_PATH, {"import", "fr.po"});
  EXPECT_NE(imported.output.find("fr.po:" + std::to_string(line) + ": error: " + context +
                                 ": the translation cannot go into the game: in the listing, the "
                                 "bytes E9 80 80 of \xC3\xA9 {x80} {x80} would read as the UTF-8 "
                                 "character \xE9\x80\x80 (U+9000), which z4calc takes for one "
                                 "typed in an editor; put another character between them.\n"),
            std::string::npos)
      << imported.output;
  EXPECT_EQ(imported.exitStatus, 1);
  EXPECT_EQ(dir.files(), before);
}

TEST(GameBytes, ExportDecodesAHandEditThroughTableTxtThenCharmapTxt) {
  // The README's hand edit typed through table.txt, and the same text typed
  // as the game's bytes: one PO file.
  TempDir typed;
  TempDir bytes;
  writeSampleGame(typed);
  writeSampleGame(bytes);
  typed.write("0044.txt", replaced(typed.read("0044.txt"), "|You open the door.", "|Caf# ma~ana"));
  bytes.write("0044.txt", replaced(bytes.read("0044.txt"), "|You open the door.",
                                   "|Caf\xE9 ma\xF1"
                                   "ana"));
  const auto a = run(typed, Z4PO_PATH, {"export"});
  const auto b = run(bytes, Z4PO_PATH, {"export"});
  EXPECT_EQ(a.exitStatus, 0) << a.output;
  EXPECT_EQ(a.output, b.output);
  EXPECT_EQ(typed.read("game.pot"), bytes.read("game.pot"));
  EXPECT_NE(typed.read("game.pot")
                .find("msgid \"You open the door.\"\nmsgstr \"Caf\xC3\xA9 "
                      "ma\xC3\xB1"
                      "ana\""),
            std::string::npos);
  // Imported back, the line already gives that translation: nothing moves.
  typed.write("fr.po", typed.read("game.pot"));
  const Files before = typed.files();
  const auto imported = run(typed, Z4PO_PATH, {"import", "fr.po"});
  EXPECT_EQ(imported.exitStatus, 0) << imported.output;
  EXPECT_NE(imported.output.find(": 0 written, 1 unchanged, "), std::string::npos)
      << imported.output;
  EXPECT_EQ(typed.files(), before);
}

// The sample's table turns a typed '#' into E9, so a '#' of a translation
// needs a character that table.txt turns into 23: of two, the first.
TEST(GameBytes, ATableTxtWithTwoCharactersForOneByteListsTheFirst) {
  TempDir dir;
  writeSampleGame(dir);
  dir.write("table.txt", dir.read("table.txt") + "23 $  number sign\n23 @  number sign again\n");
  ASSERT_EQ(run(dir, Z4PO_PATH, {"export"}).exitStatus, 0);
  std::string context;
  int line = 0;
  dir.write("fr.po",
            translated(dir.read("game.pot"), "You open the door.", "Porte #1", context, line));
  const auto imported = run(dir, Z4PO_PATH, {"import", "fr.po"});
  EXPECT_EQ(imported.exitStatus, 0) << imported.output;
  EXPECT_NE(dir.read("0044.txt").find("|Porte $1\n"), std::string::npos) << dir.read("0044.txt");
  ASSERT_EQ(run(dir, Z4CALC_PATH, {"-a"}).exitStatus, 0);
  ASSERT_EQ(run(dir, Z4COMP_PATH, {"-a"}).exitStatus, 0);
  const std::vector<std::string> shipped = stringsOf(dir.read("0044.cls.new"));
  EXPECT_NE(std::find(shipped.begin(), shipped.end(), "Porte #1"), shipped.end());
}

// A later line of charmap.txt for a byte it has a character for already
// changes nothing a translator sees.
TEST(GameBytes, ACharmapTxtWithTwoLinesForOneByteShowsTheFirst) {
  TempDir dir;
  writeSampleGame(dir);
  dir.write("charmap.txt", dir.read("charmap.txt") + "E9=\xC3\xA8\n");  // è
  dir.write("0044.txt", replaced(dir.read("0044.txt"), "|You open the door.", "|Caf\xE9"));
  ASSERT_EQ(run(dir, Z4PO_PATH, {"export"}).exitStatus, 0);
  EXPECT_NE(dir.read("game.pot").find("msgid \"You open the door.\"\nmsgstr \"Caf\xC3\xA9\""),
            std::string::npos)
      << dir.read("game.pot");
}

// "mañana á é" as an editor saves it (UTF-8) and as the game's bytes.
const std::string kUtf8Edit =
    "Puerta: ma\xC3\xB1"
    "ana \xC3\xA1 \xC3\xA9";
const std::string kByteEdit =
    "Puerta: ma\xF1"
    "ana \xE1 \xE9";

TEST(GameBytes, AListingSavedAsUtf8ShipsAsTheCharmapEncoding) {
  TempDir utf8;
  TempDir reference;
  writeSampleGame(utf8);
  writeSampleGame(reference);
  utf8.write("0044.txt", replaced(utf8.read("0044.txt"), "You open the door.", kUtf8Edit));
  reference.write("0044.txt",
                  replaced(reference.read("0044.txt"), "You open the door.", kByteEdit));
  for (const char* program : {Z4CALC_PATH, Z4COMP_PATH}) {
    const auto a = run(utf8, program, {"-a"});
    const auto b = run(reference, program, {"-a"});
    EXPECT_EQ(a.output, b.output) << program;
    EXPECT_EQ(a.exitStatus, 0) << a.output;
    EXPECT_EQ(b.exitStatus, 0) << b.output;
  }
  // Every file alike but the listing the editor saved: the recalculated
  // listings (the game's bytes, in their new length) and the classes, which
  // z4comp's stale check took for the recalculation of that listing.
  Files a = utf8.files();
  Files b = reference.files();
  EXPECT_NE(a.at("0044.txt"), b.at("0044.txt"));
  a.erase("0044.txt");
  b.erase("0044.txt");
  EXPECT_EQ(a, b);
  EXPECT_NE(a.at("0044.txt.new").find(kByteEdit), std::string::npos);
}

TEST(GameBytes, ExportTakesAListingSavedAsUtf8AsZ4calcDoes) {
  // Through charmap.txt: the same PO file as from the game's bytes.
  TempDir utf8;
  TempDir bytes;
  writeSampleGame(utf8);
  writeSampleGame(bytes);
  utf8.write("0044.txt", replaced(utf8.read("0044.txt"), "You open the door.", kUtf8Edit));
  bytes.write("0044.txt", replaced(bytes.read("0044.txt"), "You open the door.", kByteEdit));
  const auto a = run(utf8, Z4PO_PATH, {"export"});
  EXPECT_EQ(a.output, run(bytes, Z4PO_PATH, {"export"}).output);
  EXPECT_EQ(a.exitStatus, 0);
  EXPECT_EQ(utf8.read("game.pot"), bytes.read("game.pot"));
  EXPECT_NE(utf8.read("game.pot").find("msgstr \"" + kUtf8Edit + "\""), std::string::npos);
  // Without it, z4calc would refuse the line: the message goes out
  // untranslated, and the run says so.
  TempDir plain;
  writeSampleGame(plain);
  plain.remove("charmap.txt");
  utf8.remove("charmap.txt");
  utf8.remove("game.pot");
  const auto refused = run(utf8, Z4PO_PATH, {"export"});
  const auto reference = run(plain, Z4PO_PATH, {"export"});
  EXPECT_EQ(refused.output,
            "Error: 0044.txt line " +
                std::to_string(lineHolding(utf8.read("0044.txt"), kUtf8Edit)) +
                ": the text is UTF-8, as an editor saves it, with the characters \xC3\xB1 "
                "(U+00F1), \xC3\xA1 (U+00E1) and \xC3\xA9 (U+00E9), and there is no charmap.txt "
                "to say which byte of the game each character is; add charmap.txt (lines XX=c), "
                "or save the listing in the game's 8-bit encoding; its message is exported "
                "untranslated.\n" +
                reference.output);
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_EQ(utf8.read("game.pot"), plain.read("game.pot"));
}

TEST(GameBytes, AListingSavedAsUtf8IsRefusedWithoutTheCharacters) {
  struct Case {
    const char* name;
    std::string charmap;  // empty: none; "sample": the sample game's
    std::string text;
    std::string fault;
  };
  const std::string brokenMap = "E9=ab\n";
  const Case cases[] = {
      {"no charmap.txt", "", kUtf8Edit,
       "the text is UTF-8, as an editor saves it, with the characters \xC3\xB1 (U+00F1), "
       "\xC3\xA1 (U+00E1) and \xC3\xA9 (U+00E9), and there is no charmap.txt to say which byte "
       "of the game each character is; add charmap.txt (lines XX=c), or save the listing in the "
       "game's 8-bit encoding.\n"},
      {"a character the map lacks", "sample", kUtf8Edit + " \xC3\x9F\xE2\x80\x8B",
       "the text is UTF-8, as an editor saves it, with the characters \xC3\x9F (U+00DF) and "
       "U+200B, which charmap.txt gives no byte of the game; add a line XX=c for each to "
       "charmap.txt, or type another.\n"},
      {"a broken charmap.txt", brokenMap, kUtf8Edit,
       "the text is UTF-8, as an editor saves it, and charmap.txt, which says which byte of the "
       "game each character is, cannot be used.\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    writeSampleGame(dir);
    if (c.charmap.empty()) dir.remove("charmap.txt");
    if (c.charmap == brokenMap) dir.write("charmap.txt", brokenMap);
    const std::string listing = replaced(dir.read("0044.txt"), "You open the door.", c.text);
    dir.write("0044.txt", listing);
    const Files before = dir.files();
    const auto single = run(dir, Z4CALC_PATH, {"-c", "0044.txt", "-l"});
    const std::string mapFault =
        c.charmap == brokenMap ? "Error: charmap.txt line 1 is not of the form XX=c (two "
                                 "hexadecimal digits, '=', one character); the map is not used.\n"
                               : "";
    const std::string error = mapFault + "Error: 0044.txt line " +
                              std::to_string(lineHolding(listing, c.text)) + ": " + c.fault;
    EXPECT_EQ(single.output, error) << c.name;
    EXPECT_EQ(single.exitStatus, 1) << c.name;
    EXPECT_EQ(dir.files(), before) << c.name;
    // The batch run refuses the class, and the classes that call into it.
    const auto batch = run(dir, Z4CALC_PATH, {"-a"});
    EXPECT_NE(batch.output.find(error), std::string::npos) << c.name << batch.output;
    EXPECT_EQ(batch.exitStatus, 1) << c.name;
    EXPECT_FALSE(dir.exists("0044.txt.new")) << c.name;
  }
}

// Translates every message of game.pot at random as a translator would,
// saved by polib: every letter of charmap.txt, escapes, '{', quotes and
// backslashes, fuzzy messages, untranslated ones, obsolete entries before
// the live ones, a random wrapping width and line ends. Writes expected.txt:
// for each context, the bytes (hexadecimal) the game must get, worked out
// here from the msgstr or, for untranslated and fuzzy messages, the msgid;
// and expected-quotes.txt the same for the texts of the quote files, by
// the text form and line of their references.
const char* kTranslate = R"(
import polib, random, re, sys
seed, table = int(sys.argv[1]), sys.argv[2] == 'table'
rng = random.Random(seed)
charmap = {}
for line in open('charmap.txt', encoding='utf-8'):
    line = line.rstrip('\n')
    if line and not line.startswith('#'):
        charmap[line[3:]] = int(line[:2], 16)
letters = sorted(charmap)
# No 'x', which after a '{' would start an escape.
# With the table, no listing text gives '~' or '^' (7E, 5E): the table turns
# them into other bytes, and nothing into them. '#' is given by '^'.
ascii = [chr(c) for c in range(0x20, 0x7F) if c != ord('x') and not (table and chr(c) in '~^')]
# Escapes of bytes no table turns and that never make a UTF-8 sequence.
escapes = [b for b in list(range(1, 0x20)) + list(range(0xC0, 0x100))
           if b not in (0x0A, 0x0D) and (not table or b not in (0x7E, 0x5E))]
def encode(text):
    out = []
    i = 0
    while i < len(text):
        m = re.match(r'\{x([0-9A-F]{2})\}', text[i:])
        if m:
            out.append(int(m.group(1), 16))
            i += 5
        elif text[i] in charmap:
            out.append(charmap[text[i]])
            i += 1
        else:
            out.append(ord(text[i]))
            i += 1
    return bytes(out)
used = set()
def translation():
    parts = []
    for _ in range(rng.randint(1, 12)):
        roll = rng.random()
        if roll < 0.4:
            parts.append(rng.choice(letters))
            used.add(parts[-1])
        elif roll < 0.5:
            parts.append('{x%02X}' % rng.choice(escapes))
        elif roll < 0.55:
            parts.append('{')
        else:
            parts.append(rng.choice(ascii))
    text = ''.join(parts)
    return text
po = polib.pofile('game.pot')
expected = []
quotes = []
obsolete = []
for entry in po:
    roll = rng.random()
    if roll < 0.2:
        entry.msgstr = ''
    else:
        entry.msgstr = translation()
        if roll < 0.35:
            entry.flags.append('fuzzy')
    if rng.random() < 0.1:
        obsolete.append('#~ msgctxt "%s"\n#~ msgid "%s"\n#~ msgstr "Gone"\n' % (entry.msgctxt, 'gone %d' % len(obsolete)))
    live = entry.msgstr and 'fuzzy' not in entry.flags
    shipped = encode(entry.msgstr if live else entry.msgid)
    if entry.msgctxt.startswith(('QUOTES.DAT', 'ECREDITS.DAT')):
        where = entry.occurrences[0]
        quotes.append(where[0] + ' ' + where[1] + ' ' + shipped.hex().upper())
    else:
        # The last extracted comment gives the class and address of the string.
        expected.append(entry.comment.split('\n')[-1] + ' ' + shipped.hex().upper())
if used != set(letters):
    sys.exit('not every letter of charmap.txt was used')
po.wrapwidth = rng.choice([20, 33, 79, 100, 100000])
text = str(po)
head, sep, rest = text.partition('\n\n')
text = head + sep + '\n'.join(obsolete) + ('\n' if obsolete else '') + rest
if rng.random() < 0.5:
    text = text.replace('\n', '\r\n')
open('fr.po', 'wb').write(text.encode('utf-8'))
open('expected.txt', 'w').write('\n'.join(expected) + '\n')
open('expected-quotes.txt', 'w').write('\n'.join(quotes) + '\n')
)";

TEST(GameBytes, TranslatedGeneratedGamesShipTheCharmapEncodingOfEveryMsgstr) {
  for (std::uint64_t seed = 1; seed <= 4; ++seed) {
    const bool withTable = seed % 2 == 0;
    TempDir dir;
    z4gen::GameOptions options;
    options.seed = seed;
    options.classes = 4;
    options.maxCode = 3000;
    z4gen::generateGame(options, [&](const std::string& name, const std::string& bytes) {
      if (name != "table.txt") dir.write(name, bytes);
    });
    // The table of a generated game, with '^' typed for the byte of '#': a
    // translation's '#' goes into the listing as '^'. Generated texts hold
    // none of the three.
    if (withTable) dir.write("table.txt", "E9 #\n23 ^\nF1 ~\n");
    dir.write("charmap.txt",
              "# letters\nE9=\xC3\xA9\nF1=\xC3\xB1\nE1=\xC3\xA1\nC7=\xC3\x87\nD6=\xC3\x96\n"
              "FC=\xC3\xBC\nDF=\xC3\x9F\nC0=\xE2\x82\xAC\n");
    ASSERT_EQ(run(dir, Z4DEC_PATH, {"-a"}).exitStatus, 0);
    ASSERT_EQ(run(dir, Z4PO_PATH, {"export"}).exitStatus, 0);
    dir.write("translate.py", kTranslate);
    const auto saved = z4test::runHostProgram(
        dir, "/usr/bin/python3",
        {"translate.py", std::to_string(seed), withTable ? "table" : "none"});
    ASSERT_EQ(saved.exitStatus, 0) << saved.output;
    const auto imported = run(dir, Z4PO_PATH, {"import", "fr.po"});
    ASSERT_EQ(imported.exitStatus, 0) << imported.output;
    ASSERT_EQ(run(dir, Z4CALC_PATH, {"-a"}).exitStatus, 0) << seed;
    const auto comp = run(dir, Z4COMP_PATH, {"-a"});
    ASSERT_EQ(comp.exitStatus, 0) << comp.output;

    // The strings of each class by address, and what each must ship as.
    std::map<std::string, std::vector<std::string>> shipped;  // by class number
    std::map<std::string, std::map<std::int32_t, std::size_t>> indexOf;
    std::istringstream expected(dir.read("expected.txt"));
    std::string line;
    std::size_t checked = 0;
    while (std::getline(expected, line)) {
      const std::string number = line.substr(0, 4);
      const std::int32_t address = z4::parseNumber(line.substr(5, 4), 16);
      if (!shipped.count(number)) {
        shipped[number] = stringsOf(dir.read(number + ".cls.new"));
        const z4::Outcome<z4::EntryTable> original =
            z4::listClass(dir.read(number + ".cls"), number);
        for (const z4::ListingEntry& e : original.value()) {
          if (e.type == z4::kString) indexOf[number].emplace(e.address, indexOf[number].size());
        }
      }
      std::string want;
      for (std::size_t i = 10; i + 1 < line.size(); i += 2) {
        want += static_cast<char>(z4::parseNumber(line.substr(i, 2), 16));
      }
      ASSERT_EQ(indexOf[number].count(address), 1u) << line;
      EXPECT_EQ(shipped[number][indexOf[number][address]], want)
          << "seed " << seed << ", " << line.substr(0, 9);
      ++checked;
    }
    EXPECT_GT(checked, 20u);

    // The quote files z4q -c builds of the text forms import wrote (or
    // the game's own, where nothing was translated) hold the same.
    std::map<std::string, std::vector<std::string>> texts;  // by text form
    std::map<std::string, std::string> plain;
    for (const char* name : {"QUOTES", "ECREDITS"}) {
      const std::string textForm = std::string(name) + ".txt";
      std::string quote = dir.read(std::string(name) + ".DAT");
      if (dir.exists(textForm)) {
        ASSERT_EQ(run(dir, Z4Q_PATH, {"-c", textForm}).exitStatus, 0);
        quote = dir.read(std::string(name) + ".DAT.new");
      }
      plain[textForm] = z4::descrambleQuotes(quote);
      texts[textForm] = z4::quoteTexts(plain[textForm]);
    }
    std::istringstream expectedQuotes(dir.read("expected-quotes.txt"));
    std::size_t quotesChecked = 0;
    while (std::getline(expectedQuotes, line)) {
      std::istringstream fields(line);
      std::string textForm;
      std::size_t number = 0;
      std::string hexBytes;
      fields >> textForm >> number >> hexBytes;
      std::string want;
      for (std::size_t i = 0; i + 1 < hexBytes.size(); i += 2) {
        want += static_cast<char>(z4::parseNumber(hexBytes.substr(i, 2), 16));
      }
      ASSERT_TRUE(number >= 1 && number <= texts[textForm].size()) << line;
      EXPECT_EQ(texts[textForm][number - 1], want) << "seed " << seed << ", " << line;
      ++quotesChecked;
    }
    // Every text that is not empty has its message.
    std::size_t nonEmpty = 0;
    for (const auto& [textForm, all] : texts) {
      nonEmpty += static_cast<std::size_t>(
          std::count_if(all.begin(), all.end(), [](std::string_view t) { return !t.empty(); }));
    }
    EXPECT_EQ(quotesChecked, nonEmpty);
  }
}

}  // namespace
