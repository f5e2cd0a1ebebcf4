/*
 * Checks the quote conversion at two levels. The first tests call keyByte, scramble, descramble
 * and outputNameFor directly and compare them with values worked out from the key's formula. The
 * others run the program itself in a temporary folder and compare what it prints, its exit status
 * and the files it leaves. Those tests build their expected files with scramble and descramble, so
 * they prove the handling of files and messages, while the known answers prove the bytes.
 */
#include "quote.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "files.h"

namespace z4q {
namespace {

using z4test::TempDir;
using Files = std::map<std::string, std::string>;

// Compared with the program's whole output, so every space and blank line counts.
const std::string kUsage =
    "Z4Q - Zyndra 4 Quote Tool v1.0\n"
    "==============================\n\n"
    "Usage:\n"
    "z4q -x <.dat file>|-c <.txt file>\n\n"
    "  -x     Extracts text from <.dat file> into <.txt file>.\n"
    "\n"
    "  -c     Creates a new <.dat file> from <.txt file>.\n"
    " <.dat file>   ECREDITS.DAT or QUOTES.DAT.\n"
    "\n"
    "Sample:   z4q -x ECREDITS.DAT\n"
    "          This creates ECREDITS.txt\n"
    "\n"
    "Sample:   z4q -c ECREDITS.txt\n"
    "          This creates ECREDITS.DAT.new\n"
    "\n";

// The table holds both sides of the places where a part of the key changes: a goes from 0 to 1
// between 63 and 64, and a and b start again at 256, while i >> 1 goes on growing with the full
// position. For 100, a = 1 and b = 36: 2304 + 3200 + 32 + 50 = 5586, which is D2 mod 256.
TEST(KeyStream, FixedStartThenTheFormula) {
  EXPECT_EQ(keyByte(0), 0x00);
  EXPECT_EQ(keyByte(1), 0x00);
  EXPECT_EQ(keyByte(2), 0xE1);
  // Worked out by hand as (64ab + 32i + 32 + (i >> 1)) mod 256.
  const std::pair<std::uint32_t, int> table[] = {
      {3, 0x81},   {4, 0xA2},   {63, 0x1F},    {64, 0x40},    {100, 0xD2},
      {255, 0xBF}, {256, 0xA0}, {12248, 0x0C}, {12249, 0xEC}, {70000, 0xD8},
  };
  for (const auto& [position, key] : table) {
    EXPECT_EQ(keyByte(position), key) << "position " << position;
  }
}

// Five bytes are enough to pass the fixed start of the key and reach the formula at position 3.
// The CR there is scrambled like any other byte; only the line feed is replaced first.
TEST(Scramble, LineFeedsBecomeZeroOthersPassThroughTheKey) {
  const std::string text = "\n\nx\r\n";
  const std::string quote = scramble(text);
  ASSERT_EQ(quote.size(), text.size());
  EXPECT_EQ(quote[0], '\0');
  EXPECT_EQ(quote[1], '\0');
  EXPECT_EQ(static_cast<std::uint8_t>(quote[2]), 'x' ^ 0xE1);
  EXPECT_EQ(static_cast<std::uint8_t>(quote[3]), '\r' ^ 0x81);
  EXPECT_EQ(static_cast<std::uint8_t>(quote[4]), 0xA2);  // the scrambled zero
  // Extract turns nothing back into line feeds.
  EXPECT_EQ(descramble(quote), std::string("\0\0x\r\0", 5));
  EXPECT_EQ(descramble(""), "");
}

// Known answers worked out from the key's definition alone: the key byte at
// position i is (64ab + 32i + 32 + (i >> 1)) mod 256 from position 3 on, with
// a = bits 6-7 and b = bits 0-5 of i. For example position 3 ('d'): key
// 32 * 4 + 1 = 81, 64 ^ 81 = E5; position 8 (a line feed, so zero): key
// 32 * 9 + 4 = 24; position 65 (a = 1, b = 1): 64 + 32 * 66 + 32 = A0.
TEST(Scramble, KnownAnswersOfAShortText) {
  const std::string text = "Credits:\nZyndra 4\r\n";
  const std::string quote =
      "\x43\x72\x84\xE5\xCB\xB6\x90\x39\x24\x1E\x1C\xEB\xC2\xB4\x86\x27\x1C\x45\x69";
  EXPECT_EQ(scramble(text), quote);
  // Extract gives the text back with its line feeds as zero bytes.
  EXPECT_EQ(descramble(quote), std::string("Credits:\0Zyndra 4\r\0", 19));
}

TEST(Scramble, KnownAnswersWhereEveryPartOfTheKeyCounts) {
  // Positions with a = 0 to 3 and b = 0, 1 and 63; all but 129 hold 'q' (71),
  // 129 a line feed.
  std::string text(256, 'q');
  // At 129, a = 2 and b = 1, so the key is 128 + 4128 + 32 + 64 = 4352, which is 0 mod 256. The
  // line feed thus shows the two directions apart: scramble writes 00, descramble leaves 0A.
  text[129] = '\n';
  const std::string quote = scramble(text);
  // The plain text is descrambled on purpose. XOR works the same both ways, so a 'q' gives one
  // byte in either direction: at 65, 71 ^ A0 = D1.
  const std::string extracted = descramble(text);
  ASSERT_EQ(quote.size(), text.size());
  const std::pair<std::size_t, int> known[] = {
      {63, 0x6E},  {64, 0x31},  {65, 0xD1},  {100, 0xA3}, {127, 0x8E},
      {128, 0x11}, {129, 0x00}, {191, 0xAE}, {192, 0xF1}, {255, 0xCE},
  };
  for (const auto& [position, byte] : known) {
    EXPECT_EQ(static_cast<std::uint8_t>(quote[position]), byte) << "position " << position;
    // Extract keeps a line feed a line feed: the key at 129 is zero.
    EXPECT_EQ(static_cast<std::uint8_t>(extracted[position]), position == 129 ? 0x0A : byte)
        << "position " << position;
  }
}

TEST(Scramble, RoundTripOfTextWithoutLineFeeds) {
  std::string quote;
  // As 7 is odd, each stretch of 256 positions holds every byte value once.
  for (int i = 0; i < 20000; ++i) quote += static_cast<char>(i * 7);
  const std::string text = descramble(quote);
  if (text.find('\n') == std::string::npos) {
    EXPECT_EQ(scramble(text), quote);
  } else {
    // A byte that descrambles to 0A does not survive the way back: scramble makes it zero before
    // the XOR, so the key byte alone is written in its place. All other bytes must return
    // unchanged.
    std::string expected = quote;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') expected[i] = static_cast<char>(keyByte(static_cast<std::uint32_t>(i)));
    }
    EXPECT_EQ(scramble(text), expected);
  }
}

TEST(OutputNameFor, FirstDotOfTheFileNamePart) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"ECREDITS.DAT", "txt", "ECREDITS.txt"},   {"ECREDITS.txt", "DAT.new", "ECREDITS.DAT.new"},
      {"QUOTES.DAT.new", "txt", "QUOTES.txt"},   {"my.quotes.txt", "DAT.new", "my.DAT.new"},
      {".\\QUOTES.DAT", "txt", ".\\QUOTES.txt"}, {"data.d/QUOTES.DAT", "txt", "data.d/QUOTES.txt"},
  };
  for (const auto& [input, ending, output] : cases) {
    EXPECT_EQ(outputNameFor(input, ending), output) << input;
  }
  EXPECT_EQ(outputNameFor("QUOTES", "txt"), std::nullopt);
  EXPECT_EQ(outputNameFor("a.d/QUOTES", "txt"), std::nullopt);
}

// The tests pass names relative to `dir`, and the program finds and writes its files there.
z4test::RunResult z4q(const TempDir& dir, const std::vector<std::string>& args) {
  return z4test::runProgram(dir, Z4Q_PATH, args);
}

// A.DAT exists each time, so a line wrongly taken as a command would leave an output file and show
// in the folder's contents. Flags are exact: neither -X nor x nor -xc passes for -x.
TEST(Z4qProgram, UsageForEveryWrongCommandLine) {
  const std::vector<std::vector<std::string>> lines = {
      {}, {"-x"}, {"-x", "A.DAT", "more"}, {"-X", "A.DAT"}, {"x", "A.DAT"}, {"-xc", "A.DAT"}};
  for (const auto& args : lines) {
    TempDir dir;
    dir.write("A.DAT", "abc");
    const auto run = z4q(dir, args);
    EXPECT_EQ(run.output, kUsage);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(dir.files(), (Files{{"A.DAT", "abc"}}));
  }
}

TEST(Z4qProgram, ExtractsAndCreatesNamingTheFileWritten) {
  TempDir dir;
  const std::string text = "Credits\nAlice\r\nBob";
  const std::string quote = scramble(text);
  dir.write("ECREDITS.DAT", quote);
  auto run = z4q(dir, {"-x", "ECREDITS.DAT"});
  EXPECT_EQ(run.output, "Dequote of text from ECREDITS.txt... Completed.\n");
  EXPECT_EQ(run.exitStatus, 0);
  // Not equal to `text`: the two line feeds come back as zero bytes.
  const std::string extracted = descramble(quote);
  EXPECT_EQ(dir.files(), (Files{{"ECREDITS.DAT", quote}, {"ECREDITS.txt", extracted}}));

  // Creating from this text gives the same quote file, since a zero byte and a line feed both
  // enter the XOR as zero. The result goes to a .DAT.new, beside the .DAT and not over it.
  run = z4q(dir, {"-c", "ECREDITS.txt"});
  EXPECT_EQ(run.output, "Quote of ECREDITS.DAT.new .DAT file... Completed.\n");
  EXPECT_EQ(dir.read("ECREDITS.DAT.new"), quote);  // no line feed in the text form
}

TEST(Z4qProgram, CrLfLineEndsOfAnEditorAreNotQuoteBytes) {
  struct Case {
    std::string text;
    std::string quoted;  // what goes into the quote file before the XOR
    std::string warning;
  };
  // The CRs are dropped only when every line feed has one before it. With LF line ends a lone CR
  // is text and stays without a warning; with mixed ends the program cannot tell the two apart, so
  // it keeps them all and says so.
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
    EXPECT_EQ(run.output, c.warning + "Quote of Q.DAT.new .DAT file... Completed.\n");
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(dir.files(), (Files{{"Q.txt", c.text}, {"Q.DAT.new", scramble(c.quoted)}}));
  }
}

TEST(Z4qProgram, EmptyAndLargeFilesAndWritingOverTheInput) {
  TempDir dir;
  // An empty quote file is converted like any other and gives an empty text.
  dir.write("E.DAT", "");
  EXPECT_EQ(z4q(dir, {"-x", "E.DAT"}).output, "Dequote of text from E.txt... Completed.\n");
  EXPECT_EQ(dir.read("E.txt"), "");
  // Files beyond 12,248 bytes convert by the same rule.
  std::string big(50000, 'q');
  dir.write("BIG.txt", big);
  z4q(dir, {"-c", "BIG.txt"});
  EXPECT_EQ(dir.read("BIG.DAT.new"), scramble(big));
  // Extracting a file named like its output replaces it by its image; the
  // file that was there is kept.
  dir.write("ECREDITS.txt", "hello");
  // The output name equals the input name here, so the result is right only if the input is read
  // in full before the output is written.
  EXPECT_EQ(z4q(dir, {"-x", "ECREDITS.txt"}).output,
            "Kept the earlier ECREDITS.txt as ECREDITS.txt.~1~.\n"
            "Dequote of text from ECREDITS.txt... Completed.\n");
  EXPECT_EQ(dir.read("ECREDITS.txt"), descramble("hello"));
  EXPECT_EQ(dir.read("ECREDITS.txt.~1~"), "hello");
}

// Were the first dot sought in the whole path, the output would be game.txt, outside the folder.
TEST(Z4qProgram, AFolderWithADotKeepsTheOutputBesideTheInput) {
  TempDir dir;
  dir.write("game.v1/QUOTES.DAT", "xyz");
  EXPECT_EQ(z4q(dir, {"-x", "game.v1/QUOTES.DAT"}).output,
            "Dequote of text from game.v1/QUOTES.txt... Completed.\n");
  EXPECT_EQ(dir.read("game.v1/QUOTES.txt"), descramble("xyz"));
}

// Help that was asked for ends with status 0; the same text after a wrong command line ends with
// 2.
TEST(Z4qProgram, HelpAndVersion) {
  TempDir dir;
  for (const char* flag : {"--help", "-h"}) {
    const auto run = z4q(dir, {flag});
    EXPECT_EQ(run.output, kUsage) << flag;
    EXPECT_EQ(run.exitStatus, 0) << flag;
  }
  const auto run = z4q(dir, {"--version"});
  EXPECT_EQ(run.output, std::string("z4q (Zyndra 4 text tools) ") + Z4_VERSION + "\n");
  EXPECT_EQ(run.exitStatus, 0);
}

TEST(Z4qProgram, AnEditedTextFormIsKeptAndAnUnchangedOneLeftAlone) {
  TempDir dir;
  dir.write("QUOTES.DAT", scramble("first\n"));
  dir.write("QUOTES.txt", "my edit\n");
  // The text in the way differs from what the program is about to write, so it is moved aside
  // under a numbered name first.
  auto run = z4q(dir, {"-x", "QUOTES.DAT"});
  EXPECT_EQ(run.output,
            "Kept the earlier QUOTES.txt as QUOTES.txt.~1~.\n"
            "Dequote of text from QUOTES.txt... Completed.\n");
  EXPECT_EQ(run.exitStatus, 0);
  // Now the text already holds what would be written, so no second copy is made and no "Kept" line
  // is printed.
  run = z4q(dir, {"-x", "QUOTES.DAT"});
  EXPECT_EQ(run.output, "Dequote of text from QUOTES.txt... Completed.\n");
  // The quote file made from the text is derived: it is not kept.
  dir.write("QUOTES.DAT.new", "old");
  run = z4q(dir, {"-c", "QUOTES.txt"});
  EXPECT_EQ(run.output, "Quote of QUOTES.DAT.new .DAT file... Completed.\n");
  // The complete listing also shows what is absent: no QUOTES.txt.~2~ from the second run and no
  // copy of the old QUOTES.DAT.new.
  EXPECT_EQ(dir.files(), (Files{{"QUOTES.DAT", scramble("first\n")},
                                {"QUOTES.DAT.new", scramble("first\n")},
                                {"QUOTES.txt", std::string("first\0", 6)},
                                {"QUOTES.txt.~1~", "my edit\n"}}));
}

TEST(Z4qProgram, FailuresNameTheFileAndWriteNothing) {
  TempDir dir;
  auto run = z4q(dir, {"-x", "MISSING.DAT"});
  EXPECT_EQ(run.output, "Error opening flex file (MISSING.DAT) for reading.\n");
  EXPECT_EQ(run.exitStatus, 1);

  // The name has no dot, so there is no place for the new ending, and the program must stop before
  // it writes.
  dir.write("QUOTES", "abc");
  run = z4q(dir, {"-x", "QUOTES"});
  EXPECT_EQ(run.output,
            "Error: no '.' in file name (QUOTES) for the new ending; nothing written.\n");

  dir.write("Q.DAT", "abc");
  // A folder with the output's name stands in for an output that cannot be opened.
  std::filesystem::create_directory(dir.file("Q.txt"));
  run = z4q(dir, {"-x", "Q.DAT"});
  EXPECT_EQ(run.output, "Error opening text file (Q.txt) for writing.\n");
  // The folder Q.txt is not in the expected list because files() gives only files.
  EXPECT_EQ(dir.files(), (Files{{"QUOTES", "abc"}, {"Q.DAT", "abc"}}));
}

TEST(Z4qProgram, AFailedWriteIsReportedAndKeepsTheOldFile) {
  TempDir dir;
  z4test::SmallDisk disk(dir.file("disk"), 256 * 1024);
  if (!disk.available()) GTEST_SKIP() << "no tmpfs mount here";
  dir.write("disk/QUOTES.txt", "old text");
  dir.write("disk/QUOTES.DAT", std::string(100000, 'q'));
  // The disk is filled only after both files are on it; any earlier, the setup itself would run
  // out of room.
  disk.fill();
  const auto run = z4q(dir, {"-x", "disk/QUOTES.DAT"});
  // The error is the whole output: no copy of the old text is announced, and the old text is still
  // in place under its own name.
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
  // The link's target is relative to the folder that holds the link, so it points to real.txt
  // beside it.
  std::filesystem::create_symlink("real.txt", dir.file("Q.txt"));
  // The copy takes its name from the file behind the link, real.txt.~1~, while the messages go on
  // naming Q.txt. The link must still be a link afterwards, so the output may not simply replace
  // it.
  EXPECT_EQ(z4q(dir, {"-x", "Q.DAT"}).output,
            "Kept the earlier Q.txt as real.txt.~1~.\n"
            "Dequote of text from Q.txt... Completed.\n");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("Q.txt")));
  EXPECT_EQ(dir.read("real.txt"), descramble("abc"));
  EXPECT_EQ(dir.read("real.txt.~1~"), "old");
}

TEST(Z4qProgram, AReadOnlyOutputIsRefused) {
  TempDir dir;
  // Permission bits do not bind root; a read-only file system does.
  z4test::SmallDisk disk(dir.file("disk"), 64 * 1024);
  // An ordinary user needs no small disk: "disk" is then a plain folder, and the permission bits
  // do the work.
  if (geteuid() == 0 && !disk.available()) GTEST_SKIP() << "no way to make a file read-only";
  dir.write("disk/R.DAT", "abc");
  dir.write("disk/R.txt", "keep");
  if (geteuid() == 0) {
    // Both files must be written before this, as nothing can be added afterwards.
    disk.makeReadOnly();
  } else {
    // Only the file loses its write permission, not its folder. Renaming a new file over it would
    // therefore still work on Linux, so the program has to heed the file's own permission to
    // refuse.
    std::filesystem::permissions(dir.file("disk/R.txt"), std::filesystem::perms::owner_read);
  }
  EXPECT_EQ(z4q(dir, {"-x", "disk/R.DAT"}).output,
            "Error opening text file (disk/R.txt) for writing.\n");
  EXPECT_EQ(dir.read("disk/R.txt"), "keep");
}

}  // namespace
}  // namespace z4q
