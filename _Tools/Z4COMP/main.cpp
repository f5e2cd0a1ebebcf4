/*
 * Hands runProgram the arguments, progress lines and command handler, and returns its result.
 */
#include "comp_tool.h"

int main(int argc, char** argv) {
  return z4::runProgram(argc, argv, z4comp::kProgressLines, z4comp::runCommandLine);
}
