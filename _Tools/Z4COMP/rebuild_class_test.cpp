/*
 * Checks that rebuilding a class from its original bytes and an edited listing gives the exact
 * expected bytes, or the exact refusal text. Most tests assemble a small class with ClassBuilder,
 * parse listing text into entries, run the rebuild and compare whole byte strings, so a stray
 * change to the header or to unlisted code shows up as well. The ProveLanding tests skip the
 * rebuild for most cases and give the proof altered bytes directly, since a working rebuild would
 * not produce them. Code begins at address 0080, which is file offset 140, so an address plus 12
 * is its file offset.
 */
#include "rebuild_class.h"

#include <gtest/gtest.h>

#include "class_builder.h"
#include "door_class.h"
#include "format/class_layout.h"
#include "format/class_listing.h"
#include "format/class_scan.h"
#include "format/landing_proof.h"

namespace z4comp {
namespace {

using z4test::ClassBuilder;

// EXPECT_TRUE records a failed parse but does not stop the test, so value() is still called
// afterwards; the streamed report tells which listing line was at fault.
z4::EntryTable listing(const std::string& text) {
  const auto read = z4::parseListing(text, "0044.txt.new");
  EXPECT_TRUE(read.ok()) << read.report();
  return read.value();
}

// The fixed names matter: refusals quote both of them, and 0044.cls gives the class number 0x44,
// which makes calls into 0x44 calls into the class itself and so subject to the landing proof.
// Tests that need other names call rebuildClass directly.
z4::Outcome<std::string> rebuild(const std::string& original, const std::string& text) {
  return rebuildClass(original, listing(text), "0044.txt.new", "0044.cls");
}

// The worked example: Hello becomes Hello, world (+7).
TEST(RebuildClass, TheWorkedExample) {
  // The layout is routine start 0080, two plain bytes, string 0084, routine start 008D, call 008F
  // and three plain bytes from 0094 to 0096. A string takes its text plus 4 bytes (opcode,
  // two-byte length, terminator), so Hello fills 9 bytes and the code 23, which with the 140-byte
  // header makes 163.
  const std::string original = ClassBuilder()
                                   .routineStart(2)
                                   .raw({0x08, 0x08})
                                   .string("Hello")
                                   .routineStart()
                                   .call(0x44, 0x8D)
                                   .raw({0x08, 0x08, 0x08})
                                   .slot(0, 0x80)
                                   .slot(1, 0x8D)
                                   .lengthWords(23, 99)
                                   .build();
  ASSERT_EQ(original.size(), 163u);
  // The first address of each line is the original one and the values after it are the new ones.
  // The second routine start moves from 008D to 0094, and the call at 008F, which aimed at it, has
  // to name 0094 too.
  const auto result = rebuild(original,
                              "01|0080|0080\n02|0084|0005|Hello, world\n01|008D|0094\n"
                              "05|008F|0044:0094\n");
  ASSERT_EQ(result.refusal, "");
  // Everything that depends on the growth of 7 differs from the original: the call target, slot 1,
  // both length words (23 to 30, 99 to 106) and the file length. Slot 0 stays at 0080 because that
  // routine lies before the string.
  const std::string expected = ClassBuilder()
                                   .routineStart(2)
                                   .raw({0x08, 0x08})
                                   .string("Hello, world")
                                   .routineStart()
                                   .call(0x44, 0x94)
                                   .raw({0x08, 0x08, 0x08})
                                   .slot(0, 0x80)
                                   .slot(1, 0x94)
                                   .lengthWords(30, 106)
                                   .build();
  EXPECT_EQ(result.value().size(), 170u);
  EXPECT_EQ(result.value(), expected);
}

// Each operand in the listing differs by one from the class, so a value written to the wrong place
// or not written at all changes the result. The text stays "ab", hence nothing moves and the
// addresses in the listing are also the new ones. Types 08 and 09 share the opcodes of 03 and 04
// but are accepted only for jumps whose target lies outside the class.
TEST(RebuildClass, ReEncodesEveryEntryType) {
  ClassBuilder before;
  before.routineStart(7).string("ab").jump52(0x6000).jump51(0xFFF0).call(0x44, 0x80);
  before.spawn57(0x45, 0x90, 1, 2).spawn58(0x46, 0xA0, 0x20, 3, 4).jump75(0x30, 5, 6);
  before.jump52(0x7000).jump51(0xFE00).raw({0x08});
  // Values of no meaning, to see each land in its bytes: the class's name
  // gives no class number, so the call into 0044 is outside the proof.
  const auto result =
      rebuildClass(before.build(),
                   listing("01|0080|0080\n02|0082|0002|ab\n03|0088|6001\n04|008B|FFF1\n"
                           "05|008E|0099:0081\n06|0093|0099:0091\n07|009A|0099:00A1|0021\n"
                           "10|00A3|0031\n08|00A8|7001\n09|00AB|FE01\n"),
                   "test.txt.new", "test.cls");
  ASSERT_EQ(result.refusal, "");
  ClassBuilder after;
  after.routineStart(7).string("ab").jump52(0x6001).jump51(0xFFF1).call(0x44, 0x81);
  after.spawn57(0x45, 0x91, 1, 2).spawn58(0x46, 0xA1, 0x21, 3, 4).jump75(0x31, 5, 6);
  after.jump52(0x7001).jump51(0xFE01).raw({0x08});
  // Class numbers stay the original's whatever the listing says.
  EXPECT_EQ(result.value(), after.build());
}

// Round trip: scanning, formatting, parsing and rebuilding together must change no byte. The class
// mixes unlisted bytes, an empty string, a jump written as raw bytes and two slots naming the same
// routine start, so each of these has to survive the trip.
TEST(RebuildClass, AnUnchangedListingGivesBackTheClass) {
  ClassBuilder builder;
  builder.routineStart().raw({0x0C, 1, 2, 3, 4}).string("Door").jump52(0x0010).string("");
  builder.call(0x44, 0x80).raw({0x52, 0x02, 0x00}).spawn58(0x45, 0x80, 9).routineStart(3);
  builder.slot(0, 0x80).slot(5, 0x80);
  const std::string original = builder.build();
  auto scan = z4::scanClass(original, "0044.cls");
  const auto text =
      z4::formatDecompiledListing(scan.value().entries, scan.value().classSize, "0044.cls");
  const auto result = rebuild(original, text.value());
  ASSERT_EQ(result.refusal, "");
  EXPECT_EQ(result.value(), original);
}

// With no entries the growth is 0 and the code is copied in one piece, yet the file length at
// offset 4 is still computed from the result.
TEST(RebuildClass, EmptyListingCopiesTheClassAndSetsItsLength) {
  std::string original = ClassBuilder().routineStart().string("x").build();
  original[4] = 0x01;  // a wrong file length word
  const auto result = rebuild(original, "");
  ASSERT_EQ(result.refusal, "");
  std::string expected = original;
  // The size is 140 + 2 + 5 = 147, below 256, so correcting the lowest byte of the length word is
  // enough.
  expected[4] = static_cast<char>(original.size());
  EXPECT_EQ(result.value(), expected);
}

TEST(RebuildClass, EmptiedTextKeepsTheOriginalTerminator) {
  // The string fills 9 bytes and one plain byte follows, so the file has 150 bytes. Emptying the
  // text makes the growth -5, which the rebuild adds to the length words as a wrapped unsigned
  // number: 10 becomes 5 and 20 becomes 15.
  std::string original = ClassBuilder().string("Hello").raw({0x08}).lengthWords(10, 20).build();
  // The terminator follows the opcode, the two length bytes and the five letters, hence 8 bytes
  // into the code.
  original[140 + 8] = 0x7F;  // an unusual terminator byte
  const auto result = rebuild(original, "02|0080|0005|\n");
  ASSERT_EQ(result.refusal, "");
  // The explicit count of 5 is needed because the expected bytes contain zeros, at which a plain
  // literal would end.
  EXPECT_EQ(result.value().substr(140), std::string("\x0D\x00\x00\x7F\x08", 5));
  EXPECT_EQ(z4::readU32(result.value(), 0), 5u);
  EXPECT_EQ(z4::readU32(result.value(), 8), 15u);
  EXPECT_EQ(z4::readU32(result.value(), 4), 145u);
}

// Works on a bare header, since patchRoutineTable looks at nothing but the slots and the entries.
// The new address of one routine is deliberately the old address of the next: replacing values one
// entry at a time would carry 0086 to 0088 and then on to 008A.
TEST(PatchRoutineTable, EverySlotOfAMovedRoutineFollowsIt) {
  std::string header(140, '\0');
  // Slots are four bytes each, lowest byte first, and slot 0 starts at offset 12.
  auto setSlot = [&](int slot, std::uint32_t value) {
    for (int b = 0; b < 4; ++b) header[12 + 4 * slot + b] = static_cast<char>(value >> (8 * b));
  };
  auto slotOf = [&](int slot) {
    return z4::readU32(header, 12 + 4 * static_cast<std::size_t>(slot));
  };
  setSlot(0, 0x80);
  setSlot(1, 0x86);
  setSlot(2, 0x88);
  setSlot(3, 0x86);
  setSlot(4, 0x88);
  // 0080 did not move; A (0086) moves onto B's old address 0088, B to 008A.
  patchRoutineTable(header, listing("01|0080|0080\n01|0086|0088\n01|0088|008A\n"));
  EXPECT_EQ(slotOf(0), 0x80u);
  EXPECT_EQ(slotOf(1), 0x88u);
  EXPECT_EQ(slotOf(2), 0x8Au);
  // Later slots holding the same addresses follow them too, each from the
  // value the original held (B's slot is not moved twice).
  EXPECT_EQ(slotOf(3), 0x88u);
  EXPECT_EQ(slotOf(4), 0x8Au);
}

TEST(RebuildClass, RefusesListingsThatDoNotMatchTheClass) {
  const std::string original = ClassBuilder()
                                   .routineStart()
                                   .string("Hello")
                                   .routineStart()
                                   .call(0x44, 0x8B)
                                   .raw({0x08, 0x08})
                                   .build();  // 0080, 0082, 008B, 008D; 0092 is the end
  const std::string at = "Error: listing 0044.txt.new does not match class 0044.cls at [";
  const std::string end = "; no class file written.\n";
  // Each case breaks one rule, and the order of the checks decides the message. The blank line
  // becomes an entry of type 00 at 0000, whose address does not rise either, but the type is
  // tested first. A call at 0092 would need 5 bytes where 2 remain. In the last two cases the text
  // grows by 7, so 008B must become 0092: 008B means the listing was not recalculated, and 0099
  // means the 7 was added twice.
  const std::pair<std::string, std::string> cases[] = {
      {"01|0080|0080\n\n01|008B|008B\n",
       at + "0000]: entry type 00 is no instruction of a listing" + end},
      {"11|0080|0080\n", at + "0080]: entry type 11 is no instruction of a listing" + end},
      {"03|0080|0010\n", at + "0080]: opcode 5A is no instruction of entry type 03" + end},
      {"02|0082|0004|Hello\n",
       at + "0082]: the string's length word is 0005 where the listing says 0004" + end},
      {"01|0080|0080\n01|0080|0080\n", at + "0080]: the addresses do not rise" + end},
      {"01|0070|0070\n", at + "0070]: the first entry lies below 0080" + end},
      {"02|0082|0005|Hello\n01|0084|0084\n",
       at + "0084]: the entry lies inside the instruction before it" + end},
      {"05|0092|0044:008B\n", at + "0092]: the instruction runs past the end of the file" + end},
      {"02|0082|0005|Hello, world\n01|008B|008B\n",
       at +
           "008B]: the routine value is 008B where 0092 was expected (is the listing "
           "recalculated, and only once?)" +
           end},
      {"02|0082|0005|Hello, world\n01|008B|0099\n",
       at +
           "008B]: the routine value is 0099 where 0092 was expected (is the listing "
           "recalculated, and only once?)" +
           end},
  };
  for (const auto& [text, message] : cases) {
    const auto result = rebuild(original, text);
    EXPECT_EQ(result.refusal, message) << text;
    // A refused result holds no bytes, and asking for them throws instead of giving back a partly
    // built class.
    EXPECT_THROW((void)result.value(), std::logic_error) << text;
  }
  // No listing line can hold it, but a caller's table can.
  z4::EntryTable negative = listing("05|008D|0044:008B\n");
  negative[0].routine = -1;
  EXPECT_EQ(rebuildClass(original, negative, "0044.txt.new", "0044.cls").refusal,
            at + "008D]: a routine or span does not fit in 0000 to FFFF" + end);
  // One byte short of a full header, which is refused before any entry is looked at.
  EXPECT_EQ(rebuildClass(std::string(139, '\0'), {}, "a.txt.new", "a.cls").refusal,
            "Error: class file a.cls is shorter than 140 bytes; no class file written.\n");
}

TEST(RebuildClass, RefusesInstructionsMovedAboveFFFF) {
  ClassBuilder builder;
  // The string "x" ends at 0085, so the filler puts the routine start exactly at FFF0. Twenty
  // letters in place of one add 19, giving 10003; sixteen add 15, giving FFFF. The address limit
  // is tested before the routine value, so the stale FFF0 in the first listing is not what gets
  // reported.
  builder.string("x").raw(std::string(0xFFF0 - 0x85, '\x08')).routineStart();
  const auto result =
      rebuild(builder.build(), "02|0080|0001|" + std::string(20, 'y') + "\n01|FFF0|FFF0\n");
  EXPECT_EQ(result.refusal,
            "Error: listing 0044.txt.new does not match class 0044.cls at [FFF0]: its new "
            "address 10003 lies above FFFF; no class file written.\n");
  // Moved to exactly FFFF, it still fits.
  const auto fits =
      rebuild(builder.build(), "02|0080|0001|" + std::string(16, 'y') + "\n01|FFF0|FFFF\n");
  EXPECT_EQ(fits.refusal, "");
}

// The proof on rebuilt bytes made by hand, as a faulty rebuild would make
// them: Hi (0080) became Hello, so what stood at 0086 stands at 0089.
TEST(ProveLanding, RefusesCodeThatIsNotTheOriginalsInstructions) {
  // Hi fills 0080 to 0085, so the plain bytes stand at 0086 and 0087; after Hello they stand at
  // 0089 and 008A. The second and third cases therefore fail at 008A, once on a different opcode
  // and once because the code has already ended. A surplus byte shows only at the end, once every
  // original instruction has been matched.
  const std::string original = ClassBuilder().string("Hi").raw({0x08, 0x08}).build();
  const std::string head = "Error: listing 0044.txt.new, class 0044.cls: ";
  const std::string tail = ". No class file written.\n";
  const std::pair<std::string, std::string> cases[] = {
      {ClassBuilder().string("Hello").raw({0x08, 0x08}).build(), ""},
      // 12 is as long as 08: only the opcode differs.
      {ClassBuilder().string("Hello").raw({0x08, 0x12}).build(),
       head + "the new code at 008A is not the instruction of the original at [0087]" + tail},
      {ClassBuilder().string("Hello").raw({0x08}).build(),
       head + "the new code at 008A is not the instruction of the original at [0087]" + tail},
      {ClassBuilder().string("Hello").raw({0x08, 0x08, 0x08}).build(),
       head + "the new code does not end where the original's instructions do" + tail},
  };
  for (const auto& [rebuilt, refusal] : cases) {
    EXPECT_EQ(z4::proveLanding(original, rebuilt, 0x44, "0044.txt.new", "0044.cls").report(),
              refusal)
        << refusal;
  }
}

TEST(ProveLanding, EverySlotOfARoutineStartMustFollowIt) {
  // Slots 3 and 7 hold the routine start at 0086; slot 5 holds the string
  // at 0080, which is no routine start, so the proof leaves it alone.
  ClassBuilder original;
  // The new code has the string at 0080, the routine start at 0089, a plain instruction at 008B
  // and its end at 008C. That explains the wrong values tried below: 0086 now falls inside the
  // longer string, 008B starts the instruction that was at 0088, and 0090 is past the end. Slot 5
  // must keep its 0080, so 1234 is refused.
  original.string("Hi").routineStart().raw({0x08}).slot(3, 0x86).slot(5, 0x80).slot(7, 0x86);
  const auto rebuiltWith = [](std::uint32_t slot3, std::uint32_t slot5, std::uint32_t slot7) {
    return ClassBuilder()
        .string("Hello")
        .routineStart()
        .raw({0x08})
        .slot(3, slot3)
        .slot(5, slot5)
        .slot(7, slot7)
        .build();
  };
  const std::string head = "Error: listing 0044.txt.new, class 0044.cls: routine-table slot ";
  const std::string tail = "; it should land at 0089. No class file written.\n";
  const std::pair<std::string, std::string> cases[] = {
      {rebuiltWith(0x89, 0x80, 0x89), ""},
      {rebuiltWith(0x89, 0x1234, 0x89),
       head + "5 is 00001234, but it names no routine start of the original; it should keep the "
              "original's 00000080. No class file written.\n"},
      {rebuiltWith(0x86, 0x80, 0x89), head + "3 lands at 0086, inside the string at [0080]" + tail},
      {rebuiltWith(0x89, 0x80, 0x8B),
       head + "7 lands at 008B, at the start of the instruction at [0088]" + tail},
      {rebuiltWith(0x89, 0x80, 0x90), head + "7 lands at 0090, outside the code" + tail},
  };
  for (const auto& [rebuilt, refusal] : cases) {
    EXPECT_EQ(
        z4::proveLanding(original.build(), rebuilt, 0x44, "0044.txt.new", "0044.cls").report(),
        refusal)
        << refusal;
  }
}

// Headers and ends that no rebuild writes, made from the door class: the
// length words move with the code, the file length is the file's, a slot of
// no routine start keeps its value, and a last instruction cut short by the
// end of the file takes no byte more. What the rebuild writes proves.
TEST(ProveLanding, RefusesAHeaderOrAnEndTheRebuildDoesNotWrite) {
  // Takes the bytes by value, so the class passed in stays unchanged for the other cases.
  const auto withU32 = [](std::string bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
    return bytes;
  };
  const std::string door = z4test::doorClass();  // 34 bytes of code; length words 22 and 42
  // Hello grows by 2: the jumps over it and the routine start after it move.
  const auto grown = rebuild(door,
                             "01|0080|0080\n03|0082|0012\n02|0085|0005|Hello!!\n01|008E|0090\n"
                             "05|0090|0044:0090\n04|0095|FFEB\n08|009F|7000\n");
  ASSERT_EQ(grown.refusal, "");
  // The door with one jump more, cut short after its opcode by the end of
  // the file.
  const std::string cut = z4test::doorClassBuilder().raw({0x52}).build();
  const std::string head = "Error: listing 0044.txt.new, class 0044.cls: ";
  const std::string tail = ". No class file written.\n";
  struct Case {
    // A reference, so door and cut must outlive the table; both are locals declared before it.
    const std::string& original;
    std::string shipped;
    std::string refusal;
  };
  // Each refused case alters one thing in otherwise valid bytes. The length words are 22 and 42 in
  // hex, so after a growth of 2 the second must be 44, and leaving it at 42 is refused. The file
  // length is 140 + 34 = 174, or AE. In the last case the added jump at 00A2 has one byte in the
  // original and two in the new code: both are cut short by the end of the file, but not at the
  // same place.
  const Case cases[] = {
      {door, grown.value(), ""},
      {cut, rebuild(cut, "").value(), ""},
      {door, z4test::doorClassBuilder().slot(20, 0x33).build(),
       head +
           "routine-table slot 20 is 00000033, but it names no routine start of the original; it "
           "should keep the original's 00000000" +
           tail},
      {door, z4test::doorClassBuilder().lengthWords(0x23, 0x42).build(),
       head +
           "the first length word (offset 0) is 00000023; it should be 00000022, the original's "
           "00000022 moved by the code's growth of 0 bytes" +
           tail},
      {door, z4test::doorClassBuilder().lengthWords(0x22, 0x43).build(),
       head +
           "the second length word (offset 8) is 00000043; it should be 00000042, the original's "
           "00000042 moved by the code's growth of 0 bytes" +
           tail},
      {door, withU32(grown.value(), 8, 0x42),
       head +
           "the second length word (offset 8) is 00000042; it should be 00000044, the original's "
           "00000042 moved by the code's growth of +2 bytes" +
           tail},
      {door, withU32(door, 4, 0xAF),
       head +
           "the file length (offset 4) is 000000AF; it should be 000000AE, the size of the file" +
           tail},
      {cut, z4test::doorClassBuilder().raw({0x52, 0x00}).build(),
       head +
           "the end of the file cuts the last instruction, at [00A2], short after 1 byte in the "
           "original but after 2 bytes in the new code" +
           tail},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(z4::proveLanding(c.original, c.shipped, 0x44, "0044.txt.new", "0044.cls").report(),
              c.refusal)
        << c.refusal;
  }
}

}  // namespace
}  // namespace z4comp
