/*
 * Turns a pair of byte strings into a VCDIFF delta and back again. To encode, encodeDelta walks
 * the target, asks Matcher for the copy that saves most at the current position, and hands added
 * bytes and copies to WindowWriter, which collects three sections and joins them into one window.
 * To decode, decodeDelta checks the header and goes window by window, with runInstruction
 * rebuilding the target. Both sides keep an AddressCache that must see the same updates in the
 * same order. Addresses count the source segment first and the target after it, as one range.
 */
#include "vcdiff.h"

#include <algorithm>
#include <array>
#include <optional>
#include <tuple>
#include <vector>

namespace z4patch {

namespace {

// The length is given because a string_view made from the bare literal would end at the NUL and
// hold three bytes.
constexpr std::string_view kMagic("\xD6\xC3\xC4\x00", 4);  // with its NUL
constexpr std::uint8_t kSourceWindow = 0x01;               // VCD_SOURCE

enum Type : std::uint8_t { kNoop, kAdd, kRun, kCopy };

// The address caches' sizes of the default code table.
constexpr int kNear = 4;
constexpr std::size_t kSame = 3;
// Nine modes: 0 writes the address itself, 1 the distance back from the current position, 2 to 5
// the distance from a near slot, 6 to 8 a single byte that picks a slot of the same cache.
constexpr int kModes = 2 + kNear + static_cast<int>(kSame);

// One table entry holds up to two instructions. A code for a single one leaves type2 at kNoop,
// which decodeWindow skips.
struct Code {
  Type type1 = kNoop;
  // Zero means that the size follows as an integer in the instructions section.
  std::uint8_t size1 = 0;
  std::uint8_t mode1 = 0;
  Type type2 = kNoop;
  std::uint8_t size2 = 0;
  std::uint8_t mode2 = 0;
};

// The default code table, made as RFC 3284 section 5.6 lays it out.
std::array<Code, 256> defaultCodeTable() {
  std::array<Code, 256> table{};
  // The order of the loops fixes the code numbers: 0 is RUN, 1 to 18 ADD, 19 to 162 COPY, 163 to
  // 246 ADD then COPY, 247 to 255 COPY then ADD. writeAlone and push compute codes from these
  // starts, so they must change together with the loops.
  std::size_t i = 0;
  table[i++] = {kRun, 0, 0};
  for (std::uint8_t size = 0; size <= 17; ++size) table[i++] = {kAdd, size, 0};
  for (std::uint8_t mode = 0; mode < kModes; ++mode) {
    table[i++] = {kCopy, 0, mode};
    for (std::uint8_t size = 4; size <= 18; ++size) table[i++] = {kCopy, size, mode};
  }
  for (std::uint8_t mode = 0; mode <= 5; ++mode) {
    for (std::uint8_t add = 1; add <= 4; ++add) {
      for (std::uint8_t copy = 4; copy <= 6; ++copy) table[i++] = {kAdd, add, 0, kCopy, copy, mode};
    }
  }
  for (std::uint8_t mode = 6; mode < kModes; ++mode) {
    for (std::uint8_t add = 1; add <= 4; ++add) table[i++] = {kAdd, add, 0, kCopy, 4, mode};
  }
  for (std::uint8_t mode = 0; mode < kModes; ++mode) table[i++] = {kCopy, 4, mode, kAdd, 1, 0};
  return table;
}

const std::array<Code, 256>& codeTable() {
  static const std::array<Code, 256> kTable = defaultCodeTable();
  return kTable;
}

// Must agree with appendInteger, since copies are weighed by it: 127 takes one byte, 128 takes
// two.
std::size_t integerSize(std::uint64_t value) {
  std::size_t size = 1;
  for (; value >= 128; value >>= 7) ++size;
  return size;
}

// The near and same caches that encoder and decoder keep alike.
struct AddressCache {
  // A ring of the last four copy addresses, the oldest overwritten first.
  std::array<std::uint64_t, kNear> near{};
  int nextSlot = 0;
  // Indexed by the address modulo 768; a later address with the same remainder replaces the
  // earlier one.
  std::array<std::uint64_t, kSame * 256> same{};

  // Must run once for each COPY in encoder and decoder alike: after a missed update, later near
  // and same addresses would decode to other places.
  void update(std::uint64_t address) {
    near[nextSlot] = address;
    nextSlot = (nextSlot + 1) % kNear;
    same[address % same.size()] = address;
  }
};

// How an address is written: its mode and the value (a byte for the same
// cache's modes).
struct AddressForm {
  std::uint8_t mode = 0;
  std::uint64_t value = 0;
  std::size_t size = 0;
};

// Tries the modes in turn and keeps the first of the shortest forms. For address 5000 with here at
// 5100, mode 0 needs two bytes, while mode 1 writes the distance 100 in one. The address must lie
// below here, or that distance would wrap.
AddressForm cheapestForm(const AddressCache& cache, std::uint64_t address, std::uint64_t here) {
  AddressForm best{0, address, integerSize(address)};
  const auto consider = [&](std::uint8_t mode, std::uint64_t value) {
    if (integerSize(value) < best.size) best = {mode, value, integerSize(value)};
  };
  consider(1, here - address);
  for (int i = 0; i < kNear; ++i) {
    // The value is unsigned and gets added to the slot, so a slot beyond the address cannot be
    // used.
    if (address >= cache.near[i])
      consider(static_cast<std::uint8_t>(2 + i), address - cache.near[i]);
  }
  const std::size_t slot = address % cache.same.size();
  // A same slot costs one byte, so it is taken only when the best form so far needs more. Address
  // 5000 falls in slot 392, written as mode 7 with the byte 136.
  if (cache.same[slot] == address && best.size > 1) {
    best = {static_cast<std::uint8_t>(2 + kNear + slot / 256), slot % 256, 1};
  }
  return best;
}

}  // namespace

void appendInteger(std::string& out, std::uint64_t value) {
  // Ten bytes hold 64 bits at seven each. The groups are gathered lowest first and appended in
  // reverse: 300 gives 2C, then 82, and goes out as 82 2C.
  char bytes[10];
  std::size_t n = 0;
  bytes[n++] = static_cast<char>(value & 0x7F);
  while (value >>= 7) bytes[n++] = static_cast<char>(0x80 | (value & 0x7F));
  while (n > 0) out += bytes[--n];
}

bool readInteger(std::string_view bytes, std::size_t& at, std::uint64_t& value) {
  value = 0;
  // Ten bytes are the most a 64-bit value needs, so a longer row of continuation bytes is refused.
  // On failure `at` has already moved past the bytes read.
  for (int n = 0; n < 10 && at < bytes.size(); ++n) {
    const auto byte = static_cast<std::uint8_t>(bytes[at++]);
    // Tested before the shift, so a value beyond 64 bits is refused instead of losing its high
    // bits.
    if (value > (UINT64_MAX >> 7)) return false;
    value = value << 7 | (byte & 0x7F);
    if ((byte & 0x80) == 0) return true;
  }
  return false;
}

namespace {

// The three sections of a window as the encoder fills them, with the
// instruction held back until the next one tells whether the two share a
// combined code.
class WindowWriter {
 public:
  explicit WindowWriter(std::uint64_t sourceSize) : sourceSize_(sourceSize) {}

  void add(std::string_view bytes) {
    // The bytes join their section at once though the instruction may still be held. Instructions
    // are written in the order they were pushed, so the decoder meets the data in step.
    data_ += bytes;
    push({kAdd, bytes.size(), 0});
  }
  void copy(std::uint64_t size, std::uint64_t address, std::uint64_t targetAt) {
    // The form is chosen before the cache takes in this address, because the decoder too can
    // update its cache only after reading the address.
    const AddressForm form = cheapestForm(cache_, address, sourceSize_ + targetAt);
    if (form.mode >= 2 + kNear) {
      // The same-cache modes take a raw byte; as an integer, a value of 128 or more would need
      // two.
      addresses_ += static_cast<char>(form.value);
    } else {
      appendInteger(addresses_, form.value);
    }
    cache_.update(address);
    push({kCopy, size, form.mode});
  }
  // What a copy from `address` costs in address bytes now.
  std::size_t addressCost(std::uint64_t address, std::uint64_t targetAt) const {
    return cheapestForm(cache_, address, sourceSize_ + targetAt).size;
  }
  std::string finish(std::uint64_t targetSize);

 private:
  struct Held {
    Type type;
    std::uint64_t size;
    std::uint8_t mode;
  };
  void push(Held next);
  void writeAlone(const Held& held);

  std::uint64_t sourceSize_;
  AddressCache cache_;
  std::string data_, instructions_, addresses_;
  // The instruction not yet written; empty at the start and after a combined code.
  std::optional<Held> held_;
};

// In each group the first code has no size of its own, and the codes with built-in sizes follow
// it. ADD 5 becomes 1 + 5 - 1 + 1 = 6, and COPY 10 in mode 2 becomes 51 + 10 - 4 + 1 = 58. Other
// sizes, such as COPY 40, take the first code with an integer after it.
void WindowWriter::writeAlone(const Held& held) {
  const std::uint64_t first = held.type == kAdd ? 1 : 19 + held.mode * 16u;
  const std::uint64_t smallest = held.type == kAdd ? 1 : 4;
  const std::uint64_t largest = held.type == kAdd ? 17 : 18;
  if (held.size >= smallest && held.size <= largest) {
    instructions_ += static_cast<char>(first + held.size - smallest + 1);
  } else {
    instructions_ += static_cast<char>(first);
    appendInteger(instructions_, held.size);
  }
}

void WindowWriter::push(Held next) {
  if (held_) {
    const Held& h = *held_;
    int combined = -1;
    if (h.type == kAdd && h.size >= 1 && h.size <= 4 && next.type == kCopy) {
      if (next.mode <= 5 && next.size >= 4 && next.size <= 6) {
        // The codes run by mode, then ADD size, then COPY size: ADD 2 with COPY 5 in mode 3 gives
        // 163 + 36 + 3 + 1 = 203.
        combined = static_cast<int>(163 + next.mode * 12 + (h.size - 1) * 3 + (next.size - 4));
      } else if (next.mode >= 6 && next.size == 4) {
        // The same-cache modes combine with COPY 4 alone: ADD 3 with mode 7 gives 235 + 4 + 2 =
        // 241.
        combined = static_cast<int>(235 + (next.mode - 6) * 4 + (h.size - 1));
      }
    } else if (h.type == kCopy && h.size == 4 && next.type == kAdd && next.size == 1) {
      combined = 247 + h.mode;
    }
    held_.reset();
    if (combined >= 0) {
      instructions_ += static_cast<char>(combined);
      // The one code covers both instructions, so nothing stays held, and a COPY used here cannot
      // also pair with the ADD that follows it.
      return;
    }
    writeAlone(h);
  }
  held_ = next;
}

// Closes the window. The three lengths come before the sections in the delta, which is why the
// sections are gathered apart until now.
std::string WindowWriter::finish(std::uint64_t targetSize) {
  if (held_) writeAlone(*held_);
  held_.reset();
  std::string encoding;
  appendInteger(encoding, targetSize);
  encoding += '\0';  // Delta_Indicator: no section is compressed
  appendInteger(encoding, data_.size());
  appendInteger(encoding, instructions_.size());
  appendInteger(encoding, addresses_.size());
  encoding += data_;
  encoding += instructions_;
  encoding += addresses_;
  std::string window;
  // Without a source there is no segment, and its size and position are left out: decodeWindow
  // reads them only when this bit is set.
  if (sourceSize_ > 0) {
    window += static_cast<char>(kSourceWindow);
    appendInteger(window, sourceSize_);
    appendInteger(window, 0);  // the segment starts at the source's start
  } else {
    window += '\0';
  }
  appendInteger(window, encoding.size());
  return window + encoding;
}

// The hash covers this many bytes, so both the chains and the test in best work from this size up.
constexpr std::size_t kMinimumMatch = 4;
constexpr int kChainSteps = 256;          // candidates tried at each position
constexpr std::size_t kLongEnough = 512;  // a match that stops the search

struct Match {
  std::uint64_t address = 0;
  std::size_t size = 0;
  std::ptrdiff_t gain = 0;  // bytes saved against adding them
};

// The greedy matcher: a hash of every four bytes of the source and of the
// target so far, with the continuation of the last copy tried first, since
// a translation moves the bytes after each changed text by the same amount.
class Matcher {
 public:
  Matcher(std::string_view source, std::string_view target)
      : source_(source), target_(target), chain_(source.size() + target.size(), kNone) {
    // Doubles the table until it has a slot for each byte of both inputs, within 2^10 and 2^24
    // slots. Inputs of 5000 and 5026 bytes give 14 bits, 16384 slots.
    std::size_t bits = 10;
    while ((std::size_t{1} << bits) < source.size() + target.size() && bits < 24) ++bits;
    bits_ = static_cast<int>(bits);
    heads_.assign(std::size_t{1} << bits, kNone);
    for (std::size_t at = 0; at + kMinimumMatch <= source.size(); ++at) insert(source, at, at);
  }

  // Target positions go in once each, in order; a copy reaching back over
  // positions already in is not entered again.
  void insertTarget(std::size_t at) {
    // Entering a position twice would link it to itself or to a later one, and the chain would
    // loop. The last three positions have no four bytes to hash.
    if (at < nextTarget_ || at + kMinimumMatch > target_.size()) return;
    insert(target_, at, source_.size() + at);
    nextTarget_ = at + 1;
  }

  Match best(std::size_t at, std::int64_t expectedShift, const WindowWriter& writer) const;

 private:
  // Marks an empty slot and the end of a chain, so real addresses must stay below it.
  static constexpr std::uint32_t kNone = UINT32_MAX;

  std::size_t hashAt(std::string_view bytes, std::size_t at) const {
    std::uint32_t word = 0;
    for (std::size_t i = 0; i < kMinimumMatch; ++i) {
      word |= std::uint32_t{static_cast<std::uint8_t>(bytes[at + i])} << (8 * i);
    }
    // Different words can share a hash, so a candidate is no more than a hint until matchSize
    // compares the bytes.
    return (word * 2654435761u) >> (32 - bits_);
  }
  void insert(std::string_view bytes, std::size_t at, std::size_t address) {
    const std::size_t h = hashAt(bytes, at);
    chain_[address] = heads_[h];
    heads_[h] = static_cast<std::uint32_t>(address);
  }
  std::size_t matchSize(std::uint64_t address, std::size_t at) const {
    std::size_t size = 0;
    if (address < source_.size()) {
      // A source match ends with the source and does not run on into the target.
      const std::size_t limit = std::min(source_.size() - address, target_.size() - at);
      while (size < limit && source_[address + size] == target_[at + size]) ++size;
    } else {
      // In a run of z, a match from one byte back goes on to the end of the run, since the decoder
      // has made each byte by the time the copy reads it.
      const std::size_t from = address - source_.size();  // before `at`: overlap is allowed
      while (at + size < target_.size() && target_[from + size] == target_[at + size]) ++size;
    }
    return size;
  }

  std::string_view source_, target_;
  // For each address, the one entered before it with the same hash; heads_ holds the newest, so
  // recent positions are tried first.
  std::vector<std::uint32_t> chain_;
  std::vector<std::uint32_t> heads_;
  int bits_ = 10;
  std::size_t nextTarget_ = 0;
};

// Gives an empty Match, gain 0, when no copy saves anything. The comparison of gains is strict, so
// of equal candidates the one tried first wins.
Match Matcher::best(std::size_t at, std::int64_t expectedShift, const WindowWriter& writer) const {
  Match best;
  const auto consider = [&](std::uint64_t address) {
    const std::size_t size = matchSize(address, at);
    if (size < kMinimumMatch) return;
    // One byte for the code, the address bytes, and an integer for sizes above 18, which have no
    // code of their own. A copy of 20 bytes with a two-byte address costs 4 and gains 16.
    const std::size_t cost =
        1 + writer.addressCost(address, at) + (size > 18 ? integerSize(size) : 0);
    const auto gain = static_cast<std::ptrdiff_t>(size) - static_cast<std::ptrdiff_t>(cost);
    if (gain > best.gain) best = {address, size, gain};
  };
  const std::int64_t expected = static_cast<std::int64_t>(at) + expectedShift;
  if (expected >= 0 && static_cast<std::uint64_t>(expected) < source_.size()) {
    consider(static_cast<std::uint64_t>(expected));
  }
  if (at + kMinimumMatch > target_.size()) return best;
  std::uint32_t candidate = heads_[hashAt(target_, at)];
  // Repetitive data makes long chains; the step count and the long match bound the work at one
  // position.
  for (int step = 0; candidate != kNone && step < kChainSteps && best.size < kLongEnough; ++step) {
    consider(candidate);
    candidate = chain_[candidate];
  }
  return best;
}

}  // namespace

// An empty target skips the loop and still gives a header and one window with empty sections.
std::string encodeDelta(std::string_view source, std::string_view target) {
  WindowWriter writer(source.size());
  Matcher matcher(source, target);
  std::size_t at = 0, added = 0;  // target bytes before `added` are encoded
  std::int64_t shift = 0;         // where the last source copy came from, against the target
  while (at < target.size()) {
    Match match = matcher.best(at, shift, writer);
    // One byte later may be worth more: take the better.
    if (match.gain > 0 && match.size < kLongEnough && at + 1 < target.size()) {
      const Match later = matcher.best(at + 1, shift, writer);
      // Waiting leaves the current byte to be added, so the later copy must win by more than one.
      // The emptied match has gain 0 and takes the branch below.
      if (later.gain > match.gain + 1) match = {};
    }
    if (match.gain <= 0) {
      matcher.insertTarget(at++);
      continue;
    }
    // A source match reaches back over bytes not yet encoded.
    while (at > added && match.address > 0 && match.address < source.size() &&
           source[match.address - 1] == target[at - 1]) {
      // The size grows as the start moves back, so the end of the copy stays where it was.
      --at;
      --match.address;
      ++match.size;
    }
    if (at > added) writer.add(target.substr(added, at - added));
    writer.copy(match.size, match.address, at);
    if (match.address < source.size()) {
      // When 26 bytes were inserted earlier, target byte 2000 comes from source byte 1974 and the
      // shift is -26. A copy from the target leaves the shift alone, so the search still tries the
      // source where it would have gone on.
      shift = static_cast<std::int64_t>(match.address) - static_cast<std::int64_t>(at);
    }
    // Copied bytes are entered as well, so that later target bytes can match them.
    for (std::size_t i = 0; i < match.size; ++i) matcher.insertTarget(at + i);
    at += match.size;
    added = at;
  }
  if (added < target.size()) writer.add(target.substr(added));
  std::string delta(kMagic);
  delta += '\0';  // Hdr_Indicator: no secondary compressor, no code table
  return delta + writer.finish(target.size());
}

namespace {

// The sections of one window as the decoder reads them.
struct WindowReader {
  std::string_view data, instructions, addresses;
  std::size_t dataAt = 0, instructionAt = 0, addressAt = 0;
  // Zeroed for each window, because decodeWindow builds a new reader; WindowWriter starts from the
  // same zeros.
  AddressCache cache;
};

// Carries out one instruction of the window, appending to `target` (whose
// first `windowStart` bytes are earlier windows').
std::string runInstruction(WindowReader& reader, Type type, std::uint64_t size, std::uint8_t mode,
                           std::string_view segment, std::string& target, std::size_t windowStart,
                           std::uint64_t windowEnd) {
  if (size == 0 && !readInteger(reader.instructions, reader.instructionAt, size)) {
    return "an instruction's size runs past its section";
  }
  // The target stays within windowEnd, so the difference cannot wrap; testing before the append
  // keeps it so.
  if (size > windowEnd - target.size()) return "an instruction makes more than the window's bytes";
  if (type == kAdd) {
    if (size > reader.data.size() - reader.dataAt) return "an ADD runs past the data section";
    target.append(reader.data.substr(reader.dataAt, size));
    reader.dataAt += size;
  } else if (type == kRun) {
    if (reader.dataAt >= reader.data.size()) return "a RUN runs past the data section";
    // A RUN spends one data byte, whatever its size.
    target.append(size, reader.data[reader.dataAt++]);
  } else {
    const std::uint64_t here = segment.size() + (target.size() - windowStart);
    std::uint64_t address = 0, value = 0;
    if (mode >= 2 + kNear) {
      if (reader.addressAt >= reader.addresses.size())
        return "a COPY runs past the address section";
      value = static_cast<std::uint8_t>(reader.addresses[reader.addressAt++]);
      // The value is one byte, so the highest mode, 8, reaches slot 767 at most, the last of the
      // cache.
      address = reader.cache.same[static_cast<std::size_t>(mode - 2 - kNear) * 256 + value];
    } else {
      if (!readInteger(reader.addresses, reader.addressAt, value)) {
        return "a COPY runs past the address section";
      }
      if (mode == 0) address = value;
      // A distance beyond here would wrap. It is turned into here itself, which the check below
      // refuses.
      if (mode == 1) address = value <= here ? here - value : here;
      if (mode >= 2) address = reader.cache.near[mode - 2] + value;
    }
    if (address >= here) return "a COPY reaches past what is decoded";
    reader.cache.update(address);
    // Goes byte by byte because a copy can cross from the segment into the target and can read
    // bytes it has just made.
    for (std::uint64_t i = 0; i < size; ++i, ++address) {
      target += address < segment.size() ? segment[address]
                                         : target[windowStart + (address - segment.size())];
    }
  }
  return {};
}

// Reads one window at `at` of the delta, appending its target.
std::string decodeWindow(std::string_view delta, std::size_t& at, std::string_view source,
                         std::string& target, std::uint64_t maximumSize) {
  if (at >= delta.size()) return "a window is cut short";
  const auto indicator = static_cast<std::uint8_t>(delta[at++]);
  if ((indicator & ~kSourceWindow) != 0) return "a window takes its segment from the target";
  std::string_view segment;
  if (indicator & kSourceWindow) {
    std::uint64_t size = 0, position = 0;
    if (!readInteger(delta, at, size) || !readInteger(delta, at, position)) {
      return "a window is cut short";
    }
    // The position is tested first, so the subtraction cannot wrap.
    if (position > source.size() || size > source.size() - position) {
      return "a window's source segment lies outside the original";
    }
    segment = source.substr(position, size);
  }
  std::uint64_t encodingSize = 0, targetSize = 0, sizes[3] = {};
  if (!readInteger(delta, at, encodingSize) || encodingSize > delta.size() - at) {
    return "a window is cut short";
  }
  const std::string_view encoding = delta.substr(at, encodingSize);
  at += encodingSize;
  std::size_t in = 0;
  if (!readInteger(encoding, in, targetSize) || in >= encoding.size())
    return "a window is cut short";
  if (encoding[in++] != '\0') return "a window's sections are compressed";
  for (std::uint64_t& size : sizes) {
    if (!readInteger(encoding, in, size)) return "a window is cut short";
  }
  // Refused on the announced size, before the window makes a byte. Earlier windows passed the same
  // test, so the subtraction cannot wrap.
  if (targetSize > maximumSize - target.size())
    return "the delta makes more bytes than the file has";
  const std::uint64_t rest = encoding.size() - in;
  // Subtracts step by step, since a sum of lengths taken from the delta could wrap.
  if (sizes[0] > rest || sizes[1] > rest - sizes[0] || sizes[2] != rest - sizes[0] - sizes[1]) {
    return "a window's sections do not fill it";
  }
  WindowReader reader{encoding.substr(in, sizes[0]),
                      encoding.substr(in + sizes[0], sizes[1]),
                      encoding.substr(in + sizes[0] + sizes[1]),
                      0,
                      0,
                      0,
                      {}};
  // Copies count target bytes from here, so a window cannot reach the output of an earlier one.
  const std::size_t windowStart = target.size();
  const std::uint64_t windowEnd = windowStart + targetSize;
  while (reader.instructionAt < reader.instructions.size()) {
    const Code& code =
        codeTable()[static_cast<std::uint8_t>(reader.instructions[reader.instructionAt++])];
    for (const auto& [type, size, mode] : {std::tuple(code.type1, code.size1, code.mode1),
                                           std::tuple(code.type2, code.size2, code.mode2)}) {
      if (type == kNoop) continue;
      std::string fault =
          runInstruction(reader, type, size, mode, segment, target, windowStart, windowEnd);
      if (!fault.empty()) return fault;
    }
  }
  // Everything must come out even: unused data or addresses are refused just as missing target
  // bytes are.
  if (target.size() != windowEnd || reader.dataAt != reader.data.size() ||
      reader.addressAt != reader.addresses.size()) {
    return "a window's instructions do not make its bytes";
  }
  return {};
}

}  // namespace

z4::Outcome<std::string> decodeDelta(std::string_view delta, std::string_view source,
                                     std::uint64_t maximumSize) {
  z4::Outcome<std::string> decoded;
  decoded.emplace();
  if (delta.size() < kMagic.size() + 1 || delta.substr(0, kMagic.size()) != kMagic) {
    decoded.refuse("it is not a VCDIFF delta");
    return decoded;
  }
  if (delta[kMagic.size()] != '\0') {
    decoded.refuse("the delta asks for a compressor or code table of its own");
    return decoded;
  }
  std::size_t at = kMagic.size() + 1;
  // A delta that ends after its header has no windows and gives an empty target.
  while (at < delta.size()) {
    const std::string fault = decodeWindow(delta, at, source, decoded.value(), maximumSize);
    if (!fault.empty()) {
      decoded.refuse(fault);
      return decoded;
    }
  }
  return decoded;
}

}  // namespace z4patch
