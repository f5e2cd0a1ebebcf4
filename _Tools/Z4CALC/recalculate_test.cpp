/*
 * Checks recalculateAddresses in two ways: against small listings whose results are worked out by
 * hand, and against a slow second implementation on random tables. The listing tests go through
 * recalc, which parses a text, recalculates it and formats the result, so they compare whole
 * listings and messages; the tests after them look at single fields. literalPhases walks the
 * entries anew for each sum and serves as the reference for the random comparison, so a change to
 * the rules of a phase has to be made there too.
 */
#include "recalculate.h"

#include <gtest/gtest.h>

#include <random>

#include "format/class_layout.h"

namespace z4calc {
namespace {

// After a refusal listing stays empty and messages holds the errors, so a test can tell a refused
// class from one that came out unchanged.
struct Recalculated {
  std::string listing;
  std::string messages;
  bool ok;
};

Recalculated recalc(const std::string& listing, std::int32_t classNumber = 0x44) {
  const z4::Outcome<z4::EntryTable> read = z4::parseListing(listing, "test.txt");
  // EXPECT and not ASSERT, since gtest's fatal assertions need a function that returns void; a
  // listing that does not parse is reported here and the helper goes on.
  EXPECT_TRUE(read.ok()) << read.report();
  const z4::Outcome<z4::EntryTable> report = recalculateAddresses(read.value(), classNumber);
  std::string written;
  if (report.ok()) {
    for (const auto& e : report.value()) written += z4::formatListingLine(e);
  }
  return {written, report.report(), report.ok()};
}

// The string at 0085 grows by 7 (12 characters against 0005). The jump at 0082 reaches to 0092 and
// crosses it, so 0010 becomes 0017; the routine at 008E and the call of it move to 0095. The
// backward jump at 0095 has its bound at 0081, crosses the string too and drops from FFED to FFE6.
TEST(RecalculateAddresses, TheWorkedExample) {
  const auto result = recalc(
      "01|0080|0080\n03|0082|0010\n02|0085|0005|Hello, world\n01|008E|008E\n"
      "05|0090|0044:008E\n04|0095|FFED\n");
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.messages, "");
  EXPECT_EQ(result.listing,
            "01|0080|0080\n03|0082|0017\n02|0085|0005|Hello, world\n01|008E|0095\n"
            "05|0090|0044:0095\n04|0095|FFE6\n");
}

struct PhaseCase {
  const char* name;
  std::string listing;
  std::string expected;
};

// The bounds are strict. A jump at 0080 with offset 0003 has its bound at 0083 and leaves out the
// string lying there. A backward jump at 008C with FFF0 has its bound at 007B, takes in the string
// at 0083 that shrank by 3, and becomes FFF3.
TEST(RecalculateAddresses, EdgesOfTheWalks) {
  const PhaseCase cases[] = {
      {"nothing changed", "01|0080|0080\n03|0082|0010\n02|0085|0003|abc\n07|008C|0044:0080|0020\n",
       "01|0080|0080\n03|0082|0010\n02|0085|0003|abc\n07|008C|0044:0080|0020\n"},
      {"shortened string: forward smaller, backward larger",
       "03|0080|0010\n02|0083|0005|ab\n04|008C|FFF0\n",
       "03|0080|000D\n02|0083|0005|ab\n04|008C|FFF3\n"},
      {"next entry at the forward bound: offset kept", "03|0080|0003\n02|0083|0001|abc\n",
       "03|0080|0003\n02|0083|0001|abc\n"},
      {"backward bound below the first entry takes every entry before",
       "02|0080|0001|abc\n02|0085|0001|ab\n04|0090|FF00\n",
       "02|0080|0001|abc\n02|0085|0001|ab\n04|0090|FEFD\n"},
      {"string exactly at the backward bound is not summed",
       // bound = 0090 + FFF5 - 10001 = 0084
       "02|0084|0001|abc\n04|0090|FFF5\n", "02|0084|0001|abc\n04|0090|FFF5\n"},
      {"type 10 with a high offset is forward and sums every string after it",
       "10|0080|8000\n02|0085|0001|abc\n02|1000|0001|ab\n",
       "10|0080|8003\n02|0085|0001|abc\n02|1000|0001|ab\n"},
      {"out-of-range jump with a negative target bound sums every string",
       // bound = 0090 + 0010 - FFFD < 0: unsigned, above every address
       "02|0080|0001|ab\n08|0090|0010\n02|00A0|0001|abcd\n",
       "02|0080|0001|ab\n08|0090|0013\n02|00A0|0001|abcd\n"},
      {"out-of-range jump past the end keeps its target",
       // before = +1 (string at 0080); reach covers both strings (+4)
       "02|0080|0001|ab\n09|0090|7000\n02|00A0|0001|abcd\n",
       "02|0080|0001|ab\n09|0090|7003\n02|00A0|0001|abcd\n"},
      {"first routine start keeps its value; a call of another class is not moved here",
       "01|0080|0080\n02|0082|0001|abc\n01|0088|0088\n05|008A|0045:0088\n",
       "01|0080|0080\n02|0082|0001|abc\n01|0088|008A\n05|008A|0045:0088\n"},
      {"routine A moving onto B's old address: a call of A keeps A's new value",
       "02|0080|0001|abc\n01|0086|0086\n01|0088|0088\n05|008A|0044:0086\n06|0090|0044:0088\n",
       "02|0080|0001|abc\n01|0086|0088\n01|0088|008A\n05|008A|0044:0088\n"
       "06|0090|0044:008A\n"},
      {"phase 3 takes the first routine start at the address that moved",
       // Two lines claim 0086: the first did not move, the second did.
       "01|0086|0086\n02|0088|0001|abc\n01|0086|0086\n05|0090|0044:0086\n",
       "01|0086|0086\n02|0088|0001|abc\n01|0086|0088\n05|0090|0044:0088\n"},
      {"spans grow by the strings from the routine on",
       "01|0080|0080\n02|0082|0001|abc\n07|0090|0044:0080|0010\n02|00A0|0001|abcd\n",
       "01|0080|0080\n02|0082|0001|abc\n07|0090|0044:0080|0012\n02|00A0|0001|abcd\n"},
      {"span of a routine above every entry is kept", "02|0082|0001|abc\n07|0090|0045:9000|0010\n",
       "02|0082|0001|abc\n07|0090|0045:9000|0010\n"},
  };
  for (const PhaseCase& c : cases) {
    // The class is 0044 by default, so operands with 0045 stand for another class and have to come
    // out as they went in.
    const auto result = recalc(c.listing);
    EXPECT_EQ(result.listing, c.expected) << c.name;
    EXPECT_EQ(result.messages, "") << c.name;
  }
}

// Two rules are held here: a value stays within 0000 to FFFF, and a jump of type 3 or 4 stays on
// its side of 7FFF/8000, because that side decides its direction. A string grown by 19 takes 7FF0
// to 8003, which is in range but still refused.
TEST(RecalculateAddresses, RefusesValuesTheListingCannotCarry) {
  const std::pair<std::string, std::string> cases[] = {
      // 8000 is the first backward offset; a growth of +1 behind it would
      // make it forward.
      {"02|0080|0001|ab\n04|0090|8000\n",
       "Error: class 0044, entry at [0090]: jump offset 8000 would become 7FFF and change "
       "direction; no .txt.new written.\n"},
      // 7FFF is the last forward offset; it moves like any other forward jump.
      {"04|0080|7FFF\n02|0083|0001|ab\n",
       "Error: class 0044, entry at [0080]: jump offset 7FFF would become 8000 and change "
       "direction; no .txt.new written.\n"},
      {"03|0080|7FF0\n02|0083|0001|" + std::string(20, 'x') + "\n",
       "Error: class 0044, entry at [0080]: jump offset 7FF0 would become 8003 and change "
       "direction; no .txt.new written.\n"},
      // Bound 007F: the string at 0088 shrank by 16.
      {"02|0088|0010|\n04|0090|FFF0\n",
       "Error: class 0044, entry at [0090]: new offset 10000 leaves 0000 to FFFF; no .txt.new "
       "written.\n"},
      {"01|0080|0080\n02|0082|0003|\n01|0083|0001\n",
       "Error: class 0044, entry at [0083]: new routine value -0002 leaves 0000 to FFFF; no "
       ".txt.new written.\n"},
      {"02|0080|0005|\n07|0090|0044:0080|0001\n",
       "Error: class 0044, entry at [0090]: new span -0004 leaves 0000 to FFFF; no .txt.new "
       "written.\n"},
      // One message for each value: the routine value and the call that takes it.
      {"01|0080|0080\n02|0082|0003|\n01|0083|0001\n05|0090|0044:0083\n",
       "Error: class 0044, entry at [0083]: new routine value -0002 leaves 0000 to FFFF; no "
       ".txt.new written.\n"
       "Error: class 0044, entry at [0090]: new routine operand -0002 leaves 0000 to FFFF; no "
       ".txt.new written.\n"},
  };
  for (const auto& [listing, message] : cases) {
    const auto result = recalc(listing);
    EXPECT_FALSE(result.ok) << listing;
    EXPECT_EQ(result.messages, message) << listing;
  }
}

// The upper limit is inclusive: the string grows by 1 in both listings and takes FFFE to FFFF.
// Type 10 is forward at any offset, so it has no change of direction to be refused for.
TEST(RecalculateAddresses, ValuesOfExactlyFFFFFit) {
  // A routine moved to FFFF and a type-10 offset grown to FFFF.
  auto read = z4::parseListing("02|0080|0001|ab\n01|FFFE|FFFE\n", "x");
  auto report = recalculateAddresses(read.value(), 0x44);
  EXPECT_TRUE(report.ok()) << report.report();
  EXPECT_EQ(report.value()[1].routine, 0xFFFF);
  read = z4::parseListing("10|0080|FFFE\n02|0085|0001|ab\n", "x");
  report = recalculateAddresses(read.value(), 0x44);
  EXPECT_TRUE(report.ok()) << report.report();
  EXPECT_EQ(report.value()[0].offset, 0xFFFF);
}

// With a stated length of 0 the whole text is growth, here 3. The jump's bound is 0084, just past
// the string's address, so the string counts: 4 becomes 7, and the routine moves from 0087 to
// 008A.
TEST(RecalculateAddresses, FilledEmptyStringMovesTheJumpsAcrossIt) {
  auto read = z4::parseListing("03|0080|0004\n02|0083|0000|abc\n01|0087|0087\n", "x");
  const auto report = recalculateAddresses(read.value(), 0x44);
  EXPECT_TRUE(report.ok());
  EXPECT_EQ(report.report(), "");
  EXPECT_EQ(report.value()[0].offset, 7);
  EXPECT_EQ(report.value()[2].routine, 0x8A);
}

// The bound is 807F, so the string that shrank by 1 is crossed.
TEST(RecalculateAddresses, ForwardJumpOf7FFFMovesWithTheStringsItCrosses) {
  auto read = z4::parseListing("03|0080|7FFF\n02|0083|0003|ab\n", "x");
  const auto report = recalculateAddresses(read.value(), 0x44);
  EXPECT_TRUE(report.ok()) << report.report();
  EXPECT_EQ(report.value()[0].offset, 0x7FFE);
}

TEST(RecalculateAddresses, SpanIsMeasuredFromTheRoutineTheOriginalNames) {
  // The string before the routine grows by 8, so the routine moves from 0090
  // to 0098; the span still covers the strings at 0092 and 00A0 only, as it
  // did in the original class.
  auto read = z4::parseListing(
      "02|0080|0002|abcdefghij\n07|0086|0044:0090|0014\n01|0090|0090\n02|0092|0002|a\n"
      "02|00A0|0002|abcd\n02|00A8|0001|xyz\n07|00B0|0045:0090|0014\n",
      "x");
  const auto report = recalculateAddresses(read.value(), 0x44);
  EXPECT_TRUE(report.ok()) << report.report();
  EXPECT_EQ(report.value()[1].routine, 0x98);
  // The window runs from 0090 up to, but not including, 00A4, which leaves out the string at 00A8.
  // Of the two inside, one shrinks by 1 and the other grows by 2.
  EXPECT_EQ(report.value()[1].span, 0x14 - 1 + 2);
  // A spawn into another class is measured over that class's listing.
  EXPECT_EQ(report.value()[6].routine, 0x90);
  EXPECT_EQ(report.value()[6].span, 0x14);
}

// The phases as written, walk by walk, to hold the fast version against.
z4::EntryTable literalPhases(z4::EntryTable t, std::int32_t classNumber) {
  const auto n = static_cast<std::ptrdiff_t>(t.size());
  // Growth of entry k: negative for a shortened string, 0 for an entry that is no string, so a
  // walk can add up whatever it passes.
  auto g = [&](std::ptrdiff_t k) -> std::int64_t {
    const auto& e = t[static_cast<std::size_t>(k)];
    return e.type == 2 ? e.textLength() - e.length : 0;
  };
  auto addr = [&](std::ptrdiff_t k) {
    return std::int64_t{t[static_cast<std::size_t>(k)].address};
  };
  // Phase 1 reads addresses, growths and the entry's own offset, none of which another entry's
  // turn changes, so the order of the entries' turns does not matter.
  for (std::ptrdiff_t i = 0; i < n; ++i) {
    auto& e = t[static_cast<std::size_t>(i)];
    const std::int64_t a = e.address;
    const std::int64_t o = e.offset;
    std::int64_t sum = 0;
    // Type 10 is forward whatever its offset. The walk ends at the first address at or past the
    // bound, even if an unordered listing has a lower address further on.
    if (((e.type == 3 || e.type == 4) && o <= 0x7FFF) || e.type == 10) {
      for (std::ptrdiff_t j = i + 1; j < n && addr(j) < a + o; ++j) sum += g(j);
      e.offset = static_cast<std::int32_t>(o + sum);
    } else if (e.type == 3 || e.type == 4) {
      // 65537 is 10001 in hex, so 0095 with FFED gives the bound 0081. More text to jump back over
      // means a smaller offset, hence the subtraction below.
      for (std::ptrdiff_t j = i - 1; j >= 0 && addr(j) > a + o - 65537; --j) sum += g(j);
      e.offset = static_cast<std::int32_t>(o - sum);
    } else if (e.type == 8 || e.type == 9) {
      // For types 8 and 9 the growth below the bound is added and the growth in front of the jump
      // itself is taken off again.
      std::int64_t before = 0;
      for (std::ptrdiff_t j = 0; j < n && addr(j) < a; ++j) before += g(j);
      // At 0090 an offset of 7000 gives a negative sum, which as an unsigned number lies above all
      // addresses, so the walk takes every string; FF00 gives the plain bound FF90.
      const auto bound = static_cast<std::uint32_t>(o <= 32766 ? a + o - 65533 : a + o);
      for (std::ptrdiff_t j = 0; j < n && static_cast<std::uint32_t>(addr(j)) < bound; ++j) {
        sum += g(j);
      }
      e.offset = static_cast<std::int32_t>(o - before + sum);
    }
  }
  // Phase 2 goes by place in the listing, not by address: a routine start moves by the growth of
  // all strings listed before it.
  for (std::ptrdiff_t i = 0; i < n; ++i) {
    std::int64_t sum = 0;
    for (std::ptrdiff_t j = 0; j < i; ++j) sum += g(j);
    auto& e = t[static_cast<std::size_t>(i)];
    if (e.type == 1) e.routine = static_cast<std::int32_t>(e.routine + sum);
  }
  // Must be copied before phase 3 rewrites the operands, since phase 4 measures a span from the
  // routine the spawn named at first.
  std::vector<std::int32_t> originalRoutines;
  for (const auto& e : t) originalRoutines.push_back(e.routine);
  for (auto& e : t) {
    if ((e.type < 5 || e.type > 7) || e.classNumber != classNumber) continue;
    for (const auto& r : t) {
      if (r.type == 1 && r.address == e.routine && r.routine != r.address) {
        e.routine = r.routine;
        // Without this stop the new operand could match a further routine: with 0086 moved to 0088
        // and 0088 to 008A, a call of 0086 would end at 008A.
        break;
      }
    }
  }
  for (std::size_t i = 0; i < t.size(); ++i) {
    auto& e = t[i];
    if (e.type != 7 || e.classNumber != classNumber) continue;
    const std::int64_t r = originalRoutines[i];
    std::ptrdiff_t j = 0;
    while (j < n && addr(j) < r) ++j;
    if (j == n) continue;
    std::int64_t sum = 0;
    // The span is written only after the walk, so the window keeps its original end: routine 0080
    // with span 0010 takes strings below 0090.
    for (; j < n && addr(j) < r + e.span; ++j) sum += g(j);
    e.span = static_cast<std::int32_t>(e.span + sum);
  }
  return t;
}

TEST(RecalculateAddresses, SameNumbersAsTheLiteralWalks) {
  // The fixed seed and plain remainders, in place of library distributions, give the same tables
  // on every run, so a failing round can be repeated.
  std::mt19937 random(1234);
  const int types[] = {1, 2, 2, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  for (int round = 0; round < 400; ++round) {
    z4::EntryTable entries;
    std::int32_t address = 0x80;
    // May be 0, so the empty table is covered as well.
    const std::size_t n = random() % 30;
    for (std::size_t k = 0; k < n; ++k) {
      z4::ListingEntry e;
      e.type = types[random() % std::size(types)];
      // Now and then out of order, as a hand-edited listing may be.
      address = (round % 5 == 0 && random() % 4 == 0)
                    ? static_cast<std::int32_t>(0x80 + random() % 200)
                    : address + static_cast<std::int32_t>(1 + random() % 12);
      e.address = address;
      e.length = static_cast<std::int32_t>(random() % 6);
      e.text.assign(random() % 9, 't');
      // About a third of the offsets are high, which makes jumps of type 3 and 4 backward; the
      // others are short forward ones.
      e.offset = random() % 3 == 0 ? static_cast<std::int32_t>(0xFF00 + random() % 256)
                                   : static_cast<std::int32_t>(random() % 120);
      e.classNumber = random() % 2 == 0 ? 0x44 : 0x45;
      e.routine = static_cast<std::int32_t>(0x80 + random() % 200);
      e.span = static_cast<std::int32_t>(random() % 60);
      // A routine start begins with its own address as its value; phase 3 takes a difference
      // between the two as the sign that it moved.
      if (e.type == 1) e.routine = e.address;
      entries.push_back(e);
    }
    const z4::EntryTable expected = literalPhases(entries, 0x44);
    // The numbers are those of the walks even where a value leaves its range
    // and the recalculation is refused.
    entries = recalculateAddresses(entries, 0x44).valueEvenIfRefused();
    for (std::size_t k = 0; k < n; ++k) {
      EXPECT_EQ(entries[k].offset, expected[k].offset) << "round " << round << " entry " << k;
      EXPECT_EQ(entries[k].routine, expected[k].routine) << "round " << round << " entry " << k;
      EXPECT_EQ(entries[k].span, expected[k].span) << "round " << round << " entry " << k;
    }
  }
}

}  // namespace
}  // namespace z4calc
