#include "exported_text.h"

#include "po_file.h"
#include "support/utf8.h"

namespace z4po {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Writes {xNN} at `out`.
char* putEscape(char* out, std::uint8_t byte) {
  out[0] = '{';
  out[1] = 'x';
  out[2] = kHexDigits[byte >> 4];
  out[3] = kHexDigits[byte & 15];
  out[4] = '}';
  return out + 5;
}

// The bytes of the escapes of an already decoded text, as `append` gives them.
void appendEscapesOf(std::string_view text, std::string& escapes) {
  for (std::size_t i = text.find('{'); i != std::string_view::npos; i = text.find('{', i + 1)) {
    const std::optional<std::uint8_t> byte = escapeByteAt(text, i);
    if (!byte) continue;
    i += 4;
    if (*byte != '{') escapes += static_cast<char>(*byte);
  }
}

}  // namespace

ExportedText::ExportedText(const CharMap& map) : map_(map) {
  std::string quoted;
  for (std::size_t b = 0; b < pieces_.size(); ++b) {
    const std::string& character = map.characterOf[b];
    Piece& piece = pieces_[b];
    isX_[b] = character == "x";
    if (character.empty()) {
      putEscape(piece.text, static_cast<std::uint8_t>(b));
      piece.size = 5;
      piece.kind = kEscaped;
      continue;
    }
    const bool ascii = character.size() == 1 && static_cast<unsigned char>(character[0]) < 0x80;
    const std::optional<z4::CodePoint> whole = z4::decodeUtf8(character, 0);
    if (!ascii && (!whole || whole->length != character.size())) byPieces_ = false;
    quoted.clear();
    appendQuotedPoBody(quoted, character);
    if (quoted.size() > sizeof piece.text) {
      byPieces_ = false;
      continue;
    }
    quoted.copy(piece.text, quoted.size());
    piece.size = static_cast<std::uint8_t>(quoted.size());
    piece.kind = character == "{" ? kBrace : kShown;
    asIs_[b] = piece.kind == kShown && quoted.size() == 1 && quoted[0] == static_cast<char>(b);
  }
}

void ExportedText::append(std::string_view bytes, std::string& quoted, std::string& escapes) const {
  if (!byPieces_) {
    std::string text;
    decodeTextInto(bytes, map_, text);
    appendQuotedPoBody(quoted, text);
    appendEscapesOf(text, escapes);
    return;
  }
  const std::size_t n = bytes.size();
  const auto byteAt = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  std::size_t i = 0;
  while (i < n) {
    // The bytes that stand for themselves go in runs, as most of a text does.
    const std::size_t run = i;
    while (i < n && asIs_[byteAt(i)]) ++i;
    quoted.append(bytes, run, i - run);
    if (i == n) break;
    const std::uint8_t byte = byteAt(i);
    const Piece& piece = pieces_[byte];
    // "{x" starts an escape in a PO text, so a '{' before an 'x' is written
    // as an escape of its byte, as decodeText writes it.
    const bool shown =
        piece.kind == kShown || (piece.kind == kBrace && !(i + 1 < n && isX_[byteAt(i + 1)]));
    if (shown) {
      quoted.append(piece.text, piece.size);
    } else {
      char escape[5];
      putEscape(escape, byte);
      quoted.append(escape, sizeof escape);
      if (byte != '{') escapes += static_cast<char>(byte);
    }
    ++i;
  }
}

}  // namespace z4po
