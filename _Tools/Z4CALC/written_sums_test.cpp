// The record of what z4calc wrote: an edit of the listing alone never
// leaves a backup of the .txt.new z4calc made of it, and any edit typed
// into that .txt.new does, in the single run and the batch run alike.
#include "written_sums.h"

#include <gtest/gtest.h>

#include "files.h"

namespace z4calc {
namespace {

using z4test::TempDir;

const std::string kIndex = "h\nh\n0044.cls;door\n";
const std::string kListing =
    "01|0080|0080\n03|0082|0010\n02|0085|0005|Hello, world\n01|008E|008E\n"
    "05|0090|0044:008E\n04|0095|FFED\n";
const std::string kResult =
    "01|0080|0080\n03|0082|0017\n02|0085|0005|Hello, world\n01|008E|0095\n"
    "05|0090|0044:0095\n04|0095|FFE6\n";
const std::string kNote =
    "Note: 0044.txt.new held texts other than those z4calc made of 0044.txt; kept it as "
    "0044.txt.new.~1~. Edits belong in 0044.txt.\n";

z4test::RunResult z4calc(const TempDir& dir, const std::vector<std::string>& args) {
  return z4test::runProgram(dir, Z4CALC_PATH, args);
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST(Z4calcWrittenSums, OnlyAnEditOfTheRecalculatedListingIsKept) {
  struct Edit {
    const char* name;
    std::string listing;       // 0044.txt after the first run
    std::string recalculated;  // 0044.txt.new after the first run
    bool kept;
  };
  const Edit edits[] = {
      {"the listing's text", replaced(kListing, "Hello, world", "Hello, there"), kResult, false},
      {"the listing's text, the same length", replaced(kListing, "world", "WORLD"), kResult, false},
      {"a text of the .txt.new", kListing, replaced(kResult, "Hello, world", "Hello, there"), true},
      {"a text of the .txt.new, the same length", kListing, replaced(kResult, "world", "WORLD"),
       true},
      {"a number of the .txt.new, the same length", kListing,
       replaced(kResult, "0044:0095", "0044:0096"), true},
  };
  for (const auto& args : {std::vector<std::string>{"-c", "0044.txt"}, {"-a"}}) {
    for (const Edit& e : edits) {
      const std::string where = args[0] + std::string(", ") + e.name;
      TempDir dir;
      dir.write("index.txt", kIndex);
      dir.write("0044.txt", kListing);
      ASSERT_EQ(z4calc(dir, args).exitStatus, 0) << where;
      dir.write("0044.txt", e.listing);
      dir.write("0044.txt.new", e.recalculated);
      const auto run = z4calc(dir, args);
      EXPECT_EQ(run.exitStatus, 0) << where;
      EXPECT_EQ(run.output.find(kNote) != std::string::npos, e.kept) << where << "\n" << run.output;
      EXPECT_EQ(dir.exists("0044.txt.new.~1~"), e.kept) << where;
      if (e.kept) {
        EXPECT_EQ(dir.read("0044.txt.new.~1~"), e.recalculated) << where;
      }
      EXPECT_FALSE(dir.exists("0044.txt.new.~2~")) << where;
      // The record names what is there now, as sha256sum reads it.
      const auto check = z4test::runHostProgram(dir, "sha256sum", {"-c", "z4calc.sums"});
      EXPECT_EQ(check.output, "0044.txt.new: OK\n") << where;
      EXPECT_EQ(check.exitStatus, 0) << where;
    }
  }
}

// In the batch run a listing's calls into other classes are patched in its
// staged file after its first digest was begun: the record still names the
// bytes put in place, for a listing whose call moved, one whose calls did
// not, and one with none.
TEST(Z4calcWrittenSums, TheBatchRecordNamesTheListingsWithTheirCallsPatched) {
  TempDir dir;
  dir.write("index.txt", "h\nh\n0044.cls;a\n0045.cls;b\n0046.cls;c\n");
  dir.write("0044.txt", "02|0080|0001|abc\n05|0085|0045:008A\n05|008A|0045:0080\n");
  dir.write("0045.txt", "01|0080|0080\n02|0082|0005|Hello, world\n01|008A|008A\n");
  dir.write("0046.txt", "02|0080|0001|abc\n06|0085|0045:0080\n");
  const auto run = z4calc(dir, {"-a"});
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_EQ(dir.read("0044.txt.new"), "02|0080|0001|abc\n05|0085|0045:0091\n05|008A|0045:0080\n");
  const auto check = z4test::runHostProgram(dir, "sha256sum", {"-c", "z4calc.sums"});
  EXPECT_EQ(check.output, "0044.txt.new: OK\n0045.txt.new: OK\n0046.txt.new: OK\n");
  EXPECT_EQ(check.exitStatus, 0);
}

// A record line not of its form is left out: the listing it would name is
// judged by its texts, as with no record at all.
TEST(Z4calcWrittenSums, LinesNotOfTheRecordsFormAreLeftOut) {
  const std::string digest(64, 'a');
  const struct {
    const char* line;
    bool known;
  } cases[] = {
      {"  0044.txt.new", true},      {" 0044.txt.new", false},    {"\t0044.txt.new", false},
      {"  sub/0044.txt.new", false}, {"  0044.txt.new\r", false}, {"  ", false},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.write("z4calc.sums", "zz\n" + digest + c.line + "\n");
    const z4test::InFolder here(dir.path());
    const WrittenSums sums = WrittenSums::read("");
    EXPECT_EQ(sums.wroteThese("0044.txt.new", "x").has_value(), c.known) << c.line;
  }
  TempDir dir;
  dir.write("z4calc.sums", std::string(64, 'A') + "  0044.txt.new\n");
  const z4test::InFolder here(dir.path());
  EXPECT_FALSE(WrittenSums::read("").wroteThese("0044.txt.new", "x").has_value());
}

}  // namespace
}  // namespace z4calc
