// Number conversion and formatting in the forms the listing and the
// messages use.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace z4 {

// Converts like the C library's strtol on a cut field, without its "0x"
// prefix rule: leading white space skipped, an optional sign, then digits of
// `base` (10 or 16, either case) up to the first other character. No digits
// give 0. Fields are at most a few characters, so the result fits easily.
std::int32_t parseNumber(std::string_view field, int base);

// The value of a hexadecimal digit (either case), or -1 for any other
// character.
int hexDigitValue(char c);

// "%0<width>X" of a 32-bit value: a negative value shows as eight digits.
std::string hex(std::int64_t value, int width = 4);
void appendHex(std::string& out, std::int64_t value, int width = 4);

// "%02d".
std::string dec2(std::int64_t value);
void appendDec2(std::string& out, std::int64_t value);

}  // namespace z4
