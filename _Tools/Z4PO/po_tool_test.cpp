// z4po through the real programs, and against the PO tools translators use:
// gettext's msgfmt, msgen and msgmerge, and Python's polib.
#include "po_tool.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "class_builder.h"
#include "files.h"
#include "generator.h"
#include "landing_check.h"
#include "listing.h"
#include "names.h"
#include "numbers.h"
#include "po_file.h"
#include "sample_game.h"

namespace z4po {
namespace {

using z4test::TempDir;
using Files = std::map<std::string, std::string>;

z4test::RunResult run(const TempDir& dir, const char* program,
                      const std::vector<std::string>& args) {
  return z4test::runProgram(dir, program, args);
}
z4test::RunResult host(const TempDir& dir, const std::string& program,
                       const std::vector<std::string>& args) {
  return z4test::runHostProgram(dir, program, args);
}
// Debian's own Python, which sees Debian's polib.
constexpr const char* kPython = "/usr/bin/python3";

void writeSampleGame(const TempDir& dir) {
  for (const auto& [name, bytes] : z4sample::sampleGame()) dir.write(name, bytes);
  ASSERT_EQ(run(dir, Z4DEC_PATH, {"-a"}).exitStatus, 0);
}

// The listings of a folder, by name.
Files listingsOf(const TempDir& dir) {
  Files listings;
  for (const auto& [name, bytes] : dir.files()) {
    if (name.size() == 8 && name.substr(4) == ".txt") listings[name] = bytes;
  }
  return listings;
}

// A PO file with the msgstr of each context replaced.
std::string translated(const std::string& po, const std::map<std::string, std::string>& msgstr) {
  std::string out;
  std::string context;
  std::size_t start = 0;
  while (start < po.size()) {
    std::size_t end = po.find('\n', start);
    std::string line = po.substr(start, end - start);
    start = end + 1;
    if (line.rfind("msgctxt ", 0) == 0) context = line.substr(9, line.size() - 10);
    if (line.rfind("msgstr ", 0) == 0 && msgstr.count(context))
      line = "msgstr " + quotePo(msgstr.at(context));
    out += line + "\n";
  }
  return out;
}

TEST(Z4poProgram, ExportsEveryStringOfTheGame) {
  TempDir dir;
  writeSampleGame(dir);
  // A hand edit of a listing carries over as a translation.
  std::string listing = dir.read("0044.txt");
  listing.replace(listing.find("You open the door."), 18, "Se abre la puerta\xE1");
  dir.write("0044.txt", listing);
  const auto result = run(dir, Z4PO_PATH, {"export"});
  EXPECT_EQ(result.exitStatus, 0) << result.output;
  const std::string pot = dir.read("game.pot");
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
                std::to_string(messages) + " messages of 6 classes written to game.pot.\n");
  EXPECT_EQ(pot.find("msgctxt \"0001:"), std::string::npos);
  EXPECT_NE(pot.find("\n#. original length 19\n#: 0044.txt:3\nmsgctxt \"0044:0085\"\n"
                     "msgid \"The door is locked.\"\nmsgstr \"\"\n"),
            std::string::npos)
      << pot;
  EXPECT_NE(pot.find("msgctxt \"0044:00A1\"\nmsgid \"You open the door.\"\n"
                     "msgstr \"Se abre la puerta\xC3\xA1\"\n"),
            std::string::npos);
  EXPECT_NE(pot.find("charset=UTF-8"), std::string::npos);
  const auto check = host(dir, "msgfmt", {"--check", "-o", "/dev/null", "game.pot"});
  EXPECT_EQ(check.exitStatus, 0) << check.output;
  // -o names the file; an edited one is kept.
  dir.write("fr.po", "my work\n");
  const auto again = run(dir, Z4PO_PATH, {"export", "-o", "fr.po"});
  EXPECT_NE(again.output.find("Kept the earlier fr.po as fr.po.~1~.\n"), std::string::npos);
  EXPECT_EQ(dir.read("fr.po"), pot);
}

TEST(Z4poProgram, ImportWritesTranslationsThroughTheMap) {
  TempDir dir;
  writeSampleGame(dir);
  dir.remove("table.txt");
  ASSERT_EQ(run(dir, Z4PO_PATH, {"export"}).exitStatus, 0);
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
  EXPECT_EQ(last.substr(last.find(':')), ": 2 written, " + last.substr(last.find("written, ") + 9));
  EXPECT_NE(dir.read("0044.txt")
                .find("02|0085|0013|La porte est ferm\xE9"
                      "e.\n"),
            std::string::npos);
  // Again: nothing changes, nothing is written.
  const Files before = dir.files();
  result = run(dir, Z4PO_PATH, {"import", "fr.po"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.output.find("Imported"), std::string::npos) << result.output;
  EXPECT_EQ(dir.files(), before);
}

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
       "0044:0085: the translation cannot go into the game: the character \xE2\x82\xAC (U+20AC) "
       "has no byte in the character map."},
      {"a line feed",
       {{"0044:0085", "two\nlines"}},
       "0044:0085: the translation cannot go into the game: it holds a line feed, which a "
       "listing line cannot carry."},
      {"a text too long",
       {{"0044:0085", std::string(8192, 'x')}},
       "0044:0085: the translation takes 8192 bytes, more than the 8191 a text may hold."},
  };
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
    EXPECT_NE(result.output.find("Error: fr.po line "), std::string::npos) << c.name;
    EXPECT_NE(result.output.find(c.error), std::string::npos) << c.name << "\n" << result.output;
    EXPECT_EQ(result.output.find("was left as it was"), std::string::npos) << c.name;
    EXPECT_NE(result.output.find(" 1 refused; "), std::string::npos) << c.name;
    EXPECT_EQ(dir.read("0044.txt"), door) << c.name;
    EXPECT_NE(dir.read("0045.txt").find("|Halte.\n"), std::string::npos) << c.name;
  }
  // An outdated message and a context with no string line.
  std::string outdated = pot;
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

TEST(Z4poProgram, WarnsOfControlBytesAndDroppedEscapes) {
  TempDir dir;
  writeSampleGame(dir);
  dir.remove("table.txt");
  dir.write("0046.cls", z4test::ClassBuilder().routineStart().string("Go\x01now").build());
  dir.write("index.txt", "h\nh\n0044.cls;\n0046.cls;\n");
  ASSERT_EQ(run(dir, Z4DEC_PATH, {"0046.cls"}).exitStatus, 0);
  ASSERT_EQ(run(dir, Z4PO_PATH, {"export"}).exitStatus, 0);
  dir.write("fr.po", translated(dir.read("game.pot"),
                                {{"0044:00A1", "Ouvert{x0D}"}, {"0046:0082", "Allez maintenant"}}));
  const auto result = run(dir, Z4PO_PATH, {"import", "fr.po"});
  EXPECT_EQ(result.exitStatus, 0) << result.output;
  EXPECT_NE(result.output.find(", 0044:00A1: the translation brings in the byte 0D, which the "
                               "original text does not hold.\n"),
            std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find(", 0046:0082: the translation drops an escape {x01} of its "
                               "msgid;"),
            std::string::npos)
      << result.output;
  EXPECT_NE(dir.read("0044.txt").find("|Ouvert\r\n"), std::string::npos);
}

// With LF line ends, a listing whose every line ends in CR reads back as CR
// LF line ends: the class would ship "xy" for "xy\r".
TEST(Z4poProgram, ImportRefusesAListingWhoseEveryLineWouldEndInCr) {
  TempDir dir;
  dir.write("0044.cls", z4test::ClassBuilder().string("a\rb").string("c\rd").build());
  ASSERT_EQ(run(dir, Z4DEC_PATH, {"0044.cls"}).exitStatus, 0);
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
  const auto firstLine = std::count(header.begin(), header.end(), '\n') + 2;
  const std::string endsInCr =
      ": the text ends in {x0D}, as would every line of 0044.txt, which then reads back as CR "
      "LF line ends and loses those CRs; at least one text of class 0044 must not end in "
      "{x0D}.\n";
  EXPECT_EQ(result.output, "Error: fr.po line " + std::to_string(firstLine) + ", 0044:0080" +
                               endsInCr + "Error: fr.po line " + std::to_string(firstLine + 4) +
                               ", 0044:0087" + endsInCr +
                               "Error: 0044.txt was left as it was: 2 of its 2 messages were "
                               "refused.\n"
                               "2 messages: 0 written, 0 unchanged, 0 untranslated, 0 fuzzy, 2 "
                               "refused; 1 listing: 0 written, 1 unchanged\n");
  EXPECT_EQ(result.exitStatus, 1);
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
  Files after = before;
  after["fr.po"] = dir.read("fr.po");
  after["0044.txt.~1~"] = before.at("0044.txt");
  after["0044.txt"] = "02|0080|0003|xy\r\n02|0087|0003|z\rw\n";
  EXPECT_EQ(dir.files(), after);
  EXPECT_EQ(z4::readListing(dir.file("0044.txt")).value[0].text, "xy\r");
}

TEST(Z4poProgram, CommandLine) {
  TempDir dir;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"export", "x"}, {"import"}, {"other"}}) {
    EXPECT_EQ(run(dir, Z4PO_PATH, args).exitStatus, 2);
  }
  EXPECT_EQ(run(dir, Z4PO_PATH, {"--version"}).output,
            std::string("z4po (Zyndra 4 text tools) ") + Z4_VERSION + "\n");
  EXPECT_EQ(run(dir, Z4PO_PATH, {"-h"}).exitStatus, 0);
  const auto noIndex = run(dir, Z4PO_PATH, {"export"});
  EXPECT_EQ(noIndex.output, "Error opening index.txt for reading.\n");
  EXPECT_EQ(noIndex.exitStatus, 255);
  EXPECT_EQ(run(dir, Z4PO_PATH, {"import", "none.po"}).exitStatus, 1);
}

// A generated game with one more class whose strings hold every byte value
// a listing can carry.
void writeEveryByteGame(const TempDir& dir, std::uint64_t seed) {
  z4gen::GameOptions options;
  options.seed = seed;
  options.classes = 4;
  options.maxCode = 4000;
  std::string index;
  z4gen::generateGame(options, [&](const std::string& name, const std::string& bytes) {
    if (name == "index.txt") {
      index = bytes;
    } else {
      dir.write(name, bytes);
    }
  });
  z4test::ClassBuilder every;
  every.routineStart();
  for (int start = 1; start < 256; start += 32) {
    std::string text;
    for (int b = start; b < start + 32 && b < 256; ++b) {
      if (b != '\n') text += static_cast<char>(b);
    }
    every.string(text).string("{x41} {{x7B}").routineStart();
  }
  dir.write("0120.cls", every.slot(0, 0x80).build());
  dir.write("index.txt", index + "0120.cls;every byte\n");
  dir.write("charmap.txt", "E9=\xC3\xA9\n80=\xE2\x82\xAC\n");
  ASSERT_EQ(run(dir, Z4DEC_PATH, {"-a"}).exitStatus, 0);
}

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
  for (const auto& [name, listing] : listingsOf(plain)) {
    const std::string number = name.substr(0, 4);
    plain.write("new/" + number + ".cls", plain.read(number + ".cls.new"));
    ASSERT_EQ(run(plain, Z4DEC_PATH, {"new/" + number + ".cls"}).exitStatus, 0);
    const auto want = z4::parseListing(listing, "a").value;
    const auto got = z4::parseListing(plain.read("new/" + number + ".txt"), "b").value;
    std::vector<std::string> wantTexts;
    std::vector<std::string> gotTexts;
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
  EXPECT_NE(plain.read("0120.txt").find("[fr] "), std::string::npos);
}

TEST(Z4poClients, MsgmergeIntoThePatchedGameKeepsWhatStillHolds) {
  TempDir dir;
  writeSampleGame(dir);
  ASSERT_EQ(run(dir, Z4PO_PATH, {"export"}).exitStatus, 0);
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
