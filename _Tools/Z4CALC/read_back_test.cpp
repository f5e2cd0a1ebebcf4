/*
 * Each case formats a few string entries with z4::formatListing and passes the lines, with the
 * entries they came from, to readBackRefusal, whose message must match to the letter.
 */
#include "read_back.h"

#include <gtest/gtest.h>

namespace z4calc {
namespace {

z4::ListingEntry stringEntry(std::int32_t address, std::string text) {
  z4::ListingEntry e;
  e.type = z4::kString;
  e.address = address;
  // Counted before the move below, which leaves `text` unspecified; a CR counts too, so "x\r"
  // gives 2.
  e.length = static_cast<std::int32_t>(text.size());
  e.text = std::move(text);
  return e;
}

TEST(ReadBackRefusal, RefusesWhatWouldReadBackAsOtherEntries) {
  struct Case {
    const char* name;
    z4::EntryTable entries;
    std::string refusal;  // empty: the lines read back
  };
  // Decides only the all-CR case: the first case also has a line ending in CR, but "a|b" does not,
  // so it passes either way.
  const bool crsLost = z4::kCrEndedLinesReadAsCrLf;
  // "one\ntwo" spreads over two lines, the second starting with "two" where a type belongs.
  const Case cases[] = {
      {"texts as a listing carries them", {stringEntry(0x80, "a|b"), stringEntry(0x86, "x\r")}, ""},
      {"every line ending in CR",
       {stringEntry(0x80, "abc\r"), stringEntry(0x86, "\r")},
       crsLost ? "Error: every line of 0044.txt.new would end in CR; no .txt.new written.\n" : ""},
      {"a text that holds a line end",
       {stringEntry(0x80, "one\ntwo")},
       "Error: 0044.txt.new would not read back as written (line 2 does not start with a "
       "two-digit entry type); no .txt.new written.\n"},
      {"a text longer than a listing carries",
       {stringEntry(0x80, std::string(z4::kMaxTextLength + 1, 'x'))},
       "Error: 0044.txt.new would not read back as written (line 1 holds a text longer than "
       "8191 characters); no .txt.new written.\n"},
  };
  for (const Case& c : cases) {
    const std::string lines = z4::formatListing(c.entries);
    EXPECT_EQ(readBackRefusal("0044.txt.new", c.entries, lines), c.refusal) << c.name;
  }
}

}  // namespace
}  // namespace z4calc
