// z4dec -a on worker threads gives, output, status and files byte for
// byte, what it gives pinned to one core, class after class: also where a
// later line of index.txt reads a file an earlier line writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "door_class.h"
#include "files.h"
#include "support/ordered_work.h"

namespace z4dec {
namespace {

struct Decompiled {
  z4test::RunResult result;
  std::map<std::string, std::string> files;
};

struct Case {
  const char* first;   // the class of the earlier line
  const char* second;  // the class of the later line, an output of the earlier
  const char* link;    // when set, `second` is a link to it
};

Decompiled decompileAll(const Case& c, bool oneCore) {
  const z4test::TempDir dir;
  std::string index = "Index\n-----\n";
  // Classes before the two make the workers read ahead.
  for (int n = 0; n < 12; ++n) {
    const std::string name = "01" + std::to_string(10 + n) + ".cls";
    dir.write(name, z4test::doorClass());
    index += name + ";filler\n";
  }
  index += std::string(c.first) + ";one\n" + c.second + ";two\n";
  dir.write("index.txt", index);
  dir.write(c.first, z4test::doorClass());
  // What the earlier line replaces is a class too, read early or not.
  dir.write("a.txt.cls", z4test::doorClass() + "more");
  dir.write("c.txt.cls", z4test::doorClass() + "other");
  dir.write("d.txt", z4test::doorClass());
  if (c.link != nullptr) std::filesystem::create_symlink(c.link, dir.path() / c.second);
  Decompiled run;
  run.result = oneCore ? z4test::runHostProgram(dir, "taskset", {"-c", "0", Z4DEC_PATH, "-a"})
                       : z4test::runProgram(dir, Z4DEC_PATH, {"-a"});
  run.files = dir.files();
  return run;
}

TEST(DecompileAllOnThreads, GivesWhatOneClassAfterAnotherGives) {
  if (z4test::testingWindowsPrograms() || std::system("taskset -c 0 true 2>/dev/null") != 0) {
    GTEST_SKIP() << "no taskset";
  }
  if (z4::coresAllowed() < 2) GTEST_SKIP() << "one core: no worker threads";
  const Case cases[] = {
      {"a.cls.cls", "a.txt.cls", nullptr},      // the earlier line's listing
      {"a.cls.cls", "A.TXT.CLS", nullptr},      // in another case
      {"c.cls.cls", "c.txt.cls.~1~", nullptr},  // the backup it keeps
      {"d.cls", "e.cls", "d.txt"},              // a link to its listing
  };
  for (const Case& c : cases) {
    const Decompiled inTurn = decompileAll(c, true);
    const Decompiled threaded = decompileAll(c, false);
    EXPECT_EQ(threaded.result.output, inTurn.result.output) << c.second;
    EXPECT_EQ(threaded.result.exitStatus, inTurn.result.exitStatus) << c.second;
    EXPECT_EQ(threaded.files, inTurn.files) << c.second;
  }
}

}  // namespace
}  // namespace z4dec
