// PO files and the text codec as the PO targets judge them, written from
// gettext's PO form and the codec's definition apart from z4po's reader,
// writer and codec: messages made from the fuzzer's bytes (backslashes,
// quotes, control characters, non-ASCII letters, escapes {xNN} good and
// bad), written with quoting of their own (C escapes, octal, hex, strings
// wrapped over continuation lines, comments that only look like flags, a
// comment right after a msgstr), and the encoding through one charmap.txt.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace z4fuzz {

// The fuzzer's bytes, taken one at a time; zeros once they run out.
class FuzzBytes {
 public:
  FuzzBytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
  bool empty() const { return at_ >= size_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// The charmap.txt of the targets: a second line for E9, whose letter
// encodes to E9 but is not what E9 decodes to.
inline constexpr std::string_view kFuzzCharMap =
    "# the game's letters\n"
    "E9=\xC3\xA9\n"
    "80=\xE2\x82\xAC\n"
    "7B={\n"
    "E9=\xC3\xA8\n";

// The character each byte stands for by kFuzzCharMap (printable ASCII for
// itself, E9 and 80 for their lines); empty for none.
inline std::string characterOfByte(std::uint8_t byte) {
  if (byte == 0xE9) return "\xC3\xA9";
  if (byte == 0x80) return "\xE2\x82\xAC";
  if (byte >= 0x20 && byte <= 0x7E) return std::string(1, static_cast<char>(byte));
  return {};
}

inline std::string escapeOf(std::uint8_t byte) {
  const char* digits = "0123456789ABCDEF";
  return std::string("{x") + digits[byte >> 4] + digits[byte & 15] + "}";
}

// The game's bytes as a PO text: a byte's character, {xNN} for a byte
// without one and for a '{' right before a byte that stands for 'x'.
inline std::string decodedByTheMap(std::string_view bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(bytes[i]);
    const std::string c = characterOfByte(byte);
    const bool beforeX =
        i + 1 < bytes.size() && characterOfByte(static_cast<std::uint8_t>(bytes[i + 1])) == "x";
    text += c.empty() || (c == "{" && beforeX) ? escapeOf(byte) : c;
  }
  return text;
}

// A PO text as the game's bytes; nothing where the text holds a line feed,
// a character without a byte, "{x" that starts no escape, or {x0A}. The
// texts here are UTF-8 of one, two or three bytes a character.
inline std::optional<std::string> encodedByTheMap(std::string_view text) {
  const auto upperHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
  std::string bytes;
  for (std::size_t i = 0; i < text.size();) {
    if (text.substr(i, 2) == "{x") {
      if (i + 5 > text.size() || !upperHex(text[i + 2]) || !upperHex(text[i + 3]) ||
          text[i + 4] != '}') {
        return std::nullopt;
      }
      const auto byte =
          static_cast<std::uint8_t>(std::stoi(std::string(text.substr(i + 2, 2)), nullptr, 16));
      if (byte == 0x0A) return std::nullopt;
      bytes += static_cast<char>(byte);
      i += 5;
      continue;
    }
    const auto lead = static_cast<std::uint8_t>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const std::string_view character = text.substr(i, length);
    // E9 is the first line for both its letters.
    if (character == "\xC3\xA9" || character == "\xC3\xA8") {
      bytes += '\xE9';
    } else if (character == "\xE2\x82\xAC") {
      bytes += '\x80';
    } else if (lead >= 0x20 && lead <= 0x7E) {
      bytes += static_cast<char>(lead);
    } else {
      return std::nullopt;
    }
    i += length;
  }
  return bytes;
}

// A message as the reader must give it.
struct PoFixtureMessage {
  bool hasContext = false;
  std::string context;
  std::string id;
  std::string str;
  std::string references;  // one space between two
  bool fuzzy = false;
};

// The text of `count` characters the bytes choose.
inline std::string fuzzText(FuzzBytes& in, std::size_t count) {
  static const char* const kPieces[] = {
      "\xC3\xA9", "\xE2\x82\xAC", "\xC3\xA9x",      "{x41}", "{x0A}",
      "{x7b}",    "{x",           "{x7B}x",         "\\\\",  "\\n",
      "\xC4\x80", "\xE4\xB8\x80", "fuzzy \\ \"q\"", "{x00}"};
  std::string text;
  for (std::size_t n = 0; n < count; ++n) {
    const std::uint8_t b = in.next();
    // The byte 04 joins a context to its msgid in gettext's files, so no
    // text holds it (a refused ending of fuzzPoFile does).
    if (b == 0 || b == 4) {
      text += 'z';
    } else if (b < 0x80) {
      text += static_cast<char>(b);
    } else if (b < 0x90) {
      text += '\\';
    } else {
      text += kPieces[(b - 0x90) % (sizeof kPieces / sizeof kPieces[0])];
    }
  }
  return text;
}

// The quoted body of a text, one piece a character, escapes chosen by the
// bytes (a control character named, in octal or in hexadecimal; not in
// hexadecimal before a hexadecimal digit, which \x would take too).
inline std::vector<std::string> quotedPieces(std::string_view text, FuzzBytes& in) {
  std::vector<std::string> pieces;
  const char* const octal = "01234567";
  const std::string_view hexDigits = "0123456789abcdefABCDEF";
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    const auto u = static_cast<std::uint8_t>(c);
    const bool beforeHex =
        at + 1 < text.size() && hexDigits.find(text[at + 1]) != std::string_view::npos;
    std::string piece;
    if (c == '\\' || c == '"') {
      piece = std::string("\\") + c;
    } else if (c == '\n') {
      piece = "\\n";
    } else if (u < 0x20 || u == 0x7F) {
      static const std::string_view kNamed = "\a\b\t\n\v\f\r";
      const std::size_t named = kNamed.find(c);
      const std::uint8_t how = in.next() % 3;
      if (how == 0 && named != std::string_view::npos) {
        piece = std::string("\\") + "abtnvfr"[named];
      } else if (how == 1 || beforeHex) {
        piece = std::string("\\") + octal[u >> 6] + octal[(u >> 3) & 7] + octal[u & 7];
      } else {
        piece = std::string("\\x") + "0123456789abcdef"[u >> 4] + "0123456789ABCDEF"[u & 15];
      }
    } else {
      piece = std::string(1, c);
    }
    pieces.push_back(piece);
  }
  return pieces;
}

// A keyword and its string, wrapped over continuation lines where the
// bytes say so (never inside an escape, nor inside a character).
inline std::string keywordLines(std::string_view prefix, std::string_view keyword,
                                std::string_view text, FuzzBytes& in, std::string_view eol) {
  const std::vector<std::string> pieces = quotedPieces(text, in);
  const std::uint8_t wrap = in.next();
  std::string out = std::string(prefix) + std::string(keyword) + " \"";
  if (wrap % 4 == 1) out += "\"" + std::string(eol) + std::string(prefix) + "\"";
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const bool inCharacter = (static_cast<std::uint8_t>(pieces[i][0]) & 0xC0) == 0x80;
    if (wrap % 4 >= 2 && i > 0 && i % (wrap / 4 % 7 + 1) == 0 && !inCharacter) {
      out += "\"" + std::string(eol) + std::string(prefix) + "\"";
    }
    out += pieces[i];
  }
  return out + "\"" + std::string(eol);
}

// The PO file the bytes describe, and the header and messages the reader
// must give for it.
struct PoFixture {
  std::string file;
  std::string header;
  std::vector<PoFixtureMessage> messages;
  // A comment stands between a msgstr and its continuation, which the
  // reader must refuse, as msgfmt does.
  bool refused = false;
};

// `contexts` and `ids` are what the bytes choose a message's context and
// msgid among, half of the time; its msgstr is one of the ids a quarter of
// the time. Half of the messages are one of `cases` instead (with its
// references), where there are any.
inline PoFixture fuzzPoFile(FuzzBytes& in,
                            const std::vector<std::string>& contexts = {"0044:0085", "0044"},
                            const std::vector<std::string>& ids = {"The door is locked."},
                            const std::vector<PoFixtureMessage>& cases = {}) {
  PoFixture po;
  const std::uint8_t style = in.next();
  const std::string eol = style & 1 ? "\r\n" : "\n";
  if (style & 2) po.file += "\xEF\xBB\xBF";
  po.header = "Content-Type: text/plain; charset=UTF-8\nX-Note: a \\ b\n";
  po.file += "# a comment before the header" + eol;
  po.file +=
      keywordLines("", "msgid", "", in, eol) + keywordLines("", "msgstr", po.header, in, eol);
  std::set<std::tuple<bool, std::string, std::string>> keys{{false, "", "gone \\ away"}};
  while (!in.empty() && po.messages.size() < 12) {
    const std::uint8_t flags = in.next();
    const std::uint8_t how = in.next();
    PoFixtureMessage m;
    if (!cases.empty() && how % 2 == 0) {
      m = cases[how / 2 % cases.size()];
      if (how & 128) m.str = fuzzText(in, in.next() % 16);
    } else {
      m.hasContext = flags & 1;
      if (m.hasContext) {
        m.context =
            in.next() % 2 ? contexts[in.next() % contexts.size()] : fuzzText(in, in.next() % 6);
      }
      m.id = in.next() % 2 ? ids[in.next() % ids.size()] : fuzzText(in, 1 + in.next() % 16);
      m.str = in.next() % 4 == 0 ? ids[in.next() % ids.size()] : fuzzText(in, in.next() % 16);
      if (flags & 8) {
        const std::uint8_t n = in.next();
        const std::string first = "0044.txt:" + std::to_string(n % 9 + 1);
        const std::string second =
            std::string(n & 16 ? "0045" : "0044") + ".txt:" + std::to_string(n / 32 + 1);
        m.references = first + (n & 8 ? " " + second : "");
      }
    }
    m.fuzzy = flags & 2;
    if (!keys.insert({m.hasContext, m.context, m.id}).second) continue;
    // A blank line between messages, or none: the comments of the next
    // message then follow the msgstr right away.
    if (flags & 16) po.file += eol;
    if (flags & 4) po.file += "# translator: fuzzy, not a flag" + eol;
    if (flags & 64) po.file += "#| msgid \"fuzzy\"" + eol + "#. 0044:0085 #, fuzzy" + eol;
    if (!m.references.empty()) {
      // Written with a tab and blanks around, read with one space between.
      std::string line = "#: ";
      for (const char c : m.references) line += c == ' ' ? std::string("\t ") : std::string(1, c);
      po.file += line + " " + eol;
    }
    if (m.fuzzy) po.file += std::string(flags & 32 ? "#, c-format, fuzzy" : "#, fuzzy") + eol;
    if (flags & 128) po.file += "#, no-c-format" + eol;
    if (m.hasContext) po.file += keywordLines("", "msgctxt", m.context, in, eol);
    po.file +=
        keywordLines("", "msgid", m.id, in, eol) + keywordLines("", "msgstr", m.str, in, eol);
    po.messages.push_back(m);
  }
  po.file += eol + keywordLines("#~ ", "msgid", "gone \\ away", in, eol) +
             keywordLines("#~ ", "msgstr", "", in, eol);
  if (style & 4) {
    po.refused = true;
    po.file += eol + "msgid \"cut\"" + eol + "msgstr \"a\"" + eol + "# note" + eol + "\"b\"" + eol;
  }
  // An escape gettext does not know, or the byte 04 that joins a context
  // to its msgid in gettext's files, written as itself or escaped.
  if (style & 8) {
    static const char* const kRefused[] = {"\\?", "\\'", "\\004", "\\x04", "\x04", "\\x"};
    po.refused = true;
    po.file +=
        eol + "msgid \"odd\"" + eol + "msgstr \"a" + kRefused[(style >> 4) % 6] + "z\"" + eol;
  }
  return po;
}

// A message of a PO file as a reader written from gettext's form reads it.
struct ReadPoMessage {
  bool hasContext = false;
  std::string context;
  std::string id;
  std::string str;
  std::vector<std::string> references;
  std::vector<std::string> extracted;  // the #. comments, without "#. "
  std::string flags;                   // the #, lines, one after the other
};

// The text between the quotes of a PO string, its C escapes undone;
// nothing where it is not quoted right.
inline std::optional<std::string> unquotedPo(std::string_view quoted) {
  if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') return std::nullopt;
  const std::string_view body = quoted.substr(1, quoted.size() - 2);
  std::string out;
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] == '"') return std::nullopt;
    if (body[i] != '\\') {
      out += body[i];
      continue;
    }
    if (++i == body.size()) return std::nullopt;
    static const std::string_view kFrom = "ntrabfv\\\"";
    static const std::string_view kTo = "\n\t\r\a\b\f\v\\\"";
    const std::size_t named = kFrom.find(body[i]);
    if (named != std::string_view::npos) {
      out += kTo[named];
    } else if (body[i] >= '0' && body[i] <= '7') {
      int value = 0;
      for (int n = 0; n < 3 && i < body.size() && body[i] >= '0' && body[i] <= '7'; ++n, ++i) {
        value = value * 8 + (body[i] - '0');
      }
      --i;
      out += static_cast<char>(value);
    } else {
      return std::nullopt;  // \x, which no writer here uses, and escapes gettext has not
    }
  }
  return out;
}

// The messages of a PO file with LF line ends (the header among them);
// nothing where a line is not of the form.
inline std::optional<std::vector<ReadPoMessage>> readPoByTheForm(std::string_view file) {
  std::vector<ReadPoMessage> messages;
  ReadPoMessage m;
  std::string* field = nullptr;
  bool sawStr = false;
  const auto finish = [&] {
    if (sawStr) messages.push_back(m);
    m = ReadPoMessage();
    field = nullptr;
    sawStr = false;
  };
  while (!file.empty()) {
    const std::size_t end = file.find('\n');
    if (end == std::string_view::npos) return std::nullopt;  // the last line ends too
    const std::string_view line = file.substr(0, end);
    file.remove_prefix(end + 1);
    if (line.empty()) {
      finish();
      continue;
    }
    if (line[0] == '#') {
      if (sawStr) finish();
      if (line.substr(0, 3) == "#. ") m.extracted.emplace_back(line.substr(3));
      if (line.substr(0, 3) == "#, ") m.flags += std::string(line.substr(3)) + ",";
      for (std::string_view rest = line.substr(0, 3) == "#: " ? line.substr(3) : "";
           !rest.empty();) {
        const std::size_t space = rest.find(' ');
        m.references.emplace_back(rest.substr(0, space));
        rest = space == std::string_view::npos ? "" : rest.substr(space + 1);
      }
      continue;
    }
    std::string_view quoted = line;
    if (line[0] != '"') {
      const std::size_t space = line.find(' ');
      if (space == std::string_view::npos) return std::nullopt;
      const std::string_view keyword = line.substr(0, space);
      quoted = line.substr(space + 1);
      if ((keyword == "msgctxt" || keyword == "msgid") && sawStr) finish();
      if (keyword == "msgctxt") {
        m.hasContext = true;
        field = &m.context;
      } else if (keyword == "msgid") {
        field = &m.id;
      } else if (keyword == "msgstr") {
        field = &m.str;
        sawStr = true;
      } else {
        return std::nullopt;
      }
    }
    const std::optional<std::string> text = unquotedPo(quoted);
    if (!text || field == nullptr) return std::nullopt;
    *field += *text;
  }
  finish();
  return messages;
}

}  // namespace z4fuzz
