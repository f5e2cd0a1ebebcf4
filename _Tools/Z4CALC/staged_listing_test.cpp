#include "staged_listing.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "files.h"
#include "support/file_io.h"

namespace z4calc {
namespace {

z4::EntryTable read(const std::string& listing) {
  return z4::parseListing(listing, "0044.txt.new").value();
}

std::vector<ExternalCall> callsIn(const std::vector<LocatedCall>& located) {
  std::vector<ExternalCall> calls;
  for (const LocatedCall& call : located) calls.push_back(call.call);
  return calls;
}

// The lines patched in place are the lines of the resolved entries, byte for
// byte: for calls, spawns and 0x58 spawns, among texts and calls into the
// class itself, which stay.
TEST(StagedListing, PatchedLinesAreTheLinesOfTheResolvedEntries) {
  const z4::EntryTable entries = read(
      "01|0080|0080\n02|0082|0003|abcde\n05|0089|0045:0090\n05|008E|0044:0080\n"
      "06|0093|0046:0091\n07|0098|0045:0090|0010\n");
  LocatedLines located = formatLocatingCalls(entries, 0x44);
  EXPECT_EQ(located.lines, z4::formatListing(entries));
  ASSERT_EQ(located.externalCalls.size(), 3u);
  std::vector<ExternalCall> resolved = callsIn(located.externalCalls);
  resolved[0].routine = 0x0A00;
  resolved[2].routine = 0xFFFF;
  resolved[2].span = 0x0012;
  EXPECT_TRUE(anyCallMoved(located.externalCalls, resolved));
  ASSERT_TRUE(patchCalls(located.lines, located.externalCalls, resolved));
  EXPECT_EQ(located.lines,
            "01|0080|0080\n02|0082|0003|abcde\n05|0089|0045:0A00\n05|008E|0044:0080\n"
            "06|0093|0046:0091\n07|0098|0045:FFFF|0012\n");
}

TEST(StagedListing, NothingMovedOrLinesNotAsLocated) {
  const z4::EntryTable entries = read("02|0080|0001|a\n05|0084|0045:0090\n");
  LocatedLines located = formatLocatingCalls(entries, 0x44);
  std::vector<ExternalCall> resolved = callsIn(located.externalCalls);
  EXPECT_FALSE(anyCallMoved(located.externalCalls, resolved));
  resolved[0].routine = 0x91;
  std::string changed = located.lines;
  changed[located.externalCalls[0].lineStart + 1] = '6';  // no longer the call there
  EXPECT_FALSE(patchCalls(changed, located.externalCalls, resolved));
  std::vector<LocatedCall> past = located.externalCalls;
  past[0].lineStart = static_cast<std::uint32_t>(located.lines.size() - 3);  // runs past the end
  EXPECT_FALSE(patchCalls(located.lines, past, resolved));
  EXPECT_TRUE(patchCalls(located.lines, located.externalCalls, resolved));
  EXPECT_EQ(located.lines, "02|0080|0001|a\n05|0084|0045:0091\n");
}

TEST(StagedListing, AStagedFileIsPatchedInPlaceAndAVanishedOneIsNotRead) {
  z4test::TempDir dir;
  z4test::InFolder inDir(dir.path());
  const z4::EntryTable entries = read("02|0080|0001|abc\n07|0086|0045:0090|0004\n");
  const LocatedLines located = formatLocatingCalls(entries, 0x44);
  const z4::StagedWrite staged = z4::stageFile("0044.txt.new", located.lines);
  std::vector<ExternalCall> resolved = callsIn(located.externalCalls);
  resolved[0].routine = 0x0123;
  resolved[0].span = 0x0007;
  ASSERT_EQ(patchStaged(staged, located.externalCalls, resolved), PatchResult::kPatched);
  EXPECT_EQ(z4::readWholeFile(staged.temporary), "02|0080|0001|abc\n07|0086|0045:0123|0007\n");
  std::filesystem::remove(staged.temporary);
  EXPECT_EQ(patchStaged(staged, located.externalCalls, resolved), PatchResult::kCannotRead);
  EXPECT_FALSE(std::filesystem::exists(staged.temporary));
}

// Only the region of the moved lines is read and written back: the lines
// around it stay byte for byte, and a staged file cut short before a moved
// line holds no line as located, so it is not written.
TEST(StagedListing, APatchTouchesOnlyTheMovedLinesAndRefusesAFileCutShort) {
  z4test::TempDir dir;
  z4test::InFolder inDir(dir.path());
  const z4::EntryTable entries = read(
      "05|0080|0045:0090\n02|0085|0001|abc\n05|008B|0046:0090\n07|0090|0047:0080|0004\n"
      "05|0097|0045:0095\n");
  const LocatedLines located = formatLocatingCalls(entries, 0x44);
  ASSERT_EQ(located.externalCalls.size(), 4u);
  std::vector<ExternalCall> resolved = callsIn(located.externalCalls);
  resolved[1].routine = 0x0A0B;
  resolved[2].span = 0x0005;
  const z4::StagedWrite staged = z4::stageFile("0044.txt.new", located.lines);
  ASSERT_EQ(patchStaged(staged, located.externalCalls, resolved), PatchResult::kPatched);
  const std::string patched =
      "05|0080|0045:0090\n02|0085|0001|abc\n05|008B|0046:0A0B\n07|0090|0047:0080|0005\n"
      "05|0097|0045:0095\n";
  EXPECT_EQ(z4::readWholeFile(staged.temporary), patched);
  // A second resolution moves the last call; the staged file lost it.
  resolved = callsIn(located.externalCalls);
  resolved[3].routine = 0x0099;
  const std::string cut = located.lines.substr(0, located.externalCalls[3].lineStart + 5);
  dir.write(staged.temporary, cut);
  EXPECT_EQ(patchStaged(staged, located.externalCalls, resolved), PatchResult::kCannotWrite);
  EXPECT_EQ(z4::readWholeFile(staged.temporary), cut);
}

TEST(StagedListing, ReadingMessagesAreThoseOfTheReader) {
  // A text ending in CR makes the line ends mixed; a line of no entry type
  // is noted.
  for (const std::string listing :
       {"02|0080|0002|ab\r\n02|0085|0001|c\n", "00|0080|\n01|0082|0082\n"}) {
    const z4::EntryTable entries = read(listing);
    const std::string lines = z4::formatListing(entries);
    const std::string said = readingMessages(entries, lines, "0044.txt.new");
    EXPECT_FALSE(said.empty()) << listing;
    EXPECT_EQ(said, z4::parseListing(lines, "0044.txt.new").messages);
  }
  const z4::EntryTable plain = read("02|0080|0002|ab\n05|0085|0045:0080\n");
  EXPECT_EQ(readingMessages(plain, z4::formatListing(plain), "0044.txt.new"), "");
}

}  // namespace
}  // namespace z4calc
