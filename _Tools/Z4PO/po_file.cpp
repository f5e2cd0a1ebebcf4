#include "po_file.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <tuple>
#include <utility>

#include "format/shown_text.h"
#include "po_lines.h"
#include "po_reader.h"
#include "support/text_lines.h"
#include "support/utf8.h"

namespace z4po {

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

std::string duplicateReason(int earlierLine) {
  return "the same msgctxt and msgid as the message of line " + std::to_string(earlierLine) +
         "; keep one of the two";
}

namespace {

// An obsolete message, kept only for the checks gettext makes of it.
struct ObsoleteMessage {
  bool hasContext;
  std::string context;
  std::string id;
  int line;
};

// Why `data` cannot be read as a PO file before a line of it is: UTF-16 or
// UTF-32, or lines ended by CR alone; nothing when it can.
std::optional<std::string> encodingRefusal(std::string_view data, std::string_view name) {
  if (const WideEncoding wide = wideEncodingOf(data); wide != WideEncoding::kNone) {
    return wideEncodingMessage(name, wide);
  }
  if (z4::lineEndsOf(data) == z4::LineEnds::kCrOnly) return z4::crOnlyLineEndsMessage(name);
  return std::nullopt;
}

// The first message of the file whose msgctxt and msgid come again, the
// header and the obsolete messages among them, and the earlier one.
std::optional<std::pair<int, int>> firstDuplicateIn(const PoFile& po,
                                                    const std::vector<ObsoleteMessage>& obsolete,
                                                    const PoReader& reader) {
  std::vector<MessageKey> keys;
  keys.reserve(po.messages.size() + obsolete.size() + 1);
  if (reader.sawHeader()) keys.push_back({false, {}, {}, reader.headerLine()});
  for (const PoMessage& m : po.messages) keys.push_back({m.hasContext, m.context, m.id, m.line});
  for (const ObsoleteMessage& m : obsolete) keys.push_back({m.hasContext, m.context, m.id, m.line});
  return firstDuplicate(std::move(keys));
}

}  // namespace

z4::Outcome<PoFile> parsePo(std::string_view data, std::string_view name) {
  z4::Outcome<PoFile> read;
  PoFile& po = read.emplace();
  auto texts = std::make_shared<std::string>();
  texts->reserve(data.size());  // unquoted, they take no more than the file
  struct Placed {
    std::size_t idAt, idSize, strAt, strSize;
  };
  std::vector<Placed> placed;
  std::vector<ObsoleteMessage> obsoleteMessages;
  PoReader reader(name, [&](const PoMessage& message, bool obsolete) {
    if (obsolete) {
      obsoleteMessages.push_back(
          {message.hasContext, message.context, std::string(message.id), message.line});
      return;
    }
    placed.push_back(
        {texts->size(), message.id.size(), texts->size() + message.id.size(), message.str.size()});
    texts->append(message.id).append(message.str);
    po.messages.push_back(message);
  });
  if (const std::optional<std::string> refusal = encodingRefusal(data, name)) {
    read.refusal = *refusal;
    return read;
  }
  z4::TextLineReader lines(data, z4::CrRule::kAlways);
  z4::TextLine textLine;
  bool good = true;
  while (good && lines.next(textLine)) good = reader.line(textLine.text, textLine.number);
  if (good) good = reader.end();
  if (!good) {
    read.refusal = reader.refusal();
    return read;
  }
  po.header = reader.header();
  // The texts are whole now: the views can point into them.
  for (std::size_t i = 0; i < po.messages.size(); ++i) {
    const std::string_view all(*texts);
    po.messages[i].id = all.substr(placed[i].idAt, placed[i].idSize);
    po.messages[i].str = all.substr(placed[i].strAt, placed[i].strSize);
  }
  po.texts = std::move(texts);
  if (const auto twice = firstDuplicateIn(po, obsoleteMessages, reader)) {
    reader.refuse(twice->second, duplicateReason(twice->first));
    read.refusal = reader.refusal();
    return read;
  }
  if (!reader.checkHeader()) read.refusal = reader.refusal();
  return read;
}

namespace {

// Appends the escape of a byte that a PO string does not carry as it is.
void appendEscapeOf(std::string& out, unsigned char c) {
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

}  // namespace

void appendQuotedPoBody(std::string& out, std::string_view text) {
  std::size_t run = 0;  // start of the characters copied as they are
  // The printable ASCII characters that need no escape, by byte.
  static constexpr auto kPlain = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x7F; ++c) plain[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
    return plain;
  }();
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (kPlain[c]) {
      ++i;
      continue;
    }
    // UTF-8 goes as it is; a byte that is not UTF-8 is escaped, so that the
    // file stays UTF-8 and reads back with the same bytes.
    if (c >= 0x80) {
      if (const auto character = z4::decodeUtf8(text, i)) {
        i += character->length;
        continue;
      }
    }
    out.append(text, run, i - run);
    run = i + 1;
    appendEscapeOf(out, c);
    ++i;
  }
  out.append(text, run, text.size() - run);
}

void appendQuotedPo(std::string& out, std::string_view text) {
  out += '"';
  appendQuotedPoBody(out, text);
  out += '"';
}

namespace {

// The keywords of a message around its texts; `appendId` writes the
// msgid's body.
template <typename IdBody>
void appendMessageAround(std::string& out, const PoMessage& message, const IdBody& appendId) {
  // Each keyword with the quotes around it in one piece: a PO file is
  // written a message at a time.
  if (message.fuzzy) out += "#, fuzzy\n";
  if (message.hasContext) {
    out += "msgctxt \"";
    appendQuotedPoBody(out, message.context);
    out += "\"\n";
  }
  out += "msgid \"";
  appendId();
  out += message.plural ? "\"\nmsgid_plural \"\"\nmsgstr[0] \"" : "\"\nmsgstr \"";
  appendQuotedPoBody(out, message.str);
  out += "\"\n";
}

}  // namespace

void appendPoMessage(std::string& out, const PoMessage& message) {
  appendMessageAround(out, message, [&] { appendQuotedPoBody(out, message.id); });
}

void appendPoMessageWithQuotedId(std::string& out, const PoMessage& message,
                                 std::string_view quotedId) {
  appendMessageAround(out, message, [&] { out += quotedId; });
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
      "# class; its context is the class, and for a text the class holds more\n"
      "# than once, the nearest unrepeated text before it and its count since.\n"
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

std::vector<std::string_view> referencesOf(const PoMessage& message) {
  std::vector<std::string_view> references;
  std::string_view rest = message.references;
  while (!rest.empty()) {
    const std::size_t space = rest.find(' ');
    references.push_back(rest.substr(0, space));
    rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
  }
  return references;
}

std::string linesOf(const std::vector<const PoMessage*>& messages) {
  std::string text = messages.size() == 1 ? "line " : "lines ";
  for (std::size_t i = 0; i < messages.size(); ++i) {
    if (i > 0) text += i + 1 == messages.size() ? " and " : ", ";
    text += std::to_string(messages[i]->line);
  }
  return text;
}

std::string poPlace(std::string_view file, int line, std::string_view kind) {
  std::string place(file);
  place += ':';
  place += std::to_string(line);
  place += ": ";
  place += kind;
  place += ": ";
  return place;
}

std::string poPlaceOf(std::string_view file, const std::vector<const PoMessage*>& messages,
                      std::string_view kind) {
  std::string place = poPlace(file, messages.empty() ? 0 : messages[0]->line, kind);
  if (messages.size() > 1) place += linesOf(messages) + ", ";
  return place;
}

std::string messageName(const PoMessage& message) {
  if (message.hasContext) return message.context.empty() ? "\"\"" : z4::shownText(message.context);
  if (!message.references.empty()) return z4::shownText(message.references);
  return "no context and no reference";
}

}  // namespace z4po
