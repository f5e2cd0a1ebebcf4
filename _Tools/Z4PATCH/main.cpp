#include <iostream>
#include <string>
#include <vector>

#include "patch_tool.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const int status = z4patch::runCommandLine(args, std::cout);
  std::cout.flush();
  return status;
}
