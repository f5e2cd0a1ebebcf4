// SHA-256 against the published FIPS 180-2 test vectors, whole and fed in
// pieces of every size up to a block and more, through the processor's SHA
// instructions (where it has them) and through the plain rounds.
#include "support/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Vector {
  const char* name;
  std::string message;
  const char* digest;
};

// The lengths reach different padding paths: 56 bytes push the length into a second block, and a
// million bytes are exactly 15625 blocks, so the padding is a block of its own. The pieces test
// takes entry 3 by index, so the order matters.
const Vector kVectors[] = {
    {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"448 bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"896 bits",
     "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnop"
     "q"
     "rsmnopqrstnopqrstu",
     "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
    {"one million a", std::string(1000000, 'a'),
     "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

// Where the processor lacks the instructions, both entries run the plain rounds.
const z4::Sha256::Engine kEngines[] = {z4::Sha256::Engine::kBest, z4::Sha256::Engine::kPortable};

std::string digestOf(std::string_view message, z4::Sha256::Engine engine) {
  z4::Sha256 hash(engine);
  hash.add(message);
  return z4::hexDigest(hash.finish());
}

TEST(Sha256, PublishedVectors) {
  for (const Vector& v : kVectors) {
    EXPECT_EQ(z4::hexDigest(z4::sha256(v.message)), v.digest) << v.name;
    for (const z4::Sha256::Engine engine : kEngines) {
      EXPECT_EQ(digestOf(v.message, engine), v.digest)
          << v.name << (engine == z4::Sha256::Engine::kPortable ? ", plain rounds" : "");
    }
  }
}

// The message has 112 bytes, so pieces leave the held block part full, exactly full or overrun.
// Pieces of 70, for example, leave 6 bytes held, then 48.
TEST(Sha256, PiecesGiveTheDigestOfTheWhole) {
  const Vector& v = kVectors[3];
  for (const z4::Sha256::Engine engine : kEngines) {
    for (std::size_t piece = 1; piece <= 70; ++piece) {
      z4::Sha256 hash(engine);
      for (std::size_t at = 0; at < v.message.size(); at += piece) {
        // substr cuts the last piece short where the message ends.
        hash.add(std::string_view(v.message).substr(at, piece));
      }
      EXPECT_EQ(z4::hexDigest(hash.finish()), v.digest) << "pieces of " << piece;
    }
  }
}

}  // namespace
