// The quote files' scrambling written here from the format's definition,
// apart from the product's: the key byte at position i is 00, 00, E1 for
// the first three, then (64ab + 32i + 32 + i / 2) mod 256 with
// a = (i / 64) mod 4 and b = i mod 64, XORed with every byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace z4test {

inline std::uint8_t quoteKeyOfTheFormat(std::size_t i) {
  if (i < 3) return i == 2 ? 0xE1 : 0x00;
  const std::size_t a = (i / 64) % 4;
  const std::size_t b = i % 64;
  return static_cast<std::uint8_t>((64 * a * b + 32 * i + 32 + i / 2) % 256);
}

// Every byte XORed with its key: the quote file of a text form that holds
// no line feed, and the text form of a quote file.
inline std::string xorWithQuoteKey(std::string_view bytes) {
  std::string out(bytes);
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = static_cast<char>(static_cast<std::uint8_t>(out[i]) ^ quoteKeyOfTheFormat(i));
  }
  return out;
}

}  // namespace z4test
