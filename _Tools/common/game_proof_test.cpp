// The check of the transfers between the classes of a game.
#include "game_proof.h"

#include <gtest/gtest.h>

#include <string>

#include "numbers.h"

namespace {

using z4::AddressMap;
using z4::Game;
using z4::Landing;
using z4::ShippedClass;
using z4::Transfer;

// The check of transfers between classes against their callees' maps.
TEST(GameProof, TransfersLandByTheCalleesMap) {
  Game game;
  ShippedClass callee{0x45, "0045.cls", "0045.cls.new", {}, true};
  callee.proof.map.addChangedString(0x82, 5, 12);  // text 0085-0089, terminator 008A
  callee.proof.map.setEnds(0x90, 0x97);
  const std::size_t calleeAt = game.add(callee);
  ShippedClass caller{0x44, "0044.cls", "0044.cls.new", {}, true};
  caller.proof.map = AddressMap::identity(0xA0);
  caller.proof.external = {
      {0x80, 0x8B, 0x92, 0x45, Transfer::Kind::kCall},     // lands
      {0x85, 0x8B, 0x8B, 0x45, Transfer::Kind::kSpawn},    // not moved
      {0x85, 0x86, 0x8D, 0x45, Transfer::Kind::kSpanEnd},  // into the changed text
      {0x8A, 0x82, 0x82, 0x45, Transfer::Kind::kCall},     // the string's opcode stays
      {0x8F, 0x300, 0x1, 0x45, Transfer::Kind::kCall},     // outside the code
      {0x90, 0x80, 0x80, 0x99, Transfer::Kind::kCall},     // not in the game
      {0x95, 0x90, 0x90, 0x99, Transfer::Kind::kSpawn},
  };
  const std::size_t callerAt = game.add(caller);

  const auto faults = z4::misLandings(game, callerAt, false);
  ASSERT_EQ(faults.size(), 2u);
  EXPECT_EQ(faults[0].transfer.at, 0x85);
  EXPECT_EQ(faults[0].landing.address, 0x92);
  EXPECT_FALSE(z4::reachesChangedText(faults[0]));
  EXPECT_EQ(z4::describeMisLanding(game, faults[0]),
            "the spawn at [0085] lands at 0045:008B, but what it reached in 0045.cls (0045:008B) "
            "is at 0045:0092 in 0045.cls.new");
  EXPECT_TRUE(z4::reachesChangedText(faults[1]));
  EXPECT_EQ(z4::describeMisLanding(game, faults[1]),
            "the span of the spawn at [0085] ends at 0045:008D, but what it reached in 0045.cls "
            "(0045:0086) is inside the text of the string at [0082], which changed in "
            "0045.cls.new");
  EXPECT_EQ(z4::misLandings(game, callerAt, true).size(), 1u);
  const auto absent = z4::transfersOutOfTheGame(game, callerAt);
  ASSERT_EQ(absent.size(), 1u);
  EXPECT_EQ(absent[0].at, 0x90);

  // The callee refused: it ships as its original, and only what still aims
  // at the old addresses lands.
  z4::shipOriginal(game.at(calleeAt));
  const auto refused = z4::misLandings(game, callerAt, false);
  ASSERT_EQ(refused.size(), 2u);
  EXPECT_EQ(refused[0].transfer.at, 0x80);
  EXPECT_EQ(refused[1].transfer.oldTarget, 0x86);
  EXPECT_EQ(refused[1].landing.where, Landing::Where::kMoved);
  // A callee whose map is not known proves nothing into it.
  game.at(calleeAt).proven = false;
  EXPECT_TRUE(z4::misLandings(game, callerAt, false).empty());
}

}  // namespace
