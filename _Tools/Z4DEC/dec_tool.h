// The decompile tool z4dec: class file nnnn.cls to listing nnnn.txt, for
// one class or for every class of index.txt; the listing itself is made by
// the class listing stage of the shared library.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/quiet_output.h"

namespace z4dec {

// Scans one class file and writes its listing, keeping an edited listing
// as a numbered backup, printing every report. Returns 0, or 1 when the
// class is refused or a file cannot be read or written.
int decompileClass(const std::string& className, const std::string& listingName, std::ostream& out);

// The batch run over index.txt in the current folder, ending with its
// summary line; returns the exit status.
int decompileAll(std::ostream& out);

void printUsage(std::ostream& out);

// The lines that -q leaves out.
inline constexpr z4::LineForm kProgressLines[] = {
    {"Class *... Done.", true},
    {"JMP or JNE shifting is: [0000]."},
    {"JMP or JNE shifting ADRESSES file at: [*] by *[*]."},
};

// The whole program: the arguments after the command name.
int runCommandLine(const std::vector<std::string>& args, std::ostream& out);

}  // namespace z4dec
