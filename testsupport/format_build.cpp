/*
 * Rebuilds a class file in one pass over the listing, then corrects its header. The pass copies
 * the bytes between entries, re-encodes each listed instruction and sums how much the strings grew
 * or shrank; it needs the entries in rising address order and gives up with no result at the first
 * one that does not fit. The header comes last because its words depend on the total growth and
 * the final size.
 */
#include "format_build.h"

#include <cstdint>

#include "opcode_forms.h"

namespace z4test {

namespace {

// Three 32-bit words and 32 routine slots of four bytes: 12 + 128 = 140. With kBase, the first
// byte after the header has address 0080.
constexpr std::size_t kHeader = 140;
constexpr std::int64_t kBase = 12;  // file offset of address 0

void put16(std::string& bytes, std::size_t at, std::uint32_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

std::uint32_t get32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int b = 3; b >= 0; --b) {
    // The cast to an unsigned byte keeps a value of 80 hex or more from being sign-extended over
    // the higher bytes.
    value = value << 8 | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(b)]);
  }
  return value;
}

void put32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (std::size_t b = 0; b < 4; ++b) bytes[at + b] = static_cast<char>((value >> (8 * b)) & 0xFF);
}

bool fits16(std::int64_t value) { return value >= 0 && value <= 0xFFFF; }

}  // namespace

std::optional<std::string> buildByTheFormat(std::string_view original,
                                            const z4::EntryTable& entries) {
  if (original.size() < kHeader) return std::nullopt;
  std::string built(original.substr(0, kHeader));
  std::size_t copied = kHeader;  // how far the original is copied or re-encoded
  std::int64_t growth = 0;
  for (const z4::ListingEntry& e : entries) {
    const OpcodeForm* const found = formOfEntryType(e.type);
    if (found == nullptr) return std::nullopt;
    const OpcodeForm& form = *found;
    const std::int64_t at = e.address + kBase;
    const std::int64_t length = form.length + (e.type == 2 ? e.length : 0);
    // Since copied starts at the end of the header, this also refuses an address inside the
    // header, besides entries that overlap or go backwards.
    if (at < static_cast<std::int64_t>(copied) ||
        at + length > static_cast<std::int64_t>(original.size())) {
      return std::nullopt;
    }
    const auto start = static_cast<std::size_t>(at);
    built.append(original.substr(copied, start - copied));
    if (e.type == 2) {
      if (!fits16(static_cast<std::int64_t>(e.text.size()))) return std::nullopt;
      built += original[start];
      built.append(2, '\0');
      put16(built, built.size() - 2, static_cast<std::uint32_t>(e.text.size()));
      built += e.text;
      built += original[start + 3 + static_cast<std::size_t>(e.length)];
      // The difference may be negative: "Hello" replaced by "Hi" adds -3.
      growth += static_cast<std::int64_t>(e.text.size()) - e.length;
    } else {
      const std::size_t here = built.size();
      built.append(original.substr(start, static_cast<std::size_t>(length)));
      const std::pair<int, std::int32_t> fields[] = {
          {form.offsetAt, e.offset}, {form.routineAt, e.routine}, {form.spanAt, e.span}};
      for (const auto& [where, value] : fields) {
        // A negative position means that this form has no such field.
        if (where < 0) continue;
        if (!fits16(value)) return std::nullopt;
        put16(built, here + static_cast<std::size_t>(where), static_cast<std::uint32_t>(value));
      }
    }
    copied = start + static_cast<std::size_t>(length);
  }
  built.append(original.substr(copied));
  // A negative growth wraps round, and the unsigned additions below wrap back: -3 becomes
  // FFFFFFFD, which takes 3 away.
  const auto delta = static_cast<std::uint32_t>(growth);
  put32(built, 0, get32(built, 0) + delta);
  put32(built, 8, get32(built, 8) + delta);
  for (std::size_t slot = 0; slot < 32; ++slot) {
    const std::size_t at = 12 + 4 * slot;
    // The slot is read from the original, so it is matched against old addresses even after other
    // slots have been rewritten. A slot holding 008E becomes 008B when the routine start at 008E
    // is listed as 008B.
    const std::uint32_t value = get32(original, at);
    for (const z4::ListingEntry& e : entries) {
      if (e.type == 1 && e.routine != e.address && static_cast<std::uint32_t>(e.address) == value) {
        put32(built, at, static_cast<std::uint32_t>(e.routine));
        break;
      }
    }
  }
  put32(built, 4, static_cast<std::uint32_t>(built.size()));
  return built;
}

}  // namespace z4test
