#include "class_listing.h"

#include <gtest/gtest.h>

#include "class_builder.h"
#include "class_scan.h"

namespace z4 {
namespace {

using z4test::ClassBuilder;

// Every kind of line and report in one small class of 174 bytes.
std::string doorClass() {
  return ClassBuilder()
      .routineStart()    // 0080
      .jump52(0x0010)    // 0082: over the string
      .string("Hello")   // 0085
      .routineStart(1)   // 008E
      .call(0x44, 0x8E)  // 0090
      .jump51(0xFFED)    // 0095: back over the string
      .jump52(0x0005)    // 0098: over nothing
      .jump52(0x0000)    // 009B: zero offset
      .raw({0x04})       // 009E: unrecognised
      .jump52(0x7000)    // 009F: past the end of the class
      .build();
}

const std::string kDoorListing =
    "01|0080|0080\n"
    "03|0082|0010\n"
    "02|0085|0005|Hello\n"
    "01|008E|008E\n"
    "05|0090|0044:008E\n"
    "04|0095|FFED\n"
    "08|009F|7000\n";

// The filler puts the first routine start exactly on the last allowed address. That instruction is
// two bytes long, so the next one falls on 10001 and is the one refused.
TEST(FormatDecompiledListing, RefusesEntriesAboveFFFF) {
  ClassBuilder builder;
  builder.raw(std::string(0xFFFF - 0x80, '\x08'));  // plain one-byte instructions
  builder.routineStart();                           // at FFFF: still fine
  builder.routineStart();                           // at 10001: beyond
  auto scan = scanClass(builder.build(), "big.cls");
  const auto text = formatDecompiledListing(scan.value.entries, scan.value.classSize, "big.cls");
  EXPECT_EQ(text.refusal,
            "Error: entry at [10001] of big.cls lies above address FFFF; no listing written.\n");
}

TEST(FormatDecompiledListing, RefusesAListingWhoseEveryLineEndsInCr) {
  // Each string's text closes its listing line, so both lines end in CR.
  auto scan = scanClass(ClassBuilder().string("a\r").string("b\r").build(), "cr.cls");
  auto text = formatDecompiledListing(scan.value.entries, scan.value.classSize, "cr.cls");
  EXPECT_EQ(text.refusal,
            "Error: every line of the listing of cr.cls would end in CR; no listing written.\n");
  // One line without a CR at its end is enough for the listing to read back.
  scan = scanClass(ClassBuilder().string("a\r").routineStart().build(), "cr.cls");
  text = formatDecompiledListing(scan.value.entries, scan.value.classSize, "cr.cls");
  EXPECT_EQ(text.refusal, "");
  const auto readBack = parseListing(text.value, "cr.txt");
  ASSERT_EQ(readBack.value.size(), 2u);
  EXPECT_EQ(readBack.value[0].text, "a\r");
}

// The entries are built by hand because a scan reads class numbers from 16 bits and cannot exceed
// FFFF. Both addresses are in range, so the refusal comes from the read-back proof.
TEST(FormatDecompiledListing, RefusesALineThatWouldReadBackOtherwise) {
  // A class number of five digits would shift the routine of its line.
  ListingEntry start;
  start.type = kRoutineStart;
  start.address = 0x80;
  start.offset = 0x80;
  ListingEntry call;
  call.type = kCall;
  call.address = 0x82;
  call.classNumber = 0x12345;
  call.routine = 0x80;
  const auto text = formatDecompiledListing({start, call}, 0x90, "0044.cls");
  EXPECT_EQ(
      text.refusal.rfind("Error: the listing of 0044.cls would not read back as written (", 0), 0u)
      << text.refusal;
  EXPECT_NE(text.refusal.find("character 13 is not ':'"), std::string::npos) << text.refusal;
  EXPECT_EQ(text.refusal.substr(text.refusal.size() - 23), "); no listing written.\n");
  // The text is formatted before it is proven, so a refusal has to clear it again.
  EXPECT_EQ(text.value, "");
}

TEST(FormatDecompiledListing, EveryListingReadsBackWithTheSameValues) {
  auto scan = scanClass(doorClass(), "0044.cls");
  const auto text = formatDecompiledListing(scan.value.entries, scan.value.classSize, "0044.cls");
  ASSERT_EQ(text.value, kDoorListing);
  const auto readBack = parseListing(text.value, "0044.txt");
  std::string again;
  // Formatting the parsed entries again compares all that a line carries, without naming the
  // fields.
  for (const auto& entry : readBack.value) again += formatListingLine(entry);
  EXPECT_EQ(again, kDoorListing);
}

TEST(ListClass, TheListedEntriesAreThoseOfTheWrittenListing) {
  const Outcome<EntryTable> listed = listClass(doorClass(), "0044.cls");
  ASSERT_EQ(listed.report(), "");
  EXPECT_EQ(formatListing(listed.value), kDoorListing);
  // listClass takes its refusal from the same check as the formatter, so the wording must be
  // identical.
  EXPECT_EQ(listClass(ClassBuilder().string("a\r").build(), "cr.cls").refusal,
            "Error: every line of the listing of cr.cls would end in CR; no listing written.\n");
}

}  // namespace
}  // namespace z4
