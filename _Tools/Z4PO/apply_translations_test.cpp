// The import stage of one class, on a class file and its listing read from
// a small folder: what becomes of each message and of the listing.
#include "apply_translations.h"

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "class_builder.h"
#include "files.h"

namespace z4po {
namespace {

// A class 0044 decompiled in a fresh folder, read as import reads it, with
// the tables of the folder, which is the current one while it lives.
struct Decompiled {
  z4test::TempDir dir;
  std::optional<z4test::InFolder> inFolder;
  z4::Outcome<ClassTexts> texts;
  std::optional<GameTables> tables;
};
void decompile(const std::string& classFile, Decompiled& into) {
  into.dir.write("0044.cls", classFile);
  ASSERT_EQ(z4test::runProgram(into.dir, Z4DEC_PATH, {"0044.cls"}).exitStatus, 0);
  into.inFolder.emplace(into.dir.path());
  into.texts = readClass("0044.cls");
  ASSERT_TRUE(into.texts.ok()) << into.texts.report();
  std::ostringstream ignored;
  into.tables = loadGameTables(ignored);
  ASSERT_TRUE(into.tables);
}

// One PO entry as a table row gives it. The test loop turns it into a PoMessage and a Placed that
// points at it, so a row needs only the fields that differ between cases.
struct Message {
  std::size_t copy;  // which string with the msgid, from 1
  std::string id;
  std::string str;
  bool fuzzy = false;
};

struct Case {
  const char* what;
  std::vector<Message> messages;
  // A translation that is accepted leaves this all zero and shows up in toWrite instead, because
  // it counts as written only once the caller has written the listing.
  std::array<std::size_t, 5> fates;  // by Fate
  std::size_t toWrite;
  // Also decides whether a listing is expected at all: when empty, the import must return none.
  std::string newLines;  // the listing lines that change, as they read after
  std::string said;      // a piece of the messages; empty: none
};

TEST(ApplyTranslations, EachMessageAndTheListing) {
  z4test::ClassBuilder b;
  b.routineStart().string("Door.").string("Yes.").string("Yes.");
  Decompiled cls;
  ASSERT_NO_FATAL_FAILURE(decompile(b.build(), cls));
  using A = std::array<std::size_t, 5>;  // written, unchanged, untranslated, fuzzy, refused
  const std::vector<Case> cases = {
      {"a translation", {{1, "Door.", "Porte."}}, A{0, 0, 0, 0, 0}, 1, "|Porte.\n", ""},
      {"the second copy", {{2, "Yes.", "Oui."}}, A{0, 0, 0, 0, 0}, 1, "|Oui.\n", ""},
      {"untranslated and fuzzy",
       {{1, "Door.", ""}, {1, "Yes.", "Oui.", true}},
       A{0, 0, 1, 1, 0},
       0,
       "",
       ""},
      {"the text as it is", {{1, "Door.", "Door."}}, A{0, 1, 0, 0, 0}, 0, "", ""},
      {"no such msgid",
       {{1, "Window.", "Fenêtre."}},
       A{0, 0, 0, 0, 1},
       0,
       "",
       "no string of class 0044 has this msgid"},
      {"a copy too many",
       {{3, "Yes.", "Oui."}},
       A{0, 0, 0, 0, 1},
       0,
       "",
       "class 0044 has 2 strings with this msgid, not 3"},
      {"a line feed", {{1, "Door.", "Por\nte."}}, A{0, 0, 0, 0, 1}, 0, "", "holds a line feed"},
      {"one string twice",
       {{1, "Door.", "Porte."}, {1, "Door.", "Porte!"}},
       A{0, 0, 0, 0, 1},
       1,
       "|Porte.\n",
       "keep one of the two"},
  };
  for (const Case& c : cases) {
    std::vector<PoMessage> messages(c.messages.size());
    std::vector<Placed> placed;
    for (std::size_t i = 0; i < c.messages.size(); ++i) {
      messages[i].context = "0044";
      messages[i].hasContext = true;
      messages[i].id = c.messages[i].id;
      messages[i].str = c.messages[i].str;
      messages[i].fuzzy = c.messages[i].fuzzy;
      messages[i].line = static_cast<int>(10 * (i + 1));
      Placed p{&messages[i], Lookup::kText};
      p.copy = c.messages[i].copy;
      placed.push_back(p);
    }
    const z4::Outcome<TranslatedClass> applied =
        applyTranslations(cls.texts.value(), 0x44, placed, *cls.tables, "fr.po");
    EXPECT_TRUE(applied.ok()) << c.what << ": " << applied.report();
    EXPECT_EQ(applied.value().messages, c.fates) << c.what;
    EXPECT_EQ(applied.value().toWrite, c.toWrite) << c.what;
    if (c.said.empty()) {
      EXPECT_EQ(applied.messages, "") << c.what;
    } else {
      EXPECT_NE(applied.messages.find(": error: "), std::string::npos) << c.what;
      EXPECT_NE(applied.messages.find(c.said), std::string::npos)
          << c.what << ": " << applied.messages;
    }
    // The listing changes in the lines translated, and nowhere else.
    const std::string before = cls.dir.read("0044.txt");
    EXPECT_EQ(applied.value().listing.has_value(), !c.newLines.empty()) << c.what;
    if (applied.value().listing) {
      const std::string& after = *applied.value().listing;
      EXPECT_NE(after.find(c.newLines), std::string::npos) << c.what << ":\n" << after;
      const auto lines = [](const std::string& text) {
        std::vector<std::string> split;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) split.push_back(line);
        return split;
      };
      const std::vector<std::string> was = lines(before);
      const std::vector<std::string> is = lines(after);
      ASSERT_EQ(was.size(), is.size()) << c.what;
      std::size_t changed = 0;
      for (std::size_t i = 0; i < was.size(); ++i) changed += was[i] != is[i] ? 1 : 0;
      EXPECT_EQ(changed, c.toWrite) << c.what;
    }
  }
}

// A string named by its copy of a msgid is that copy in listing order,
// among copies of other texts between them.
TEST(ApplyTranslations, TheCopyOfAText) {
  z4test::ClassBuilder b;
  b.routineStart().string("Yes.").string("No.").string("Yes.").string("No.").string("Yes.");
  Decompiled cls;
  ASSERT_NO_FATAL_FAILURE(decompile(b.build(), cls));
  // The texts of the class's string lines, in order.
  const auto stringsOf = [](const std::string& listing) {
    std::string texts;
    std::istringstream in(listing);
    for (std::string line; std::getline(in, line);) {
      const std::size_t bar = line.rfind('|');
      const std::string text = bar == std::string::npos ? "" : line.substr(bar + 1);
      if (text == "Yes." || text == "No." || text == "T") texts += text + " ";
    }
    return texts;
  };
  const struct {
    std::string id;
    std::size_t copy;
    std::string strings;
  } cases[] = {
      {"Yes.", 1, "T No. Yes. No. Yes. "},
      {"Yes.", 2, "Yes. No. T No. Yes. "},
      {"Yes.", 3, "Yes. No. Yes. No. T "},
      {"No.", 2, "Yes. No. Yes. T Yes. "},
  };
  for (const auto& c : cases) {
    PoMessage message;
    message.context = "0044";
    message.hasContext = true;
    message.id = c.id;
    message.str = "T";
    message.line = 10;
    Placed place{&message, Lookup::kText};
    place.copy = c.copy;
    const z4::Outcome<TranslatedClass> applied =
        applyTranslations(cls.texts.value(), 0x44, {place}, *cls.tables, "fr.po");
    ASSERT_TRUE(applied.value().listing) << c.id << c.copy << ": " << applied.messages;
    EXPECT_EQ(stringsOf(*applied.value().listing), c.strings) << c.id << " " << c.copy;
  }
}

// The warnings of a translation's escapes: the same escapes in the same
// order say nothing, whatever text lies between them; any other sequence is
// named, down to one escape more of a byte the msgid holds.
TEST(ApplyTranslations, EscapesOfTheTranslation) {
  z4test::ClassBuilder b;
  b.routineStart().string(
      "A\x01"
      "B\x02"
      "C");
  Decompiled cls;
  ASSERT_NO_FATAL_FAILURE(decompile(b.build(), cls));
  const std::string at = "fr.po:10: warning: 0044: the translation ";
  const std::string control = "; the byte it stands for is likely a control code of the game.\n";
  const struct {
    const char* str;
    std::string said;
  } cases[] = {
      {"xA{x01}yyB{x02}", ""},
      {"{x01}{x02}", ""},
      {"{x02}A{x01}",
       at + "holds the escapes of its msgid in another order; the bytes they stand for are "
            "likely control codes of the game.\n"},
      {"A{x01}B", at + "drops an escape {x02} of its msgid" + control},
      {"B{x02}", at + "drops an escape {x01} of its msgid" + control},
      {"A{x01}B{x02}{x03}", at + "adds an escape {x03}, which its msgid does not hold" + control},
      {"{x01}{x01}{x02}", at + "adds an escape {x01}, which its msgid does not hold" + control},
  };
  for (const auto& c : cases) {
    PoMessage message;
    message.context = "0044";
    message.hasContext = true;
    message.id = "A{x01}B{x02}C";
    message.str = c.str;
    message.line = 10;
    const std::vector<Placed> placed = {Placed{&message, Lookup::kText}};
    const z4::Outcome<TranslatedClass> applied =
        applyTranslations(cls.texts.value(), 0x44, placed, *cls.tables, "fr.po");
    EXPECT_TRUE(applied.ok()) << c.str << ": " << applied.report();
    EXPECT_EQ(applied.value().toWrite, 1U) << c.str << ": " << applied.messages;
    EXPECT_EQ(applied.messages, c.said) << c.str;
  }
}

// A listing refused as a whole: its refusal holds what refuses the listing
// and no more, and the refusals of single messages stay with the messages,
// so that each is printed once.
TEST(ApplyTranslations, TheRefusalOfTheListingApartFromThoseOfItsMessages) {
  // CR LF line ends keep a text's last CR, and refuse nothing.
  if (z4test::testingWindowsPrograms()) GTEST_SKIP();
  Decompiled cls;
  ASSERT_NO_FATAL_FAILURE(
      decompile(z4test::ClassBuilder().string("a\rb").string("c\rd").build(), cls));
  // Both lines would end in CR; a third message names no string.
  const struct {
    const char* context;
    Lookup lookup;
    std::int32_t address;
    const char* id;
    const char* str;
  } table[] = {
      {"0044:0080", Lookup::kAddress, 0x80, "a{x0D}b", "xy{x0D}"},
      {"0044", Lookup::kText, 0, "Window.", "Fen\xC3\xAAtre."},
      {"0044:0087", Lookup::kAddress, 0x87, "c{x0D}d", "zw{x0D}"},
  };
  PoMessage messages[std::size(table)];
  std::vector<Placed> placed;
  for (std::size_t i = 0; i < std::size(table); ++i) {
    messages[i].context = table[i].context;
    messages[i].hasContext = true;
    messages[i].id = table[i].id;
    messages[i].str = table[i].str;
    messages[i].line = static_cast<int>(10 * (i + 1));
    Placed p{&messages[i], table[i].lookup};
    p.address = table[i].address;
    placed.push_back(p);
  }
  const z4::Outcome<TranslatedClass> applied =
      applyTranslations(cls.texts.value(), 0x44, placed, *cls.tables, "fr.po");
  EXPECT_FALSE(applied.ok());
  EXPECT_EQ(applied.messages,
            "fr.po:20: error: 0044: no string of class 0044 has this msgid (the PO file was made "
            "from another version of the game); update the PO file with msgmerge and a fresh "
            "template from z4po export.\n");
  const std::string endsInCr =
      ": the text ends in {x0D}, as would every line of 0044.txt, which then reads back as CR "
      "LF line ends and loses those CRs; at least one text of class 0044 must not end in "
      "{x0D}.\n";
  EXPECT_EQ(applied.refusal, "fr.po:10: error: 0044:0080" + endsInCr +
                                 "fr.po:30: error: 0044:0087" + endsInCr +
                                 "Error: 0044.txt was left as it was: 3 of its 3 messages were "
                                 "refused.\n");
  using A = std::array<std::size_t, 5>;  // written, unchanged, untranslated, fuzzy, refused
  EXPECT_EQ(applied.valueEvenIfRefused().messages, (A{0, 0, 0, 0, 3}));
  EXPECT_EQ(applied.valueEvenIfRefused().toWrite, 0U);
  EXPECT_FALSE(applied.valueEvenIfRefused().listing);
}

}  // namespace
}  // namespace z4po
