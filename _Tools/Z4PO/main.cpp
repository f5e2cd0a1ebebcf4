/*
 * Runs runCommandLine through z4::runProgram, whose result is the exit status.
 */
#include "po_tool.h"

int main(int argc, char** argv) {
  return z4::runProgram(argc, argv, z4po::kProgressLines, z4po::runCommandLine);
}
