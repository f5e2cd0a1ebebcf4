// When the decompile of a class deserves a refusal, worked out from the
// class format over the independent walk of landing_check.h: a string whose
// text (the bytes before its first zero, within the file) holds a line feed
// or is longer than 8191 characters, more than 65535 listing entries, an
// entry above address FFFF, or entries that are all strings ending in CR
// but for jumps, which a listing leaves out where they aim out of range
// (every listing line would end in CR, which reads back as a CR LF end).
#pragma once

#include <cstdint>
#include <string_view>

#include "landing_check.h"

namespace z4fuzz {

inline bool decompileDeservesRefusal(std::string_view bytes) {
  std::size_t entries = 0;
  std::size_t strings = 0;
  bool allStringsEndingInCr = true;
  bool deserved = false;
  for (const auto& [address, opcode] : z4test::instructionStarts(bytes)) {
    // The opcodes a listing line stands for: routine start, string, jumps,
    // call and spawns.
    constexpr std::string_view kListed = "\x5A\x0D\x52\x51\x11\x57\x58\x75";
    if (kListed.find(static_cast<char>(opcode)) == std::string_view::npos) continue;
    ++entries;
    deserved = deserved || address > 0xFFFF;
    if (opcode != 0x0D) {
      if (opcode != 0x51 && opcode != 0x52 && opcode != 0x75) allStringsEndingInCr = false;
      continue;
    }
    ++strings;
    const std::size_t at = static_cast<std::size_t>(address) + 12;
    const std::size_t stated = z4test::at(bytes, address, 1);
    std::string_view text = at + 3 < bytes.size() ? bytes.substr(at + 3, stated) : "";
    text = text.substr(0, text.find('\0'));
    deserved = deserved || text.find('\n') != std::string_view::npos || text.size() > 8191;
    allStringsEndingInCr = allStringsEndingInCr && !text.empty() && text.back() == '\r';
  }
  return deserved || entries > 65535 || (strings > 0 && allStringsEndingInCr);
}

}  // namespace z4fuzz
