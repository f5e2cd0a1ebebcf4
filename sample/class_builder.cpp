/*
 * Instruction calls append encoded bytes to one growing code string and return the builder so that
 * calls chain, while the routine slots and length words are kept apart until the end. Building
 * puts them in front of the code as a 140-byte header. Addresses count from 0x80 at the first code
 * byte, not from the start of the file.
 */
#include "class_builder.h"

namespace z4test {

// Low byte first; bits above the sixteenth are dropped, so 0x12345 is written as 45 23.
void putU16(std::string& out, std::uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void putU32(std::string& out, std::uint32_t value) {
  putU16(out, value & 0xFFFF);
  putU16(out, value >> 16);
}

std::int32_t ClassBuilder::here() const { return 0x80 + static_cast<std::int32_t>(code_.size()); }

ClassBuilder& ClassBuilder::routineStart(std::uint8_t operand) {
  code_ += '\x5A';
  code_ += static_cast<char>(operand);
  return *this;
}

// The stated length leaves out the closing zero byte: "abc" becomes 0D 03 00 61 62 63 00, seven
// bytes in all.
ClassBuilder& ClassBuilder::string(std::string_view text) {
  code_ += '\x0D';
  putU16(code_, static_cast<std::uint32_t>(text.size()));
  code_ += text;
  code_ += '\0';
  return *this;
}

ClassBuilder& ClassBuilder::jump52(std::uint16_t offset) {
  code_ += '\x52';
  putU16(code_, offset);
  return *this;
}

ClassBuilder& ClassBuilder::jump51(std::uint16_t offset) {
  code_ += '\x51';
  putU16(code_, offset);
  return *this;
}

// The two operand bytes come before the offset, so a later patch goes to the jump's address + 3,
// not + 1 as for the 0x51 and 0x52 jumps.
ClassBuilder& ClassBuilder::jump75(std::uint16_t offset, std::uint8_t a, std::uint8_t b) {
  code_ += '\x75';
  code_ += static_cast<char>(a);
  code_ += static_cast<char>(b);
  putU16(code_, offset);
  return *this;
}

ClassBuilder& ClassBuilder::call(std::uint16_t classNumber, std::uint16_t routine) {
  code_ += '\x11';
  putU16(code_, classNumber);
  putU16(code_, routine);
  return *this;
}

ClassBuilder& ClassBuilder::spawn57(std::uint16_t classNumber, std::uint16_t routine,
                                    std::uint8_t a, std::uint8_t b) {
  code_ += '\x57';
  code_ += static_cast<char>(a);
  code_ += static_cast<char>(b);
  putU16(code_, classNumber);
  putU16(code_, routine);
  return *this;
}

ClassBuilder& ClassBuilder::spawn58(std::uint16_t classNumber, std::uint16_t routine,
                                    std::uint16_t span, std::uint8_t a, std::uint8_t b) {
  code_ += '\x58';
  putU16(code_, classNumber);
  putU16(code_, routine);
  putU16(code_, span);
  code_ += static_cast<char>(a);
  code_ += static_cast<char>(b);
  return *this;
}

ClassBuilder& ClassBuilder::raw(std::initializer_list<int> bytes) {
  for (int byte : bytes) code_ += static_cast<char>(byte);
  return *this;
}

ClassBuilder& ClassBuilder::raw(std::string_view bytes) {
  code_ += bytes;
  return *this;
}

// Both bytes must already be built, since the index is not checked: address 0x83 is code byte 3.
ClassBuilder& ClassBuilder::patchU16(std::int32_t address, std::uint16_t value) {
  const auto at = static_cast<std::size_t>(address - 0x80);
  code_[at] = static_cast<char>(value & 0xFF);
  code_[at + 1] = static_cast<char>(value >> 8);
  return *this;
}

ClassBuilder& ClassBuilder::slot(int index, std::uint32_t value) {
  slots_[index] = value;
  return *this;
}

ClassBuilder& ClassBuilder::lengthWords(std::uint32_t first, std::uint32_t second) {
  customLengths_ = true;
  first_ = first;
  second_ = second;
  return *this;
}

std::string ClassBuilder::build() const {
  const auto codeLength = static_cast<std::uint32_t>(code_.size());
  std::string out;
  putU32(out, customLengths_ ? first_ : codeLength);
  // 140 is three length words (12 bytes) plus 32 slots of four. For 16 bytes of code the default
  // words are 16, 156 and 48; custom lengths leave this middle one alone.
  putU32(out, 140 + codeLength);
  putU32(out, customLengths_ ? second_ : codeLength + 0x20);
  for (std::uint32_t slot : slots_) putU32(out, slot);
  return out + code_;
}

}  // namespace z4test
