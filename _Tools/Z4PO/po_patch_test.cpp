// A translation carried over a patch of the game through gettext's real
// msgmerge: the patch lengthens, shortens, adds and removes strings, so that
// most strings that stay move; their messages stay translated all the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "class_builder.h"
#include "files.h"
#include "format/listing.h"
#include "generator.h"
#include "po_file.h"
#include "support/numbers.h"
#include "text_codec.h"

namespace z4po {
namespace {

using z4test::TempDir;

using z4test::run;

// What the patch does to a string of the game.
enum class Change { kNone, kLonger, kShorter, kRemoved, kAdded };

// The change of the n-th string of a class: one in seven of each kind, on
// texts long enough that msgmerge takes the old one for the new one's
// forerunner.
Change changeOf(std::size_t n, std::size_t length) {
  if (length < 12) return Change::kNone;
  switch (n % 7) {
    case 1:
      return Change::kLonger;
    case 2:
      return Change::kShorter;
    case 3:
      return Change::kRemoved;
    case 4:
      return Change::kAdded;
    default:
      return Change::kNone;
  }
}

// The string lines of a listing, in order.
std::vector<z4::ListingEntry> stringsOf(const std::string& listing) {
  std::vector<z4::ListingEntry> strings;
  for (const z4::ListingEntry& e : z4::parseListing(listing, "listing").value()) {
    if (e.type == z4::kString) strings.push_back(e);
  }
  return strings;
}

// One version of the game, built from the generated one with the project's
// own chain: its listings edited, z4calc -a and z4comp -a, the new classes
// put in place and decompiled again.
// `changes` gets the change of each string line, by listing.
void buildVersion(const TempDir& dir, const std::map<std::string, std::string>& base, bool patched,
                  std::map<std::string, std::vector<Change>>& changes) {
  for (const auto& [name, bytes] : base) dir.write(name, bytes);
  ASSERT_EQ(run(dir, Z4DEC_PATH, {"-a"}).exitStatus, 0);
  for (const auto& [name, bytes] : base) {
    if (name.size() != 8 || name.substr(4) != ".cls") continue;
    const std::string listingName = name.substr(0, 4) + ".txt";
    z4::EntryTable listing = z4::parseListing(dir.read(listingName), listingName).value();
    std::size_t n = 0;
    for (z4::ListingEntry& e : listing) {
      if (e.type != z4::kString) continue;
      const Change change = changeOf(n++, e.text.size());
      changes[listingName].push_back(change);
      // The old game lacks the strings the patch adds; the new one has
      // every other change.
      if (!patched && change == Change::kAdded) e.text.clear();
      if (patched && change == Change::kLonger) e.text += " again";
      if (patched && change == Change::kShorter) e.text.pop_back();
      if (patched && change == Change::kRemoved) e.text.clear();
    }
    dir.write(listingName, z4::formatListing(listing));
  }
  ASSERT_EQ(run(dir, Z4CALC_PATH, {"-a"}).exitStatus, 0);
  const auto comp = run(dir, Z4COMP_PATH, {"-a"});
  ASSERT_EQ(comp.exitStatus, 0) << comp.output;
  for (const auto& [name, bytes] : dir.files()) {
    if (name.size() == 12 && name.substr(4) == ".cls.new") dir.write(name.substr(0, 8), bytes);
    // The listings, the recalculated ones and the rebuilt classes go.
    if (name != "index.txt" &&
        (name.find(".txt") != std::string::npos || name.find(".new") != std::string::npos)) {
      dir.remove(name);
    }
  }
  ASSERT_EQ(run(dir, Z4DEC_PATH, {"-a"}).exitStatus, 0);
}

// A live message of msgmerge's output, unwrapped (--no-wrap).
struct Merged {
  std::string address;  // the extracted comment "0100:0085"
  std::string previousId;
  std::string id;
  std::string str;
  bool fuzzy = false;
};

// The text of a one-line PO string after `keyword`, unquoted by z4po's reader.
std::string stringAfter(const std::string& line, std::size_t keyword) {
  const std::string po = "msgid " + line.substr(keyword) + "\nmsgstr \"\"\n";
  const auto read = parsePo(po, "line");
  EXPECT_TRUE(read.ok()) << line;
  return read.ok() && !read.value().messages.empty() ? std::string(read.value().messages[0].id)
                                                     : "";
}

std::vector<Merged> mergedMessages(const std::string& po) {
  std::vector<Merged> messages;
  Merged m;
  bool obsolete = false;
  std::size_t start = 0;
  while (start <= po.size()) {
    const std::size_t end = std::min(po.find('\n', start), po.size());
    const std::string line = po.substr(start, end - start);
    start = end + 1;
    if (line.empty()) {
      if (!obsolete && !m.address.empty()) messages.push_back(m);
      m = Merged{};
      obsolete = false;
      continue;
    }
    if (line.rfind("#~", 0) == 0) obsolete = true;
    if (line.rfind("#. ", 0) == 0 && line.size() == 12 && line[7] == ':')
      m.address = line.substr(3);
    if (line.rfind("#, ", 0) == 0 && line.find("fuzzy") != std::string::npos) m.fuzzy = true;
    if (line.rfind("#| msgid ", 0) == 0) m.previousId = stringAfter(line, 9);
    if (line.rfind("msgid ", 0) == 0) m.id = stringAfter(line, 6);
    if (line.rfind("msgstr ", 0) == 0) m.str = stringAfter(line, 7);
  }
  return messages;
}

TEST(Z4poPatch, MsgmergeKeepsTheTranslationOfEveryStringWhoseTextStayedThoughItMoved) {
  for (std::uint64_t seed = 1; seed <= 2; ++seed) {
    std::map<std::string, std::string> base;
    z4gen::GameOptions options;
    options.seed = seed;
    options.classes = 4;
    options.maxCode = 4000;
    // No table.txt: the translations may hold what it would turn.
    z4gen::generateGame(options, [&](const std::string& name, const std::string& bytes) {
      // The quote files do not move in a patch of classes: without them the
      // import's counts are those of the class strings alone.
      if (name != "table.txt" && name.find(".DAT") == std::string::npos) base[name] = bytes;
    });
    TempDir old;
    TempDir patched;
    std::map<std::string, std::vector<Change>> changes;
    buildVersion(old, base, false, changes);
    changes.clear();
    buildVersion(patched, base, true, changes);

    // The old game translated whole, as bench/run.sh does.
    ASSERT_EQ(run(old, Z4PO_PATH, {"export"}).exitStatus, 0);
    ASSERT_EQ(
        z4test::runHostProgram(old, "msgen", {"--no-wrap", "-o", "fr.po", "game.pot"}).exitStatus,
        0);
    ASSERT_EQ(z4test::runHostProgram(old, "sed",
                                     {"-i", "/^msgctxt/,/^$/s/^msgstr \"/msgstr \"[fr] /", "fr.po"})
                  .exitStatus,
              0);
    // Through the patch.
    patched.write("fr.po", old.read("fr.po"));
    ASSERT_EQ(run(patched, Z4PO_PATH, {"export", "-o", "new.pot"}).exitStatus, 0);
    const auto merged = z4test::runHostProgram(
        patched, "msgmerge",
        {"--previous", "--no-wrap", "-q", "-o", "merged.po", "fr.po", "new.pot"});
    ASSERT_EQ(merged.exitStatus, 0) << merged.output;
    const std::vector<Merged> messages = mergedMessages(patched.read("merged.po"));

    // Each string of the new game by its address, with its text in the old.
    struct Fate {
      Change change;
      std::string oldText;
      std::string newText;
      bool moved;
    };
    std::map<std::string, Fate> byAddress;
    std::map<std::string, std::string> listingsBefore;
    for (const auto& [name, bytes] : patched.files()) {
      if (name.size() != 8 || name.substr(4) != ".txt") continue;
      listingsBefore[name] = bytes;
      const auto was = stringsOf(old.read(name));
      const auto is = stringsOf(bytes);
      ASSERT_EQ(was.size(), is.size()) << name;
      for (std::size_t n = 0; n < is.size(); ++n) {
        byAddress[name.substr(0, 4) + ":" + z4::hex(is[n].address)] = {
            changes.at(name).at(n), was[n].text, is[n].text, was[n].address != is[n].address};
      }
    }
    const CharMap map = asciiCharMap();  // no charmap.txt
    std::size_t kept = 0;
    std::size_t movedAndKept = 0;
    std::size_t fuzzy = 0;
    std::size_t added = 0;
    for (const Merged& m : messages) {
      ASSERT_EQ(byAddress.count(m.address), 1u) << m.address;
      const Fate& fate = byAddress.at(m.address);
      EXPECT_NE(fate.change, Change::kRemoved) << m.address;  // an empty string has no message
      EXPECT_EQ(m.id, decodeText(fate.newText, map)) << m.address;
      switch (fate.change) {
        case Change::kNone:
          EXPECT_FALSE(m.fuzzy) << m.address;
          EXPECT_EQ(m.str, "[fr] " + m.id) << m.address;
          ++kept;
          movedAndKept += fate.moved ? 1 : 0;
          break;
        case Change::kLonger:
        case Change::kShorter:
          EXPECT_TRUE(m.fuzzy) << m.address << " " << m.id;
          EXPECT_EQ(m.str, "[fr] " + m.previousId) << m.address;
          EXPECT_EQ(m.previousId, decodeText(fate.oldText, map)) << m.address;
          ++fuzzy;
          break;
        case Change::kAdded:
          EXPECT_TRUE(m.str.empty() || m.fuzzy) << m.address;
          ++added;
          break;
        case Change::kRemoved:
          break;
      }
    }
    EXPECT_GT(movedAndKept, 10u) << "seed " << seed;
    EXPECT_GT(fuzzy, 4u) << "seed " << seed;
    EXPECT_GT(added, 2u) << "seed " << seed;

    // The import writes every kept translation and nothing else: a changed
    // string keeps its new original text.
    const auto imported = run(patched, Z4PO_PATH, {"import", "merged.po"});
    ASSERT_EQ(imported.exitStatus, 0) << imported.output;
    EXPECT_NE(imported.output.find(": " + std::to_string(kept) + " written, 0 unchanged, "),
              std::string::npos)
        << imported.output;
    for (const auto& [name, before] : listingsBefore) {
      const auto was = stringsOf(before);
      const auto is = stringsOf(patched.read(name));
      ASSERT_EQ(was.size(), is.size());
      for (std::size_t n = 0; n < is.size(); ++n) {
        const std::string at = name.substr(0, 4) + ":" + z4::hex(is[n].address);
        const Fate& fate = byAddress.at(at);
        const bool translated = fate.change == Change::kNone && !fate.newText.empty();
        EXPECT_EQ(is[n].text, translated ? "[fr] " + was[n].text : was[n].text) << at;
      }
    }
    // And the chain takes it.
    ASSERT_EQ(run(patched, Z4CALC_PATH, {"-a"}).exitStatus, 0);
    const auto comp = run(patched, Z4COMP_PATH, {"-a"});
    EXPECT_EQ(comp.exitStatus, 0) << comp.output;
  }
}

// Class 0044 with these strings, decompiled; their addresses.
std::vector<std::int32_t> writeRepeatClass(const TempDir& dir,
                                           const std::vector<std::string>& strings) {
  z4test::ClassBuilder b;
  b.routineStart();
  std::vector<std::int32_t> addresses;
  for (const std::string& text : strings) {
    addresses.push_back(b.here());
    b.string(text);
  }
  dir.write("0044.cls", b.build());
  dir.write("index.txt", "h\nh\n0044.cls;door\n");
  EXPECT_EQ(run(dir, Z4DEC_PATH, {"0044.cls"}).exitStatus, 0);
  return addresses;
}

TEST(Z4poPatch, APatchThatAddsRemovesOrChangesACopyMovesNoTranslationOfARepeatedText) {
  // What the merged file gives a string of the patched class: its
  // translation (empty for none, "?" for any suggestion of a fuzzy message
  // whose text is new), and whether it is fuzzy.
  struct After {
    std::string text;
    std::string str;
    bool fuzzy = false;
  };
  struct Case {
    const char* name;
    std::vector<std::string> before;  // translated T1, T2... in order
    std::vector<After> after;
  };
  const std::vector<Case> cases = {
      {"a copy comes",
       {"Yes.", "No.", "Maybe.", "Yes."},
       {{"Yes.", "T1"}, {"Yes.", "?", true}, {"Maybe.", "T3"}, {"Yes.", "T4"}}},
      {"a copy goes",
       {"Yes.", "Yes.", "Maybe.", "Yes."},
       {{"Yes.", "T1"}, {"No.", ""}, {"Maybe.", "T3"}, {"Yes.", "T4"}}},
      // What told the first copy apart changes: its message goes fuzzy,
      // with its old translation, which msgmerge takes from the first old
      // message of the msgid.
      {"the text before a copy changes",
       {"Hello there.", "Yes.", "No.", "Yes."},
       {{"Hello, friend.", "?", true}, {"Yes.", "T2", true}, {"No.", "T3"}, {"Yes.", "T4"}}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    writeRepeatClass(dir, c.before);
    ASSERT_EQ(run(dir, Z4PO_PATH, {"export", "-o", "fr.po"}).exitStatus, 0) << c.name;
    // Each message translated T1, T2... in file order, the header left.
    ASSERT_EQ(z4test::runHostProgram(
                  dir, "perl",
                  {"-pi", "-e",
                   R"(if (/^msgstr ""$/ && $seen++) { $n++; $_ = "msgstr \"T$n\"\n"; })", "fr.po"})
                  .exitStatus,
              0);
    std::vector<std::string> texts;
    for (const After& a : c.after) texts.push_back(a.text);
    const std::vector<std::int32_t> at = writeRepeatClass(dir, texts);
    ASSERT_EQ(run(dir, Z4PO_PATH, {"export", "-o", "new.pot"}).exitStatus, 0) << c.name;
    const auto merged = z4test::runHostProgram(
        dir, "msgmerge", {"--previous", "--no-wrap", "-q", "-o", "merged.po", "fr.po", "new.pot"});
    ASSERT_EQ(merged.exitStatus, 0) << merged.output;
    std::map<std::string, Merged> byAddress;
    for (const Merged& m : mergedMessages(dir.read("merged.po"))) byAddress[m.address] = m;
    ASSERT_EQ(byAddress.size(), c.after.size()) << c.name << "\n" << dir.read("merged.po");
    std::string listing = dir.read("0044.txt");
    for (std::size_t n = 0; n < c.after.size(); ++n) {
      const After& want = c.after[n];
      const Merged& m = byAddress["0044:" + z4::hex(at[n])];
      const std::string where = std::string(c.name) + ", string " + std::to_string(n + 1);
      EXPECT_EQ(m.id, want.text) << where;
      EXPECT_EQ(m.fuzzy, want.fuzzy) << where;
      if (want.str != "?") {
        EXPECT_EQ(m.str, want.str) << where;
      }
      // Only a translation that is not fuzzy reaches the listing; the rest
      // keeps the patched text.
      if (!want.fuzzy && !want.str.empty()) {
        const std::string line = "|" + want.text + "\n";
        listing.replace(listing.find(line, listing.find(z4::hex(at[n]))) + 1, want.text.size(),
                        want.str);
      }
    }
    const auto imported = run(dir, Z4PO_PATH, {"import", "merged.po"});
    EXPECT_EQ(imported.exitStatus, 0) << c.name << "\n" << imported.output;
    EXPECT_EQ(dir.read("0044.txt"), listing) << c.name;
  }
}

}  // namespace
}  // namespace z4po
