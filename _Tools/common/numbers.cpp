/*
 * Converts numbers from and to the text of listing fields and messages.
 */
#include "numbers.h"

#include <cstdio>

namespace z4 {

namespace {

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // Above either base, so the single comparison with base in parseNumber also stops at characters
  // that are no digits.
  return 99;
}

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

std::int32_t parseNumber(std::string_view field, int base) {
  std::size_t pos = 0;
  while (pos < field.size() && isSpace(field[pos])) ++pos;
  bool negative = false;
  if (pos < field.size() && (field[pos] == '+' || field[pos] == '-')) {
    negative = field[pos] == '-';
    ++pos;
  }
  std::int64_t value = 0;
  for (; pos < field.size() && digitValue(field[pos]) < base; ++pos) {
    value = value * base + digitValue(field[pos]);
    // Clamping at each digit keeps the 64-bit value from overflowing however long the field; the
    // lowest result is -INT32_MAX.
    if (value > INT32_MAX) value = INT32_MAX;  // saturate like strtol
  }
  return static_cast<std::int32_t>(negative ? -value : value);
}

std::string hex(std::int64_t value, int width) {
  char buffer[16];
  // The cast keeps the low 32 bits, so -1 gives FFFFFFFF. width is a minimum: 0x12345 at width 4
  // shows five digits.
  std::snprintf(buffer, sizeof buffer, "%0*X", width,
                static_cast<unsigned>(static_cast<std::uint32_t>(value)));
  return buffer;
}

std::string dec2(std::int64_t value) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%02lld", static_cast<long long>(value));
  return buffer;
}

}  // namespace z4
