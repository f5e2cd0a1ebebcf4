#include "game_check.h"

#include <gtest/gtest.h>

#include "class_builder.h"
#include "files.h"

namespace z4test {
namespace {

// Class 0044: a string of `text`, then a routine that class 0045 calls and
// spawns over to the end of the code.
std::string callee(const std::string& text) {
  ClassBuilder b;
  b.routineStart().string(text).routineStart(1).raw({0x08, 0x00, 0x01});
  return b.slot(0, 0x80).build();
}

// Class 0045, calling and spawning the routine at `routine` of class 0044
// (and one class that is not in the folder).
std::string caller(std::uint16_t routine, std::uint16_t span) {
  ClassBuilder b;
  b.routineStart().call(0x44, routine).spawn58(0x44, routine, span).call(0x99, 0x80);
  return b.slot(0, 0x80).build();
}

TEST(GameCheck, CallsBetweenClassesLandOnTheCalleeAsShipped) {
  // The callee's routine moves from 008A to 008F; its span (2 + 3 bytes)
  // ends at the end of the code.
  const std::string before = callee("Door");
  const std::string after = callee("Door open");
  Game game = {{0x44, {before, after, TextsByAddress{{0x82, "Door open"}}, {0x82}}},
               {0x45, {caller(0x8A, 5), caller(0x8F, 5), std::nullopt, {}}}};
  GameCounts counts;
  EXPECT_EQ(gameFault(game, counts), "");
  EXPECT_EQ(counts.crossCalls, 1);
  EXPECT_EQ(counts.crossSpawns, 1);
  EXPECT_EQ(counts.crossSpanEnds, 1);
  EXPECT_EQ(counts.outsideFolder, 1);
  // The caller shipped as it was: its calls miss the moved routine.
  game[0x45].shipped = game[0x45].original;
  EXPECT_EQ(gameFault(game, counts),
            "class 0045: the call at 0082 into class 0044 names 008A where 008F was expected");
  // A span that did not follow the callee's end.
  game[0x45].shipped = caller(0x8F, 0);
  EXPECT_EQ(gameFault(game, counts),
            "class 0045: the spawn at 0087 into class 0044's span end "
            "names 008F where 0094 was expected");
  // The callee's text is not the listing's.
  game[0x45].shipped = caller(0x8F, 5);
  game[0x44].texts = TextsByAddress{{0x82, "Door shut"}};
  EXPECT_EQ(gameFault(game, counts),
            "class 0044: the text of the instruction at 0082 is not the listing's");
}

TEST(GameCheck, ReadsEachClassAsShipped) {
  TempDir dir;
  dir.write("0044.cls", callee("Door"));
  dir.write("0044.cls.new", callee("Door open"));
  dir.write("0045.cls", caller(0x8A, 5));
  dir.write("0045.txt", "not a class");
  z4::ListingEntry text;
  text.type = z4::kString;
  text.address = 0x82;
  text.text = "Door open";
  const Game game = readGame(dir.path(), {{0x44, {text}}});
  ASSERT_EQ(game.size(), 2U);
  EXPECT_EQ(game.at(0x44).shipped, callee("Door open"));
  EXPECT_EQ(game.at(0x45).shipped, game.at(0x45).original);
  EXPECT_EQ(game.at(0x44).texts, TextsByAddress({{0x82, "Door open"}}));
  EXPECT_EQ(game.at(0x44).listed, std::set<std::int32_t>{0x82});
  EXPECT_FALSE(game.at(0x45).texts.has_value());
  GameCounts counts;
  EXPECT_NE(gameFault(game, counts), "");
}

}  // namespace
}  // namespace z4test
