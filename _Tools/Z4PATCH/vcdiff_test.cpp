// The deltas against xdelta3, an independent VCDIFF decoder, and the
// decoder against damaged and hostile deltas.
#include "vcdiff.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "files.h"

namespace {

// The C++ standard fixes what mt19937 yields for a seed, so the bytes are the same on each run and
// platform.
std::string randomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

struct Pair {
  const char* name;
  std::string source;
  std::string target;
};

// Sources and targets of the kinds a translation makes: texts longer and
// shorter, numbers after them moved, runs, and files with nothing alike.
std::vector<Pair> pairs() {
  const std::string code = randomBytes(5000, 1);
  std::string moved = code;
  // The text is 26 bytes long, so the source bytes from 1200 on sit 26 places later in the target.
  moved.insert(1200, "a longer text in its place");
  // Changes one byte in 97 from 2000 on, which leaves equal stretches of 96 bytes between the
  // changes.
  for (std::size_t at = 2000; at < moved.size(); at += 97)
    moved[at] = static_cast<char>(moved[at] + 3);
  std::string shorter = code;
  shorter.erase(300, 40);
  return {
      {"empty source", "", "Hello, world, hello, world, hello"},
      {"empty target", code, ""},
      {"the same bytes", code, code},
      {"text inserted and numbers moved", code, moved},
      {"text shortened", code, shorter},
      {"a run", "abc", std::string(3000, 'z') + "abc"},
      {"nothing alike", randomBytes(700, 2), randomBytes(900, 3)},
      {"a tail copied from the start", "xyz", code.substr(0, 800) + code.substr(0, 800)},
  };
}

// Both decoders run on each delta, because a mistake that encodeDelta and decodeDelta shared would
// go unseen if they were tested only against each other.
TEST(Vcdiff, Xdelta3DecodesEveryDelta) {
  z4test::TempDir dir;
  for (const Pair& pair : pairs()) {
    const std::string delta = z4patch::encodeDelta(pair.source, pair.target);
    dir.write("source", pair.source);
    dir.write("delta", delta);
    // The target of the pair before must not be there to be read if xdelta3 writes none.
    dir.remove("target");
    const z4test::RunResult run =
        z4test::runHostProgram(dir, "xdelta3", {"-d", "-f", "-s", "source", "delta", "target"});
    EXPECT_EQ(run.exitStatus, 0) << pair.name << ": " << run.output;
    EXPECT_TRUE(dir.read("target") == pair.target) << pair.name;
    // The limit is exactly the target's size, so a delta that just fits must be accepted.
    const z4::Outcome<std::string> decoded =
        z4patch::decodeDelta(delta, pair.source, pair.target.size());
    EXPECT_TRUE(decoded.ok()) << pair.name << ": " << decoded.refusal;
    EXPECT_TRUE(decoded.value() == pair.target) << pair.name;
  }
}

TEST(Vcdiff, SmallChangesGiveSmallDeltas) {
  for (const Pair& pair : pairs()) {
    // Leaves three pairs: the same bytes, the inserted text and the shortened text. The others
    // have a side under 1000 bytes.
    if (pair.source.size() < 1000 || pair.target.size() < 1000) continue;
    const std::string delta = z4patch::encodeDelta(pair.source, pair.target);
    EXPECT_LT(delta.size(), pair.target.size() / 5) << pair.name;
  }
}

TEST(Vcdiff, EveryCutDeltaIsRefused) {
  const Pair pair = pairs()[3];
  const std::string delta = z4patch::encodeDelta(pair.source, pair.target);
  // Starts at 6 because the first five bytes are the header, which decodes by itself to an empty
  // target without a refusal.
  for (std::size_t size = 6; size < delta.size(); ++size) {
    const z4::Outcome<std::string> decoded =
        z4patch::decodeDelta(delta.substr(0, size), pair.source, pair.target.size());
    EXPECT_FALSE(decoded.ok()) << "cut to " << size << " bytes";
  }
}

// Hand-made deltas, every integer below 128 so that each is one byte.
struct Hostile {
  const char* name;
  std::string delta;
  // Compared word for word, so a delta refused for some other reason fails its case.
  const char* refusal;
};

// Puts the length byte between the window's opening (the indicator and, if there is a segment, its
// size and position) and its sections.
std::string window(std::string_view segment, std::string_view sections) {
  std::string w(segment);
  w += static_cast<char>(sections.size());
  return w + std::string(sections);
}

TEST(Vcdiff, HostileDeltasAreRefusedByName) {
  using namespace std::string_literals;
  // The s suffix keeps the NUL bytes, at which a string made from a plain literal would end.
  const std::string header = "\xD6\xC3\xC4\x00\x00"s;
  // Target 4 bytes, no compression, data 0, instructions 1, addresses 1:
  // COPY 4 bytes (code 20, mode 0) from the address given.
  const auto copyFrom = [&](char address) {
    // The segment is the whole four-byte source. With address 4 the copy would start at the
    // current position, also 4, where nothing is decoded yet; with address 0 it gives the source
    // back.
    return header + window("\x01\x04\x00"s, "\x04\x00\x00\x01\x01\x14"s + address);
  };
  // The cases are sound up to the rule they break. In the ADD case, code 3 asks for two bytes
  // while the data section holds the single z, and the target size of 2 lets it get that far.
  const Hostile cases[] = {
      {"not VCDIFF", "PK\x03\x04\x00"s, "it is not a VCDIFF delta"},
      {"a secondary compressor", "\xD6\xC3\xC4\x00\x01"s,
       "the delta asks for a compressor or code table of its own"},
      {"a segment past the source", header + window("\x01\x09\x00"s, "\x00\x00\x00\x00\x00"s),
       "a window's source segment lies outside the original"},
      {"sections larger than the window", header + window("\x00"s, "\x01\x00\x05\x00\x00"s),
       "a window's sections do not fill it"},
      {"a copy past what is decoded", copyFrom('\x04'), "a COPY reaches past what is decoded"},
      {"more bytes than the file has", header + window("\x00"s, "\x7F\x00\x01\x01\x00z\x02"s),
       "the delta makes more bytes than the file has"},
      {"an add past its data", header + window("\x00"s, "\x02\x00\x01\x01\x00z\x03"s),
       "an ADD runs past the data section"},
      {"a target segment", header + window("\x02\x01\x00"s, "\x00\x00\x00\x00\x00"s),
       "a window takes its segment from the target"},
  };
  for (const Hostile& c : cases) {
    // The source of 4 bytes and the limit of 16 are what the segment of 9 and the target of 127
    // exceed.
    const z4::Outcome<std::string> decoded = z4patch::decodeDelta(c.delta, "abcd", 16);
    EXPECT_EQ(decoded.refusal, c.refusal) << c.name;
  }
  // The same delta with an address inside the source decodes.
  const z4::Outcome<std::string> inside = z4patch::decodeDelta(copyFrom('\x00'), "abcd", 16);
  // Shows that the refused copy failed for its address and not for a slip in the hand-made bytes
  // around it.
  EXPECT_EQ(inside.refusal, "");
  EXPECT_EQ(inside.value(), "abcd");
}

}  // namespace
