#include "po_file.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <tuple>
#include <utility>

#include "names.h"
#include "numbers.h"
#include "text_codec.h"
#include "text_lines.h"
#include "utf8.h"

namespace z4po {

namespace {

// The keyword of a line ("msgid", "msgstr[0]", ...) and the rest.
struct Keyword {
  std::string_view word;
  std::string_view rest;
};

bool isSpaceOrTab(char c) { return c == ' ' || c == '\t'; }

Keyword keywordOf(std::string_view line) {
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
  // No escape makes more than one character of its own, so the text takes
  // at most the body's length: it is written in place, with no growth.
  const std::size_t start = out.size();
  out.resize(start + body.size());
  char* const begin = out.data() + start;
  char* to = begin;
  const auto put = [&to](int c) { *to++ = static_cast<char>(c); };
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (c != '\\' && c != '"') {
      *to++ = c;
      continue;
    }
    if (c == '"' || ++i >= body.size()) {  // a quote inside must be escaped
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
  out.resize(static_cast<std::size_t>(to - begin) + start);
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

// What gettext tells messages apart by, and where a message starts.
struct MessageKey {
  bool hasContext;
  std::string_view context;
  std::string_view id;
  int line;
};

// The lines of the first message (by the line of its repeat) whose context
// and id an earlier message has already: gettext takes a file with such a
// pair for broken, and which of the two would win is anyone's guess.
std::optional<std::pair<int, int>> firstDuplicate(std::vector<MessageKey> keys) {
  const auto key = [](const MessageKey& m) {
    return std::make_tuple(m.hasContext, m.context, m.id);
  };
  std::sort(keys.begin(), keys.end(), [&](const MessageKey& a, const MessageKey& b) {
    return std::make_pair(key(a), a.line) < std::make_pair(key(b), b.line);
  });
  std::optional<std::pair<int, int>> first;
  for (std::size_t i = 1; i < keys.size(); ++i) {
    if (key(keys[i]) != key(keys[i - 1])) continue;
    if (!first || keys[i].line < first->second) first = {{keys[i - 1].line, keys[i].line}};
  }
  return first;
}

// An obsolete message, kept only for the checks gettext makes of it.
struct ObsoleteMessage {
  bool hasContext;
  std::string context;
  std::string id;
  int line;
};

}  // namespace

z4::Outcome<PoFile> parsePo(std::string_view data, std::string_view name) {
  z4::Outcome<PoFile> read;
  PoFile& po = read.value;
  const std::string file(name);
  PoMessage message;
  // The current message's id and string as they are read; at its end they
  // go into `texts`, and where they lie there into `placed`.
  std::string id;
  std::string str;
  auto texts = std::make_shared<std::string>();
  texts->reserve(data.size());  // unquoted, they take no more than the file
  struct Placed {
    std::size_t idAt, idSize, strAt, strSize;
  };
  std::vector<Placed> placed;
  bool inMessage = false;
  bool obsolete = false;  // the message is one of #~ lines
  std::vector<ObsoleteMessage> obsoleteMessages;
  int headerLine = 0;
  int nonUtf8Line = 0;  // the first line that is not UTF-8, and its byte
  std::size_t nonUtf8Byte = 0;
  bool sawStr = false;  // the message has its msgstr: a keyword now starts the next
  bool sawHeader = false;
  bool nextFuzzy = false;         // a "#, fuzzy" flag for the message to come
  std::string nextReferences;     // the "#:" references of the message to come
  int noStrLine = 0;              // the first message that ended without msgstr
  std::string discard;            // strings z4po does not use (plurals)
  std::string* target = nullptr;  // the string continuation lines add to
  auto finish = [&] {
    if (inMessage && !sawStr && noStrLine == 0) noStrLine = message.line;
    if (inMessage && obsolete) {
      obsoleteMessages.push_back({message.hasContext, message.context, id, message.line});
    } else if (inMessage) {
      if (!message.hasContext && id.empty() && !sawHeader) {
        sawHeader = true;
        headerLine = message.line;
        po.header = str;
      } else {
        placed.push_back({texts->size(), id.size(), texts->size() + id.size(), str.size()});
        texts->append(id).append(str);
        po.messages.push_back(std::move(message));
      }
    }
    message = PoMessage{};
    id.clear();
    str.clear();
    inMessage = false;
    obsolete = false;
    sawStr = false;
    target = nullptr;
  };
  auto start = [&](int line, bool obsoleteLine) {
    finish();
    inMessage = true;
    obsolete = obsoleteLine;
    message.line = line;
    message.fuzzy = nextFuzzy;
    nextFuzzy = false;
    message.references = std::move(nextReferences);
    nextReferences.clear();
  };
  auto refuse = [&](int line, const std::string& why) {
    read.refusal =
        "Error: " + file + " line " + std::to_string(line) + ": " + why + "; nothing imported.\n";
    return read;
  };
  if (z4::lineEndsOf(data) == z4::LineEnds::kCrOnly) {
    read.refusal = z4::crOnlyLineEndsMessage(file);
    return read;
  }
  z4::TextLineReader lines(data, z4::CrRule::kAlways);
  z4::TextLine textLine;
  while (lines.next(textLine)) {
    std::string_view line = textLine.text;
    if (nonUtf8Line == 0) {
      nonUtf8Byte = firstNonUtf8(line);
      if (nonUtf8Byte != 0) nonUtf8Line = textLine.number;
    }
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.empty()) {
      finish();
      continue;
    }
    bool obsoleteLine = false;
    if (line[0] == '#') {
      // A comment, a flag or an obsolete message (#~, but #~| is the
      // previous msgid of one); after a message's strings it starts the
      // next message.
      if (line.substr(0, 2) == "#~" && line.substr(0, 3) != "#~|") {
        line.remove_prefix(2);
        while (!line.empty() && isSpaceOrTab(line.front())) line.remove_prefix(1);
        if (line.empty()) continue;
        obsoleteLine = true;
      } else {
        if (sawStr) finish();
        if (line.substr(0, 2) == "#," && line.find("fuzzy") != std::string_view::npos) {
          nextFuzzy = true;
        }
        if (line.substr(0, 2) == "#:") appendReferences(nextReferences, line.substr(2));
        continue;
      }
    }
    if (line[0] == '"') {
      // An obsolete line goes on only an obsolete message, a live one only
      // a live message.
      if (obsoleteLine != obsolete && inMessage) continue;
      if (target == nullptr) return refuse(textLine.number, "a string continues no keyword");
      if (!unquote(line, *target)) return refuse(textLine.number, "the string is not quoted right");
      continue;
    }
    const Keyword keyword = keywordOf(line);
    std::string* field = &discard;
    if (keyword.word == "msgctxt") {
      start(textLine.number, obsoleteLine);
      message.hasContext = true;
      field = &message.context;
    } else if (keyword.word == "msgid") {
      if (!inMessage || sawStr) start(textLine.number, obsoleteLine);
      field = &id;
    } else if (keyword.word == "msgid_plural") {
      if (!inMessage) return refuse(textLine.number, "msgid_plural without msgid");
      message.plural = true;
    } else if (keyword.word == "msgstr" || keyword.word.substr(0, 7) == "msgstr[") {
      if (!inMessage) return refuse(textLine.number, "msgstr without msgid");
      // gettext's own tools refuse either mismatch.
      const bool indexed = keyword.word != "msgstr";
      if (message.plural && !indexed) {
        return refuse(textLine.number,
                      "a plural message (msgid_plural) takes msgstr[0], not msgstr");
      }
      if (!message.plural && indexed) {
        return refuse(textLine.number,
                      std::string(keyword.word) + " in a message without msgid_plural");
      }
      if (keyword.word == "msgstr" || keyword.word == "msgstr[0]") {
        sawStr = true;
        field = &str;
      }
    } else {
      return refuse(textLine.number, "unknown keyword " + std::string(keyword.word));
    }
    discard.clear();
    if (!unquote(keyword.rest, *field)) {
      return refuse(textLine.number, "the string is not quoted right");
    }
    target = field;
  }
  finish();
  if (noStrLine != 0) return refuse(noStrLine, "the message has no msgstr");
  if (!sawHeader && po.messages.empty()) {
    read.refusal = "Error: " + file +
                   " holds no message and no header; it is empty or no PO "
                   "file. Nothing imported.\n";
    return read;
  }
  // The texts are whole now: the views can point into them.
  for (std::size_t i = 0; i < po.messages.size(); ++i) {
    const std::string_view all(*texts);
    po.messages[i].id = all.substr(placed[i].idAt, placed[i].idSize);
    po.messages[i].str = all.substr(placed[i].strAt, placed[i].strSize);
  }
  po.texts = std::move(texts);
  std::vector<MessageKey> keys;
  keys.reserve(po.messages.size() + obsoleteMessages.size() + 1);
  if (sawHeader) keys.push_back({false, {}, {}, headerLine});
  for (const PoMessage& m : po.messages) keys.push_back({m.hasContext, m.context, m.id, m.line});
  for (const ObsoleteMessage& m : obsoleteMessages) {
    keys.push_back({m.hasContext, m.context, m.id, m.line});
  }
  if (const auto twice = firstDuplicate(std::move(keys))) {
    return refuse(twice->second, "the same msgctxt and msgid as the message of line " +
                                     std::to_string(twice->first) + "; keep one of the two");
  }
  // The header names the charset; only UTF-8 is read.
  const std::string header = z4::lowerCase(po.header);
  const std::size_t charset = header.find("charset=");
  if (charset != std::string::npos) {
    const std::size_t from = charset + 8;
    std::string value = header.substr(from, header.find_first_of(" \n;", from) - from);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    if (value != "utf-8" && value != "utf8" && value != "charset") {
      read.refusal = "Error: " + file + " is in the charset " + value +
                     ", not UTF-8; save it as UTF-8. Nothing imported.\n";
      return read;
    }
  }
  // Text that says UTF-8 and is not, such as Latin-1 bytes: the PO file was
  // saved in another encoding.
  if (nonUtf8Line != 0) {
    read.refusal = "Error: " + file + " line " + std::to_string(nonUtf8Line) +
                   " is not valid UTF-8 (at byte " + std::to_string(nonUtf8Byte) +
                   " of the line); save the file as UTF-8 (in the PO editor, or with iconv "
                   "-t UTF-8). Nothing imported.\n";
    return read;
  }
  return read;
}

void appendQuotedPo(std::string& out, std::string_view text) {
  out += '"';
  std::size_t run = 0;  // start of the characters copied as they are
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\' && c < 0x7F) continue;
    // UTF-8 goes as it is; a byte that is not UTF-8 is escaped, so that the
    // file stays UTF-8 and reads back with the same bytes.
    if (c >= 0x80) {
      if (const auto character = z4::decodeUtf8(text, i)) {
        i += character->length - 1;
        continue;
      }
    }
    out.append(text, run, i - run);
    run = i + 1;
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += '\\';
        out += static_cast<char>('0' + (c >> 6));
        out += static_cast<char>('0' + ((c >> 3) & 7));
        out += static_cast<char>('0' + (c & 7));
    }
  }
  out.append(text, run, text.size() - run);
  out += '"';
}

void appendPoMessage(std::string& out, const PoMessage& message) {
  if (message.fuzzy) out += "#, fuzzy\n";
  if (message.hasContext) {
    out += "msgctxt ";
    appendQuotedPo(out, message.context);
    out += '\n';
  }
  out += "msgid ";
  appendQuotedPo(out, message.id);
  out += message.plural ? "\nmsgid_plural \"\"\nmsgstr[0] " : "\nmsgstr ";
  appendQuotedPo(out, message.str);
  out += '\n';
}

std::string quotePo(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  appendQuotedPo(out, text);
  return out;
}

std::string poHeader(const PoHeaderFields& fields) {
  // A template's header is a translation's to come: gettext marks it fuzzy.
  const bool translation = !fields.language.empty();
  std::string header =
      "# Texts of Zyndra 4, made by z4po export. Each message is one string of a\n"
      "# class; its context is the class, with #2, #3... for a text the class\n"
      "# holds more than once.\n"
      "#\n";
  if (!translation) header += "#, fuzzy\n";
  header +=
      "msgid \"\"\n"
      "msgstr \"\"\n"
      "\"Project-Id-Version: Zyndra 4\\n\"\n"
      "\"Report-Msgid-Bugs-To: \\n\"\n";
  const auto field = [&header](std::string_view name, std::string_view value) {
    appendQuotedPo(header, std::string(name) + ": " + std::string(value) + "\n");
    header += '\n';
  };
  field("POT-Creation-Date", fields.creationDate);
  if (translation) {
    // What msginit --no-translator writes: the translator's editor fills in
    // the translator and the team when the translation is first saved.
    field("PO-Revision-Date", fields.creationDate);
    field("Last-Translator", "Automatically generated");
    field("Language-Team", "none");
    field("Language", fields.language);
  } else {
    field("PO-Revision-Date", "YEAR-MO-DA HO:MI+ZONE");
    field("Last-Translator", "FULL NAME <EMAIL@ADDRESS>");
    field("Language-Team", "LANGUAGE <LL@li.org>");
  }
  field("MIME-Version", "1.0");
  field("Content-Type", "text/plain; charset=UTF-8");
  field("Content-Transfer-Encoding", "8bit");
  return header;
}

std::string poDate(const std::tm& local, int offsetMinutes) {
  const int offset = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
  char date[64];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d %02d:%02d%c%02d%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                offsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60);
  return date;
}

}  // namespace z4po
