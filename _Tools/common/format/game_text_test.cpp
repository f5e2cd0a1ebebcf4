/*
 * Checks both directions of the text conversion. The first test runs gameBytesOfText over a list
 * of cases and holds gameBytesInPlace against it on each one. The other two test listingTextFor,
 * first on a small table worked out by hand, then on random tables, where substituting its text
 * must give the bytes back except for those it reports as unreachable.
 */
#include "format/game_text.h"

#include <gtest/gtest.h>

#include <random>

namespace z4 {
namespace {

// Each line holds the code in hex, a space and the character. EXPECT_TRUE only records a failure
// and goes on, so value() is still called on a refused table.
CharacterTable tableOf(std::string_view lines) {
  const z4::Outcome<CharacterTable> read = parseCharacterTable(lines);
  EXPECT_TRUE(read.ok()) << read.report();
  return read.value();
}

CharMap mapOf(std::string_view lines) {
  const z4::Outcome<CharMap> read = parseCharMap(lines, "charmap.txt");
  EXPECT_TRUE(read.ok()) << read.report();
  return read.value();
}

TEST(GameBytesOfText, TheCharmapEncodingWithOrWithoutTheTable) {
  // '#' and é both lead to 82, '~' and ñ both to A4, so a text typed through the table and one
  // saved as UTF-8 must end in the same bytes. Only the charmap gives E0.
  const CharacterTable table = tableOf("82 #\nA4 ~\n");
  const CharacterTable none;
  const CharMap map = mapOf("82=\xC3\xA9\nA4=\xC3\xB1\nE0=\xC3\xA0\n");
  struct Case {
    const char* name;
    std::string text;
    std::string classText;
    const CharacterTable* table;
    const CharMap* map;
    std::string bytes;  // empty: refused with `refusal`
    std::string refusal;
  };
  // Some literals are split after a hex escape because a following 'a' or 'e' would be read as one
  // more hex digit.
  const Case cases[] = {
      {"typed through table.txt", "Caf# ma~ana", "Cafe", &table, &map,
       "Caf\x82 ma\xA4"
       "ana",
       ""},
      {"8-bit text as it is", "Caf\x82", "Cafe", &table, nullptr, "Caf\x82", ""},
      {"saved as UTF-8",
       "ferm\xC3\xA9"
       "e \xC3\xA0 cl\xC3\xA9 #",
       "x", &table, &map,
       "ferm\x82"
       "e \xE0 cl\x82 \x82",
       ""},
      {"saved as UTF-8, no table", "\xC3\xB1#", "x", &none, &map, "\xA4#", ""},
      {"the class's own UTF-8 bytes stay", "\xC3\xA9t\xC3\xA9 #", "\xC3\xA9t\xC3\xA9", &table,
       nullptr, "\xC3\xA9t\xC3\xA9 \x82", ""},
      {"UTF-8 without charmap.txt",
       "ferm\xC3\xA9"
       "e \xC3\xA0",
       "x", &table, nullptr, "",
       "the text is UTF-8, as an editor saves it, with the characters \xC3\xA9 (U+00E9) and "
       "\xC3\xA0 (U+00E0), and there is no charmap.txt to say which byte of the game each "
       "character is; add charmap.txt (lines XX=c), or save the listing in the game's 8-bit "
       "encoding"},
      {"characters the map lacks", "\xC3\x9F\xC3\xA9\xC2\xA0\xC3\x9F", "x", &table, &map, "",
       "the text is UTF-8, as an editor saves it, with the characters \xC3\x9F (U+00DF) and "
       "U+00A0, which charmap.txt gives no byte of the game; add a line XX=c for each to "
       "charmap.txt, or type another"},
  };
  for (const Case& c : cases) {
    const z4::Outcome<std::string> got = gameBytesOfText(c.text, c.classText, *c.table, c.map);
    // Compared for accepted texts too, whose refusal must be empty.
    EXPECT_EQ(got.refusal, c.refusal) << c.name;
    if (got.ok()) {
      EXPECT_EQ(got.value(), c.bytes) << c.name;
    } else {
      EXPECT_THROW((void)got.value(), std::logic_error) << c.name;
    }
    // In place: the same bytes for a text not saved as UTF-8, which alone
    // it takes.
    std::string inPlace = c.text;
    const bool eightBit = gameBytesInPlace(inPlace, c.classText, *c.table);
    EXPECT_EQ(eightBit, savedAsUtf8(c.text, c.classText).empty()) << c.name;
    // A text that is not taken must come back unchanged. One that is taken was also accepted
    // above, so value() has bytes to give.
    EXPECT_EQ(inPlace, eightBit ? got.value() : c.text) << c.name;
  }
}

TEST(ListingTextFor, TheTableGivesBackEveryByteItCan) {
  // '#' (23) becomes 82 and '$' (24) becomes 23: bytes 82 and A4 are
  // themselves, 23 is given by '$'. '~' (7E) becomes A4 and '$' itself
  // becomes 23, so no character gives 7E or 24.
  const CharacterTable table = tableOf("82 #\n23 $\nA4 ~\n");
  const ListingTextFor ok = listingTextFor("\x82#a\xA4", table);
  EXPECT_EQ(ok.text, "\x82$a\xA4");  // A4 is no character of the table: itself
  EXPECT_EQ(ok.unreachable, "");
  // '#' is reached through '$', so it is not reported; '~' occurs three times but is listed once,
  // ahead of '$'.
  const ListingTextFor refused = listingTextFor("~~#~$", table);
  EXPECT_EQ(refused.unreachable, "~$");
}

TEST(ListingTextFor, SubstitutionGivesTheBytesBackOverRandomTables) {
  // The fixed seed makes every run draw the same tables and bytes, so a failure can be repeated.
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    std::string lines;
    for (int i = 0; i < 6; ++i) {
      const int code = 1 + static_cast<int>(rng() % 255);
      // A line end can't be drawn as a code, so a round may have fewer than six table lines.
      if (code == '\n' || code == '\r') continue;
      const char hex[] = "0123456789ABCDEF";
      // Code A4 is written as hex[10] and hex[4], "A4". The character lies between 21 and 7E, so
      // it is never a blank or a line end.
      lines += {hex[code >> 4], hex[code & 15], ' ', static_cast<char>(0x21 + rng() % 0x5E), '\n'};
    }
    const CharacterTable table = tableOf(lines);
    std::string bytes;
    // Bytes run from 20 to FF, so they include ones above 7E, which no table line here has as its
    // character.
    for (int i = 0; i < 40; ++i) bytes += static_cast<char>(0x20 + rng() % 0xE0);
    const ListingTextFor listing = listingTextFor(bytes, table);
    std::string back = listing.text;
    substituteCharacters(back, table);
    std::string wrong;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      // Comparing by index relies on substitution putting one byte in place of one byte.
      if (back[i] != bytes[i]) wrong += bytes[i];
    }
    // Exactly the unreachable bytes come out wrong.
    for (const char c : wrong) EXPECT_NE(listing.unreachable.find(c), std::string::npos) << lines;
    // The reverse check: without it, reporting every byte as unreachable would pass.
    for (const char c : listing.unreachable) EXPECT_NE(wrong.find(c), std::string::npos) << lines;
  }
}

}  // namespace
}  // namespace z4
