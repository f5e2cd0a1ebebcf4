// The patch file refuses every damage before anything is applied: each
// cut, each flipped byte, and names that would reach outside the folder.
#include "patch_file.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using z4patch::FileChange;

// The first pair shares 300 bytes, and its sizes of 305 and 307 need two-byte integers; the second
// pair is short, with one-byte sizes.
std::vector<FileChange> twoChanges() {
  return {z4patch::changeOf("0044.cls", std::string(300, 'a') + "Hello",
                            std::string(300, 'a') + "Bonjour"),
          z4patch::changeOf("QUOTES.DAT", "one quote", "une citation")};
}

TEST(PatchFile, ReadsWhatWasWrittenAndAppliesIt) {
  const z4::Outcome<z4patch::Patch> read =
      z4patch::readPatch(z4patch::patchBytes("Title", twoChanges()));
  ASSERT_TRUE(read.ok()) << read.refusal;
  EXPECT_EQ(read.value().title, "Title");
  ASSERT_EQ(read.value().files.size(), 2u);
  EXPECT_EQ(z4patch::applyChange(read.value().files[1], "one quote").value(), "une citation");
  // Same length, one letter in another case: the size matches, so it is the digest that refuses
  // it.
  EXPECT_EQ(z4patch::applyChange(read.value().files[1], "one quotE").refusal,
            "QUOTES.DAT is not the file this patch was made for");
}

TEST(PatchFile, EveryCutAndEveryFlippedByteIsRefused) {
  const std::string bytes = z4patch::patchBytes("Title", twoChanges());
  // From the empty input to one byte short of the whole.
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    EXPECT_FALSE(z4patch::readPatch(bytes.substr(0, size)).ok()) << "cut to " << size;
  }
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    // The lowest bit makes a small change of value; 0x80 is the bit that says whether an integer
    // goes on, so flipping it in a size also shifts the fields after it.
    for (const int bit : {0x01, 0x80}) {
      std::string damaged = bytes;
      damaged[at] = static_cast<char>(damaged[at] ^ bit);
      EXPECT_FALSE(z4patch::readPatch(damaged).ok()) << "byte " << at << " bit " << bit;
    }
  }
  // The checksum still matches the bytes before it, so the length check has to catch this.
  EXPECT_EQ(z4patch::readPatch(bytes + "x").refusal, "it has bytes past its checksum");
}

TEST(PatchFile, NamesOutsideTheFolderOrTwiceAreRefused) {
  struct Case {
    std::vector<std::string> names;
    const char* refusal;
  };
  const char* const kOutside = "it names a file that is not a plain file of the game folder";
  const Case cases[] = {
      {{"../0044.cls"}, kOutside},
      {{"sub/0044.cls"}, kOutside},
      {{"C:0044.cls"}, kOutside},
      {{"..\\0044.cls"}, kOutside},
      {{".hidden"}, kOutside},
      {{""}, kOutside},
      {{"0044.cls", "0044.CLS"}, "it names 0044.CLS twice"},
  };
  for (const Case& c : cases) {
    std::vector<FileChange> changes;
    // changeOf and patchBytes take any name, which lets the test build well-formed patches whose
    // names alone are at fault.
    for (const std::string& name : c.names) changes.push_back(z4patch::changeOf(name, "a", "b"));
    // For a repeated name the refusal quotes the second spelling, 0044.CLS.
    EXPECT_EQ(z4patch::readPatch(z4patch::patchBytes("", changes)).refusal, c.refusal)
        << c.names[0];
  }
}

}  // namespace
