/*
 * Hands the arguments to the shared runner, with runCommandLine as the work.
 */
#include "recalc_tool.h"

int main(int argc, char** argv) {
  return z4::runProgram(argc, argv, z4calc::kProgressLines, z4calc::runCommandLine);
}
