#include "quote_tool.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>

#include "files.h"
#include "format/quote_file.h"
#include "quote_key.h"

namespace z4q {
namespace {

using z4::descrambleQuotes;
using z4::scrambleQuotes;
using z4test::TempDir;
using z4test::xorWithQuoteKey;
using Files = std::map<std::string, std::string>;

// The names in `args` are relative to the folder of `dir`, so the outputs are looked for there as
// well.
z4test::RunResult z4q(const TempDir& dir, const std::vector<std::string>& args) {
  return z4test::runProgram(dir, Z4Q_PATH, args);
}

TEST(Z4qProgram, ExtractsAndCreatesNamingTheFileWritten) {
  TempDir dir;
  const std::string text = "Credits\nAlice\r\nBob";
  const std::string quote = scrambleQuotes(text);
  dir.write("ECREDITS.DAT", quote);
  auto run = z4q(dir, {"-x", "ECREDITS.DAT"});
  EXPECT_EQ(run.output, "Dequote of text from ECREDITS.txt... Completed.\n");
  EXPECT_EQ(run.exitStatus, 0);
  // Computed from the quote bytes, not taken from `text`, because descrambling does not give back
  // each byte that was scrambled: a line feed returns as a zero byte, as "first\n" shows in a
  // later test.
  const std::string extracted = descrambleQuotes(quote);
  EXPECT_EQ(dir.files(), (Files{{"ECREDITS.DAT", quote}, {"ECREDITS.txt", extracted}}));

  run = z4q(dir, {"-c", "ECREDITS.txt"});
  EXPECT_EQ(run.output, "Quote of ECREDITS.DAT.new .DAT file... Completed.\n");
  EXPECT_EQ(dir.read("ECREDITS.DAT.new"), quote);  // no line feed in the text form
}

// A CR is dropped only where the whole text uses CR LF. The first case shrinks from 12 bytes to 9,
// the second keeps a CR that no LF follows, and the third has one line end of each kind, so its CR
// stays and a warning is given.
TEST(Z4qProgram, CrLfLineEndsOfAnEditorAreNotQuoteBytes) {
  struct Case {
    std::string text;
    std::string quoted;  // what goes into the quote file before the XOR
    std::string warning;
  };
  const std::vector<Case> cases = {
      {"One\r\nTwo\r\n\r\n", "One\nTwo\n\n", ""},
      {"One\nTwo\r", "One\nTwo\r", ""},  // a CR of the game's text
      {"One\r\nTwo\n", "One\r\nTwo\n",
       "Warning: text file (Q.txt) mixes CR LF and LF line ends; its CRs stay in the quotes. "
       "Save it with LF line ends (or CR LF throughout).\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.write("Q.txt", c.text);
    const auto run = z4q(dir, {"-c", "Q.txt"});
    // The warning comes before the closing message and does not make the run fail: the status
    // stays 0.
    EXPECT_EQ(run.output, c.warning + "Quote of Q.DAT.new .DAT file... Completed.\n");
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(dir.files(), (Files{{"Q.txt", c.text}, {"Q.DAT.new", scrambleQuotes(c.quoted)}}));
  }
}

// A text form of `size` bytes with no line feed: texts of letters, each
// ended by a zero byte, the last one perhaps without its zero.
std::string lettersAndZeros(std::size_t size) {
  std::string plain;
  for (std::size_t i = 0; i < size; ++i)
    plain += i % 5 == 4 ? '\0' : static_cast<char>('a' + i % 26);
  return plain;
}

// Every msgstr of a PO file of z4po export filled with its msgid in upper
// case; the header's msgid is empty and stays as it is.
std::string translatedToUpperCase(const std::string& po) {
  std::string out;
  std::string id;
  std::size_t from = 0;
  while (from < po.size()) {
    const std::size_t end = po.find('\n', from);
    std::string line = po.substr(from, end - from);
    from = end == std::string::npos ? po.size() : end + 1;
    if (line.rfind("msgid \"", 0) == 0) id = line.substr(7, line.size() - 8);
    if (line == "msgstr \"\"" && !id.empty()) {
      for (char& c : id) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      line = "msgstr \"" + id + "\"";
    }
    out += line + '\n';
  }
  return out;
}

// A quote file of every size from 0 bytes: short ones keep their bytes in
// the string itself, where a text that viewed them went stale on a move.
TEST(Z4qProgram, EverySizeGoesToTextAndPoAndBackByteForByte) {
  for (std::size_t size = 0; size <= 32; ++size) {
    SCOPED_TRACE("size " + std::to_string(size));
    TempDir dir;
    const std::string plain = lettersAndZeros(size);
    const std::string quote = xorWithQuoteKey(plain);
    dir.write("QUOTES.DAT", quote);
    dir.write("index.txt", "");
    EXPECT_EQ(z4q(dir, {"-x", "QUOTES.DAT"}).exitStatus, 0);
    EXPECT_EQ(dir.read("QUOTES.txt"), plain);
    EXPECT_EQ(z4q(dir, {"-c", "QUOTES.txt"}).exitStatus, 0);
    EXPECT_EQ(dir.read("QUOTES.DAT.new"), quote);

    // Through the PO file: every text translated to its upper case.
    auto run = z4test::runProgram(dir, Z4PO_PATH, {"export", "-o", "fr.po"});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    dir.write("fr.po", translatedToUpperCase(dir.read("fr.po")));
    run = z4test::runProgram(dir, Z4PO_PATH, {"import", "fr.po"});
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    std::string upper = plain;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(dir.read("QUOTES.txt"), upper);
    EXPECT_EQ(z4q(dir, {"-c", "QUOTES.txt"}).exitStatus, 0);
    EXPECT_EQ(dir.read("QUOTES.DAT.new"), xorWithQuoteKey(upper));
  }
}

// An editor's line feed after the last zero byte is no empty quote; any
// other line feed is a zero byte.
TEST(Z4qProgram, ALineFeedAfterTheLastZeroIsLeftOutWithANote) {
  const std::string note =
      "Note: text file (Q.txt) ends in a line feed after its last zero byte, as an editor adds "
      "one; it is left out, not made an empty quote.\n";
  struct Case {
    std::string text;
    std::string quoted;  // the quote file's bytes before the XOR
    std::string note;
  };
  const Case cases[] = {
      {std::string("Hi\0Yo\0\n", 7), std::string("Hi\0Yo\0", 6), note},
      {std::string("Hi\0Yo\0\r\n", 8), std::string("Hi\0Yo\0", 6), note},
      {std::string("Hi\0Yo\0\n\n", 8), std::string("Hi\0Yo\0\0\0", 8), ""},
      {std::string("Hi\0\nYo", 6), std::string("Hi\0\0Yo", 6), ""},
      {"Hi\nYo\n", std::string("Hi\0Yo\0", 6), ""},
      {std::string("\0\n", 2), std::string("\0", 1), note},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.write("Q.txt", c.text);
    const auto run = z4q(dir, {"-c", "Q.txt"});
    EXPECT_EQ(run.output, c.note + "Quote of Q.DAT.new .DAT file... Completed.\n") << c.text;
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(dir.read("Q.DAT.new"), xorWithQuoteKey(c.quoted)) << c.text;
  }
}

TEST(Z4qProgram, EmptyAndLargeFilesAndWritingOverTheInput) {
  TempDir dir;
  dir.write("E.DAT", "");
  // An empty input is not an error; it gives an empty output file.
  EXPECT_EQ(z4q(dir, {"-x", "E.DAT"}).output, "Dequote of text from E.txt... Completed.\n");
  EXPECT_EQ(dir.read("E.txt"), "");
  // Files beyond 12,248 bytes convert by the same rule.
  std::string big(50000, 'q');
  dir.write("BIG.txt", big);
  z4q(dir, {"-c", "BIG.txt"});
  EXPECT_EQ(dir.read("BIG.DAT.new"), scrambleQuotes(big));
  // Extracting a file named like its output replaces it by its image; the
  // file that was there is kept.
  dir.write("ECREDITS.txt", "hello");
  // The ending txt is replaced by txt, so input and output are one file. This works because
  // convertFile holds the whole input in memory before it writes.
  EXPECT_EQ(z4q(dir, {"-x", "ECREDITS.txt"}).output,
            "Kept the earlier ECREDITS.txt as ECREDITS.txt.~1~.\n"
            "Dequote of text from ECREDITS.txt... Completed.\n");
  EXPECT_EQ(dir.read("ECREDITS.txt"), descrambleQuotes("hello"));
  EXPECT_EQ(dir.read("ECREDITS.txt.~1~"), "hello");
}

// The path holds two dots. Cutting at the first would give game.txt in the wrong folder; only the
// ending after QUOTES may change.
TEST(Z4qProgram, AFolderWithADotKeepsTheOutputBesideTheInput) {
  TempDir dir;
  dir.write("game.v1/QUOTES.DAT", "xyz");
  EXPECT_EQ(z4q(dir, {"-x", "game.v1/QUOTES.DAT"}).output,
            "Dequote of text from game.v1/QUOTES.txt... Completed.\n");
  EXPECT_EQ(dir.read("game.v1/QUOTES.txt"), descrambleQuotes("xyz"));
}

TEST(Z4qProgram, AnEditedTextFormIsKeptAndAnUnchangedOneLeftAlone) {
  TempDir dir;
  dir.write("QUOTES.DAT", scrambleQuotes("first\n"));
  dir.write("QUOTES.txt", "my edit\n");
  auto run = z4q(dir, {"-x", "QUOTES.DAT"});
  EXPECT_EQ(run.output,
            "Kept the earlier QUOTES.txt as QUOTES.txt.~1~.\n"
            "Dequote of text from QUOTES.txt... Completed.\n");
  EXPECT_EQ(run.exitStatus, 0);
  // The second run produces the bytes that QUOTES.txt already holds, so no backup is made and no
  // "Kept" line appears. The comparison of all files below would show a second backup.
  run = z4q(dir, {"-x", "QUOTES.DAT"});
  EXPECT_EQ(run.output, "Dequote of text from QUOTES.txt... Completed.\n");
  // The quote file made from the text is derived: it is not kept.
  dir.write("QUOTES.DAT.new", "old");
  run = z4q(dir, {"-c", "QUOTES.txt"});
  EXPECT_EQ(run.output, "Quote of QUOTES.DAT.new .DAT file... Completed.\n");
  // The length 6 is given because the text ends in a zero byte, at which a plain C string would
  // stop. Creating from that zero byte yields the same quote file as creating from the line feed.
  EXPECT_EQ(dir.files(), (Files{{"QUOTES.DAT", scrambleQuotes("first\n")},
                                {"QUOTES.DAT.new", scrambleQuotes("first\n")},
                                {"QUOTES.txt", std::string("first\0", 6)},
                                {"QUOTES.txt.~1~", "my edit\n"}}));
}

// A name outside ASCII keeps its characters in its backup's name, on
// Windows too.
TEST(Z4qProgram, TheBackupOfANameOutsideAsciiKeepsItsName) {
  TempDir dir;
  dir.write("Cita\u00e7\u00f5es.DAT", scrambleQuotes("first\n"));
  dir.write("Cita\u00e7\u00f5es.txt", "my edit\n");
  const auto run = z4q(dir, {"-x", "Cita\u00e7\u00f5es.DAT"});
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_EQ(dir.files(), (Files{{"Cita\u00e7\u00f5es.DAT", scrambleQuotes("first\n")},
                                {"Cita\u00e7\u00f5es.txt", std::string("first\0", 6)},
                                {"Cita\u00e7\u00f5es.txt.~1~", "my edit\n"}}));
}

// The three runs fail at successive steps of convertFile: reading the input, deriving the output
// name, and opening the output.
TEST(Z4qProgram, FailuresNameTheFileAndWriteNothing) {
  TempDir dir;
  auto run = z4q(dir, {"-x", "MISSING.DAT"});
  EXPECT_EQ(run.output, "Error opening flex file (MISSING.DAT) for reading.\n");
  EXPECT_EQ(run.exitStatus, 1);

  // The file has to exist, since the input is read before its name is checked for a dot.
  dir.write("QUOTES", "abc");
  run = z4q(dir, {"-x", "QUOTES"});
  EXPECT_EQ(run.output,
            "Error: no '.' in file name (QUOTES) for the new ending; nothing written.\n");

  dir.write("Q.DAT", "abc");
  // A folder that already has the output's name makes opening it for writing fail, whatever the
  // user's rights.
  std::filesystem::create_directory(dir.file("Q.txt"));
  run = z4q(dir, {"-x", "Q.DAT"});
  EXPECT_EQ(run.output, "Error opening text file (Q.txt) for writing.\n");
  EXPECT_EQ(dir.files(), (Files{{"QUOTES", "abc"}, {"Q.DAT", "abc"}}));
}

// The output can be opened here but not stored, so the message says "writing" where the other
// failures say "opening". The old text must survive, and no backup is announced.
TEST(Z4qProgram, AFailedWriteIsReportedAndKeepsTheOldFile) {
  TempDir dir;
  z4test::SmallDisk disk(dir.file("disk"), 256 * 1024);
  if (!disk.available()) GTEST_SKIP() << "no tmpfs mount here";
  dir.write("disk/QUOTES.txt", "old text");
  dir.write("disk/QUOTES.DAT", std::string(100000, 'q'));
  // Both files must be in place before this call, which uses up the room left; the 100000 bytes of
  // output then no longer fit.
  disk.fill();
  const auto run = z4q(dir, {"-x", "disk/QUOTES.DAT"});
  EXPECT_EQ(run.output, "Error writing text file (disk/QUOTES.txt).\n");
  EXPECT_EQ(dir.read("disk/QUOTES.txt"), "old text");
}

TEST(Z4qProgram, ASymbolicLinkAtTheOutputIsFollowed) {
  if (z4test::testingWindowsPrograms()) {
    GTEST_SKIP() << "wine shows a Unix symbolic link to Windows programs as a plain file";
  }
  TempDir dir;
  dir.write("Q.DAT", "abc");
  dir.write("real.txt", "old");
  std::filesystem::create_symlink("real.txt", dir.file("Q.txt"));
  // The backup is named after the link's target, real.txt, and not after the link. The link itself
  // must remain a link, with the new text in the file it points to.
  EXPECT_EQ(z4q(dir, {"-x", "Q.DAT"}).output,
            "Kept the earlier Q.txt as real.txt.~1~.\n"
            "Dequote of text from Q.txt... Completed.\n");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("Q.txt")));
  EXPECT_EQ(dir.read("real.txt"), descrambleQuotes("abc"));
  EXPECT_EQ(dir.read("real.txt.~1~"), "old");
}

TEST(Z4qProgram, AReadOnlyOutputIsRefused) {
  TempDir dir;
  // Permission bits do not bind root; a read-only file system does.
  z4test::SmallDisk disk(dir.file("disk"), 64 * 1024);
  // Only root depends on the small disk; any other user can do with the permission bits, so the
  // test is skipped just for root without a mount.
  if (geteuid() == 0 && !disk.available()) GTEST_SKIP() << "no way to make a file read-only";
  dir.write("disk/R.DAT", "abc");
  dir.write("disk/R.txt", "keep");
  // Both files are written before this point, as nothing could be created on the disk afterwards.
  if (geteuid() == 0) {
    disk.makeReadOnly();
  } else {
    // Without a further option this call replaces all permission bits, so reading by the owner is
    // all that remains.
    std::filesystem::permissions(dir.file("disk/R.txt"), std::filesystem::perms::owner_read);
  }
  EXPECT_EQ(z4q(dir, {"-x", "disk/R.DAT"}).output,
            "Error opening text file (disk/R.txt) for writing.\n");
  EXPECT_EQ(dir.read("disk/R.txt"), "keep");
}

}  // namespace
}  // namespace z4q
