// A text of the game (its 8-bit bytes) as PO files carry it (UTF-8), and
// back. Each byte becomes the character charmap.txt gives it; a byte without
// a character is written {xNN}, two upper-case hexadecimal digits, a form PO
// editors leave alone. A '{' that would read as such an escape is written
// {x7B}. So every text decodes to one string and encodes back to the very
// same bytes. PO's own escapes (\x82) are not used: msgfmt turns them into
// raw bytes, which are not UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/charmap.h"
#include "format/shown_text.h"
#include "support/outcome.h"

namespace z4po {

using z4::asciiCharMap;
using z4::CharMap;
using z4::kCharMapName;
using z4::parseCharMap;
using z4::shownByCodePoint;
using z4::shownText;

// The game's bytes as UTF-8 with escapes.
std::string decodeText(std::string_view bytes, const CharMap& map);
// The same into `text`, which is emptied first: for callers that decode many
// texts one after the other into one buffer.
void decodeTextInto(std::string_view bytes, const CharMap& map, std::string& text);

// UTF-8 with escapes back to the game's bytes. Refused: a character the map
// cannot encode (named with its code point), a line feed (in the text or as
// {x0A}: a listing line cannot carry it) and bytes that are not UTF-8. The
// refusal says what is wrong with the text ("it holds a line feed, ..."),
// for the caller's message, which names the file, the line and the message.
z4::Outcome<std::string> encodeText(std::string_view text, const CharMap& map);

// The same into `bytes`, whose room is kept for the next text: the refusal,
// empty when the text encodes (and `bytes` then holds the game's bytes).
std::string encodeTextInto(std::string_view text, const CharMap& map, std::string& bytes);

// The first byte of `text` that does not start well-formed UTF-8, counted
// from 1; 0 when the whole text is UTF-8.
std::size_t firstNonUtf8(std::string_view text);
// Why a text of a message (`what`: "the msgid", "the translation") that is
// not UTF-8 from byte `at` on is refused, for the caller's message.
std::string nonUtf8Fault(std::string_view what, std::size_t at);

// The byte of the escape {xNN} that starts at `at` of `text`; nothing when
// none starts there.
std::optional<std::uint8_t> escapeByteAt(std::string_view text, std::size_t at);

// The {xNN} escapes of a text, in order, as their bytes.
std::vector<std::uint8_t> escapesOf(std::string_view text);

// Whether two texts hold the same escapes in the same order.
bool sameEscapes(std::string_view a, std::string_view b);

}  // namespace z4po
