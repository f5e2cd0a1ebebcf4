#include "po_reader.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>

#include "names.h"
#include "numbers.h"
#include "text_codec.h"

namespace z4po {

namespace {

// The keyword of a line ("msgid", "msgstr[0]", ...) and the rest.
struct Keyword {
  std::string_view word;
  std::string_view rest;
};

bool isSpaceOrTab(char c) { return c == ' ' || c == '\t'; }

Keyword keywordOf(std::string_view line) {
  // The keywords of nearly every line, told at once.
  for (const std::string_view word :
       {std::string_view("msgid"), std::string_view("msgstr"), std::string_view("msgctxt")}) {
    if (line.size() > word.size() && isSpaceOrTab(line[word.size()]) &&
        line.compare(0, word.size(), word) == 0) {
      std::size_t rest = word.size() + 1;
      while (rest < line.size() && isSpaceOrTab(line[rest])) ++rest;
      return {line.substr(0, word.size()), line.substr(rest)};
    }
  }
  std::size_t end = 0;
  while (end < line.size() && !isSpaceOrTab(line[end])) ++end;
  std::size_t rest = end;
  while (rest < line.size() && isSpaceOrTab(line[rest])) ++rest;
  return {line.substr(0, end), line.substr(rest)};
}

int octal(char c) { return c >= '0' && c <= '7' ? c - '0' : -1; }
// The text of a quoted string "...", with its escapes undone; false when
// the line is no such string.
bool unquote(std::string_view quoted, std::string& out) {
  while (!quoted.empty() && isSpaceOrTab(quoted.back())) quoted.remove_suffix(1);
  if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') return false;
  const std::string_view body = quoted.substr(1, quoted.size() - 2);
  const std::size_t start = out.size();
  const auto put = [&out](int c) { out += static_cast<char>(c); };
  for (std::size_t i = 0; i < body.size(); ++i) {
    // The bytes up to the next escape go over at once; a quote among them
    // ends the string too early: a quote inside must be escaped.
    const void* const escape = std::memchr(body.data() + i, '\\', body.size() - i);
    const std::size_t plain =
        escape == nullptr
            ? body.size() - i
            : static_cast<std::size_t>(static_cast<const char*>(escape) - body.data()) - i;
    if (std::memchr(body.data() + i, '"', plain) != nullptr) {
      out.resize(start);
      return false;
    }
    out.append(body.data() + i, plain);
    i += plain;
    if (i >= body.size()) break;
    if (++i >= body.size()) {  // a backslash at the end escapes the closing quote
      out.resize(start);
      return false;
    }
    const char e = body[i];
    switch (e) {
      case 'n':
        put('\n');
        break;
      case 't':
        put('\t');
        break;
      case 'r':
        put('\r');
        break;
      case 'a':
        put('\a');
        break;
      case 'b':
        put('\b');
        break;
      case 'f':
        put('\f');
        break;
      case 'v':
        put('\v');
        break;
      case '\\':
      case '"':
      case '\'':
      case '?':
        put(e);
        break;
      case 'x': {
        int value = 0;
        std::size_t digits = 0;
        while (i + 1 < body.size() && z4::hexDigitValue(body[i + 1]) >= 0 && digits < 2) {
          value = value * 16 + z4::hexDigitValue(body[++i]);
          ++digits;
        }
        if (digits == 0) {
          out.resize(start);
          return false;
        }
        put(value);
        break;
      }
      default: {
        if (octal(e) < 0) {
          out.resize(start);
          return false;
        }
        int value = octal(e);
        for (int k = 0; k < 2 && i + 1 < body.size() && octal(body[i + 1]) >= 0; ++k) {
          value = value * 8 + octal(body[++i]);
        }
        put(value & 0xFF);
        break;
      }
    }
  }
  return true;
}

// The references of a "#:" line, each after a space when `to` holds some.
void appendReferences(std::string& to, std::string_view line) {
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && isSpaceOrTab(line[i])) ++i;
    std::size_t end = i;
    while (end < line.size() && !isSpaceOrTab(line[end])) ++end;
    if (end == i) break;
    if (!to.empty()) to += ' ';
    to.append(line, i, end - i);
    i = end;
  }
}

}  // namespace

PoReader::PoReader(std::string_view name, MessageSink sink) : file_(name), sink_(std::move(sink)) {}

void PoReader::refuse(int line, const std::string& why) {
  refusal_ =
      "Error: " + file_ + " line " + std::to_string(line) + ": " + why + "; nothing imported.\n";
}

void PoReader::finish() {
  if (inMessage_ && !sawStr_ && noStrLine_ == 0) noStrLine_ = message_.line;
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
  sawStr_ = false;
  target_ = nullptr;
}

void PoReader::start(int line, bool obsoleteLine) {
  finish();
  inMessage_ = true;
  obsolete_ = obsoleteLine;
  message_.line = line;
  message_.fuzzy = nextFuzzy_;
  nextFuzzy_ = false;
  message_.references.swap(nextReferences_);
  nextReferences_.clear();
}

bool PoReader::line(std::string_view line, int number) {
  if (checkUtf8_ && nonUtf8Line_ == 0) {
    nonUtf8Byte_ = firstNonUtf8(line);
    if (nonUtf8Byte_ != 0) nonUtf8Line_ = number;
  }
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  if (line.empty()) {
    finish();
    return true;
  }
  bool obsoleteLine = false;
  if (line[0] == '#') {
    // A comment, a flag or an obsolete message (#~, but #~| is the
    // previous msgid of one); after a message's strings it starts the
    // next message.
    if (line.substr(0, 2) == "#~" && line.substr(0, 3) != "#~|") {
      line.remove_prefix(2);
      while (!line.empty() && isSpaceOrTab(line.front())) line.remove_prefix(1);
      if (line.empty()) return true;
      obsoleteLine = true;
    } else {
      if (sawStr_) finish();
      if (line.substr(0, 2) == "#," && line.find("fuzzy") != std::string_view::npos) {
        nextFuzzy_ = true;
      }
      if (line.substr(0, 2) == "#:") appendReferences(nextReferences_, line.substr(2));
      return true;
    }
  }
  if (line[0] == '"') {
    // An obsolete line goes on only an obsolete message, a live one only
    // a live message.
    if (obsoleteLine != obsolete_ && inMessage_) return true;
    if (target_ == nullptr) {
      refuse(number, "a string continues no keyword");
      return false;
    }
    if (!unquote(line, *target_)) {
      refuse(number, "the string is not quoted right");
      return false;
    }
    return true;
  }
  const Keyword keyword = keywordOf(line);
  std::string* field = &discard_;
  if (keyword.word == "msgctxt") {
    start(number, obsoleteLine);
    message_.hasContext = true;
    field = &message_.context;
  } else if (keyword.word == "msgid") {
    if (!inMessage_ || sawStr_) start(number, obsoleteLine);
    field = &id_;
  } else if (keyword.word == "msgid_plural") {
    if (!inMessage_) {
      refuse(number, "msgid_plural without msgid");
      return false;
    }
    message_.plural = true;
  } else if (keyword.word == "msgstr" || keyword.word.substr(0, 7) == "msgstr[") {
    if (!inMessage_) {
      refuse(number, "msgstr without msgid");
      return false;
    }
    // gettext's own tools refuse either mismatch.
    const bool indexed = keyword.word != "msgstr";
    if (message_.plural && !indexed) {
      refuse(number, "a plural message (msgid_plural) takes msgstr[0], not msgstr");
      return false;
    }
    if (!message_.plural && indexed) {
      refuse(number, std::string(keyword.word) + " in a message without msgid_plural");
      return false;
    }
    if (keyword.word == "msgstr" || keyword.word == "msgstr[0]") {
      sawStr_ = true;
      field = &str_;
    }
  } else {
    refuse(number, "unknown keyword " + std::string(keyword.word));
    return false;
  }
  discard_.clear();
  if (!unquote(keyword.rest, *field)) {
    refuse(number, "the string is not quoted right");
    return false;
  }
  target_ = field;
  return true;
}

bool PoReader::end() {
  finish();
  if (noStrLine_ != 0) {
    refuse(noStrLine_, "the message has no msgstr");
    return false;
  }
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
      refusal_ = "Error: " + file_ + " is in the charset " + value +
                 ", not UTF-8; save it as UTF-8. Nothing imported.\n";
      return false;
    }
  }
  // Text that says UTF-8 and is not, such as Latin-1 bytes: the PO file was
  // saved in another encoding.
  if (nonUtf8Line_ != 0) {
    refusal_ = "Error: " + file_ + " line " + std::to_string(nonUtf8Line_) +
               " is not valid UTF-8 (at byte " + std::to_string(nonUtf8Byte_) +
               " of the line); save the file as UTF-8 (in the PO editor, or with iconv "
               "-t UTF-8). Nothing imported.\n";
    return false;
  }
  return true;
}

std::uint64_t keyOf(bool hasContext, std::string_view context, std::string_view id) {
  // Whether there is a context and its length, then the two texts: equal
  // pairs give equal keys; the rare equal keys of different pairs are told
  // apart by the caller.
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  const auto mix = [&hash](unsigned char byte) { hash = (hash ^ byte) * 0x100000001b3ULL; };
  mix(hasContext ? 1 : 0);
  for (std::size_t n = context.size();; n >>= 8) {
    mix(static_cast<unsigned char>(n & 0xFF));
    if (n < 256) break;
  }
  // The texts through the library's hash, which takes words, not bytes.
  const std::hash<std::string_view> text;
  return (hash ^ text(context)) * 0x9E3779B97F4A7C15ULL ^ text(id);
}

}  // namespace z4po
