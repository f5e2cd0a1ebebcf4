/*
 * Checks the codec both ways: fixed strings show how escapes are spelled and refusals worded, and
 * random bytes show that decoding and then encoding loses nothing. The round trip runs on two
 * maps; the UTF-8 check is tried without one.
 */
#include "text_codec.h"

#include <gtest/gtest.h>

#include <random>

namespace z4po {
namespace {

// Since 7B has a character here, each {x7B} the tests expect comes from the escape rule, not from
// a gap in the map.
CharMap sampleMap() { return parseCharMap("E9=\xC3\xA9\nF1=\xC3\xB1\n7B={\n", "m").value(); }

TEST(DecodeText, EscapesWhatHasNoCharacter) {
  const CharMap map = sampleMap();
  // The literal is split because a hexadecimal escape takes every hex digit after it: \xF1ana
  // would read as \xF1a and then "na".
  EXPECT_EQ(decodeText("Caf\xE9 ma\xF1"
                       "ana",
                       map),
            "Caf\xC3\xA9 ma\xC3\xB1"
            "ana");
  // The length 6 is given because the second byte is zero, where a plain literal would end.
  EXPECT_EQ(decodeText(std::string("a\0b\x01\x7F\x80", 6), map), "a{x00}b{x01}{x7F}{x80}");
  // A '{' that would start an escape is escaped itself; others are not.
  EXPECT_EQ(decodeText("{x41}", map), "{x7B}x41}");
  // An x after the brace is enough: {x4} is no whole escape, yet its brace is escaped.
  EXPECT_EQ(decodeText("{xab} {x4} {y {", map), "{x7B}xab} {x7B}x4} {y {");
}

TEST(EncodeText, GivesBackEveryByteThatWasDecoded) {
  const CharMap maps[] = {asciiCharMap(), sampleMap()};
  std::mt19937 random(7);
  for (const CharMap& map : maps) {
    for (int round = 0; round < 2000; ++round) {
      std::string bytes(random() % 40, '\0');
      for (char& c : bytes) {
        // Now and then pieces that look like escapes.
        c = random() % 4 == 0 ? "{x7B}"[random() % 5] : static_cast<char>(random() % 256);
        // encodeText refuses a line feed, so one left here would fail the round trip.
        if (c == '\n') c = 'n';
      }
      const std::string text = decodeText(bytes, map);
      const auto back = encodeText(text, map);
      ASSERT_TRUE(back.ok()) << back.refusal;
      ASSERT_EQ(back.value(), bytes) << text;
    }
  }
}

TEST(EncodeText, RefusesWhatAListingCannotTake) {
  const CharMap map = sampleMap();
  // Positions count from 1: four good bytes come before the lone E9, hence "byte 5".
  const std::pair<std::string, std::string> cases[] = {
      {"na\xC3\xAFve", "the character \xC3\xAF (U+00EF) has no byte in the character map"},
      {"two\nlines", "it holds a line feed, which a listing line cannot carry"},
      {"a{x0A}b", "the escape {x0A} is a line feed, which a listing line cannot carry"},
      {"bad \xE9", "it is not UTF-8 at byte 5"},
      {"a{x7}",
       "it holds {x7}, which is no escape: an escape is {x, two upper-case "
       "hexadecimal digits and }; a { before an x is written {x7B}"},
      {"{xZZ}b",
       "it holds {xZZ}, which is no escape: an escape is {x, two upper-case "
       "hexadecimal digits and }; a { before an x is written {x7B}"},
      {"{x}",
       "it holds {x}, which is no escape: an escape is {x, two upper-case "
       "hexadecimal digits and }; a { before an x is written {x7B}"},
      {"caf{xe9}",
       "it holds {xe9}, which is no escape: an escape is {x, two upper-case "
       "hexadecimal digits and } (write {xE9}); a { before an x is written {x7B}"},
      {"{x",
       "it holds {x..., which is no escape: an escape is {x, two upper-case "
       "hexadecimal digits and }; a { before an x is written {x7B}"},
  };
  for (const auto& [text, fault] : cases) {
    const auto encoded = encodeText(text, map);
    EXPECT_FALSE(encoded.ok()) << text;
    EXPECT_EQ(encoded.refusal, fault) << text;
  }
  // {xab} has lower-case digits, so it is passed over and two bytes remain.
  EXPECT_EQ(escapesOf("a{x00}b{x7B}{xab}"), (std::vector<std::uint8_t>{0x00, 0x7B}));
  EXPECT_TRUE(sameEscapes("a{x01}b{x02}", "{x01}other {x02}"));
  EXPECT_TRUE(sameEscapes("plain {", "other {xab}"));
  EXPECT_FALSE(sameEscapes("a{x01}b{x02}", "{x02}{x01}"));
  EXPECT_FALSE(sameEscapes("a{x01}", "a"));
  EXPECT_FALSE(sameEscapes("a", "{x0D}"));
}

// Texts are looked at eight bytes at a time: a bad byte (a lone 80, an FF,
// a cut-off E9 C3) at any place of texts of any length is found where it
// is, and well-formed characters anywhere are taken.
TEST(FirstNonUtf8, FindsTheFirstBadByteAtAnyPlace) {
  // Twenty bytes make two full steps of eight and a rest of four.
  for (std::size_t length = 1; length <= 20; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      for (const char bad : {'\x80', '\xFF', '\xC3'}) {
        std::string text(length, 'a');
        text[at] = bad;
        EXPECT_EQ(firstNonUtf8(text), at + 1) << length << " " << at;
      }
      std::string good(length, 'a');
      // One byte gives way to two, so with `at` 7 the character straddles the first eight-byte
      // boundary.
      good.replace(at, 1, "\xC3\xA9");
      EXPECT_EQ(firstNonUtf8(good), 0U) << length << " " << at;
    }
  }
  EXPECT_EQ(firstNonUtf8(""), 0U);
}

}  // namespace
}  // namespace z4po
