/*
 * Hands the arguments and z4dec's progress line forms to z4::runProgram.
 */
#include "dec_tool.h"

int main(int argc, char** argv) {
  return z4::runProgram(argc, argv, z4dec::kProgressLines, z4dec::runCommandLine);
}
