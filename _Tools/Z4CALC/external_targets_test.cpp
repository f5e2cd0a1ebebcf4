#include "external_targets.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "files.h"

namespace z4calc {
namespace {

z4::EntryTable read(const std::string& listing) {
  return z4::parseListing(listing, "test.txt").value();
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
  const auto resolved = resolveExternalTargets(entries, 0x44, "0044.txt", listings);
  EXPECT_EQ(resolved.report(),
            "0044.txt line 4: 0045:0050 is not a routine start in 0045.txt.new; left as it is.\n");
  EXPECT_EQ(text(resolved.value()),
            "05|0080|0045:0090\n06|0085|0045:0090\n07|008C|0045:0090|0007\n"
            "05|0095|0045:0050\n");
}

TEST(ResolveExternalTargets, EachListingIsReadOnce) {
  z4test::TempDir dir;
  z4test::InFolder inDir(dir.path());
  dir.write("0045.txt.new", "01|008D|0090\n");
  ExternalListings listings;
  const auto first =
      resolveExternalTargets(read("05|0080|0045:008D\n"), 0x44, "0044.txt", listings);
  std::filesystem::remove(dir.file("0045.txt.new"));
  const auto second =
      resolveExternalTargets(read("05|0080|0045:008D\n"), 0x46, "0046.txt", listings);
  EXPECT_EQ(text(second.value()), "05|0080|0045:0090\n");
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
  const auto resolved = resolveExternalTargets(entries, 0x44, "0044.txt", listings);
  EXPECT_EQ(resolved.messages,
            "Recalculated Class file 0045.txt.new....: Not Found.\n"
            "Recalculated Class file 0045.txt.new....: Not Found.\n"
            "Error opening external class file 0046.txt.new.\n");
  EXPECT_EQ(resolved.refusal,
            "Error: 0044.txt line 3 calls into class 0046, whose recalculated listing "
            "0046.txt.new cannot be read; make it readable or remove it. No .txt.new written.\n");
  EXPECT_EQ(listings.takeUsed(), std::vector<std::int32_t>{});
}

// Only a routine line gives a new address: a string line's value is its
// stated length, a call line's its class number, and neither is where the
// routine went.
TEST(ResolveExternalTargets, ATargetThatIsNoRoutineStartIsKeptWithANote) {
  z4test::TempDir dir;
  z4test::InFolder inDir(dir.path());
  dir.write("0045.txt.new", "01|0080|0080\n02|0082|0002|abcdef\n05|0088|0044:0080\n01|008D|0091\n");
  dir.write("0046.txt.new", "01|0080|0084\n");
  const std::string listing =
      "05|0080|0045:0082\n06|0085|0045:0088\n07|008A|0045:0082|0010\n05|0093|0045:0090\n"
      "05|0098|0046:0080\n";
  ExternalListings listings;
  const auto resolved = resolveExternalTargets(read(listing), 0x44, "0044.txt", listings);
  EXPECT_EQ(resolved.report(),
            "0044.txt line 1: 0045:0082 is not a routine start in 0045.txt.new; left as it is.\n"
            "0044.txt line 2: 0045:0088 is not a routine start in 0045.txt.new; left as it is.\n"
            "0044.txt line 3: 0045:0082 is not a routine start in 0045.txt.new; left as it is.\n"
            "0044.txt line 4: 0045:0090 is not a routine start in 0045.txt.new; left as it is.\n");
  // The spawn keeps its span too; the call into 0046 alone is moved.
  EXPECT_EQ(text(resolved.value()),
            "05|0080|0045:0082\n06|0085|0045:0088\n07|008A|0045:0082|0010\n05|0093|0045:0090\n"
            "05|0098|0046:0084\n");
  // Only 0046 gave a value: a refusal of 0045 would leave this class be.
  EXPECT_EQ(listings.takeUsed(), std::vector<std::int32_t>{0x46});
}

// The numbers of a listing come whole, however long its texts: a text too
// long for the game is the compile tool's to refuse, not a reason to leave
// the calls into the class where they were.
TEST(ResolveExternalTargets, ListingsWithTextsOfAnyLengthAreRead) {
  z4test::TempDir dir;
  z4test::InFolder inDir(dir.path());
  dir.write("0045.txt.new", "02|0080|0001|" + std::string(70000, 'x') +
                                "\n01|0083|00FF\n02|0090|0001|ab\n01|0094|0095\n");
  ExternalListings listings;
  const auto resolved = resolveExternalTargets(read("05|0080|0045:0083\n07|0085|0045:0083|0020\n"),
                                               0x44, "0044.txt", listings);
  EXPECT_EQ(resolved.report(), "");
  EXPECT_EQ(text(resolved.value()), "05|0080|0045:00FF\n07|0085|0045:00FF|0021\n");
}

TEST(ResolveExternalTargets, LongStringLinesNeverMatchByAccident) {
  z4test::TempDir dir;
  z4test::InFolder inDir(dir.path());
  // Past 8191 characters this line holds what looks like a routine start.
  dir.write("0045.txt.new",
            "02|0080|0001|" + std::string(8178, 'x') + "01|00C0|0111\n" + "01|2000|2000\n");
  auto entries = read("05|0080|0045:00C0\n");
  ExternalListings listings;
  const auto resolved = resolveExternalTargets(entries, 0x44, "0044.txt", listings);
  EXPECT_EQ(text(resolved.value()), "05|0080|0045:00C0\n");
}

}  // namespace
}  // namespace z4calc
