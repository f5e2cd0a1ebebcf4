// Builds class files for tests and sample data from a readable list of
// instructions, so that fixtures show what they hold.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace z4test {

class ClassBuilder {
 public:
  // Address of the next instruction.
  std::int32_t here() const;

  ClassBuilder& routineStart(std::uint8_t operand = 0);
  ClassBuilder& string(std::string_view text);
  ClassBuilder& jump52(std::uint16_t offset);
  ClassBuilder& jump51(std::uint16_t offset);
  ClassBuilder& jump75(std::uint16_t offset, std::uint8_t a = 0x11, std::uint8_t b = 0x22);
  ClassBuilder& call(std::uint16_t classNumber, std::uint16_t routine);
  ClassBuilder& spawn57(std::uint16_t classNumber, std::uint16_t routine, std::uint8_t a = 0x01,
                        std::uint8_t b = 0x02);
  ClassBuilder& spawn58(std::uint16_t classNumber, std::uint16_t routine, std::uint16_t span,
                        std::uint8_t a = 0xAA, std::uint8_t b = 0xBB);
  // Any bytes, such as instructions that make no entry.
  ClassBuilder& raw(std::initializer_list<int> bytes);
  ClassBuilder& raw(std::string_view bytes);

  // Overwrites two bytes already built, such as the offset of a jump whose
  // target was not known yet.
  ClassBuilder& patchU16(std::int32_t address, std::uint16_t value);

  ClassBuilder& slot(int index, std::uint32_t value);
  // Length words; by default both hold the code area's length.
  ClassBuilder& lengthWords(std::uint32_t first, std::uint32_t second);

  // The header (file length set to the size) followed by the code area.
  std::string build() const;

 private:
  std::string code_;
  std::uint32_t slots_[32] = {};
  bool customLengths_ = false;
  std::uint32_t first_ = 0;
  std::uint32_t second_ = 0;
};

void putU16(std::string& out, std::uint32_t value);
void putU32(std::string& out, std::uint32_t value);

}  // namespace z4test
