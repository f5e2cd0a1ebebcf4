/*
 * Runs the quote tool's command line, giving runProgram the lines -q drops.
 */
#include "quote_tool.h"

int main(int argc, char** argv) {
  return z4::runProgram(argc, argv, z4q::kProgressLines, z4q::runCommandLine);
}
