// import's streaming first pass refuses exactly the files parsePo refuses,
// with the same words, whatever the pieces the file is read in.
#include "po_survey.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files.h"
#include "po_file.h"

namespace z4po {
namespace {

// A PO file of `count` messages of class 0100, each `size` bytes of text.
std::string manyMessages(int count, std::size_t size, const std::string& lineEnd = "\n") {
  // The header ends without a blank line because each message below opens with its own, so a
  // caller that appends a further message must put a line end before it.
  std::string po =
      "msgid \"\"" + lineEnd + "msgstr \"Content-Type: text/plain; charset=UTF-8\\n\"" + lineEnd;
  // The number in msgctxt keeps the pairs apart while all msgids are alike: i = 5 gives the
  // reference 0100.txt:6 and the context 0100#7, the pair that a case below repeats after the last
  // message.
  for (int i = 0; i < count; ++i) {
    po += lineEnd + "#: 0100.txt:" + std::to_string(i + 1) + lineEnd + "msgctxt \"0100#" +
          std::to_string(i + 2) + "\"" + lineEnd + "msgid \"" + std::string(size, 'a') + "\"" +
          lineEnd + "msgstr \"b\"" + lineEnd;
  }
  return po;
}

TEST(PoSurvey, RefusesWhatParsePoRefusesWithTheSameWords) {
  const std::string header = "msgid \"\"\nmsgstr \"\"\n\n";
  // Over a megabyte, so that lines and messages cross the pieces read.
  const std::string big = manyMessages(20000, 60);
  // Files that are accepted stand among the refused ones, so a survey that refuses too much fails
  // here as surely as one that refuses too little.
  const std::vector<std::string> files = {
      "",
      "\xEF\xBB\xBFmsgid \"\"\nmsgstr \"\"\n",
      "msgid \"\"\rmsgstr \"\"\r",
      header + "msgctxt \"0100\"\nmsgid \"a\"\nmsgstr \"b\"\n",
      header + "msgctxt \"0100\"\nmsgid \"a\"\n",
      header +
          "msgctxt \"0100\"\nmsgid \"a\"\nmsgstr \"b\"\n\nmsgctxt \"0100\"\nmsgid \"a\"\nmsgstr "
          "\"c\"\n",
      // The same pair in other quoting, and once obsolete.
      header +
          "msgctxt \"0100\"\nmsgid \"a\\x62\"\nmsgstr \"\"\n\nmsgctxt \"0100\"\nmsgid "
          "\"ab\"\nmsgstr \"\"\n",
      header + "msgid \"a\"\nmsgstr \"\"\n\n#~ msgid \"a\"\n#~ msgstr \"x\"\n",
      header + "msgid \"a\"\nmsgstr \"\\q\"\n",
      header + "msgid \"a\"\nmsgstr \"b\"\nmsgcomment \"c\"\n",
      "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=ISO-8859-1\\n\"\n",
      header + "msgid \"\xE9t\xE9\"\nmsgstr \"\"\n",
      big,
      big + "\nmsgctxt \"0100#7\"\nmsgid \"" + std::string(60, 'a') + "\"\nmsgstr \"\"\n",
      manyMessages(20000, 60, "\r\n") + "\r\nmsgid \"a\"\r\nmsgstr \"\xFF\"",
      big + "\nmsgid \"last\"\nmsgstr \"line without its line end\"",
      // A line longer than the pieces, whose fault lies at its end.
      header + "msgid \"a\"\nmsgstr \"" + std::string(3 << 20, 'x') + "\\q\"\n",
      header + "msgid \"a\"\nmsgstr \"" + std::string(3 << 20, 'x') + "\"\nmsgstr \"b\"\n",
  };
  for (const std::string& data : files) {
    z4test::TempDir dir;
    dir.write("fr.po", data);
    // The survey reads the file from disk while parsePo takes the same bytes from memory; both get
    // the same path, since refusals name the file.
    const z4::Outcome<PoSurvey> survey = surveyPoFile(dir.file("fr.po"));
    const z4::Outcome<PoFile> parsed = parsePo(data, dir.file("fr.po"));
    // Only the first 200 bytes are shown on failure, as some cases run to megabytes.
    EXPECT_EQ(survey.refusal, parsed.refusal) << data.substr(0, 200);
    EXPECT_EQ(survey.messages, parsed.messages);
  }
}

TEST(PoSurvey, CountsEachClassInTheOrderTheFileFirstNamesIt) {
  // The msgid "a" comes three times under different contexts, so no pair repeats. The last message
  // has no context and goes by its two references.
  const std::string po =
      "msgid \"\"\nmsgstr \"\"\n\n"
      "msgctxt \"0101\"\nmsgid \"a\"\nmsgstr \"\"\n\n"
      "msgctxt \"0100\"\nmsgid \"a\"\nmsgstr \"\"\n\n"
      "msgctxt \"0101#2\"\nmsgid \"a\"\nmsgstr \"\"\n\n"
      "msgctxt \"QUOTES.DAT\"\nmsgid \"q\"\nmsgstr \"\"\n\n"
      "msgctxt \"nothing\"\nmsgid \"n\"\nmsgstr \"\"\n\n"
      "#: 0102.txt:3 0100.txt:4\nmsgid \"r\"\nmsgstr \"\"\n";
  z4test::TempDir dir;
  dir.write("fr.po", po);
  const z4::Outcome<PoSurvey> survey = surveyPoFile(dir.file("fr.po"));
  // A message that goes nowhere does not refuse the file; it is only reported in unplaced.
  ASSERT_TRUE(survey.ok()) << survey.report();
  using Count = std::pair<std::int32_t, std::size_t>;
  // Class numbers are read as hexadecimal. The message "r" counts once for 0102 and once for 0100,
  // which keeps its earlier place in the order; the quote and the unplaced message count for no
  // class.
  EXPECT_EQ(survey.value().classes, (std::vector<Count>{{0x101, 2}, {0x100, 2}, {0x102, 1}}));
  ASSERT_EQ(survey.value().quotes.size(), 1U);
  EXPECT_EQ(survey.value().quotes[0]->message.id, "q");
  EXPECT_EQ(survey.value().unplacedCount, 1U);
  EXPECT_NE(survey.value().unplaced.find("fr.po:20: error: nothing: no class"), std::string::npos)
      << survey.value().unplaced;
}

TEST(PoSurvey, AFileThatCannotBeReadIsSaidSo) {
  z4test::TempDir dir;
  EXPECT_EQ(surveyPoFile(dir.file("none.po")).refusal,
            "Error opening " + dir.file("none.po") + " for reading.\n");
}

}  // namespace
}  // namespace z4po
