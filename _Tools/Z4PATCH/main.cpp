#include "cli/quiet_output.h"
#include "patch_tool.h"

int main(int argc, char** argv) {
  // Every line z4patch prints is a warning, an error or the run's summary.
  return z4::runProgram(argc, argv, {}, z4patch::runCommandLine);
}
