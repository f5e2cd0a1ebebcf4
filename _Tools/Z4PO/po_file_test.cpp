/*
 * Checks that parsePo, poHeader, appendPoMessage and quotePo agree with each other and with fixed
 * texts. Whole PO files held in memory go through parsePo, and either the messages or the exact
 * refusal is compared; what the writers make is compared byte for byte or read back through the
 * same parser. The id and str of a parsed message are views of the texts its PoFile holds, so a
 * test keeps the outcome in a local for as long as it looks at them. Tests that index the messages
 * first assert that the file was taken.
 */
#include "po_file.h"

#include <gtest/gtest.h>

namespace z4po {
namespace {

// One file carries many habits of editors at once: a byte-order mark, CR LF line ends, strings
// over continuation lines, references parted by a tab, a flag among others, and an obsolete
// message between live ones.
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
      "#: 0044.txt:5\t 0045.txt:2\r\n"
      "#: 0046.txt:1 \r\n"
      "msgctxt \"0044:00A1\"\r\n"
      "msgid \"You open the door.\"\r\n"
      "msgstr \"\"\r\n"
      "#: 0099.txt:1\r\n"
      "#~ msgctxt \"0044:0099\"\r\n"
      "#~ msgid \"Gone.\"\r\n"
      "#~ msgstr \"Parti.\"\r\n"
      "\r\n"
      "msgid \"Bye.\"\r\n"
      "msgstr \"\"\r\n";
  const auto read = parsePo(po, "fr.po");
  ASSERT_TRUE(read.ok()) << read.refusal;
  // The header goes to its own field and the obsolete message is dropped, which leaves 0044:0085,
  // 0044:00A1 and the message without a context.
  ASSERT_EQ(read.value().messages.size(), 3u);
  EXPECT_EQ(read.value().messages[0].context, "0044:0085");
  // The references of each message, one space between two; those of an
  // obsolete message stay with it.
  EXPECT_EQ(read.value().messages[0].references, "0044.txt:3");
  // Two #: lines make one list: the tab and space inside the first line count as one separator,
  // and the blank that ends the second leaves nothing behind.
  EXPECT_EQ(read.value().messages[1].references, "0044.txt:5 0045.txt:2 0046.txt:1");
  EXPECT_EQ(read.value().messages[2].references, "");
  EXPECT_FALSE(read.value().messages[2].hasContext);
  // The first string of the msgid is empty; the text comes from the two continuation lines joined
  // with nothing between them.
  EXPECT_EQ(read.value().messages[0].id, "The door is \"locked\".");
  // The escape \t gives a tab, octal \101 gives 65, an A, and hexadecimal \x42 gives 66, a B.
  EXPECT_EQ(read.value().messages[0].str, "La porte\tAB");
  EXPECT_TRUE(read.value().messages[0].fuzzy);
  EXPECT_EQ(read.value().messages[0].line, 9);
  EXPECT_EQ(read.value().messages[1].id, "You open the door.");
  EXPECT_FALSE(read.value().messages[1].fuzzy);
  EXPECT_EQ(read.value().messages[1].str, "");
}

// The line "#, fuzzy" has no #~ of its own, so only the message after it tells whose flag it is.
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
  ASSERT_EQ(read.value().messages.size(), 1u);
  // A flag kept past the end of the obsolete message would turn up here and mark a finished
  // translation as fuzzy.
  EXPECT_FALSE(read.value().messages[0].fuzzy);
  EXPECT_EQ(read.value().messages[0].str, "La porte est fermée.");
}

// A refusal names line and column when one place is at fault, and the line of the first keyword
// when a whole message is.
TEST(ParsePo, RefusesWhatItCannotRead) {
  const std::pair<std::string, std::string> cases[] = {
      {"msgid \"a\nmsgstr \"\"\n",
       "x.po:1:9: end of line within a string: its closing quote is missing (a \\\" is a quote "
       "inside the string); nothing imported.\n"},
      {"\"orphan\"\n",
       "x.po:1:1: a string with no keyword (msgid, msgstr...) before it; nothing imported.\n"},
      {"msgstr \"a\"\n", "x.po:1:1: msgstr without msgid; nothing imported.\n"},
      {"msgid \"a\"\nmsgfoo \"b\"\n", "x.po:2:1: unknown keyword msgfoo; nothing imported.\n"},
      {"msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=ISO-8859-1\\n\"\n",
       "Error: x.po is in the charset iso-8859-1, not UTF-8; save it as UTF-8. Nothing "
       "imported.\n"},
      {"msgctxt \"0044:0085\"\nmsgid \"a\"\n\nmsgctxt \"0044:0086\"\nmsgid \"b\"\nmsgstr \"\"\n",
       "x.po:1: the message has no msgstr; nothing imported.\n"},
      {"msgctxt \"0044:0085\"\nmsgid \"a\"\nmsgstr \"x\"\n\n"
       "msgctxt \"0044:0086\"\nmsgid \"a\"\nmsgstr \"\"\n\n"
       "msgctxt \"0044:0085\"\nmsgid \"a\"\nmsgstr \"\"\n",
       "x.po:9: the same msgctxt and msgid as the message of line 1; keep one of the "
       "two; nothing imported.\n"},
      {"",
       "Error: x.po holds no message and no header; it is empty or no PO file. Nothing "
       "imported.\n"},
      {"\n# only a comment\n",
       "Error: x.po holds no message and no header; it is empty or no PO file. Nothing "
       "imported.\n"},
      {"msgctxt \"0044:0085\"\nmsgid \"a\"\nmsgstr \"\"\n\n"
       "#~ msgctxt \"0044:0085\"\n#~ msgid \"a\"\n#~ msgstr \"b\"\n",
       "x.po:5: the same msgctxt and msgid as the message of line 1; keep one of the "
       "two; nothing imported.\n"},
      {"msgid \"\"\nmsgstr \"\"\n\n#~ msgctxt \"0044:0085\"\n#~ msgid \"a\"\n",
       "x.po:4: the message has no msgstr; nothing imported.\n"},
      {"msgid \"\"\nmsgstr \"\"\n\nmsgid \"\"\nmsgstr \"x\"\n",
       "x.po:4: the same msgctxt and msgid as the message of line 1; keep one of the "
       "two; nothing imported.\n"},
      {"msgid \"a\"\nmsgid_plural \"b\"\nmsgstr \"c\"\n",
       "x.po:3:1: a plural message (msgid_plural) takes msgstr[0], not msgstr; nothing "
       "imported.\n"},
      {"msgctxt \"x\"\nmsgctxt \"y\"\nmsgid \"a\"\nmsgstr \"\"\n",
       "x.po:2:1: a second msgctxt before the msgid; nothing imported.\n"},
      {"msgid \"a\"\nmsgid \"b\"\nmsgstr \"\"\n",
       "x.po:1: the message has no msgstr; nothing imported.\n"},
      {"#~ msgctxt \"x\"\nmsgid \"a\"\nmsgstr \"\"\n",
       "x.po:2:1: inconsistent use of #~: every line of a message starts with #~ (an obsolete "
       "message) or none does; nothing imported.\n"},
      {"msgid \"a\"\nmsgstr \"\"\nmsgid_plural \"b\"\n",
       "x.po:3:1: msgid_plural out of place: it follows the msgid, once; nothing imported.\n"},
      {"msgid \"a\"\nmsgstr[0] \"c\"\n",
       "x.po:2:1: msgstr[0] in a message without msgid_plural; nothing imported.\n"},
      {"msgid \"\"\nmsgstr \"charset=UTF-8\"\n\nmsgid \"a\"\nmsgstr \"caf\xE9\"\n",
       "x.po:5:12: the line is not valid UTF-8; save the file as UTF-8 (in the PO editor, or "
       "with iconv -t UTF-8); nothing imported.\n"},
      {"msgid \"\"\rmsgstr \"\"\r",
       "Error: x.po has line ends of CR alone, which would make it one line; save it with LF or "
       "CR LF line ends. It is not read.\n"},
  };
  for (const auto& [data, refusal] : cases) {
    const auto read = parsePo(data, "x.po");
    EXPECT_FALSE(read.ok()) << data;
    // The file's text is printed with a mismatch, because the rows have no names of their own.
    EXPECT_EQ(read.refusal, refusal) << data;
  }
}

// The obsolete message has the msgid of the live one but another msgctxt, so it is no repeat. The
// "#~|" line holds an earlier msgid and must not be taken for the start of a message.
TEST(ParsePo, ObsoleteMessagesAreCheckedButNotRead) {
  const std::string po =
      "msgid \"\"\nmsgstr \"\"\n\n"
      "#~| msgid \"Older.\"\n"
      "#~ msgctxt \"0044:0099\"\n"
      "#~ msgid \"Gone.\"\n"
      "#~ msgstr \"\"\n"
      "#~ \"Parti.\"\n"
      "\n"
      "msgctxt \"0044:0085\"\nmsgid \"Gone.\"\nmsgstr \"\"\n";
  const auto read = parsePo(po, "fr.po");
  ASSERT_TRUE(read.ok()) << read.refusal;
  ASSERT_EQ(read.value().messages.size(), 1u);
  EXPECT_EQ(read.value().messages[0].context, "0044:0085");
  EXPECT_EQ(read.value().messages[0].line, 10);
}

// References and line numbers are not compared: appendPoMessage writes no comments, and the line
// depends on where the message lands.
TEST(AppendPoMessage, ReadsBackAsItWasWritten) {
  PoMessage messages[3];
  messages[0].context = "0044:0085";
  messages[0].hasContext = true;
  // The braces and what they hold are plain characters here, while the quote, tab, backslash and
  // final CR must each be escaped to come back.
  messages[0].id = "a \"b\"\t\\ {x01}\r";
  messages[0].str = "caf\xC3\xA9\n";
  messages[0].fuzzy = true;
  messages[1].id = "no context";
  // The length is given because a view made from the pointer alone would end at the NUL and be
  // empty.
  messages[1].str = std::string_view("\0z", 2);
  messages[2].context = "0044:0090";
  messages[2].hasContext = true;
  messages[2].id = "one";
  messages[2].str = "un";
  messages[2].plural = true;
  // The header has to come first: the reader knows it by its empty msgid and missing context, and
  // leaves it out of the three messages counted below.
  std::string po = poHeader();
  for (const PoMessage& m : messages) {
    po += '\n';
    appendPoMessage(po, m);
  }
  const auto read = parsePo(po, "fr.po");
  ASSERT_TRUE(read.ok()) << read.refusal;
  ASSERT_EQ(read.value().messages.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const PoMessage& m = read.value().messages[i];
    EXPECT_EQ(m.context, messages[i].context) << i;
    EXPECT_EQ(m.hasContext, messages[i].hasContext) << i;
    EXPECT_EQ(m.id, messages[i].id) << i;
    EXPECT_EQ(m.str, messages[i].str) << i;
    EXPECT_EQ(m.fuzzy, messages[i].fuzzy) << i;
    EXPECT_EQ(m.plural, messages[i].plural) << i;
  }
}

// Control characters without a letter escape take three octal digits: 01 becomes \001, 7F becomes
// \177, and the stray byte E9 becomes \351.
TEST(QuotePo, EscapesWhatPoQuotes) {
  EXPECT_EQ(quotePo("a\"b\\c\td\x01"), "\"a\\\"b\\\\c\\td\\001\"");
  // The PO text is a temporary that is gone after this statement; the message can still be read
  // because its views point into the texts that the outcome holds.
  const auto read = parsePo("msgid \"x\"\nmsgstr " + quotePo("a\"b\\c\td\x01") + "\n", "q");
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read.value().messages[0].str, "a\"b\\c\td\x01");
  // UTF-8 as it is, a byte that is not UTF-8 escaped: the file stays UTF-8.
  EXPECT_EQ(quotePo("caf\xE9 \xC3\xA9\x7F"), "\"caf\\351 \xC3\xA9\\177\"");
}

TEST(QuotePo, QuotesEachByteAlikeWhereverItStandsInALongText) {
  // Long runs of plain text are looked at eight bytes at a time: a byte to
  // escape must be escaped at every place of a text as it is alone.
  for (int byte = 0; byte < 256; ++byte) {
    const std::string alone = quotePo(std::string(1, static_cast<char>(byte)));
    // Takes the outer quotes off, leaving the byte as it goes inside a longer string: one
    // character when plain, four for an octal escape.
    const std::string quoted = alone.substr(1, alone.size() - 2);
    // Short texts and long ones are quoted each their own way.
    for (const std::size_t size : {std::size_t{17}, std::size_t{300}}) {
      // A text of 17 is tried at every place. One of 300 is tried at 0 to 16, then jumps by 267 to
      // 283 and goes on to 299: seventeen places at each end, enough to meet every position within
      // a group of eight.
      for (std::size_t at = 0; at < size; at += at == 16 && size > 33 ? size - 33 : 1) {
        std::string text(size, 'a');
        text[at] = static_cast<char>(byte);
        const std::string expected =
            '"' + std::string(at, 'a') + quoted + std::string(size - 1 - at, 'a') + '"';
        // The assertion is fatal, so one fault stops the test at its first byte and place rather
        // than being repeated thousands of times.
        ASSERT_EQ(quotePo(text), expected) << "byte " << byte << " at " << at << " of " << size;
      }
    }
  }
}

}  // namespace
}  // namespace z4po
