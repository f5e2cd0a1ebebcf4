/*
 * Checks keepListedEntries with jumps worked out by hand and with random tables. The tests build
 * entries through make, hand the function a copy, and compare what comes back with their own
 * unchanged table. Entries are matched by address, so the addresses within a table must differ.
 * The fixed cases pin the bounds, the retyping and the exact report text. One random test decides
 * each jump again by scanning the whole table for strings, and the other walks the table beside
 * the kept entries to check order, texts and the sequence of reports.
 */
#include "format/jump_range.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <string>

#include "format/class_layout.h"
#include "support/numbers.h"

namespace z4 {
namespace {

// The third argument is the length for a string and the offset for every other type, so make(2,
// 0x105, 5) is a string of length 5 and make(3, 0x100, 0x10) a jump with offset 0x10.
ListingEntry make(int type, int address, int offsetOrLength = 0) {
  ListingEntry e;
  e.type = type;
  e.address = address;
  if (type == kString) {
    e.length = offsetOrLength;
  } else {
    e.offset = offsetOrLength;
  }
  return e;
}

// What the listing makes of the entries: the type each kept entry is listed
// as, by its address, and the reports.
struct Listed {
  std::map<std::int32_t, int> typeAt;
  std::string reports;
  // Nothing comes back for an entry that was left out. The lookup goes by address alone, since the
  // type may have changed.
  std::optional<int> typeOf(const ListingEntry& entry) const {
    const auto found = typeAt.find(entry.address);
    return found == typeAt.end() ? std::nullopt : std::optional<int>(found->second);
  }
};

// The table is copied into keepListedEntries, which retypes and moves entries in place, so the
// caller can still index its own table afterwards.
Listed listed(const EntryTable& entries, std::int32_t classSize) {
  Outcome<EntryTable> kept = keepListedEntries(entries, classSize);
  Listed result;
  result.reports = kept.messages;
  for (const ListingEntry& e : kept.value()) result.typeAt[e.address] = e.type;
  return result;
}

// The message is the whole text of the reports, so an empty one demands that nothing was reported.
// For a case that is not listed, typeAfter is not compared.
struct JumpCase {
  const char* name;
  EntryTable entries;  // the jump is the entry at index `jump`
  std::size_t jump;
  bool listed;
  int typeAfter;
  std::string message;
};

// A class of size 0x0200 and a jump at address 0x0100.
TEST(KeepListedEntries, DecidesWhichJumpsAreListed) {
  // Backward targets are address + offset - 0xFFFF: from 0x100, offset 0xFFF0 reaches 0xF1, so a
  // string at 0xF8 lies between and one at 0xF1 does not; 0xFEFF reaches 0 and 0xFEFE reaches -1,
  // one byte before the class. Forward, 0x7FFF reaches 0x80FF, which is 0x7EFF beyond 0x200. Type
  // 10 has no backward half: 0x8000 reaches 0x8100 and stays type 10 without a report.
  const JumpCase cases[] = {
      {"string between", {make(3, 0x100, 0x10), make(2, 0x105, 5)}, 0, true, 3, ""},
      {"empty string between: listed, it may be filled",
       {make(3, 0x100, 0x10), make(2, 0x105, 0)},
       0,
       true,
       3,
       ""},
      {"string at the target", {make(3, 0x100, 0x10), make(2, 0x110, 5)}, 0, false, 3, ""},
      {"string after the target",
       {make(3, 0x100, 0x10), make(1, 0x105), make(2, 0x111, 5)},
       0,
       false,
       3,
       ""},
      {"target at class size", {make(3, 0x100, 0x100)}, 0, true, 3, ""},
      {"7FFF is still forward",
       {make(3, 0x100, 0x7FFF)},
       0,
       true,
       8,
       "JMP or JNE shifting ADRESSES file at: [0100] by +[7EFF].\n"},
      {"past the class",
       {make(3, 0x100, 0x101)},
       0,
       true,
       8,
       "JMP or JNE shifting ADRESSES file at: [0100] by +[0001].\n"},
      {"type 4 past the class",
       {make(4, 0x100, 0x101)},
       0,
       true,
       9,
       "JMP or JNE shifting ADRESSES file at: [0100] by +[0001].\n"},
      {"zero offset", {make(3, 0x100, 0)}, 0, false, 3, "JMP or JNE shifting is: [0000].\n"},
      {"FFFF reaches the jump itself", {make(2, 0xF8, 3), make(3, 0x100, 0xFFFF)}, 1, false, 3, ""},
      {"backward over a string", {make(2, 0xF8, 3), make(3, 0x100, 0xFFF0)}, 1, true, 3, ""},
      {"backward string at the target",
       {make(2, 0xF1, 3), make(3, 0x100, 0xFFF0)},
       1,
       false,
       3,
       ""},
      {"backward down to entry 0", {make(1, 0x80), make(4, 0x100, 0xFF00)}, 1, false, 4, ""},
      {"backward to 0", {make(4, 0x100, 0xFEFF)}, 0, true, 4, ""},
      {"type 4 before the class",
       {make(4, 0x100, 0xFEFE)},
       0,
       true,
       8,
       "JMP or JNE shifting ADRESSES file at: [0100] by -[0001].\n"},
      {"type 3 before the class",
       {make(3, 0x100, 0xFEFE)},
       0,
       true,
       9,
       "JMP or JNE shifting ADRESSES file at: [0100] by -[0001].\n"},
      {"type 10 zero offset", {make(10, 0x100, 0)}, 0, false, 10, ""},
      {"type 10 with a high offset leaves the class", {make(10, 0x100, 0x8000)}, 0, true, 10, ""},
      {"type 10 over a string", {make(10, 0x100, 0x10), make(2, 0x105, 1)}, 0, true, 10, ""},
      {"type 10 past the last entry, no string",
       {make(10, 0x100, 0x50), make(1, 0x120)},
       0,
       false,
       10,
       ""},
      {"other entries are always listed", {make(2, 0x100, 0)}, 0, true, 2, ""},
      {"out-of-range types are listed", {make(8, 0x100, 0)}, 0, true, 8, ""},
  };
  for (const JumpCase& c : cases) {
    const Listed result = listed(c.entries, 0x200);
    const std::optional<int> type = result.typeOf(c.entries[c.jump]);
    EXPECT_EQ(type.has_value(), c.listed) << c.name;
    if (type) {
      EXPECT_EQ(*type, c.typeAfter) << c.name;
    }
    EXPECT_EQ(result.reports, c.message) << c.name;
  }
}

TEST(KeepListedEntries, TheWorkedMessagesOfLargeOffsets) {
  EntryTable entries{make(3, 0x100, 0x7000)};
  // The target is 0x100 + 0x7000 = 0x7100, which lies 0x5100 beyond the class size 0x2000.
  const Listed forward = listed(entries, 0x2000);
  EXPECT_EQ(forward.typeOf(entries[0]), 8);
  EXPECT_EQ(forward.reports, "JMP or JNE shifting ADRESSES file at: [0100] by +[5100].\n");
  entries = {make(3, 0x90, 0xFF00)};
  // The target is 0x90 + 0xFF00 - 0xFFFF = -0x6F. The class size plays no part in a backward jump.
  const Listed backward = listed(entries, 0x2000);
  EXPECT_EQ(backward.typeOf(entries[0]), 9);
  EXPECT_EQ(backward.reports, "JMP or JNE shifting ADRESSES file at: [0090] by -[006F].\n");
}

// The listing against its rule taken literally, over many random tables: a
// jump is listed when a string lies among the entries strictly between it
// and its bound (forward: below the target; backward: above it).
TEST(KeepListedEntries, AgreesWithAWalkOverTheEntriesBetween) {
  // The fixed seed gives the same tables on each run, so a failing round can be repeated.
  std::mt19937 random(7);
  const int types[] = {kString, kRoutineStart, kJump52, kJump51, kJump75};
  for (int round = 0; round < 300; ++round) {
    EntryTable entries;
    int address = 0x80;
    const int count = 1 + static_cast<int>(random() % 40);
    for (int k = 0; k < count; ++k) {
      // A step of 1 to 12 keeps the addresses rising and distinct, as both the function and the
      // lookup by address need.
      address += 1 + static_cast<int>(random() % 12);
      const int type = types[random() % 5];
      entries.push_back(make(type, address, static_cast<int>(random() % 0x10000)));
      // Offsets drawn from the full range mostly leave so small a class. These two lines bring
      // many targets close to the jump: 0 to 0x5F forward, and 0xFFA0 to 0xFFFF, which reach at
      // most 0x5F bytes back.
      if (random() % 3 == 0) entries.back().offset = static_cast<int>(random() % 0x60);
      if (random() % 3 == 0) entries.back().offset = 0xFFFF - static_cast<int>(random() % 0x60);
    }
    const std::int32_t classSize = address + static_cast<int>(random() % 16);
    const Listed result = listed(entries, classSize);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const ListingEntry& e = entries[i];
      const auto stringWhere = [&](auto between) {
        for (std::size_t k = 0; k < entries.size(); ++k) {
          if (entries[k].type == kString && between(k)) return true;
        }
        return false;
      };
      const std::int64_t forward = std::int64_t{e.address} + e.offset;
      const std::int64_t backward = forward - kJumpRangeBackwardBase;
      // Both comparisons are strict, so a string exactly at the target does not count as between.
      const bool stringBeforeTarget =
          stringWhere([&](std::size_t k) { return k > i && entries[k].address < forward; });
      const bool stringAfterBound =
          stringWhere([&](std::size_t k) { return k < i && entries[k].address > backward; });
      const std::optional<int> type = result.typeOf(e);
      // This type reads its whole offset as forward, so it is not split at kLastForwardJumpOffset.
      // Jumps that reach or leave an end of the class, zero offsets and a jump to itself match no
      // branch here; the fixed cases cover them.
      if (e.type == kJump75 && e.offset != 0 && forward < classSize) {
        EXPECT_EQ(type.has_value(), stringBeforeTarget) << round << " " << i;
      } else if (e.type != kJump75 && e.type != kString && e.type != kRoutineStart &&
                 e.offset != 0 && e.offset <= kLastForwardJumpOffset && forward < classSize) {
        EXPECT_EQ(type.has_value(), stringBeforeTarget) << round << " " << i;
      } else if (e.type != kJump75 && e.type != kString && e.type != kRoutineStart &&
                 e.offset > kLastForwardJumpOffset && backward > 0 && backward != e.address) {
        EXPECT_EQ(type.has_value(), stringAfterBound) << round << " " << i;
      }
    }
  }
}

// The entries kept stay in their order with their texts (a moved entry
// keeps its text), and each report belongs to a jump that leaves the class
// or has a zero offset, in table order.
TEST(KeepListedEntries, KeepsEntriesInOrderWithTheirTexts) {
  std::mt19937 random(11);
  const int types[] = {kString, kRoutineStart, kJump52, kJump51, kJump75, kCall};
  for (int round = 0; round < 300; ++round) {
    EntryTable entries;
    int address = 0x80;
    // The count may be 0, so the empty table is tried too.
    const int count = static_cast<int>(random() % 40);
    for (int k = 0; k < count; ++k) {
      address += 1 + static_cast<int>(random() % 12);
      entries.push_back(make(types[random() % 6], address, static_cast<int>(random() % 0x10000)));
      if (random() % 3 == 0) entries.back().offset = static_cast<int>(random() % 0x60);
      if (random() % 3 == 0) entries.back().offset = 0xFFFF - static_cast<int>(random() % 0x60);
      if (random() % 8 == 0) entries.back().offset = 0;
      // Neighbouring entries get different letters, so a text that ends up with the wrong entry
      // shows unless both are empty.
      entries.back().text = std::string(random() % 20, 'a' + static_cast<char>(k % 26));
    }
    // The class ends from 8 bytes before the last entry to 7 after it, so short forward jumps near
    // the end can leave it too.
    const std::int32_t classSize = address + static_cast<int>(random() % 16) - 8;
    const Outcome<EntryTable> listed = keepListedEntries(entries, classSize);
    const EntryTable& kept = listed.value();
    const std::string& reports = listed.messages;
    // Index of the next original entry not yet matched. It only moves forward, so a kept entry out
    // of order is never found and runs it to the end of the table.
    std::size_t from = 0;
    std::string expectedReports;
    for (const ListingEntry& e : kept) {
      while (from < entries.size() && entries[from].address != e.address) {
        // An entry left out: a jump that stays inside the class with no
        // string between, or a zero offset.
        EXPECT_TRUE(entries[from].type == kJump52 || entries[from].type == kJump51 ||
                    entries[from].type == kJump75)
            << round;
        // A zero offset is reported for the two-way jumps, while kJump75 is dropped silently.
        if (entries[from].offset == 0 && entries[from].type != kJump75) {
          expectedReports += "JMP or JNE shifting is: [0000].\n";
        }
        ++from;
      }
      // Must stop the test here, because the next line reads entries[from].
      ASSERT_LT(from, entries.size()) << round << ": kept out of order";
      EXPECT_EQ(e.text, entries[from].text) << round;
      if (e.type == kOutOfRangeJump8 || e.type == kOutOfRangeJump9) {
        EXPECT_NE(entries[from].type, e.type) << round;  // retyped from a jump
        expectedReports += "JMP or JNE shifting ADRESSES file at: [" + hex(e.address) + "]";
      }
      ++from;
    }
    // Jumps left out after the last kept entry still owe their zero-offset reports.
    while (from < entries.size()) {
      if (entries[from].offset == 0 && entries[from].type != kJump75) {
        expectedReports += "JMP or JNE shifting is: [0000].\n";
      }
      ++from;
    }
    // The reports of out-of-range jumps end in their distance: compare the
    // parts this walk knows.
    std::string shown;
    for (std::size_t at = 0; at < reports.size();) {
      const std::size_t end = reports.find('\n', at);
      const std::string line = reports.substr(at, end - at + 1);
      // The first 44 characters are the 39 up to and including the opening bracket, four hex
      // digits and the closing bracket. Addresses here reach at most 0x80 + 39 * 12 = 0x254, so
      // four digits are enough. The cut also drops the newline, which the expected text leaves out
      // as well.
      shown += line.rfind("JMP or JNE shifting ADRESSES", 0) == 0 ? line.substr(0, 44) : line;
      at = end + 1;
    }
    // Comparing the joined text checks the order of the reports as well as their number.
    EXPECT_EQ(shown, expectedReports) << round;
  }
}

}  // namespace
}  // namespace z4
