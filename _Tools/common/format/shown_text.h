// A text as the messages of z4po and z4calc quote it. A character that a
// console would not show as itself (a TAB, a CR, another control character,
// a no-break or zero-width space, a direction mark) is written as Unicode
// names it, U+0009; a byte that is not UTF-8 is written \xE9, as PO writes
// a byte. Every other character is shown as it is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace z4 {

// Whether a message shows the character as its code point rather than as
// itself.
bool shownByCodePoint(std::uint32_t codePoint);

std::string shownText(std::string_view text);

// One character (`utf8`, of code point `codePoint`) as a message names it:
// "é (U+00E9)", or "U+00A0" for one not shown as itself.
std::string namedCharacter(std::uint32_t codePoint, std::string_view utf8);

}  // namespace z4
