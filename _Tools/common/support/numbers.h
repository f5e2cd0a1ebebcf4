// Number conversion and formatting in the forms the listing and the
// messages use.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace z4 {

// Converts like the C library's strtol on a cut field, without its "0x"
// prefix rule: leading white space skipped, an optional sign, then digits of
// `base` (10 or 16, either case) up to the first other character. No digits
// give 0. Fields are at most a few characters, so the result fits easily.
std::int32_t parseNumber(std::string_view field, int base);

// The value of each byte as a digit of base up to 16 (either case), 99 for
// any other character. In the header so that the listing reader's digit
// checks, which run on every byte of every number, compile to a load.
inline constexpr std::array<std::uint8_t, 256> kDigitValues = [] {
  std::array<std::uint8_t, 256> values{};
  values.fill(99);
  for (int c = '0'; c <= '9'; ++c)
    values[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - '0');
  for (int c = 'a'; c <= 'f'; ++c)
    values[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - 'a' + 10);
  for (int c = 'A'; c <= 'F'; ++c)
    values[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - 'A' + 10);
  return values;
}();

// The value of a hexadecimal digit (either case), or -1 for any other
// character.
inline int hexDigitValue(char c) {
  const int value = kDigitValues[static_cast<std::uint8_t>(c)];
  return value < 16 ? value : -1;
}

// "%0<width>X" of a 32-bit value: a negative value shows as eight digits.
std::string hex(std::int64_t value, int width = 4);
void appendHex(std::string& out, std::int64_t value, int width = 4);

// "%02d".
std::string dec2(std::int64_t value);
void appendDec2(std::string& out, std::int64_t value);

}  // namespace z4
