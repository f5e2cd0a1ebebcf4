#include "po_file.h"

#include <gtest/gtest.h>

namespace z4po {
namespace {

TEST(ParsePo, MessagesAsEditorsWriteThem) {
  const std::string po =
      "\xEF\xBB\xBF# translator comment\r\n"
      "msgid \"\"\r\n"
      "msgstr \"\"\r\n"
      "\"Content-Type: text/plain; charset=utf-8\\n\"\r\n"
      "\r\n"
      "#. original length 19\r\n"
      "#: 0044.txt:3\r\n"
      "#, fuzzy, c-format\r\n"
      "msgctxt \"0044:0085\"\r\n"
      "msgid \"\"\r\n"
      "\"The door \"\r\n"
      "\"is \\\"locked\\\".\"\r\n"
      "msgstr \"La porte\\t\\101\\x42\"\r\n"
      "\r\n"
      "msgctxt \"0044:00A1\"\r\n"
      "msgid \"You open the door.\"\r\n"
      "msgstr \"\"\r\n"
      "#~ msgctxt \"0044:0099\"\r\n"
      "#~ msgid \"Gone.\"\r\n"
      "#~ msgstr \"Parti.\"\r\n";
  const auto read = parsePo(po, "fr.po");
  ASSERT_TRUE(read.ok()) << read.refusal;
  ASSERT_EQ(read.value.messages.size(), 2u);
  EXPECT_EQ(read.value.messages[0].context, "0044:0085");
  EXPECT_EQ(read.value.messages[0].id, "The door is \"locked\".");
  EXPECT_EQ(read.value.messages[0].str, "La porte\tAB");
  EXPECT_TRUE(read.value.messages[0].fuzzy);
  EXPECT_EQ(read.value.messages[0].line, 9);
  EXPECT_EQ(read.value.messages[1].id, "You open the door.");
  EXPECT_FALSE(read.value.messages[1].fuzzy);
  EXPECT_EQ(read.value.messages[1].str, "");
}

TEST(ParsePo, FlagsOfAnObsoleteMessageStayWithIt) {
  // As msgattrib and msgmerge write an obsolete fuzzy message before a live one.
  const std::string po =
      "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=\\\"UTF-8\\\"\\n\"\n\n"
      "#, fuzzy\n"
      "#~ msgctxt \"0044:0099\"\n"
      "#~ msgid \"Gone.\"\n"
      "#~ msgstr \"Parti.\"\n"
      "\n"
      "msgctxt \"0044:0085\"\n"
      "msgid \"The door is locked.\"\n"
      "msgstr \"La porte est fermée.\"\n";
  const auto read = parsePo(po, "fr.po");
  ASSERT_TRUE(read.ok()) << read.refusal;  // the charset in quotes is UTF-8 too
  ASSERT_EQ(read.value.messages.size(), 1u);
  EXPECT_FALSE(read.value.messages[0].fuzzy);
  EXPECT_EQ(read.value.messages[0].str, "La porte est fermée.");
}

TEST(ParsePo, RefusesWhatItCannotRead) {
  const std::pair<std::string, std::string> cases[] = {
      {"msgid \"a\nmsgstr \"\"\n",
       "Error: x.po line 1: the string is not quoted right; nothing imported.\n"},
      {"\"orphan\"\n", "Error: x.po line 1: a string continues no keyword; nothing imported.\n"},
      {"msgstr \"a\"\n", "Error: x.po line 1: msgstr without msgid; nothing imported.\n"},
      {"msgid \"a\"\nmsgfoo \"b\"\n",
       "Error: x.po line 2: unknown keyword msgfoo; nothing imported.\n"},
      {"msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=ISO-8859-1\\n\"\n",
       "Error: x.po is in the charset iso-8859-1, not UTF-8; save it as UTF-8. Nothing "
       "imported.\n"},
      {"msgctxt \"0044:0085\"\nmsgid \"a\"\n\nmsgctxt \"0044:0086\"\nmsgid \"b\"\nmsgstr \"\"\n",
       "Error: x.po line 1: the message has no msgstr; nothing imported.\n"},
      {"msgctxt \"0044:0085\"\nmsgid \"a\"\nmsgstr \"x\"\n\n"
       "msgctxt \"0044:0086\"\nmsgid \"a\"\nmsgstr \"\"\n\n"
       "msgctxt \"0044:0085\"\nmsgid \"a\"\nmsgstr \"\"\n",
       "Error: x.po line 9: the same msgctxt and msgid as the message of line 1; keep one of the "
       "two; nothing imported.\n"},
      {"",
       "Error: x.po holds no message and no header; it is empty or no PO file. Nothing "
       "imported.\n"},
      {"\n# only a comment\n",
       "Error: x.po holds no message and no header; it is empty or no PO file. Nothing "
       "imported.\n"},
      {"msgid \"\"\rmsgstr \"\"\r",
       "Error: x.po has line ends of CR alone, which would make it one line; save it with LF or "
       "CR LF line ends. It is not read.\n"},
  };
  for (const auto& [data, refusal] : cases) {
    const auto read = parsePo(data, "x.po");
    EXPECT_FALSE(read.ok()) << data;
    EXPECT_EQ(read.refusal, refusal) << data;
  }
}

TEST(QuotePo, EscapesWhatPoQuotes) {
  EXPECT_EQ(quotePo("a\"b\\c\td\x01"), "\"a\\\"b\\\\c\\td\\001\"");
  const auto read = parsePo("msgid \"x\"\nmsgstr " + quotePo("a\"b\\c\td\x01") + "\n", "q");
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read.value.messages[0].str, "a\"b\\c\td\x01");
}

}  // namespace
}  // namespace z4po
