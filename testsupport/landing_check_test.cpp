#include "landing_check.h"

#include <gtest/gtest.h>

#include <functional>

#include "class_builder.h"
#include "format/class_layout.h"
#include "support/numbers.h"

namespace z4test {
namespace {

// Where the instructions of the small class below lie.
struct Door {
  std::int32_t keep = 0;  // the first string's opcode
  std::int32_t skip = 0;  // the jump over the second string
  std::int32_t text = 0;  // the second string's opcode
  std::int32_t unlock = 0;
  std::int32_t call = 0;
  std::int32_t far = 0;  // the 0x75 jump into the operands after it
  std::string bytes;
};

// A routine, a 0x75 jump into the text of the first string, a jump over
// the second string to a second routine, calls and a spawn into the class
// and into class 0045, a 0x75 jump into the operands of the instruction
// after it, and a routine table with a slot that names no routine.
Door door(const std::string& keep, const std::string& text) {
  Door d;
  ClassBuilder b;
  b.routineStart();
  const std::int32_t into = b.here();
  b.jump75(0);
  d.keep = b.here();
  b.string(keep);
  b.patchU16(into + 3, static_cast<std::uint16_t>(d.keep + 4 - into));
  d.skip = b.here();
  b.jump52(0);
  d.text = b.here();
  b.string(text);
  d.unlock = b.here();
  b.routineStart(1);
  b.patchU16(d.skip + 1, static_cast<std::uint16_t>(d.unlock - d.skip - 3));
  d.call = b.here();
  b.call(0x44, static_cast<std::uint16_t>(d.unlock));
  b.spawn58(0x44, 0x80, static_cast<std::uint16_t>(d.unlock - 0x80));
  b.call(0x45, 0x0080);
  d.far = b.here();
  b.jump75(7);  // the second operand byte of the instruction after it
  b.raw({0x08, 0x00, 0x01});
  b.slot(0, static_cast<std::uint32_t>(d.unlock));
  b.slot(1, 0x80);
  b.slot(2, 0x1234);
  d.bytes = b.build();
  return d;
}

TEST(LandingCheck, ARightRebuildPassesAndProvesEveryKind) {
  const Door before = door("Keep", "Hello");
  const Door after = door("Keep", "Hello, world");
  LandingCounts counts;
  const TextsByAddress texts = {{before.text, "Hello, world"}};
  EXPECT_EQ(landingFault(before.bytes, after.bytes, 0x44, {}, counts, &texts), "");
  EXPECT_EQ(landingFault(before.bytes, before.bytes, 0x44, {}, counts), "");
  EXPECT_EQ(counts.missingKinds(), "");
  EXPECT_EQ(counts.missingKinds(true), "calls at other instructions");
}

TEST(LandingCheck, FindsEveryPlantedFault) {
  const Door before = door("Keep", "Hello");
  const Door after = door("Keep", "Hello, world");
  const std::int32_t growth = 7;
  const auto fileOffset = [](std::int32_t address) {
    return static_cast<std::size_t>(address + z4::kAddressBase);
  };
  struct Case {
    const char* what;
    std::function<void(std::string&)> plant;
    std::string fault;
  };
  const Case cases[] = {
      {"terminator copied one byte early",
       [&](std::string& c) { c[fileOffset(after.text) + 3 + 12] = c[fileOffset(after.text) + 14]; },
       "the terminator of the instruction at " + z4::hex(before.text) + " is not the original's"},
      {"second length word not grown",
       [&](std::string& c) { z4::writeU32(c, 8, z4::readU32(before.bytes, 8)); },
       "the second length word is"},
      {"file length word the old size",
       [&](std::string& c) { z4::writeU32(c, 4, static_cast<std::uint32_t>(before.bytes.size())); },
       "the file length word is not the new size"},
      {"slot 0 not patched",
       [&](std::string& c) { z4::writeU32(c, 12, static_cast<std::uint32_t>(before.unlock)); },
       "slot 0 holds"},
      {"a slot naming no routine moved",
       [&](std::string& c) { z4::writeU32(c, 20, 0x1234 + growth); }, "slot 2 changed"},
      {"routine value one growth too many",
       [&](std::string& c) { z4::writeU16(c, fileOffset(after.call) + 3, after.unlock + growth); },
       "the call at " + z4::hex(before.call) + " lands at"},
      {"span not grown",
       [&](std::string& c) { z4::writeU16(c, fileOffset(after.call) + 10, before.unlock - 0x80); },
       "the span at " + z4::hex(before.call + 5) + " lands at"},
      {"jump offset one short",
       [&](std::string& c) {
         z4::writeU16(c, fileOffset(after.skip) + 1, after.unlock - after.skip - 4);
       },
       "the jump at " + z4::hex(before.skip) + " lands at"},
      {"jump into the operands moved by the growth",
       [&](std::string& c) { z4::writeU16(c, fileOffset(after.far) + 3, 7 + growth); },
       "the jump at " + z4::hex(before.far) + " lands at"},
      {"class number of a call changed",
       [&](std::string& c) { z4::writeU16(c, fileOffset(after.call) + 1, 0x46); },
       "byte 1 of the instruction at " + z4::hex(before.call) + " changed"},
      {"an operand that never moves changed",
       [&](std::string& c) { c[fileOffset(after.far) + 1] ^= 1; },
       "byte 1 of the instruction at " + z4::hex(before.far) + " changed"},
      {"an opcode changed", [&](std::string& c) { c[fileOffset(after.skip)] = 0x51; },
       "the opcodes differ at " + z4::hex(before.skip)},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    std::string planted = after.bytes;
    test.plant(planted);
    LandingCounts counts;
    EXPECT_NE(landingFault(before.bytes, planted, 0x44, {}, counts).find(test.fault),
              std::string::npos)
        << landingFault(before.bytes, planted, 0x44, {}, counts);
  }
}

TEST(LandingCheck, TextsAndTargetsInsideTexts) {
  const Door before = door("Keep", "Hello");
  LandingCounts counts;
  // Not the listing's text.
  const TextsByAddress texts = {{before.text, "Hello, world"}};
  EXPECT_EQ(
      landingFault(before.bytes, door("Keep", "Hello, World").bytes, 0x44, {}, counts, &texts),
      "the text of the instruction at " + z4::hex(before.text) + " is not the listing's");
  // Another text of the same length keeps the addresses but not the bytes
  // the first 0x75 jump aims into.
  EXPECT_EQ(landingFault(before.bytes, door("Kept", "Hello").bytes, 0x44, {}, counts),
            "the jump at 0082 aims at " + z4::hex(before.keep + 4) +
                ", inside a string text that changed");
}

TEST(LandingCheck, MovedFollowsOffsetsInsideInstructions) {
  const Door before = door("Keep", "Hello");
  const Door after = door("Keep", "Hello, world");
  const ClassMove move(before.bytes, after.bytes);
  ASSERT_EQ(move.shapeFault(), "");
  EXPECT_EQ(move.moved(before.text + 2), after.text + 2);  // the length word
  EXPECT_EQ(move.moved(before.text + 3), std::nullopt);    // the text
  EXPECT_EQ(move.moved(before.call + 4), after.call + 4);
  EXPECT_EQ(move.moved(move.end()), static_cast<std::int64_t>(after.bytes.size()) - 12);
  EXPECT_EQ(move.moved(0x7F), std::nullopt);
  EXPECT_TRUE(move.isRoutineStart(before.unlock));
  EXPECT_FALSE(move.isRoutineStart(before.call));
  EXPECT_EQ(ClassMove(before.bytes, before.bytes + "\x08").shapeFault(),
            "the instruction counts differ");
}

}  // namespace
}  // namespace z4test
