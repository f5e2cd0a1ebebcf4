// The compile tool: the original class nnnn.cls and its recalculated
// listing nnnn.txt.new give nnnn.cls.new, for one listing or for every class
// of index.txt (-a).
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "cli/quiet_output.h"

namespace z4comp {

void printUsage(std::ostream& out);

// The lines that -q leaves out.
inline constexpr z4::LineForm kProgressLines[] = {
    {"Compiled * new class file... Done!", true},
};

// The whole program: the arguments after the command name.
int runCommandLine(const std::vector<std::string>& args, std::ostream& out);

}  // namespace z4comp
