#include "po_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

#include "format/shown_text.h"
#include "support/names.h"
#include "support/numbers.h"
#include "support/utf8.h"
#include "text_codec.h"

namespace z4po {

namespace {

// The blanks gettext's reader skips between the parts of a line.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v'; }

// The column of byte `at` of a line as gettext's tools count it: from 1, a
// character a column (not a byte), a tab to the next multiple of eight.
int columnOf(std::string_view line, std::size_t at) {
  int column = 1;
  for (std::size_t i = 0; i < at && i < line.size(); ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    if (c == '\t') {
      column = (column - 1) / 8 * 8 + 9;
    } else if ((c & 0xC0) != 0x80) {
      ++column;
    }
  }
  return column;
}

// The escape after a backslash, from `at`: its byte and where it ends; or
// one of the faults below, at `end`.
struct Escape {
  int byte;
  std::size_t end;
};
constexpr int kUnknownEscape = -1;
constexpr int kNoHexDigit = -2;

int octal(char c) { return c >= '0' && c <= '7' ? c - '0' : -1; }

Escape escapeAt(std::string_view line, std::size_t at) {
  static constexpr std::string_view kLetters = "ntbrfva\\\"";
  static constexpr std::string_view kBytes = "\n\t\b\r\f\v\a\\\"";
  const char e = line[at];
  if (const std::size_t k = kLetters.find(e); k != std::string_view::npos) {
    return {static_cast<unsigned char>(kBytes[k]), at + 1};
  }
  if (octal(e) >= 0) {
    int value = 0;
    std::size_t end = at;
    for (; end < line.size() && end < at + 3 && octal(line[end]) >= 0; ++end) {
      value = value * 8 + octal(line[end]);
    }
    return {value & 0xFF, end};
  }
  if (e != 'x') return {kUnknownEscape, at};
  // Every hexadecimal digit goes into the value; gettext keeps the byte its
  // last two make.
  std::size_t end = at + 1;
  int value = 0;
  for (; end < line.size() && z4::hexDigitValue(line[end]) >= 0; ++end) {
    value = (value * 16 + z4::hexDigitValue(line[end])) & 0xFF;
  }
  if (end == at + 1) return {kNoHexDigit, end};
  return {value, end};
}

// The character at `at`, shown safely: a byte that is not UTF-8 as \xNN.
std::string shownCharacterAt(std::string_view line, std::size_t at) {
  const auto character = z4::decodeUtf8(line, at);
  return z4::shownText(line.substr(at, character ? character->length : 1));
}

// Whether a "#," line holds the flag fuzzy (flags go between commas and
// blanks).
bool hasFuzzyFlag(std::string_view flags) {
  std::size_t i = 0;
  while (i < flags.size()) {
    while (i < flags.size() && (flags[i] == ',' || isBlank(flags[i]))) ++i;
    std::size_t end = i;
    while (end < flags.size() && flags[end] != ',' && !isBlank(flags[end])) ++end;
    if (flags.substr(i, end - i) == "fuzzy") return true;
    i = end;
  }
  return false;
}

// The references of a "#:" line, each after a space when `to` holds some.
void appendReferences(std::string& to, std::string_view line) {
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && isBlank(line[i])) ++i;
    std::size_t end = i;
    while (end < line.size() && !isBlank(line[end])) ++end;
    if (end == i) break;
    if (!to.empty()) to += ' ';
    to.append(line, i, end - i);
    i = end;
  }
}

constexpr const char* kEscapes =
    "gettext reads only \\n, \\t, \\r, \\a, \\b, \\f, \\v, \\\\, \\\", \\NNN (octal) and \\xHH; "
    "write \\\\ for a backslash";
constexpr const char* kSeparator =
    "the byte 04 in a string, which gettext keeps to join a msgctxt to its msgid; take it out";
constexpr const char* kObsoleteMix =
    "inconsistent use of #~: every line of a message starts with #~ (an obsolete message) or "
    "none does";

}  // namespace

PoReader::PoReader(std::string_view name, MessageSink sink) : file_(name), sink_(std::move(sink)) {}

void PoReader::refuse(int line, const std::string& why) {
  refusal_ = file_ + ":" + std::to_string(line) + ": " + why + "; nothing imported.\n";
}

bool PoReader::refuseAt(const Spot& spot, std::size_t at, const std::string& why) {
  refusal_ = file_ + ":" + std::to_string(spot.number) + ":" +
             std::to_string(columnOf(spot.line, at)) + ": " + why + "; nothing imported.\n";
  return false;
}

void PoReader::finish() {
  if (inMessage_ && !obsolete_ && !message_.hasContext && id_.empty() && !sawHeader_) {
    sawHeader_ = true;
    headerLine_ = message_.line;
    header_ = str_;
  } else if (inMessage_) {
    message_.id = id_;
    message_.str = str_;
    if (!obsolete_) ++messages_;
    sink_(message_, obsolete_);
  }
  // Emptied field by field, so that the strings keep their room for the
  // next message.
  message_.context.clear();
  message_.hasContext = false;
  message_.references.clear();
  message_.id = {};
  message_.str = {};
  message_.fuzzy = false;
  message_.plural = false;
  message_.line = 0;
  id_.clear();
  str_.clear();
  inMessage_ = false;
  obsolete_ = false;
  sawId_ = false;
  sawStr_ = false;
  target_ = nullptr;
}

void PoReader::start(int line, bool obsoleteLine) {
  finish();
  inMessage_ = true;
  obsolete_ = obsoleteLine;
  cutLine_ = 0;
  message_.line = line;
  message_.fuzzy = nextFuzzy_;
  nextFuzzy_ = false;
  message_.references.swap(nextReferences_);
  nextReferences_.clear();
}

bool PoReader::line(std::string_view text, int number) {
  if (checkUtf8_ && nonUtf8Line_ == 0) {
    if (const std::size_t byte = firstNonUtf8(text); byte != 0) {
      nonUtf8Line_ = number;
      nonUtf8Column_ = columnOf(text, byte - 1);
    }
  }
  std::size_t at = 0;
  while (at < text.size() && isBlank(text[at])) ++at;
  const Spot spot{text, number, at};
  if (openLine_ != 0) {
    // The line before ended inside a string, with a backslash.
    openLine_ = 0;
    return strings(spot, 0, true, *target_);
  }
  if (at == text.size()) return true;
  bool obsoleteLine = false;
  if (text[at] == '#') {
    // A comment or a flag, but #~ marks a line of an obsolete message (and
    // #~| is the previous msgid of one, a comment).
    const std::string_view rest = text.substr(at);
    if (rest.substr(0, 2) != "#~" || rest.substr(0, 3) == "#~|") return comment(spot, at);
    at += 2;
    while (at < text.size() && isBlank(text[at])) ++at;
    if (at == text.size()) return true;
    obsoleteLine = true;
  }
  if (text[at] == '"') return continuation(spot, at, obsoleteLine);
  return keyword(spot, at, obsoleteLine);
}

bool PoReader::comment(const Spot& spot, std::size_t at) {
  // Comments go between messages: gettext's tools refuse one between a
  // message's keywords, and one after a msgstr ends its message.
  if (inMessage_ && !sawStr_) {
    return refuseAt(spot, at,
                    "a comment inside a message, before its msgstr: comments and flags go "
                    "before msgctxt and msgid");
  }
  if (sawStr_) {
    finish();
    cutLine_ = spot.number;
  }
  const std::string_view text = spot.line.substr(at);
  if (text.substr(0, 2) == "#," && hasFuzzyFlag(text.substr(2))) nextFuzzy_ = true;
  if (text.substr(0, 2) == "#:") appendReferences(nextReferences_, text.substr(2));
  return true;
}

bool PoReader::sameObsolete(const Spot& spot, bool obsoleteLine) {
  if (obsoleteLine == obsolete_) return true;
  return refuseAt(spot, spot.first, kObsoleteMix);
}

bool PoReader::continuation(const Spot& spot, std::size_t at, bool obsoleteLine) {
  if (target_ == nullptr) {
    if (cutLine_ != 0) {
      return refuseAt(spot, at,
                      "the comment of line " + std::to_string(cutLine_) +
                          " cuts this string from the msgstr before it; put the comment before "
                          "the message's msgctxt or msgid");
    }
    return refuseAt(spot, at, "a string with no keyword (msgid, msgstr...) before it");
  }
  if (!sameObsolete(spot, obsoleteLine)) return false;
  return strings(spot, at, false, *target_);
}

bool PoReader::keyword(const Spot& spot, std::size_t at, bool obsoleteLine) {
  std::size_t end = at;
  while (end < spot.line.size() && !isBlank(spot.line[end]) && spot.line[end] != '"') ++end;
  const std::string_view word = spot.line.substr(at, end - at);
  // The keywords that start a message, while the one before lacks its msgstr.
  const bool open = inMessage_ && !sawStr_;
  if ((word == "msgctxt" || word == "msgid") && open && sawId_) {
    refuse(message_.line, "the message has no msgstr");
    return false;
  }
  std::string* field = &discard_;
  if (word == "msgctxt") {
    if (open) return refuseAt(spot, at, "a second msgctxt before the msgid");
    start(spot.number, obsoleteLine);
    message_.hasContext = true;
    field = &message_.context;
  } else if (word == "msgid") {
    if (!open) {
      start(spot.number, obsoleteLine);
    } else if (!sameObsolete(spot, obsoleteLine)) {
      return false;  // after a msgctxt of the other kind
    }
    sawId_ = true;
    field = &id_;
  } else if (word == "msgid_plural") {
    if (!inMessage_ || !sawId_) return refuseAt(spot, at, "msgid_plural without msgid");
    if (sawStr_ || message_.plural) {
      return refuseAt(spot, at, "msgid_plural out of place: it follows the msgid, once");
    }
    if (!sameObsolete(spot, obsoleteLine)) return false;
    message_.plural = true;
  } else if (word == "msgstr" || word.substr(0, 7) == "msgstr[") {
    if (!inMessage_ || !sawId_) return refuseAt(spot, at, "msgstr without msgid");
    if (!sameObsolete(spot, obsoleteLine)) return false;
    // gettext's own tools refuse either mismatch.
    const bool indexed = word != "msgstr";
    if (message_.plural && !indexed) {
      return refuseAt(spot, at, "a plural message (msgid_plural) takes msgstr[0], not msgstr");
    }
    if (!message_.plural && indexed) {
      return refuseAt(spot, at, z4::shownText(word) + " in a message without msgid_plural");
    }
    if (!indexed && sawStr_) return refuseAt(spot, at, "a second msgstr in one message");
    if (word == "msgstr" || word == "msgstr[0]") {
      sawStr_ = true;
      field = &str_;
    }
  } else {
    return refuseAt(spot, at, "unknown keyword " + z4::shownText(word));
  }
  discard_.clear();
  target_ = field;
  return strings(spot, end, false, *field, word);
}

bool PoReader::strings(const Spot& spot, std::size_t at, bool inString, std::string& into,
                       std::string_view keyword) {
  const std::string_view line = spot.line;
  bool any = inString;
  for (;;) {
    if (!inString) {
      while (at < line.size() && isBlank(line[at])) ++at;
      if (at == line.size()) break;
      // A comment after the strings is a comment line of its own.
      if (line[at] == '#') {
        if (!any) break;
        return comment(spot, at);
      }
      if (line[at] != '"') {
        if (!any) break;
        return refuseAt(spot, at,
                        "text after the closing quote of the string (write \\\" for a quote "
                        "inside it)");
      }
      ++at;
      any = true;
    }
    inString = false;
    if (!body(spot, at, into)) return false;
    if (openLine_ != 0) return true;
  }
  if (any) return true;
  return refuseAt(spot, at,
                  "no string after " + z4::shownText(keyword) +
                      "; a keyword takes a quoted string, if only \"\"");
}

bool PoReader::body(const Spot& spot, std::size_t& at, std::string& into) {
  const std::string_view line = spot.line;
  // The stops are searched with memchr, each byte once: the closing quote,
  // then a separator or a backslash before it. find_first_of with a set
  // made a memchr call per byte, an eighth of an import's profile, and a
  // loop testing each byte for all three took another eighth of its
  // instructions. The quote and the separator found stay valid until an
  // escape passes the quote (\").
  std::size_t quote = 0;
  std::size_t separator = 0;
  bool searched = false;
  for (;;) {
    if (!searched || (quote != std::string_view::npos && quote < at)) {
      quote = line.find('"', at);
      separator = line.substr(0, quote).find('\x04', at);
      searched = true;
    }
    const std::size_t backslash = line.substr(0, quote).find('\\', at);
    const std::size_t stop = std::min({quote, separator, backslash});
    if (stop == std::string_view::npos) {
      return refuseAt(spot, line.size(),
                      "end of line within a string: its closing quote is missing (a \\\" "
                      "is a quote inside the string)");
    }
    into.append(line, at, stop - at);
    at = stop + 1;
    if (line[stop] == '"') return true;
    if (line[stop] == '\x04') return refuseAt(spot, stop, kSeparator);
    if (at == line.size()) {
      // A backslash at the end of the line: the string goes on at the
      // start of the next.
      openLine_ = spot.number;
      return true;
    }
    const Escape escape = escapeAt(line, at);
    if (escape.byte == kUnknownEscape) {
      return refuseAt(spot, at, "invalid escape \\" + shownCharacterAt(line, at) + "; " + kEscapes);
    }
    if (escape.byte == kNoHexDigit) {
      return refuseAt(spot, escape.end,
                      "\\x without a hexadecimal digit after it; " + std::string(kEscapes));
    }
    if (escape.byte == 4) return refuseAt(spot, stop, kSeparator);
    into += static_cast<char>(escape.byte);
    at = escape.end;
  }
}

bool PoReader::end() {
  if (openLine_ != 0) {
    refuse(openLine_,
           "end of file within a string: the backslash at the end of the line goes on past "
           "the last line");
    return false;
  }
  if (inMessage_ && !sawStr_) {
    refuse(message_.line, "the message has no msgstr");
    return false;
  }
  finish();
  if (!sawHeader_ && messages_ == 0) {
    refusal_ = "Error: " + file_ +
               " holds no message and no header; it is empty or no PO "
               "file. Nothing imported.\n";
    return false;
  }
  return true;
}

bool PoReader::checkHeader() {
  // The header names the charset; only UTF-8 is read.
  const std::string header = z4::lowerCase(header_);
  const std::size_t charset = header.find("charset=");
  if (charset != std::string::npos) {
    const std::size_t from = charset + 8;
    std::string value = header.substr(from, header.find_first_of(" \n;", from) - from);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    if (value != "utf-8" && value != "utf8" && value != "charset") {
      refusal_ = "Error: " + file_ + " is in the charset " + z4::shownText(value) +
                 ", not UTF-8; save it as UTF-8. Nothing imported.\n";
      return false;
    }
  }
  // Text that says UTF-8 and is not, such as Latin-1 bytes: the PO file was
  // saved in another encoding.
  if (nonUtf8Line_ != 0) {
    refusal_ = file_ + ":" + std::to_string(nonUtf8Line_) + ":" + std::to_string(nonUtf8Column_) +
               ": the line is not valid UTF-8; save the file as UTF-8 (in the PO editor, or "
               "with iconv -t UTF-8); nothing imported.\n";
    return false;
  }
  return true;
}

std::uint64_t keyOf(bool hasContext, std::string_view context, std::string_view id) {
  // The library's hashes of the two texts, combined with whether there is
  // a context: equal pairs give equal keys, and the rare equal keys of
  // different pairs are told apart by the caller. Hashed apart, where one
  // string spelling the pair took an allocation a message (183 M of an
  // import's 4,230 M instructions; callgrind).
  const std::hash<std::string_view> hash;
  return (hash(context) * 2 + (hasContext ? 1 : 0)) * 31 + hash(id);
}

}  // namespace z4po
