#include "doubled_backslashes.h"

#include <gtest/gtest.h>

namespace z4po {
namespace {

using Kind = ReferencedMessage::Kind;

TEST(DoubledBackslashes, UndoneOnlyWhereEveryRunIsEven) {
  EXPECT_EQ(undoubledBackslashes("a\\\\b\\\\\\\\c"), "a\\b\\\\c");
  EXPECT_EQ(undoubledBackslashes("plain"), "plain");
  EXPECT_EQ(undoubledBackslashes("a\\b"), std::nullopt);
  EXPECT_EQ(undoubledBackslashes("a\\\\\\b"), std::nullopt);
  EXPECT_EQ(undoubledBackslashes("end\\"), std::nullopt);
}

TEST(DoubledBackslashes, AMessageIsReadAgainstTheTextItsReferenceNames) {
  struct Case {
    const char* text;
    const char* id;
    const char* str;
    Kind kind;
    const char* undoubledStr;  // for kUndoubled
  };
  const Case cases[] = {
      {"Back\\slash", "Back\\slash", "Re\\tour", Kind::kAsItIs, ""},
      {"No slash", "No slash", "Sans", Kind::kAsItIs, ""},
      // csv2po doubled every backslash of both.
      {"Back\\slash", "Back\\\\slash", "Re\\\\tour \\\\\\\\", Kind::kUndoubled, "Re\\tour \\\\"},
      // The msgid shows the doubling, the translation lost one.
      {"Back\\slash", "Back\\\\slash", "Re\\tour", Kind::kRefused, ""},
      // Nothing in the msgid tells a doubled pair in the translation.
      {"No slash", "No slash", "Deux \\\\", Kind::kRefused, ""},
      {"No slash", "Another", "Autre", Kind::kOtherText, ""},
      // Doubled, but not this text.
      {"Back\\slash", "Front\\\\slash", "x", Kind::kOtherText, ""},
  };
  for (const Case& c : cases) {
    const ReferencedMessage read = readByReference(c.text, c.id, c.str);
    EXPECT_EQ(read.kind, c.kind) << c.id << " / " << c.str;
    if (c.kind == Kind::kUndoubled) {
      EXPECT_EQ(read.id, c.text);
      EXPECT_EQ(read.str, c.undoubledStr);
    }
    EXPECT_EQ(read.refusal.empty(), c.kind != Kind::kRefused) << c.id << " / " << c.str;
  }
}

TEST(DoubledBackslashes, ATranslationThatKeptItsContextIsReadAgainstItsMsgid) {
  using Read = ContextTranslation::Kind;
  struct Case {
    const char* id;
    const char* str;
    Read kind;
    const char* undoubled;  // for kUndoubled
  };
  const Case cases[] = {
      {"Back\\slash", "Re\\tour", Read::kAsItIs, ""},
      {"No slash", "Sans", Read::kAsItIs, ""},
      // The msgid's own pair, kept.
      {"Two \\\\ here", "Deux \\\\ ici", Read::kAsItIs, ""},
      // A backslash once: no tool doubled it.
      {"Back\\slash", "Un \\ et \\\\", Read::kAsItIs, ""},
      // csv2po -t: every backslash doubled, the msgid's once undone.
      {"Back\\slash", "Re\\\\tour", Read::kUndoubled, "Re\\tour"},
      {"Two \\\\ and \\ one", "\\\\ un, \\\\\\\\ deux", Read::kUndoubled, "\\ un, \\\\ deux"},
      // Undone, still not the msgid's: a translator's, or a tool's?
      {"Back\\slash", "Re\\\\tour \\\\", Read::kRefused, ""},
      {"No slash", "Deux \\\\", Read::kRefused, ""},
  };
  for (const Case& c : cases) {
    const ContextTranslation read = readWithContext(c.id, c.str);
    EXPECT_EQ(read.kind, c.kind) << c.id << " / " << c.str;
    if (c.kind == Read::kUndoubled) {
      EXPECT_EQ(read.str, c.undoubled) << c.str;
    }
    EXPECT_EQ(read.refusal.empty(), c.kind != Read::kRefused) << c.id << " / " << c.str;
  }
}

}  // namespace
}  // namespace z4po
