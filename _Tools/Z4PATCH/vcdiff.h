// Binary deltas in the VCDIFF form (RFC 3284): a header without secondary
// compression, custom code table or application data, then windows whose
// source segment is part of the original file. Instructions use the
// default code table, its combined ADD+COPY and COPY+ADD codes, and the
// default address caches (four near, three times 256 same), so that any
// VCDIFF decoder reads what encodeDelta writes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/outcome.h"

namespace z4patch {

// The delta that turns `source` into `target`.
std::string encodeDelta(std::string_view source, std::string_view target);

// The target the `delta` makes of `source`, refused (naming what is wrong)
// when the delta is not a VCDIFF this decoder reads, reaches outside its
// source or its data, or makes more than `maximumSize` bytes.
z4::Outcome<std::string> decodeDelta(std::string_view delta, std::string_view source,
                                     std::uint64_t maximumSize);

// The VCDIFF integer form: seven bits a byte, most significant first, the
// high bit set on every byte but the last.
void appendInteger(std::string& out, std::uint64_t value);
// Reads one at `at`, moving past it; nothing when it runs past the end or
// beyond 64 bits.
bool readInteger(std::string_view bytes, std::size_t& at, std::uint64_t& value);

}  // namespace z4patch
