// UTF-8 as the tools meet it: in PO files and charmap.txt (z4po), and typed
// into listings by editors that save UTF-8 (z4calc encodes it through
// charmap.txt).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace z4 {

// The code point of the UTF-8 sequence at `at` and its length, or nothing
// when the bytes there are not well-formed UTF-8 (an overlong form, a
// surrogate, a value past U+10FFFF, a sequence cut short).
struct CodePoint {
  std::uint32_t value;
  std::size_t length;
};
std::optional<CodePoint> decodeUtf8(std::string_view text, std::size_t at);

// U+00E9 as "U+00E9".
std::string codePointName(std::uint32_t value);

}  // namespace z4
