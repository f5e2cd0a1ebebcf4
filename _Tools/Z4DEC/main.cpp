/*
 * Turns the process arguments into strings for runCommandLine, whose result becomes the exit
 * status.
 */
#include <iostream>
#include <string>
#include <vector>

#include "dec_tool.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const int status = z4dec::runCommandLine(args, std::cout);
  std::cout.flush();
  return status;
}
