/*
 * Takes classes built in memory through the scan and the listing writer, and checks both the
 * refusals and the text that comes out. The refusals cover addresses above FFFF, listings whose
 * lines all end in CR, and a line that would parse differently. The other tests parse a written
 * listing again and compare it with what went in, and check that listClass yields the same entries
 * as the written form.
 */
#include "format/class_listing.h"

#include <gtest/gtest.h>

#include "class_builder.h"
#include "door_class.h"
#include "format/class_scan.h"

namespace z4 {
namespace {

using z4test::ClassBuilder;

using z4test::doorClass;
using z4test::kDoorListing;

TEST(FormatDecompiledListing, RefusesEntriesAboveFFFF) {
  ClassBuilder builder;
  // Fills addresses 0080 to FFFE with 0xFF7F one-byte instructions. The first routine start then
  // lies at FFFF and, being two bytes long, puts the second at 10001.
  builder.raw(std::string(0xFFFF - 0x80, '\x08'));  // plain one-byte instructions
  builder.routineStart();                           // at FFFF: still fine
  builder.routineStart();                           // at 10001: beyond
  auto scan = scanClass(builder.build(), "big.cls");
  const auto text =
      formatDecompiledListing(scan.value().entries, scan.value().classSize, "big.cls");
  EXPECT_EQ(text.refusal,
            "Error: entry at [10001] of big.cls lies above address FFFF; no listing written.\n");
}

TEST(FormatDecompiledListing, RefusesAListingWhoseEveryLineEndsInCr) {
  auto scan = scanClass(ClassBuilder().string("a\r").string("b\r").build(), "cr.cls");
  auto text = formatDecompiledListing(scan.value().entries, scan.value().classSize, "cr.cls");
  EXPECT_EQ(text.refusal,
            "Error: every line of the listing of cr.cls would end in CR; no listing written.\n");
  // One line without a CR at its end is enough for the listing to read back.
  scan = scanClass(ClassBuilder().string("a\r").routineStart().build(), "cr.cls");
  text = formatDecompiledListing(scan.value().entries, scan.value().classSize, "cr.cls");
  EXPECT_EQ(text.refusal, "");
  const auto readBack = parseListing(text.value(), "cr.txt");
  ASSERT_EQ(readBack.value().size(), 2u);
  // The CR that ends the text must survive the round trip as part of the text, not be taken for a
  // line ending.
  EXPECT_EQ(readBack.value()[0].text, "a\r");
}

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
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(
      text.refusal.rfind("Error: the listing of 0044.cls would not read back as written (", 0), 0u)
      << text.refusal;
  EXPECT_NE(text.refusal.find("character 13 is not ':'"), std::string::npos) << text.refusal;
  // The closing words are 23 characters long, line feed included.
  EXPECT_EQ(text.refusal.substr(text.refusal.size() - 23), "); no listing written.\n");
  // A refused outcome holds no listing to take, so asking for its value must throw.
  EXPECT_THROW((void)text.value(), std::logic_error);
}

TEST(FormatDecompiledListing, EveryListingReadsBackWithTheSameValues) {
  auto scan = scanClass(doorClass(), "0044.cls");
  const auto text =
      formatDecompiledListing(scan.value().entries, scan.value().classSize, "0044.cls");
  ASSERT_EQ(text.value(), kDoorListing);
  const auto readBack = parseListing(text.value(), "0044.txt");
  std::string again;
  // Writing the parsed entries out again compares all that a line carries in one step.
  for (const auto& entry : readBack.value()) again += formatListingLine(entry);
  EXPECT_EQ(again, kDoorListing);
}

TEST(ListClass, TheListedEntriesAreThoseOfTheWrittenListing) {
  const Outcome<EntryTable> listed = listClass(doorClass(), "0044.cls");
  ASSERT_EQ(listed.report(), "");
  EXPECT_EQ(formatListing(listed.value()), kDoorListing);
  // With a single string entry, its one line is already every line, so the CR refusal applies here
  // too.
  EXPECT_EQ(listClass(ClassBuilder().string("a\r").build(), "cr.cls").refusal,
            "Error: every line of the listing of cr.cls would end in CR; no listing written.\n");
}

}  // namespace
}  // namespace z4
