#include "format/listing.h"

#include <gtest/gtest.h>

#include "cli/game_files.h"
#include "files.h"

namespace z4 {
namespace {

ListingEntry entry(int type, int address) {
  ListingEntry e;
  e.type = type;
  e.address = address;
  return e;
}

TEST(FormatListingLine, WritesEachTypeInItsColumns) {
  ListingEntry routine = entry(1, 0x80);
  routine.routine = 0x80;
  ListingEntry text = entry(2, 0x82);
  text.length = 5;
  text.text = "Hello";
  ListingEntry jump = entry(3, 0x8B);
  jump.offset = 0x10;
  ListingEntry call = entry(5, 0x90);
  call.classNumber = 0x44;
  call.routine = 0x80;
  ListingEntry spawn = entry(7, 0xA0);
  spawn.classNumber = 0x44;
  spawn.routine = 0x80;
  spawn.span = 0x12;
  ListingEntry jump10 = entry(10, 0xB0);
  jump10.offset = 0x1234;
  ListingEntry odd = entry(11, 0xC0);
  odd.offset = 5;
  EXPECT_EQ(formatListingLine(routine), "01|0080|0080\n");
  EXPECT_EQ(formatListingLine(text), "02|0082|0005|Hello\n");
  EXPECT_EQ(formatListingLine(jump), "03|008B|0010\n");
  EXPECT_EQ(formatListingLine(call), "05|0090|0044:0080\n");
  EXPECT_EQ(formatListingLine(spawn), "07|00A0|0044:0080|0012\n");
  EXPECT_EQ(formatListingLine(jump10), "10|00B0|1234\n");
  EXPECT_EQ(formatListingLine(odd), "11|00C0|\n");
}

// Numbers that do not fit four digits, and types of more than two digits,
// are written as "%04X" and "%02d" write them, at the edges of each.
TEST(FormatListingLine, WritesNumbersBeyondTheirColumnsInFull) {
  struct Case {
    int type;
    std::int32_t address;
    std::int32_t offset;
    const char* line;
  };
  for (const Case& c :
       {Case{3, 0, 0xFFFF, "03|0000|FFFF\n"}, Case{3, 0x10000, 0, "03|10000|0000\n"},
        Case{3, 0x80, -1, "03|0080|FFFFFFFF\n"}, Case{99, 0x80, 0, "99|0080|\n"},
        Case{100, 0x80, 0, "100|0080|\n"}, Case{-1, 0x80, 0, "-1|0080|\n"}}) {
    ListingEntry e = entry(c.type, c.address);
    e.offset = c.offset;
    EXPECT_EQ(formatListingLine(e), c.line) << c.type << " " << c.address << " " << c.offset;
  }
}

TEST(ParseListing, CutsFieldsAtTheirColumns) {
  const auto result = parseListing(
      "01|0080|0095\n"
      "02|0082|0005|  Hello|a:b\n"
      "09|0090|FF00\n"
      "06|0099|00a1:0123\n"
      "07|00A0|0044:0080|0012\n",
      "x.txt");
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.report(), "");
  ASSERT_EQ(result.value().size(), 5u);
  EXPECT_EQ(result.value()[0].routine, 0x95);
  EXPECT_EQ(result.value()[1].length, 5);
  EXPECT_EQ(result.value()[1].text, "  Hello|a:b");
  EXPECT_EQ(result.value()[1].textLength(), 11);
  EXPECT_EQ(result.value()[2].type, 9);
  EXPECT_EQ(result.value()[2].offset, 0xFF00);
  EXPECT_EQ(result.value()[3].classNumber, 0xA1);
  EXPECT_EQ(result.value()[3].routine, 0x123);
  EXPECT_EQ(result.value()[4].span, 0x12);
  EXPECT_EQ(result.value()[4].address, 0xA0);
}

TEST(ParseListing, RefusesLinesOutOfTheirForm) {
  struct Case {
    const char* name;
    std::string line;
    std::string why;
  };
  const std::string pre = "Error: line 2 of listing x.txt ";
  const std::string post = "; it is not read.\n";
  const Case cases[] = {
      {"a deleted '|' before the text", "02|0085|0013The door",
       "does not have the form 02|AAAA|LLLL|text: character 13 is not '|'"},
      {"a lost digit of the type", "2|0085|0013|The door",
       "does not start with a two-digit entry type"},
      {"a letter for a digit", "03|0O85|0010",
       "does not have the form TT|AAAA|OOOO: character 5 is no hexadecimal digit"},
      {"a short line", "07|00B0|0045",
       "does not have the form 07|AAAA|CCCC:RRRR|SSSS: the line ends before character 13"},
      {"a minus sign", "05|008D|0044:-001",
       "does not have the form TT|AAAA|CCCC:RRRR: character 14 is no hexadecimal digit"},
      {"':' in place of '|'", "07|00A0|0044|0080|0012",
       "does not have the form 07|AAAA|CCCC:RRRR|SSSS: character 13 is not ':'"},
      {"more after the numbers", "01|0080|00801",
       "does not have the form 01|AAAA|RRRR: the line goes on after character 12"},
  };
  for (const Case& c : cases) {
    const auto result = parseListing("01|0080|0080\n" + c.line + "\n", "x.txt");
    EXPECT_FALSE(result.ok()) << c.name;
    EXPECT_THROW((void)result.value(), std::logic_error) << c.name;
    EXPECT_EQ(result.report(), pre + c.why + post) << c.name;
  }
  // Lower-case digits and blanks after the numbers carry nothing wrong.
  const auto result = parseListing("06|0099|00a1:0123  \n", "x.txt");
  ASSERT_TRUE(result.ok()) << result.report();
  EXPECT_EQ(result.value()[0].classNumber, 0xA1);
}

TEST(ParseListing, LineEndsAreDecidedByTheLinesThatAreNotBlank) {
  // CR LF lines with an LF-only blank line an editor added: every CR still
  // belongs to its line end.
  auto result = parseListing("01|0080|0080\r\n02|0082|0003|abc\r\n\n", "x.txt");
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.report(), "");
  EXPECT_EQ(result.value()[1].text, "abc");
  // Mixed CR LF and LF: the CRs stay, with a warning.
  result = parseListing("01|0080|0080\r\n02|0082|0003|abc\r\n01|0089|0089\n", "x.txt");
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.value()[1].text, "abc\r");
  EXPECT_EQ(result.report(),
            "Warning: listing x.txt mixes CR LF and LF line ends; the CRs before its LF-only "
            "line ends stay in its texts.\n");
  // CR alone: one line to the reader, so the listing is refused.
  result = parseListing("01|0080|0080\r02|0082|0003|abc\r", "x.txt");
  EXPECT_FALSE(result.ok());
  EXPECT_EQ(result.report(),
            "Error: listing x.txt has line ends of CR alone, which would make it one line; save "
            "it with LF or CR LF line ends. It is not read.\n");
}

TEST(ParseListing, UnknownTypesAreReportedAndKept) {
  const auto result = parseListing("11|0080|0005\n\n01|0090|0090\n", "x");
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.report(), "This should not happen.\nThis should not happen.\n");
  ASSERT_EQ(result.value().size(), 3u);
  EXPECT_EQ(result.value()[0].type, 11);
  EXPECT_EQ(result.value()[1].type, 0);  // a blank line among entries
  EXPECT_EQ(formatListingLine(result.value()[0]), "11|0080|\n");
}

// A writer that skips reading back what it wrote when readingCanSayOf is
// false must lose no message: every entry type beside plain lines, and a text
// holding a CR, are tried against what the reader really says.
TEST(ReadingCanSayOf, NeverMissesWhatTheReaderSays) {
  const std::string plainLine = "01|0080|0080\n";
  for (int type = 0; type < 100; ++type) {
    for (const std::string text : {"ab", "a\rb\r"}) {
      ListingEntry e;
      e.type = type;
      e.address = 0x90;
      e.text = text;
      const std::string lines = plainLine + formatListingLine(e);
      const bool said = !parseListing(lines, "0044.txt").messages.empty();
      if (said) {
        EXPECT_TRUE(readingCanSayOf(e)) << type << " " << text;
      }
    }
  }
  const std::pair<std::string, bool> cases[] = {
      {"00|0080|\n", true},         {"11|0080|\n", true},      {"99|0080|\n", true},
      {"02|0080|0002|ab\n", false}, {"01|0080|0080\n", false}, {"05|0080|0045:0080\n", false},
  };
  for (const auto& [line, can] : cases) {
    const Outcome<EntryTable> read = parseListing(line, "0044.txt");
    ASSERT_TRUE(read.ok()) << line;
    EXPECT_EQ(readingCanSayOf(read.value().at(0)), can) << line;
  }
}

TEST(ParseListing, WindowsEditorGivesTheSameEntries) {
  const std::string unix = "01|0080|0080\n02|0082|0003|abc\n";
  const std::string windows =
      "\xEF\xBB\xBF"
      "01|0080|0080\r\n02|0082|0003|abc\r\n";
  const auto a = parseListing(unix, "a");
  const auto b = parseListing(windows, "b");
  ASSERT_TRUE(b.ok());
  ASSERT_EQ(b.value().size(), 2u);
  EXPECT_EQ(b.value()[1].text, "abc");
  EXPECT_EQ(b.value()[0].address, a.value()[0].address);
}

// The growth every address moves by comes from the text itself: a text
// changed after reading (an edit, the game's bytes of a UTF-8 text, a line
// put back from the class) moves it at once; the numbers reader, which
// keeps no text, carries the length the text had.
TEST(ListingEntry, GrowthFollowsTheTextAndSurvivesTheNumbersReader) {
  const std::string line = "02|0082|0003|abcde\n";
  ListingEntry e = parseListing(line, "x").value().at(0);
  EXPECT_EQ(growthOf(e), 2);
  e.text = "a";
  EXPECT_EQ(growthOf(e), -2);
  const ListingEntry numbers = parseListingNumbers(line, "x").value().at(0);
  EXPECT_EQ(numbers.text, "");
  EXPECT_EQ(growthOf(numbers), 2);
  ListingEntry scanned;  // as a scan of the class makes it
  scanned.type = kString;
  scanned.length = 3;
  scanned.text = "abc";
  EXPECT_EQ(growthOf(scanned), 0);
}

TEST(ParseListing, TextEndingInCrSurvivesLfLineEnds) {
  const auto result = parseListing("02|0082|0004|abc\r\n01|0089|0089\n", "x");
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.value()[0].text, "abc\r");
  EXPECT_EQ(result.value()[0].textLength(), 4);
}

TEST(ParseListing, LastLineWithoutLineEndAndTrailingBlankLines) {
  auto result = parseListing("01|0080|0080\n03|0082|0010", "x");
  ASSERT_EQ(result.value().size(), 2u);
  EXPECT_EQ(result.value()[1].offset, 0x10);
  result = parseListing("01|0080|0080\n\n  \n\t\n", "x");
  EXPECT_EQ(result.report(), "");
  EXPECT_EQ(result.value().size(), 1u);
  result = parseListing("", "x");
  EXPECT_TRUE(result.ok());
  EXPECT_TRUE(result.value().empty());
}

TEST(ParseListing, RefusesWhatDoesNotFit) {
  const std::string longText = "02|0080|0001|" + std::string(kMaxTextLength + 1, 'x') + "\n";
  auto result = parseListing("01|0080|0080\n" + longText, "big.txt");
  EXPECT_FALSE(result.ok());
  EXPECT_THROW((void)result.value(), std::logic_error);
  EXPECT_EQ(result.report(),
            "Error: line 2 of listing big.txt holds a text longer than 8191 characters; it is "
            "not read.\n");
  EXPECT_TRUE(parseListing("02|0080|0001|" + std::string(kMaxTextLength, 'x'), "ok").ok());

  std::string lines;
  for (std::size_t i = 0; i <= kMaxEntries; ++i) lines += "01|0080|0080\n";
  result = parseListing(lines, "many.txt");
  EXPECT_FALSE(result.ok());
  EXPECT_EQ(result.report(),
            "Error: listing many.txt has more than 65535 lines; it is not read.\n");

  // A line of 65533 characters and its line end is read; one of 65534 is
  // refused (blanks after a jump's numbers are allowed).
  const std::string jump = "03|0080|0001";
  result =
      parseListing(jump + std::string(kMaxLineLength - 1 - jump.size(), ' ') + "\n", "wide.txt");
  EXPECT_TRUE(result.ok()) << result.report();
  result = parseListing(jump + std::string(kMaxLineLength - jump.size(), ' ') + "\n", "wide.txt");
  EXPECT_FALSE(result.ok());
  EXPECT_EQ(result.report(),
            "Error: line 1 of listing wide.txt is longer than 65534 characters; it is not "
            "read.\n");
}

// A listing with a byte-order mark is read by every rule, one without by a
// single pass where it can: both must give the same entries, messages and
// refusals, for listings that the single pass takes and those it must leave
// to the other at each of its limits.
TEST(ParseListing, TheSinglePassAndTheLinesReaderAgreeWithTheReaderOfEveryRule) {
  const std::string plain =
      "01|0080|0080\n02|0082|0005|Hello\n03|008B|0010\n05|0090|0044:0080\n"
      "06|0095|0012:00ff\n07|00A0|0044:0080|0012\n08|00A9|7000\n10|00AF|1234   \n"
      "02|00B2|0000|\n02|00B6|0003|a\rb\n";
  std::string many;
  for (std::size_t i = 0; i <= kMaxEntries; ++i) many += "01|0080|0080\n";
  const std::string cases[] = {
      plain,
      plain + "03|0100|0001",                // last line without a line end
      plain + "02|0100|0001|x\r",            // ... ending in CR
      plain + "02|0100|0001|x\r\n",          // a CR before a line end
      "01|0080|0080\r\n02|0082|0001|x\r\n",  // CR LF line ends
      "02|0080|0001|x\r03|0084|0001",        // CR-only line ends
      "02|0080|0001|x",                      // one line, no line end
      plain + "\n  \n",                      // blank lines at the end
      "01|0080|0080\n\n03|0084|0001\n",      // a blank line among the entries
      plain + "11|0100|0001\n",              // no entry type
      plain + "03|0100|00G1\n",              // no hexadecimal digit
      plain + "03|0100:0001\n",              // a wrong separator
      plain + "05|0100|0001\n",              // a field missing
      "0x|0080|0080\n",                      // no decimal type
      plain + "02|0100|0001|" + std::string(kMaxTextLength + 1, 'x') + "\n",
      plain + "03|0100|0001" + std::string(kMaxLineLength, ' ') + "\n",
      many,
  };
  const auto same = [](const Outcome<EntryTable>& a, const Outcome<EntryTable>& b,
                       const std::string& what) {
    EXPECT_EQ(a.report(), b.report()) << what;
    ASSERT_EQ(a.ok(), b.ok()) << what;
    if (!a.ok()) return;
    ASSERT_EQ(a.value().size(), b.value().size()) << what;
    for (std::size_t i = 0; i < a.value().size(); ++i) {
      const ListingEntry& x = a.value()[i];
      const ListingEntry& y = b.value()[i];
      EXPECT_TRUE(x.type == y.type && x.address == y.address && x.text == y.text &&
                  x.length == y.length && x.offset == y.offset && x.classNumber == y.classNumber &&
                  x.routine == y.routine && x.span == y.span &&
                  x.unreadTextLength == y.unreadTextLength)
          << what << " line " << i + 1;
    }
  };
  // The reader of lines alone keeps of each entry what it says it keeps.
  const auto sameLines = [](const Outcome<EntryTable>& a, std::string_view data,
                            const std::string& what) {
    const Outcome<std::vector<ListedLine>> b = parseListingLines(data, "a.txt");
    EXPECT_EQ(a.report(), b.report()) << what;
    ASSERT_EQ(a.ok(), b.ok()) << what;
    if (!a.ok()) return;
    ASSERT_EQ(a.value().size(), b.value().size()) << what;
    for (std::size_t i = 0; i < a.value().size(); ++i) {
      const ListingEntry& x = a.value()[i];
      const ListedLine& y = b.value()[i];
      EXPECT_TRUE(x.type == y.type && x.address == y.address && x.length == y.length &&
                  x.text == y.textIn(data))
          << what << " line " << i + 1;
    }
  };
  for (const std::string& data : cases) {
    const std::string marked = "\xEF\xBB\xBF" + data;
    const std::string what = data.substr(0, 60);
    same(parseListing(data, "a.txt"), parseListing(marked, "a.txt"), what);
    same(parseListingNumbers(data, "a.txt"), parseListingNumbers(marked, "a.txt"), what);
    sameLines(parseListing(data, "a.txt"), data, what);
    sameLines(parseListing(marked, "a.txt"), marked, what);
  }
  EXPECT_EQ(parseListing(plain, "a.txt").value().size(), 10u);
}

TEST(ParseListing, ReadAndWriteAgainIsByteForByte) {
  const std::string listing =
      "01|0080|0080\n02|0082|0005|Hello\n03|008B|0010\n05|0090|0044:0080\n"
      "06|0095|0012:00FF\n07|00A0|0044:0080|0012\n08|00A9|7000\n09|00AC|FF00\n10|00AF|1234\n";
  const auto result = parseListing(listing, "x");
  std::string written;
  for (const ListingEntry& e : result.value()) written += formatListingLine(e);
  EXPECT_EQ(written, listing);
}

// A whole listing is its lines one after another, also where lines longer
// than their columns (here 39 characters) come one after another and
// between texts.
TEST(FormatListing, IsItsLinesInOrderWhateverTheirLength) {
  ListingEntry wide = entry(7, -1);
  wide.classNumber = -1;
  wide.routine = 0x12345;
  wide.span = -1;
  ListingEntry text = entry(2, 0x82);
  text.length = 3;
  text.text = "Hi!";
  EntryTable entries;
  std::string expected;
  for (int i = 0; i < 40; ++i) {
    entries.push_back(i % 5 == 4 ? text : wide);
    expected += i % 5 == 4 ? "02|0082|0003|Hi!\n" : "07|FFFFFFFF|FFFFFFFF:12345|FFFFFFFF\n";
  }
  EXPECT_EQ(formatListing(entries), expected);
  EXPECT_EQ(formatListing({}), "");
}

TEST(ReadBackFault, TellsLinesThatWouldNotReadBackAsTheirEntries) {
  auto text = [](std::string t) {
    ListingEntry e;
    e.type = kString;
    e.address = 0x82;
    e.length = 1;
    e.text = std::move(t);
    return e;
  };
  const EntryTable fine{text("xy\r"), text("z")};
  EXPECT_EQ(readBackFault(fine, formatListing(fine)), "");
  const EntryTable crs{text("xy\r"), text("z\r")};
  EXPECT_EQ(readBackFault(crs, formatListing(crs)) != "", kCrEndedLinesReadAsCrLf);
  const EntryTable newline{text("x\ny")};
  EXPECT_NE(readBackFault(newline, formatListing(newline)), "");
  ListingEntry wide;
  wide.type = kRoutineStart;
  wide.address = 0x80;
  wide.routine = 0x10000;
  EXPECT_NE(readBackFault({wide}, formatListing({wide})), "");
}

// The CR rule of the writers is the line-end rule of the readers: a listing
// is refused for its CRs exactly when the reader would take them for CR LF
// line ends.
TEST(LinesWouldLoseTheirCrs, AgreesWithTheReadersLineEnds) {
  ListingEntry cr = entry(2, 0x80);
  cr.text = "a\r";
  cr.length = 2;
  ListingEntry plain = entry(2, 0x90);
  plain.text = "b";
  plain.length = 1;
  ListingEntry routine = entry(1, 0xA0);
  routine.routine = 0xA0;
  const EntryTable tables[] = {{}, {cr}, {cr, cr}, {cr, plain}, {plain}, {routine, cr}};
  for (const EntryTable& table : tables) {
    const bool readAsCrLf = splitText(formatListing(table)).lineEnds == LineEnds::kCrLf;
    EXPECT_EQ(linesWouldLoseTheirCrs(table), kCrEndedLinesReadAsCrLf && readAsCrLf)
        << table.size() << " lines";
  }
}

TEST(ListingLineCanCarry, EveryByteButTheLineFeed) {
  for (int byte = 0; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    EXPECT_EQ(listingLineCanCarry(c), byte != 0x0A) << byte;
    EXPECT_EQ(listingLineCanCarry(std::string("x") + c + "y"), byte != 0x0A) << byte;
  }
}

TEST(ReadListing, MissingFileMessage) {
  z4test::TempDir dir;
  const auto result = readListing(dir.file("none.txt"));
  EXPECT_FALSE(result.ok());
  EXPECT_EQ(result.report(), "Error opening class " + dir.file("none.txt") + " for reading.\n");
}

TEST(WriteListingFile, WritesTheLinesAndReportsAFolderThatCannotTakeThem) {
  z4test::TempDir dir;
  EntryTable entries{entry(1, 0x80)};
  entries[0].routine = 0x80;
  EXPECT_EQ(writeListingFile(dir.file("a.txt"), formatListing(entries)).refusal, "");
  EXPECT_EQ(dir.read("a.txt"), "01|0080|0080\n");
  const std::string missing = dir.file("no/such/folder/a.txt");
  EXPECT_EQ(writeListingFile(missing, formatListing(entries)).refusal,
            "Error opening .txt file " + missing + " for writing.\n");
}

}  // namespace
}  // namespace z4
