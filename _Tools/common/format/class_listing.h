// The listing of a class file: which of its scanned entries a listing
// carries and as what (jumps that leave the class retyped as 8 or 9), and
// the listing file's bytes, proven to read back as those very entries.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "format/listing.h"
#include "support/outcome.h"

namespace z4 {

// The listing of scanned entries as the decompile tool writes it, the
// listing file's bytes: every entry the jump-range check lists, in table
// order, jumps that leave the class retyped as 8 or 9. The check's reports
// are its messages; it is refused when the listing would not read back the
// same. The entries are its own: a caller done with them moves them in.
Outcome<std::string> formatDecompiledListing(EntryTable entries, std::int32_t classSize,
                                             std::string_view className);

// What the decompile tool lists of the class file's bytes, read back as a
// listing reader takes it, or the reason it cannot be listed; in memory. It
// has no messages: the reports of the scan and the jump-range check about
// the class itself are z4dec's to print.
Outcome<EntryTable> listClass(std::string_view classBytes, std::string_view className);

}  // namespace z4
