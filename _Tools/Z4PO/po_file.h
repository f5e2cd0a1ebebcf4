// gettext PO files as z4po reads and writes them. A message:
//
//   #. original length 19
//   #: 0044.txt:3
//   #, fuzzy
//   msgctxt "0044:0085"
//   msgid "The door is locked."
//   msgstr "La porte est fermée."
//
// Strings are C-quoted and may go on over continuation lines ("..." alone
// on a line), as editors wrap them. Obsolete messages (#~) are not read. The
// first message, with an empty msgid and no context, is the header.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "outcome.h"

namespace z4po {

struct PoMessage {
  std::string context;
  bool hasContext = false;
  std::string id;
  std::string str;
  bool fuzzy = false;
  bool plural = false;  // msgid_plural: no message of a class has one
  int line = 0;         // of the message's first keyword, for messages
};

struct PoFile {
  std::vector<PoMessage> messages;  // the header not among them
  std::string header;               // the header's msgstr
};

// Reads a PO file held in memory (a UTF-8 byte-order mark and CR LF line
// ends taken); `name` is for messages. Refused, with the line, when it is
// not PO, and when its header names a charset other than UTF-8.
z4::Outcome<PoFile> parsePo(std::string_view data, std::string_view name);

// A string in PO quoting: "..." with \\, \" and control characters escaped.
std::string quotePo(std::string_view text);
void appendQuotedPo(std::string& out, std::string_view text);

// The header entry z4po writes: charset UTF-8.
std::string poHeader();

}  // namespace z4po
