#include "sample_game.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "files.h"

namespace z4sample {
namespace {

// The bundled folder is what the generator makes, byte for byte.
TEST(SampleGame, BundledFolderIsTheGeneratorsOutput) {
  std::map<std::string, std::string> bundled;
  for (const auto& item : std::filesystem::directory_iterator(Z4SAMPLE_DIR)) {
    bundled[item.path().filename().string()] = z4test::readFileBytes(item.path());
  }
  EXPECT_EQ(bundled, sampleGame());
}

}  // namespace
}  // namespace z4sample
