/*
 * Reads short text fields into 32-bit integers and writes integers as padded hexadecimal or
 * decimal text. The append functions add to a caller's string; hex and dec2 run them on an empty
 * one.
 */
#include "support/numbers.h"

namespace z4 {

namespace {

int digitValue(char c) { return kDigitValues[static_cast<std::uint8_t>(c)]; }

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
  // A non-digit's 99 exceeds either base, so one comparison stops at stray characters and at
  // digits too large for the base.
  for (; pos < field.size() && digitValue(field[pos]) < base; ++pos) {
    value = value * base + digitValue(field[pos]);
    if (value > INT32_MAX) value = INT32_MAX;  // saturate like strtol
  }
  return static_cast<std::int32_t>(negative ? -value : value);
}

void appendHex(std::string& out, std::int64_t value, int width) {
  auto bits = static_cast<std::uint32_t>(value);
  char digits[16];
  int count = 0;
  // Digits emerge lowest first, so they fill the buffer from its end: 0x80 stores 0, then 8, and
  // width 4 puts two zeros in front. Running once before the test gives zero its digit.
  do {
    digits[15 - count++] = "0123456789ABCDEF"[bits & 0xF];
    bits >>= 4;
  } while (bits != 0);
  while (count < width && count < 16) digits[15 - count++] = '0';
  out.append(digits + 16 - count, static_cast<std::size_t>(count));
}

std::string hex(std::int64_t value, int width) {
  std::string out;
  appendHex(out, value, width);
  return out;
}

void appendDec2(std::string& out, std::int64_t value) {
  if (value >= 0 && value < 100) {
    out += static_cast<char>('0' + value / 10);
    out += static_cast<char>('0' + value % 10);
    return;
  }
  out += std::to_string(value);  // "%02d" pads nothing beyond two digits
}

std::string dec2(std::int64_t value) {
  std::string out;
  appendDec2(out, value);
  return out;
}

}  // namespace z4
