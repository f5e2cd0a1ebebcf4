// A class rebuilt from its original and a listing by the class format
// alone, written apart from the compile tool: each listed instruction
// re-encoded with the listing's numbers (a string with its new text and the
// original's terminator), every other byte copied, the two length words
// moved by the growth, every routine-table slot naming a moved routine start
// following it, the file length set. What the listing says the new class
// is, so that a fuzz target can tell a refusal the listing deserved (this
// class does not land) from one it did not.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "format/listing.h"

namespace z4test {

// Nothing when the listing cannot describe the class: an entry of no known
// type, addresses that do not rise past each instruction, an instruction
// past the end of the file, a number that does not fit in 16 bits, a class
// shorter than its header.
std::optional<std::string> buildByTheFormat(std::string_view original,
                                            const z4::EntryTable& entries);

}  // namespace z4test
