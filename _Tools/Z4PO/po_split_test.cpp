// A translation split by class: export --split, and import and check of
// several PO files, through the real programs. The parts are read with
// polib, a reader the tool shares nothing with.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "files.h"
#include "generator.h"

namespace z4po {
namespace {

using z4test::TempDir;

constexpr const char* kPython = "/usr/bin/python3";

// Each message of each PO file named, one line each as
// FILE<TAB>(msgctxt, msgid, references, extracted comments, msgstr), and
// each header as FILE<TAB>HEADER<TAB>(metadata, header comment).
constexpr const char* kDumpScript = R"(import polib, sys
for name in sys.argv[1:]:
    po = polib.pofile(name)
    print(name + '\tHEADER\t' + repr((sorted(po.metadata.items()), po.header)))
    for e in po:
        print(name + '\t' + repr((e.msgctxt, e.msgid, e.occurrences, e.comment, e.msgstr)))
)";

// Translates every message whose msgid has a length divisible by three, the
// same way in whichever file it is.
constexpr const char* kTranslateScript = R"(import polib, sys
for name in sys.argv[1:]:
    po = polib.pofile(name)
    for e in po:
        if len(e.msgid) % 3 == 0:
            e.msgstr = e.msgid.replace('a', 'o') + ' (fr)'
    po.save(name)
)";

void makeGame(const TempDir& dir) {
  z4gen::GameOptions options;
  options.classes = 6;
  options.maxCode = 8000;
  z4gen::generateGame(
      options, [&](const std::string& name, const std::string& bytes) { dir.write(name, bytes); });
  ASSERT_EQ(z4test::runProgram(dir, Z4DEC_PATH, {"-a"}).exitStatus, 0);
}

z4test::RunResult po(const TempDir& dir, const std::vector<std::string>& args) {
  return z4test::runProgram(dir, Z4PO_PATH, args);
}

z4test::RunResult python(const TempDir& dir, const char* script,
                         const std::vector<std::string>& files) {
  dir.write("script.py", script);
  std::vector<std::string> args{"script.py"};
  args.insert(args.end(), files.begin(), files.end());
  const z4test::RunResult run = z4test::runHostProgram(dir, kPython, args);
  dir.remove("script.py");
  return run;
}

// The PO files of a folder of `dir`, by name.
std::vector<std::string> poFilesIn(const TempDir& dir, const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : dir.files()) {
    if (name.rfind(folder + "/", 0) == 0 && name.size() > 3 &&
        name.substr(name.size() - 3) == ".po") {
      names.push_back(name);
    }
  }
  return names;
}

// The lines kDumpScript prints, by file.
struct Dumped {
  std::map<std::string, std::string> headers;
  std::map<std::string, std::multiset<std::string>> messages;
};
Dumped dump(const TempDir& dir, const std::vector<std::string>& files) {
  const z4test::RunResult run = python(dir, kDumpScript, files);
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  Dumped dumped;
  std::istringstream lines(run.output);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t tab = line.find('\t');
    const std::string file = line.substr(0, tab);
    const std::string rest = line.substr(tab + 1);
    if (rest.rfind("HEADER\t", 0) == 0) {
      dumped.headers[file] = rest.substr(7);
    } else {
      dumped.messages[file].insert(rest);
    }
  }
  return dumped;
}

// The part a message belongs in, by its msgctxt as polib shows it: the
// class's four digits, or the quote files' part.
std::string partOf(const std::string& message) {
  const std::string start = message.substr(2, 4);  // after ('
  return start == "QUOT" || start == "ECRE" ? "quotes.po" : start + ".po";
}

TEST(Z4poSplit, ThePartsHoldEveryMessageOfTheOneFileOnceEachInItsClassPart) {
  TempDir dir;
  makeGame(dir);
  // The whole game, and a partial export by names.
  const std::vector<std::vector<std::string>> named = {{}, {"0102.cls", "QUOTES.DAT"}};
  for (const std::vector<std::string>& names : named) {
    const std::string shown = testing::PrintToString(names);
    std::vector<std::string> one{"export", "--language", "fr", "-o", "one.po"};
    std::vector<std::string> split{"export", "--language", "fr", "--split", "out/parts"};
    one.insert(one.end(), names.begin(), names.end());
    split.insert(split.end(), names.begin(), names.end());
    ASSERT_EQ(po(dir, one).exitStatus, 0) << shown;
    const z4test::RunResult run = po(dir, split);
    ASSERT_EQ(run.exitStatus, 0) << shown << run.output;
    const std::vector<std::string> parts = poFilesIn(dir, "out/parts");
    const Dumped whole = dump(dir, {"one.po"});
    const Dumped inParts = dump(dir, parts);
    std::multiset<std::string> together;
    std::set<std::string> expectedParts;
    for (const std::string& message : whole.messages.at("one.po")) {
      expectedParts.insert("out/parts/" + partOf(message));
    }
    for (const auto& [file, messages] : inParts.messages) {
      EXPECT_EQ(inParts.headers.at(file), whole.headers.at("one.po")) << file;
      for (const std::string& message : messages) {
        EXPECT_EQ("out/parts/" + partOf(message), file) << message;
        together.insert(message);
      }
    }
    EXPECT_EQ(together, whole.messages.at("one.po")) << shown;
    EXPECT_EQ(std::set<std::string>(parts.begin(), parts.end()), expectedParts) << shown;
    EXPECT_NE(
        run.output.find(" written to out/parts (" + std::to_string(parts.size()) + " PO files).\n"),
        std::string::npos)
        << run.output;
    std::filesystem::remove_all(dir.file("out"));
  }
}

TEST(Z4poSplit, AFolderThatCannotBeMadeIsRefusedAndNothingWritten) {
  TempDir dir;
  makeGame(dir);
  dir.write("taken", "a file");
  const std::map<std::string, std::string> before = dir.files();
  const z4test::RunResult onFile = po(dir, {"export", "--split", "taken"});
  EXPECT_EQ(onFile.exitStatus, 1);
  EXPECT_EQ(onFile.output,
            "Error: taken is a file, not a folder; give --split the name of a folder (it is made "
            "when it is not there). Nothing written.\n");
  const z4test::RunResult under = po(dir, {"export", "--split", "taken/parts"});
  EXPECT_EQ(under.exitStatus, 1);
  EXPECT_EQ(under.output.rfind("Error: the folder taken/parts cannot be made (", 0), 0)
      << under.output;
  EXPECT_EQ(dir.files(), before);
}

// A part left from an earlier export (of a class with no texts now) is
// named after a whole-game export, as an import of the folder would read
// it; an export by names leaves the other parts alone, without a word.
TEST(Z4poSplit, APartLeftFromAnEarlierExportIsNamed) {
  TempDir dir;
  makeGame(dir);
  dir.write("parts/7777.po", "an earlier part");
  dir.write("parts/notes.txt", "not a PO file");
  const z4test::RunResult whole = po(dir, {"export", "--split", "parts"});
  ASSERT_EQ(whole.exitStatus, 0) << whole.output;
  EXPECT_NE(whole.output.find("Note: parts/7777.po is no part of this export (it is left from an "
                              "earlier one); an import of the folder would read it: remove it.\n"),
            std::string::npos)
      << whole.output;
  EXPECT_EQ(whole.output.find("notes.txt"), std::string::npos) << whole.output;
  EXPECT_EQ(dir.read("parts/7777.po"), "an earlier part");
  const z4test::RunResult named = po(dir, {"export", "--split", "parts", "0102.cls"});
  ASSERT_EQ(named.exitStatus, 0) << named.output;
  EXPECT_EQ(named.output.find("Note:"), std::string::npos) << named.output;
}

// What import makes of the game's listings and quote texts.
std::map<std::string, std::string> textsOf(const TempDir& dir) {
  std::map<std::string, std::string> texts;
  for (const auto& [name, bytes] : dir.files()) {
    if (name.find('/') == std::string::npos && name.size() > 4 &&
        name.substr(name.size() - 4) == ".txt" && name != "index.txt" && name != "table.txt") {
      texts[name] = bytes;
    }
  }
  return texts;
}

TEST(Z4poSplit, TheJoinedPartsAndTheFolderImportAsTheOneFile) {
  TempDir one;
  TempDir joined;
  TempDir folder;
  for (const TempDir* dir : {&one, &joined, &folder}) makeGame(*dir);
  const std::map<std::string, std::string> before = textsOf(one);
  ASSERT_EQ(po(one, {"export", "-o", "fr.po"}).exitStatus, 0);
  ASSERT_EQ(python(one, kTranslateScript, {"fr.po"}).exitStatus, 0);
  const z4test::RunResult fromOne = po(one, {"import", "fr.po"});
  ASSERT_EQ(fromOne.exitStatus, 0) << fromOne.output;
  ASSERT_NE(textsOf(one), before);  // the translations reached the listings

  for (const TempDir* dir : {&joined, &folder}) {
    ASSERT_EQ(po(*dir, {"export", "--split", "fr"}).exitStatus, 0);
    ASSERT_EQ(python(*dir, kTranslateScript, poFilesIn(*dir, "fr")).exitStatus, 0);
  }
  std::vector<std::string> msgcat{"-o", "fr.po"};
  for (const std::string& part : poFilesIn(joined, "fr")) msgcat.push_back(part);
  ASSERT_EQ(z4test::runHostProgram(joined, "msgcat", msgcat).exitStatus, 0);
  const z4test::RunResult fromJoined = po(joined, {"import", "fr.po"});
  EXPECT_EQ(fromJoined.exitStatus, 0) << fromJoined.output;
  EXPECT_EQ(textsOf(joined), textsOf(one));
  const z4test::RunResult fromFolder = po(folder, {"import", "fr"});
  EXPECT_EQ(fromFolder.exitStatus, 0) << fromFolder.output;
  EXPECT_EQ(textsOf(folder), textsOf(one));
  // One summary line, the same counts as the one file's.
  const auto lastLine = [](const std::string& output) {
    return output.substr(output.rfind('\n', output.size() - 2) + 1);
  };
  EXPECT_EQ(lastLine(fromFolder.output), lastLine(fromOne.output));
  // A part named beside its folder is one file, not a repeat of itself.
  const z4test::RunResult again = po(folder, {"check", "fr", "fr/0100.po"});
  EXPECT_EQ(again.exitStatus, 0) << again.output;
}

// A message of a part as export wrote it: its lines from the msgctxt to
// the msgstr, and the listing line its reference names.
struct PartMessage {
  std::string lines;
  int line = 0;  // of its msgctxt in the part
  std::string listing;
  int listingLine = 0;
};

// The message of the part after `skip` others that has a #: reference and
// a context of the class alone (msgctxt "0101").
PartMessage messageOf(const std::string& part, int skip) {
  std::istringstream in(part);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.rfind("#: ", 0) != 0) continue;
    PartMessage found;
    const std::size_t colon = line.find(':', 3);
    found.listing = line.substr(3, colon - 3);
    found.listingLine = std::stoi(line.substr(colon + 1));
    found.line = number + 1;
    while (std::getline(in, line)) {
      ++number;
      found.lines += line + "\n";
      if (line.rfind("msgstr ", 0) == 0) break;
    }
    const bool classAlone = found.lines.find('\n') == 14;
    if (classAlone && skip-- == 0) return found;
  }
  ADD_FAILURE() << "no such message";
  return {};
}

// `part` with the msgstr of `message` set to `text`.
std::string translatedIn(std::string part, const PartMessage& message, const std::string& text) {
  const std::size_t at = part.find(message.lines);
  const std::string lines =
      message.lines.substr(0, message.lines.rfind("msgstr ")) + "msgstr \"" + text + "\"\n";
  return part.replace(at, message.lines.size(), lines);
}

// The text of a line of a listing: what follows its last field separator.
std::string listingText(const TempDir& dir, const std::string& listing, int line) {
  std::istringstream in(dir.read(listing));
  std::string text;
  for (int n = 0; n < line; ++n) std::getline(in, text);
  return text.substr(text.rfind('|') + 1);
}

TEST(Z4poSplit, AStringTranslatedInTwoPartsIsRefusedNamingBoth) {
  TempDir dir;
  makeGame(dir);
  ASSERT_EQ(po(dir, {"export", "--split", "fr"}).exitStatus, 0);
  const std::string a = dir.read("fr/0101.po");
  const std::string b = dir.read("fr/0102.po");
  const PartMessage twice = messageOf(a, 0);
  const PartMessage own = messageOf(b, 0);
  dir.write("fr/0101.po", translatedIn(a, twice, "Porte"));
  // The repeat goes at the end of the other part, after a blank line.
  const std::string withOwn = translatedIn(b, own, "Fenetre");
  const int repeatLine = static_cast<int>(std::count(withOwn.begin(), withOwn.end(), '\n')) + 2;
  dir.write("fr/0102.po", withOwn + "\n" + translatedIn(twice.lines, twice, "Door"));
  const std::string beforeA = dir.read(twice.listing);
  const std::string context = twice.lines.substr(9, 4);  // msgctxt "0101"
  const std::string refusal = "fr/0102.po:" + std::to_string(repeatLine) + ": error: " + context +
                              ": fr/0101.po:" + std::to_string(twice.line) +
                              " translates the same string; neither translation is imported: "
                              "keep one of the two.\n";
  for (const char* mode : {"check", "import"}) {
    const z4test::RunResult run = po(dir, {mode, "fr/0101.po", "fr/0102.po"});
    EXPECT_EQ(run.exitStatus, 1) << mode;
    EXPECT_NE(run.output.find(refusal), std::string::npos) << mode << "\n" << run.output;
    EXPECT_NE(run.output.find(" 2 refused; "), std::string::npos) << mode << "\n" << run.output;
  }
  EXPECT_EQ(dir.read(twice.listing), beforeA);
  EXPECT_EQ(listingText(dir, own.listing, own.listingLine), "Fenetre");
}

TEST(Z4poSplit, AFolderWithABadPartRefusesThatPartAndImportsTheRest) {
  TempDir dir;
  makeGame(dir);
  ASSERT_EQ(po(dir, {"export", "--split", "fr"}).exitStatus, 0);
  const std::vector<std::pair<std::string, std::string>> parts = {
      {"fr/0101.po", "Un"}, {"fr/0102.po", "Deux"}, {"fr/0103.po", "Trois"}};
  std::vector<PartMessage> messages;
  for (const auto& [part, text] : parts) {
    const std::string bytes = dir.read(part);
    messages.push_back(messageOf(bytes, 1));
    dir.write(part, translatedIn(bytes, messages.back(), text));
  }
  // A string left open on the part's last line.
  const std::string bad = dir.read("fr/0102.po") + "msgid \"open\n";
  const int badLine = static_cast<int>(std::count(bad.begin(), bad.end(), '\n'));
  dir.write("fr/0102.po", bad);
  const std::string badListing = dir.read(messages[1].listing);
  const z4test::RunResult run = po(dir, {"import", "fr"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.output.find("fr/0102.po:" + std::to_string(badLine) + ":"), std::string::npos)
      << run.output;
  const std::size_t files = poFilesIn(dir, "fr").size();
  EXPECT_NE(run.output.find("Error: 1 PO file of " + std::to_string(files) +
                            " refused whole (fr/0102.po): none of its messages was imported; "
                            "mend it and import again.\n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(listingText(dir, messages[0].listing, messages[0].listingLine), "Un");
  EXPECT_EQ(dir.read(messages[1].listing), badListing);
  EXPECT_EQ(listingText(dir, messages[2].listing, messages[2].listingLine), "Trois");
}

}  // namespace
}  // namespace z4po
