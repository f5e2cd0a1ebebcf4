/*
 * Computes SHA-256 digests from bytes fed in any number of pieces. The add method passes whole
 * 64-byte blocks to compress and holds a shorter tail in pending_, so the digest doesn't depend on
 * how the bytes were cut. The engine chosen in the constructor sends compress either to the
 * processor's SHA instructions or to the plain rounds, and both carry on the same state_. The
 * finish method sends its padding through add, which changes the state and the length, so nothing
 * more can be added afterwards.
 */
#include "support/sha256.h"

#include <cstring>

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
// Set only for x86 under GCC or Clang, whose cpuid.h and target attribute the fast path needs;
// elsewhere only the plain rounds are compiled.
#define Z4_SHA_INSTRUCTIONS 1
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace z4 {

namespace {

// One constant a round, in round order: the fast path loads four neighbours at once from index 4 *
// step.
constexpr std::array<std::uint32_t, 64> kRoundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// Needs n from 1 to 31, since a shift of a 32-bit value by 32 is undefined.
constexpr std::uint32_t rotateRight(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

#ifdef Z4_SHA_INSTRUCTIONS
// Leaf 1 reports SSE4.1 in ECX bit 19 and leaf 7 the SHA extensions in EBX bit 29. Both are
// required because the rounds also use the SSE4.1 blend.
bool cpuHasShaInstructions() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(1, &a, &b, &c, &d) == 0) return false;
  const bool sse41 = (c & (1u << 19)) != 0;
  if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) return false;
  return sse41 && (b & (1u << 29)) != 0;
}

// The rounds through the processor's SHA instructions, four a step, the
// state held as ABEF and CDGH as they take it. The plain rounds were a
// quarter of z4calc -a's time on the bench game (perf); these took it from
// 0.49 s to 0.37 s on one core.
__attribute__((target("sha,sse4.1"))) void compressWithInstructions(std::uint32_t* state,
                                                                    const std::uint8_t* data,
                                                                    std::size_t blocks) {
  // Reverses the bytes within each 32-bit word, as the message is big-endian: 61 62 63 80 becomes
  // 0x61626380.
  const __m128i byteOrder = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  // The names of these registers read from the highest lane to the lowest, so a, b, c, d in memory
  // becomes cdab once neighbours are swapped.
  const __m128i cdab = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<__m128i*>(state)), 0xB1);
  const __m128i efgh =
      _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<__m128i*>(state + 4)), 0x1B);
  __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
  __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
  for (; blocks > 0; --blocks, data += 64) {
    // Kept because the state before a block is added to the state after its rounds.
    const __m128i abefBefore = abef;
    const __m128i cdghBefore = cdgh;
    __m128i words[4];
    for (std::size_t i = 0; i < 4; ++i) {
      words[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i)),
                                  byteOrder);
    }
    // Sixteen steps of four rounds make the 64. The four entries of words act as a ring that holds
    // just the last sixteen schedule words.
    for (std::size_t step = 0; step < 16; ++step) {
      __m128i& w = words[step % 4];
      const __m128i k =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(&kRoundConstants[4 * step]));
      const __m128i wk = _mm_add_epi32(w, k);
      // Each instruction does two rounds with the low two words of wk and returns the new ABEF,
      // while the old ABEF serves as the new CDGH. After the pair of calls both variables hold
      // what their names say again, so their order matters.
      cdgh = _mm_sha256rnds2_epu32(cdgh, abef, wk);
      // The shuffle brings the upper two words of wk down for rounds three and four.
      abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(wk, 0x0E));
      // Steps 0 to 11 make w[16] to w[63]; the last four steps only use up what is there.
      if (step >= 12) continue;
      // The words four steps on: w[t-16] + s0(w[t-15]) + w[t-7] + s1(w[t-2]).
      const __m128i& next = words[(step + 1) % 4];
      const __m128i& third = words[(step + 2) % 4];
      const __m128i& last = words[(step + 3) % 4];
      __m128i later = _mm_sha256msg1_epu32(w, next);
      // Shifting the last two groups by one word gives w[t-7] to w[t-4].
      later = _mm_add_epi32(later, _mm_alignr_epi8(last, third, 4));
      // Overwrites the oldest group, which is the one that step + 4 reads.
      w = _mm_sha256msg2_epu32(later, last);
    }
    abef = _mm_add_epi32(abef, abefBefore);
    cdgh = _mm_add_epi32(cdgh, cdghBefore);
  }
  // Undoes the reordering done on entry, so state holds a to h in plain order for the next call,
  // whichever engine makes it.
  const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
  const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(feba, dchg, 0xF0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(dchg, feba, 8));
}
#endif

}  // namespace

bool hasShaInstructions() {
#ifdef Z4_SHA_INSTRUCTIONS
  // The processor is asked once, on the first call, and the answer is kept.
  static const bool has = cpuHasShaInstructions();
  return has;
#else
  return false;
#endif
}

// Starts from the standard's initial hash value. With kPortable the processor isn't asked at all.
Sha256::Sha256(Engine engine)
    : state_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
             0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19},
      withInstructions_(engine == Engine::kBest && hasShaInstructions()) {}

void Sha256::compress(const std::uint8_t* data, std::size_t blocks) {
#ifdef Z4_SHA_INSTRUCTIONS
  if (withInstructions_) {
    compressWithInstructions(state_.data(), data, blocks);
    return;
  }
#endif
  for (; blocks > 0; --blocks, data += 64) compressPortable(data);
}

void Sha256::compressPortable(const std::uint8_t* block) {
  std::array<std::uint32_t, 64> w;
  for (std::size_t i = 0; i < 16; ++i) {
    w[i] = std::uint32_t{block[4 * i]} << 24 | std::uint32_t{block[4 * i + 1]} << 16 |
           std::uint32_t{block[4 * i + 2]} << 8 | std::uint32_t{block[4 * i + 3]};
  }
  // Extends the 16 message words to 64; the sums wrap modulo 2^32, as the standard requires.
  for (int i = 16; i < 64; ++i) {
    const std::uint32_t s0 =
        rotateRight(w[i - 15], 7) ^ rotateRight(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const std::uint32_t s1 =
        rotateRight(w[i - 2], 17) ^ rotateRight(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
  std::uint32_t e = state_[4], f = state_[5], g = state_[6], h = state_[7];
  for (int i = 0; i < 64; ++i) {
    const std::uint32_t s1 = rotateRight(e, 6) ^ rotateRight(e, 11) ^ rotateRight(e, 25);
    const std::uint32_t t1 = h + s1 + ((e & f) ^ (~e & g)) + kRoundConstants[i] + w[i];
    const std::uint32_t s0 = rotateRight(a, 2) ^ rotateRight(a, 13) ^ rotateRight(a, 22);
    const std::uint32_t t2 = s0 + ((a & b) ^ (a & c) ^ (b & c));
    // The shift runs from h down to a so that each value is copied before it is overwritten.
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  const std::uint32_t v[8] = {a, b, c, d, e, f, g, h};
  for (int i = 0; i < 8; ++i) state_[i] += v[i];
}

// Tops up a held block first, then compresses whole blocks straight from the caller's memory. With
// 10 bytes held, 70 new ones give 54 to the held block and leave 16 pending.
void Sha256::add(std::string_view bytes) {
  length_ += bytes.size();
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  std::size_t size = bytes.size();
  if (pendingSize_ > 0) {
    const std::size_t taken = std::min(size, pending_.size() - pendingSize_);
    std::memcpy(pending_.data() + pendingSize_, data, taken);
    pendingSize_ += taken;
    data += taken;
    size -= taken;
    if (pendingSize_ < pending_.size()) return;
    compress(pending_.data(), 1);
    pendingSize_ = 0;
  }
  compress(data, size / 64);
  data += size / 64 * 64;
  size %= 64;
  if (size > 0) std::memcpy(pending_.data(), data, size);
  // Stays below 64 between calls, which finish relies on when it sizes the padding.
  pendingSize_ = size;
}

Digest Sha256::finish() {
  // Taken before the padding is added, because add counts the padding into length_ too.
  const std::uint64_t bits = length_ * 8;
  // The padding: a one bit, zeros, and the length in bits, big-endian.
  std::string padding(1, '\x80');
  // Fills up to 8 bytes short of a block end. With 3 bytes pending, 52 zeros make 3 + 1 + 52 + 8 =
  // 64; with 56 pending the length no longer fits, so 63 zeros make 128, two blocks.
  padding.append((pendingSize_ < 56 ? 55 : 119) - pendingSize_, '\0');
  for (int shift = 56; shift >= 0; shift -= 8) padding += static_cast<char>(bits >> shift);
  add(padding);
  Digest digest;
  // Writes each state word from its top byte down, so digest[0] is the high byte of state_[0].
  for (int i = 0; i < 32; ++i)
    digest[i] = static_cast<std::uint8_t>(state_[i / 4] >> (24 - 8 * (i % 4)));
  return digest;
}

Digest sha256(std::string_view bytes) {
  Sha256 hash;
  hash.add(bytes);
  return hash.finish();
}

std::string hexDigest(const Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  // The high half of a byte comes first and a leading zero stays, so 0x0a gives "0a".
  for (const std::uint8_t byte : digest) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

}  // namespace z4
