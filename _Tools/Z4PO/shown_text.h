// A text of a PO file as z4po's messages quote it. A character that a
// console would not show as itself (a TAB, a CR, another control character,
// a no-break or zero-width space, a direction mark) is written as Unicode
// names it, U+0009; a byte that is not UTF-8 is written \xE9, as PO writes
// a byte. Every other character is shown as it is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace z4po {

// Whether a message shows the character as its code point rather than as
// itself.
bool shownByCodePoint(std::uint32_t codePoint);

std::string shownText(std::string_view text);

}  // namespace z4po
