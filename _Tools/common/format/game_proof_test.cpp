// The check of the transfers between the classes of a game.
#include "format/game_proof.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "support/numbers.h"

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

// A class of the game whose own map moves what lies after a string at
// 0x82 by `growth`, with its transfers.
ShippedClass shippedWith(std::int32_t number, std::int64_t growth, std::vector<Transfer> external) {
  const std::string name = z4::hex(number) + ".cls";
  ShippedClass c{number, name, name + ".new", {}, true};
  c.proof.map.addChangedString(0x82, 2, 2 + growth);
  c.proof.map.setEnds(0xA0, 0xA0 + growth);
  c.proof.external = std::move(external);
  return c;
}

// A built class whose transfer does not land is refused and ships as it
// did; then each built class that called its new addresses, down the
// chain; a class not built this run is never refused by it.
TEST(GameProof, RefusalsGoDownTheChainOfBuiltCallers) {
  Game game;
  const std::size_t callee = game.add(shippedWith(0x45, 7, {}));
  // 0044 still aims at 0045's old routine; 0046 and 0047 at 0044's new one.
  const std::size_t stale =
      game.add(shippedWith(0x44, 6, {{0x80, 0x8B, 0x8B, 0x45, Transfer::Kind::kCall}}));
  const std::size_t chained =
      game.add(shippedWith(0x46, 0, {{0x84, 0x8D, 0x93, 0x44, Transfer::Kind::kSpawn}}));
  const std::size_t notBuilt =
      game.add(shippedWith(0x47, 0, {{0x84, 0x8D, 0x93, 0x44, Transfer::Kind::kCall}}));
  const std::size_t fine =
      game.add(shippedWith(0x48, 0, {{0x80, 0x8B, 0x92, 0x45, Transfer::Kind::kCall}}));
  std::vector<bool> built(game.size(), true);
  built[callee] = false;
  built[notBuilt] = false;
  std::vector<std::string> told;
  const auto asBefore = [](const ShippedClass& c) {
    ShippedClass before = c;
    z4::shipOriginal(before);
    return before;
  };
  const auto refusals =
      z4::refuseWhatDoesNotLand(game, built, asBefore, [&](const z4::LandingRefusal& r) {
        told.push_back(game.at(r.at).shippedName + ": " + z4::describeMisLanding(game, r.fault));
      });
  ASSERT_EQ(refusals.size(), 2u);
  EXPECT_EQ(refusals[0].at, stale);
  EXPECT_EQ(refusals[1].at, chained);
  // Told while the refused class still ships as built.
  EXPECT_EQ(told, (std::vector<std::string>{
                      "0044.cls.new: the call at [0080] lands at 0045:008B, but what it reached in "
                      "0045.cls (0045:008B) is at 0045:0092 in 0045.cls.new",
                      "0046.cls.new: the spawn at [0084] lands at 0044:0093, but what it reached "
                      "in 0044.cls (0044:008D) is at 0044:008D in 0044.cls"}));
  EXPECT_EQ(game.at(stale).shippedName, "0044.cls");
  EXPECT_EQ(game.at(chained).shippedName, "0046.cls");
  EXPECT_EQ(game.at(notBuilt).shippedName, "0047.cls.new");
  EXPECT_EQ(z4::misLandings(game, notBuilt, true).size(), 1u);
  EXPECT_TRUE(z4::misLandings(game, fine, true).empty());
}

// What to run for a transfer that does not land, as the folder's listings
// tell it.
TEST(GameProof, AdviceComesFromTheListingsOfTheFolder) {
  struct Case {
    const char* name;
    std::int32_t oldTarget;  // where the call aimed in the original game
    bool callerBuilt;
    bool calleeBuilt;
    std::map<std::string, std::string> files;
    std::string advice;  // with D/ for the folder
  };
  const Case cases[] = {
      {"into a changed text",
       0x86,
       false,
       false,
       {},
       "keep that text as it was, or aim the call "
       "elsewhere"},
      {"the caller's listing aims right",
       0x8B,
       false,
       false,
       {{"0044.txt.new", "05|0080|0045:0092\n"}},
       "run z4comp D/0044.txt.new"},
      {"the callee's listing keeps the target",
       0x8B,
       true,
       false,
       {{"0044.txt.new", "05|0080|0045:0092\n"}, {"0045.txt.new", "02|0082|0005|Hello\n"}},
       "run z4comp D/0045.txt.new"},
      {"both built, no listing",
       0x8B,
       true,
       true,
       {{"0045.txt.new", "02|0082|0005|Hello\n"}},
       "run z4dec D/0044.cls; z4calc -c D/0044.txt -l; z4comp D/0044.txt.new"},
      {"both built, a listing",
       0x8B,
       true,
       true,
       {{"0044.txt", "05|0080|0045:008B\n"}},
       "run z4calc -c D/0044.txt -l; z4comp D/0044.txt.new"},
  };
  for (const Case& c : cases) {
    const std::string d = "game";
    const z4::FolderLookup folder{[&](const std::string& name) -> std::optional<std::string> {
                                    const auto found = c.files.find(name.substr(d.size() + 1));
                                    if (name.rfind(d + "/", 0) != 0 || found == c.files.end())
                                      return std::nullopt;
                                    return found->second;
                                  },
                                  [&](const std::string& name) {
                                    return name.rfind(d + "/", 0) == 0 &&
                                           c.files.count(name.substr(d.size() + 1)) != 0;
                                  }};
    Game game;
    ShippedClass callee{0x45, d + "/0045.cls", d + "/0045.cls.new", {}, true};
    callee.proof.map.addChangedString(0x82, 5, 12);
    callee.proof.map.setEnds(0x90, 0x97);
    game.add(callee);
    ShippedClass caller{0x44, d + "/0044.cls", d + "/0044.cls.new", {}, true};
    caller.proof.map = AddressMap::identity(0xA0);
    caller.proof.external = {{0x80, c.oldTarget, c.oldTarget, 0x45, Transfer::Kind::kCall}};
    const std::size_t at = game.add(caller);
    const auto faults = z4::misLandings(game, at, true);
    ASSERT_EQ(faults.size(), 1u) << c.name;
    std::string advice = c.advice;
    for (std::size_t p = advice.find("D/"); p != std::string::npos; p = advice.find("D/", p)) {
      advice.replace(p, 1, d);
      p += d.size();
    }
    EXPECT_EQ(
        z4::adviceFor(game, faults[0], caller.className, c.callerBuilt, c.calleeBuilt, folder),
        advice)
        << c.name;
  }
}

// What a batch run says of the game besides its builds: the warnings of
// calls out of the game, the error of a class that ships as it was, never of
// one built this run, and the classes the folder lacks, each once.
TEST(GameProof, WhatABatchRunCannotMend) {
  Game game;
  game.add(shippedWith(0x45, 3, {}));
  game.add(shippedWith(0x44, 0,
                       {{0x80, 0x8B, 0x8B, 0x45, Transfer::Kind::kCall},
                        {0x84, 0x80, 0x80, 0x99, Transfer::Kind::kCall},
                        {0x88, 0x80, 0x80, 0x98, Transfer::Kind::kSpawn},
                        {0x8C, 0x84, 0x84, 0x99, Transfer::Kind::kCall}}));
  game.add(shippedWith(0x46, 0, {{0x80, 0x80, 0x80, 0x99, Transfer::Kind::kCall}}));
  const z4::FolderLookup none{[](const std::string&) { return std::optional<std::string>(); },
                              [](const std::string&) { return false; }};
  const std::string error =
      "Error: 0044.cls.new: the call at [0080] lands at 0045:008B, but what it reached in "
      "0045.cls (0045:008B) is at 0045:008E in 0045.cls.new: run z4dec 0044.cls; z4calc -c "
      "0044.txt -l; z4comp 0044.txt.new.\n";
  struct Case {
    const char* name;
    std::vector<bool> compiled;
    std::vector<bool> built;
    std::string callerError;
  };
  const Case cases[] = {
      {"nothing built", {false, false, false}, {false, false, false}, error},
      {"the caller built", {false, true, false}, {false, true, false}, ""},
  };
  for (const Case& c : cases) {
    const z4::UnmendedGame said = z4::whatTheRunCannotMend(game, c.compiled, c.built, none);
    ASSERT_EQ(said.errors.size(), 3u) << c.name;
    EXPECT_EQ(said.errors[0], "") << c.name;
    EXPECT_EQ(said.errors[1], c.callerError) << c.name;
    EXPECT_EQ(said.errors[2], "") << c.name;
    EXPECT_EQ(said.warnings[0], "") << c.name;
    EXPECT_EQ(said.warnings[1],
              "Warning: 0044.cls.new: the call at [0084] goes into class 0099, which is not in "
              "the folder; it is not proven.\nWarning: 0044.cls.new: the spawn at [0088] goes "
              "into class 0098, which is not in the folder; it is not proven.\n")
        << c.name;
    EXPECT_EQ(said.absent,
              "2 classes called into but not in the folder (0098, 0099); calls into them are "
              "not proven.\n")
        << c.name;
  }
}

// The refusal of a class built this run whose call does not land says what
// to do, by what the callee is.
TEST(GameProof, ABatchLandingRefusalSaysWhatToDo) {
  Game game;
  game.add(shippedWith(0x45, 3, {}));
  game.add(shippedWith(0x44, 0,
                       {{0x80, 0x8B, 0x8B, 0x45, Transfer::Kind::kCall},
                        {0x84, 0x85, 0x85, 0x45, Transfer::Kind::kCall}}));
  const auto faults = z4::misLandings(game, 1, false);
  ASSERT_EQ(faults.size(), 2u);
  const std::string head =
      "Error: listing 0044.txt.new, class 0044.cls: the call at [0080] "
      "lands at 0045:008B, but what it reached in 0045.cls (0045:008B) is "
      "at 0045:008E in 0045.cls.new; ";
  EXPECT_EQ(z4::batchLandingRefusal(game, {1, faults[0]}, false),
            head +
                "recalculate it against the classes as they ship: z4calc -c 0044.txt -l (or "
                "z4calc -a). No class file written.\n");
  EXPECT_EQ(z4::batchLandingRefusal(game, {1, faults[0]}, true),
            head +
                "0045 is refused and ships as 0045.cls.new: once it compiles, run z4comp -a "
                "again. No class file written.\n");
  const std::string changed = z4::batchLandingRefusal(game, {1, faults[1]}, true);
  EXPECT_NE(changed.find("; keep that text as it was, or aim the call elsewhere. No class file "
                         "written.\n"),
            std::string::npos)
      << changed;
}

}  // namespace
