// SHA-256 (FIPS 180-4) of bytes in memory or fed in pieces: the checksum by
// which a patch knows each file and itself.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace z4 {

using Digest = std::array<std::uint8_t, 32>;

class Sha256 {
 public:
  // kBest takes the processor's SHA instructions where it has them (x86),
  // kPortable the plain rounds everywhere.
  enum class Engine { kBest, kPortable };
  explicit Sha256(Engine engine = Engine::kBest);
  void add(std::string_view bytes);
  // The digest of everything added; the object is spent after it.
  Digest finish();

 private:
  // Takes `blocks` blocks of 64 bytes at `data` into the state.
  void compress(const std::uint8_t* data, std::size_t blocks);
  void compressPortable(const std::uint8_t* block);
  std::array<std::uint32_t, 8> state_;
  bool withInstructions_;
  std::array<std::uint8_t, 64> pending_{};
  std::size_t pendingSize_ = 0;
  std::uint64_t length_ = 0;  // bytes added
};

Digest sha256(std::string_view bytes);

// Whether this processor has the SHA instructions that Engine::kBest takes.
bool hasShaInstructions();

// The digest as 64 lowercase hexadecimal digits.
std::string hexDigest(const Digest& digest);

}  // namespace z4
