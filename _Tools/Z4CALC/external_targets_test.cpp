#include "external_targets.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "files.h"

namespace z4calc {
namespace {

z4::EntryTable read(const std::string& listing) {
  return z4::parseListing(listing, "test.txt").value;
}

std::string text(const z4::EntryTable& entries) {
  std::string out;
  for (const auto& e : entries) out += z4::formatListingLine(e);
  return out;
}

TEST(ResolveExternalTargets, TakesTheRoutineValueOfTheFirstMatchingLine) {
  z4test::TempDir dir;
  z4test::InFolder inDir(dir.path());
  dir.write(
      "0045.txt.new",
      "01|0080|0080\n02|0082|0001|abcd\n01|008D|0090\n01|008D|0099\n07|0090|0044:0080|0003\n");
  auto entries =
      read("05|0080|0045:008D\n06|0085|0045:008D\n07|008C|0045:008D|0007\n05|0095|0045:0050\n");
  ExternalListings listings;
  const auto resolved = resolveExternalTargets(entries, 0x44, listings);
  EXPECT_EQ(resolved.report(), "");
  EXPECT_EQ(text(resolved.value),
            "05|0080|0045:0090\n06|0085|0045:0090\n07|008C|0045:0090|0007\n"
            "05|0095|0045:0050\n");
}

TEST(ResolveExternalTargets, EachListingIsReadOnce) {
  z4test::TempDir dir;
  z4test::InFolder inDir(dir.path());
  dir.write("0045.txt.new", "01|008D|0090\n");
  ExternalListings listings;
  const auto first = resolveExternalTargets(read("05|0080|0045:008D\n"), 0x44, listings);
  std::filesystem::remove(dir.file("0045.txt.new"));
  const auto second = resolveExternalTargets(read("05|0080|0045:008D\n"), 0x46, listings);
  EXPECT_EQ(text(second.value), "05|0080|0045:0090\n");
  EXPECT_EQ(first.report() + second.report(), "");
}

TEST(ResolveExternalTargets, MissingUnreadableAndOwnClass) {
  z4test::TempDir dir;
  z4test::InFolder inDir(dir.path());
  std::filesystem::create_directory(dir.file("0046.txt.new"));
  dir.write("0044.txt.new", "01|0080|0099\n");  // the class in work: never looked up
  const std::string listing =
      "05|0080|0045:0080\n06|0085|0045:0080\n05|008C|0046:0080\n05|0091|0044:0080\n";
  auto entries = read(listing);
  ExternalListings listings;
  const auto resolved = resolveExternalTargets(entries, 0x44, listings);
  EXPECT_TRUE(resolved.ok());
  EXPECT_EQ(text(resolved.value), listing);
  EXPECT_EQ(resolved.messages,
            "Recalculated Class file 0045.txt.new....: Not Found.\n"
            "Recalculated Class file 0045.txt.new....: Not Found.\n"
            "Error opening external class file 0046.txt.new.\n");
}

TEST(ResolveExternalTargets, LongStringLinesNeverMatchByAccident) {
  z4test::TempDir dir;
  z4test::InFolder inDir(dir.path());
  // Past 8191 characters this line holds what looks like a routine start.
  dir.write("0045.txt.new",
            "02|0080|0001|" + std::string(8178, 'x') + "01|00C0|0111\n" + "01|2000|2000\n");
  auto entries = read("05|0080|0045:00C0\n");
  ExternalListings listings;
  const auto resolved = resolveExternalTargets(entries, 0x44, listings);
  EXPECT_EQ(text(resolved.value), "05|0080|0045:00C0\n");
}

}  // namespace
}  // namespace z4calc
