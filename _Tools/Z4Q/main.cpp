/*
 * Passes the arguments after the program name to runCommandLine and returns its status.
 */
#include <iostream>
#include <string>
#include <vector>

#include "quote_tool.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const int status = z4q::runCommandLine(args, std::cout);
  std::cout.flush();
  return status;
}
