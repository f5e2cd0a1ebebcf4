// gettext PO files as z4po reads and writes them. A message:
//
//   #. original length 19
//   #. 0044:0085
//   #: 0044.txt:3
//   #, fuzzy
//   msgctxt "0044"
//   msgid "The door is locked."
//   msgstr "La porte est fermée."
//
// Strings are C-quoted and may go on over continuation lines ("..." alone
// on a line), as editors wrap them. Obsolete messages (#~) are read only to
// be checked as gettext checks them (a msgstr each, no pair twice), and are
// not imported. The first message, with an empty msgid and no context, is
// the header.
#pragma once

#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/outcome.h"

namespace z4po {

struct PoMessage {
  std::string context;
  bool hasContext = false;
  // The #: references, such as "0044.txt:3", one space between two: what
  // places a message that tools such as csv2po left without its msgctxt.
  std::string references;
  std::string_view id;   // in the texts of the PoFile it came from
  std::string_view str;  // likewise
  bool fuzzy = false;
  bool plural = false;  // msgid_plural: no message of a class has one
  int line = 0;         // of the message's first keyword, for messages
};

// The #: references of a message, one by one ("0044.txt:3").
std::vector<std::string_view> referencesOf(const PoMessage& message);

// The PO lines of messages: "line 12", "lines 12 and 17", "lines 12, 17 and 22".
std::string linesOf(const std::vector<const PoMessage*>& messages);

// The start of a message about a place of the PO file `file`, in the GNU
// form editors jump to: "fr.po:40: error: " (`kind` "error" or "warning").
std::string poPlace(std::string_view file, int line, std::string_view kind);
// The same for messages of one class or file: the first one's line, and
// "lines 12 and 17, " after it when there are more.
std::string poPlaceOf(std::string_view file, const std::vector<const PoMessage*>& messages,
                      std::string_view kind);

// How a message about a PO message names it: its msgctxt (shown as ""
// when empty), else its #: references, else that it has neither.
std::string messageName(const PoMessage& message);

// A message as z4po writes it: the fuzzy flag, msgctxt (when it has one),
// msgid and msgstr (msgid_plural "" and msgstr[0] for a plural message),
// appended to `out` after whatever comments the caller wrote.
void appendPoMessage(std::string& out, const PoMessage& message);
// The same with the msgid given as it goes between its quotes, for a writer
// that quoted it already: message.id is not read.
void appendPoMessageWithQuotedId(std::string& out, const PoMessage& message,
                                 std::string_view quotedId);

struct PoFile {
  std::vector<PoMessage> messages;  // the header not among them
  std::string header;               // the header's msgstr
  // The unquoted ids and strings of all messages, one after the other: a
  // game's PO file holds hundreds of thousands of them, and one buffer
  // holds them with no allocation per string. Shared by every copy of the
  // file, so that the messages' views stay valid as long as any copy lives.
  std::shared_ptr<const std::string> texts;
};

// Reads a PO file held in memory (a UTF-8 byte-order mark and CR LF line
// ends taken); `name` is for messages. Refused, with the line, when it is
// not PO, when a message (obsolete or not) has no msgstr or repeats the
// msgctxt and msgid of another, when its header names a charset other than
// UTF-8, and when a line is not UTF-8; a file in UTF-16 or UTF-32 is named
// as such.
z4::Outcome<PoFile> parsePo(std::string_view data, std::string_view name);

// What gettext tells messages apart by, and where a message starts.
struct MessageKey {
  bool hasContext;
  std::string_view context;
  std::string_view id;
  int line;
};

// The lines of the first message (by the line of its repeat) whose context
// and id an earlier message has already, and of that earlier message:
// gettext takes a file with such a pair for broken, and which of the two
// would win is anyone's guess.
std::optional<std::pair<int, int>> firstDuplicate(std::vector<MessageKey> keys);
// Why such a repeat is refused.
std::string duplicateReason(int earlierLine);

// A string in PO quoting: "..." with \\, \" and control characters escaped.
std::string quotePo(std::string_view text);
void appendQuotedPo(std::string& out, std::string_view text);
// What goes between the quotes.
void appendQuotedPoBody(std::string& out, std::string_view text);

// What the header of an export says that differs from one export to the
// next.
struct PoHeaderFields {
  std::string creationDate;  // POT-Creation-Date, as poDate writes it
  std::string language;      // Language, such as "fr"; no such line when empty
};

// The header entry z4po writes, charset UTF-8. Without a language, a
// template's as xgettext writes it: marked fuzzy, the fields a translator
// fills in holding gettext's placeholders. With one, a translation's as
// msginit --no-translator writes it: revised when made, by no translator
// yet, so that msgfmt --check finds nothing to warn of.
std::string poHeader(const PoHeaderFields& fields = {});

// A time as PO headers write it, "2026-12-25 14:07+0100": `local` is the
// time of the zone `offsetMinutes` east of UTC.
std::string poDate(const std::tm& local, int offsetMinutes);

}  // namespace z4po
