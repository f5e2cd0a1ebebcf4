// The quote files ECREDITS.DAT and QUOTES.DAT: their text form with every
// byte XORed with a key stream that depends only on the byte's position.
// Nothing inside a quote file is interpreted: every byte goes through the
// same rule, and the output is exactly as long as the input (but for the CRs
// of a text form saved with CR LF line ends, which are not the game's).
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace z4q {

// Key byte at position i: 00, 00, E1, then the low 8 bits of
// 32 * (i + 1 + 2ab) + (i >> 1) with a = bits 6-7 and b = bits 0-5 of i.
std::uint8_t keyByte(std::uint32_t position);

// Quote file to text form.
std::string descramble(std::string_view quote);

// Text form to quote file: a line feed becomes a zero byte before the XOR.
std::string scramble(std::string_view text);

// A text with CR LF line ends as the same text with LF line ends.
std::string withoutCrsBeforeLineFeeds(std::string_view text);

// The output name: everything after the first '.' of the file-name part is
// replaced by `ending`. Nothing when the file-name part holds no '.'.
std::optional<std::string> outputNameFor(std::string_view input, std::string_view ending);

enum class Direction { kExtract, kCreate };

// Converts the file `name`; on success returns the name written.
std::optional<std::string> convertFile(const std::string& name, Direction direction,
                                       std::ostream& out);

void printUsage(std::ostream& out);

// The whole program: the arguments after the command name.
int runCommandLine(const std::vector<std::string>& args, std::ostream& out);

}  // namespace z4q
