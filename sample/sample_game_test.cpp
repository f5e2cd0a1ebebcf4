#include "sample_game.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "files.h"
#include "generator.h"

namespace z4sample {
namespace {

// The bundled folder is what the generator makes, byte for byte.
TEST(SampleGame, BundledFolderIsTheGeneratorsOutput) {
  std::map<std::string, std::string> bundled;
  for (const auto& item : std::filesystem::directory_iterator(Z4SAMPLE_DIR)) {
    bundled[item.path().filename().string()] = z4test::readFileBytes(item.path());
  }
  // Whole maps are compared, so a missing or extra file fails too.
  EXPECT_EQ(bundled, sampleGame());
}

// The empty string takes no turn: Door grows, Closed is cut from 6 to 3 characters, x grows.
TEST(EditListing, GrowsAndShrinksStringsButNoEmptyOne) {
  EXPECT_EQ(editListing("01|0080|0080\n02|0082|0004|Door\n02|0089|0000|\n02|008D|0006|Closed\n"
                        "02|0097|0001|x\n"),
            "01|0080|0080\n02|0082|0004|Door Caf# ~ ^!\n02|0089|0000|\n02|008D|0006|Clo\n"
            "02|0097|0001|x Caf# ~ ^!\n");
}

// A file that is no listing (a user's broken edit) is left as it is by both
// edits, which the bench and the tests run over whole folders.
TEST(EditListing, WhatIsNoListingIsLeftAlone) {
  for (const char* text : {"garbage\n", "02|0082|0004\n"}) {
    EXPECT_EQ(editListing(text), text);
    EXPECT_EQ(z4gen::editListingRandomly(text, 1), text);
  }
}

}  // namespace
}  // namespace z4sample
