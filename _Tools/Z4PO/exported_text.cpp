#include "exported_text.h"

#include <cstring>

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
  // Written in place: each piece takes at most its six bytes, and is
  // copied as eight (its size and kind after it), which the next piece or
  // the final resize overwrite. Appending each piece instead costs the
  // export of the 2,000-class bench game 12% more instructions (callgrind).
  const std::size_t start = quoted.size();
  quoted.resize(start + bytes.size() * sizeof(Piece::text) + sizeof(Piece));
  char* out = quoted.data() + start;
  const std::size_t n = bytes.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto byte = static_cast<std::uint8_t>(bytes[i]);
    const Piece& piece = pieces_[byte];
    if (piece.kind == kShown) {
      std::memcpy(out, &piece, sizeof piece);
      out += piece.size;
      continue;
    }
    // "{x" starts an escape in a PO text, so a '{' before an 'x' is written
    // as an escape of its byte, as decodeText writes it.
    if (piece.kind == kBrace && !(i + 1 < n && isX_[static_cast<std::uint8_t>(bytes[i + 1])])) {
      std::memcpy(out, &piece, sizeof piece);
      out += piece.size;
      continue;
    }
    out = putEscape(out, byte);
    if (byte != '{') escapes += static_cast<char>(byte);
  }
  quoted.resize(static_cast<std::size_t>(out - quoted.data()));
}

}  // namespace z4po
