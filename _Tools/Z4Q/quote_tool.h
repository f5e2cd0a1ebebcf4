// The quote tool z4q: a quote file (ECREDITS.DAT, QUOTES.DAT) to its text
// form and back. The format itself is common's (quote_file.h).
//
//   z4q -x QUOTES.DAT   writes QUOTES.txt
//   z4q -c QUOTES.txt   writes QUOTES.DAT.new
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/quiet_output.h"

namespace z4q {

enum class Direction { kExtract, kCreate };

// Converts the file `name`; on success returns the name written.
std::optional<std::string> convertFile(const std::string& name, Direction direction,
                                       std::ostream& out);

void printUsage(std::ostream& out);

// The lines that -q leaves out.
inline constexpr z4::LineForm kProgressLines[] = {
    {"Dequote of text from *... Completed.", true},
    {"Quote of * .DAT file... Completed.", true},
};

// The whole program: the arguments after the command name.
int runCommandLine(const std::vector<std::string>& args, std::ostream& out);

}  // namespace z4q
