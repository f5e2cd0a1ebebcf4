// The PO reader, line by line: what parsePo does over a file in memory, for
// a file read a piece at a time. Each message is handed on as it ends, its
// texts valid only during the call, so that a reader of a file of any size
// holds no more than one message. The checks that need the whole file are
// left to the caller, in the order parsePo makes them: `end` (a string left
// open, a last message without msgstr, a file with no message), then the
// pairs of msgctxt and msgid (`keyOf`), then `checkHeader` (the charset, a
// line not UTF-8).
//
// The lines are read as gettext's tools read them: blank lines and
// comments between messages, a keyword and its strings, "..." lines that
// go on the last string, a backslash at a line's end that goes on inside
// the string; every line of a message marked #~ (obsolete) or none; and
// only the escapes gettext knows, \x taking every hexadecimal digit after
// it (the byte is what the last two make, as in gettext).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "po_file.h"
#include "support/outcome.h"

namespace z4po {

class PoReader {
 public:
  // Called for each message but the header; `obsolete` for #~ messages.
  using MessageSink = std::function<void(const PoMessage& message, bool obsolete)>;

  PoReader(std::string_view name, MessageSink sink);

  // One line of the file, without its line end (a CR before it taken) and
  // without the byte-order mark; false once the file is refused.
  bool line(std::string_view text, int number);
  // After the last line: the refusal of a string left open, or of a file
  // with no message.
  bool end();
  // After the pairs are checked: the header's charset, and the first line
  // that is not UTF-8.
  bool checkHeader();

  // For a file checked already: the lines are not looked at for bytes
  // that are not UTF-8.
  void trustUtf8() { checkUtf8_ = false; }

  // Why the file is refused; empty while it is not. Each refusal names its
  // place as gettext's tools do, FILE:LINE:COLUMN: (the column where one
  // character is at fault), so that an editor can jump to it.
  const std::string& refusal() const { return refusal_; }
  void refuse(int line, const std::string& why);

  const std::string& header() const { return header_; }
  bool sawHeader() const { return sawHeader_; }
  int headerLine() const { return headerLine_; }
  std::size_t messageCount() const { return messages_; }

 private:
  // The line being read, as handed in, and where its first token starts.
  struct Spot {
    std::string_view line;
    int number;
    std::size_t first;
  };
  // Refuses the file at byte `at` of the line; always false.
  bool refuseAt(const Spot& spot, std::size_t at, const std::string& why);
  void finish();
  void start(int line, bool obsoleteLine);
  // The parts of a line, from byte `at`: a comment, a keyword and its
  // strings, a string that goes on the one before.
  bool comment(const Spot& spot, std::size_t at);
  bool keyword(const Spot& spot, std::size_t at, bool obsoleteLine);
  bool continuation(const Spot& spot, std::size_t at, bool obsoleteLine);
  // Whether the line is as obsolete as its message; refused when not.
  bool sameObsolete(const Spot& spot, bool obsoleteLine);
  // The quoted strings from `at` to the end of the line, unquoted onto
  // `into`; `inString` when the line goes on a string left open, and the
  // keyword before them for the refusal of none.
  bool strings(const Spot& spot, std::size_t at, bool inString, std::string& into,
               std::string_view keyword = {});
  // The rest of one string from `at`, after its opening quote, unquoted
  // onto `into`; `at` then past its closing quote, or openLine_ set when
  // the line ends inside it.
  bool body(const Spot& spot, std::size_t& at, std::string& into);

  std::string file_;
  MessageSink sink_;
  std::string refusal_;
  PoMessage message_;
  std::string id_;
  std::string str_;
  std::string header_;
  std::string nextReferences_;     // the "#:" references of the message to come
  std::string discard_;            // strings z4po does not use (plurals)
  std::string* target_ = nullptr;  // the string continuation lines add to
  std::size_t messages_ = 0;
  int headerLine_ = 0;
  int nonUtf8Line_ = 0;  // the first line that is not UTF-8, and its column
  int nonUtf8Column_ = 0;
  int cutLine_ = 0;   // the comment that ended the message after its msgstr
  int openLine_ = 0;  // the line a string ended open on (a backslash at its end)
  bool inMessage_ = false;
  bool obsolete_ = false;  // the message is one of #~ lines
  bool sawId_ = false;
  bool sawStr_ = false;  // the message has its msgstr: a keyword now starts the next
  bool sawHeader_ = false;
  bool nextFuzzy_ = false;  // a "#, fuzzy" flag for the message to come
  bool checkUtf8_ = true;
};

// What gettext tells messages apart by, as one number: two messages with
// the same msgctxt (or none) and msgid have the same key.
std::uint64_t keyOf(bool hasContext, std::string_view context, std::string_view id);

}  // namespace z4po
