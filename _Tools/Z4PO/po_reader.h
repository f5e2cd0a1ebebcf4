// The PO reader, line by line: what parsePo does over a file in memory, for
// a file read a piece at a time. Each message is handed on as it ends, its
// texts valid only during the call, so that a reader of a file of any size
// holds no more than one message. The checks that need the whole file are
// left to the caller, in the order parsePo makes them: `end` (a message
// without msgstr, a file with no message), then the pairs of msgctxt and
// msgid (`keyOf`), then `checkHeader` (the charset, a line not UTF-8).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "outcome.h"
#include "po_file.h"

namespace z4po {

class PoReader {
 public:
  // Called for each message but the header; `obsolete` for #~ messages.
  using MessageSink = std::function<void(const PoMessage& message, bool obsolete)>;

  PoReader(std::string_view name, MessageSink sink);

  // One line of the file, without its line end (a CR before it taken) and
  // without the byte-order mark; false once the file is refused.
  bool line(std::string_view text, int number);
  // After the last line: the refusal of a message without msgstr, or of a
  // file with no message.
  bool end();
  // After the pairs are checked: the header's charset, and the first line
  // that is not UTF-8.
  bool checkHeader();

  // For a file checked already: the lines are not looked at for bytes
  // that are not UTF-8.
  void trustUtf8() { checkUtf8_ = false; }

  // Why the file is refused; empty while it is not.
  const std::string& refusal() const { return refusal_; }
  void refuse(int line, const std::string& why);

  const std::string& header() const { return header_; }
  bool sawHeader() const { return sawHeader_; }
  int headerLine() const { return headerLine_; }
  std::size_t messageCount() const { return messages_; }

 private:
  void finish();
  void start(int line, bool obsoleteLine);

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
  int nonUtf8Line_ = 0;  // the first line that is not UTF-8, and its byte
  std::size_t nonUtf8Byte_ = 0;
  int noStrLine_ = 0;  // the first message that ended without msgstr
  bool inMessage_ = false;
  bool obsolete_ = false;  // the message is one of #~ lines
  bool sawStr_ = false;    // the message has its msgstr: a keyword now starts the next
  bool sawHeader_ = false;
  bool nextFuzzy_ = false;  // a "#, fuzzy" flag for the message to come
  bool checkUtf8_ = true;
};

// What gettext tells messages apart by, as one number: two messages with
// the same msgctxt (or none) and msgid have the same key.
std::uint64_t keyOf(bool hasContext, std::string_view context, std::string_view id);

}  // namespace z4po
