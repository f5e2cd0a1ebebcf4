// The recalculate tool: edited listing nnnn.txt to recalculated listing
// nnnn.txt.new, for one class (-c, with -l also following calls and spawns
// into other classes) or for every class of index.txt (-a, in two passes).
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "cli/quiet_output.h"

namespace z4calc {

// The single-class runs: "-c NAME" (withExternal false) and "-c NAME -l".
// Returns the exit status: 0 when the recalculated listing was written.
int recalculateOne(const std::string& listingName, bool withExternal, std::ostream& out);

// The batch run over index.txt, ending with its summary line; returns the
// exit status. It stages every listing and puts them in place (and removes
// the earlier results of the classes it refused) only at its end.
int recalculateAll(std::ostream& out);

void printUsage(std::ostream& out);

// The lines that -q leaves out.
inline constexpr z4::LineForm kProgressLines[] = {
    {"Partial proccess done for * class file.", true},
    {"Full proccess done for * class file.", true},
    {"External proccess done for * class file.", true},
    {"EXTERNAL: Class *... No exists."},
};

// The whole program: the arguments after the command name.
int runCommandLine(const std::vector<std::string>& args, std::ostream& out);

}  // namespace z4calc
