#include "support/outcome.h"

#include <gtest/gtest.h>

#include <string>

namespace z4 {
namespace {

// The report keeps the order in which a stage found things: what it says
// after refusing goes on after the refusal, not before it.
TEST(Outcome, ReportsInTheOrderThingsWereFound) {
  Outcome<int> outcome;
  outcome.say("Warning: a\n");
  EXPECT_TRUE(outcome.ok());
  outcome.refuse("Error: b\n");
  outcome.say("Warning: c\n");
  outcome.refuse("Error: d\n");
  EXPECT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.messages, "Warning: a\n");
  EXPECT_EQ(outcome.refusal, "Error: b\nWarning: c\nError: d\n");
  EXPECT_EQ(outcome.report(), "Warning: a\nError: b\nWarning: c\nError: d\n");
}

// A stage that refuses without a reason is still refused: an empty text must
// not let an unproven value pass as ok.
TEST(Outcome, AnEmptyRefusalStillRefuses) {
  Check check;
  check.refuse("");
  EXPECT_FALSE(check.ok());
  EXPECT_EQ(check.report(),
            "Error: the tool refused without saying why; this is a fault of the tool, please "
            "report it.\n");
}

// Going on from an earlier stage keeps its verdict: ok stays ok, a refusal
// stays that refusal, word for word.
TEST(Outcome, AStageKeepsTheVerdictOfTheOneBefore) {
  Outcome<int> fine;
  Outcome<int> refused;
  refused.refuse("Error: b\n");
  Check fromFine;
  fromFine.refuseAsIn(fine);
  EXPECT_TRUE(fromFine.ok());
  EXPECT_EQ(fromFine.report(), "");
  Check fromRefused;
  fromRefused.say("Warning: a\n");
  fromRefused.refuseAsIn(refused);
  EXPECT_FALSE(fromRefused.ok());
  EXPECT_EQ(fromRefused.report(), "Warning: a\nError: b\n");
}

TEST(Outcome, ALaterStageCarriesAnEarlierOnesWords) {
  Outcome<std::string> earlier;
  earlier.say("note\n");
  earlier.refuse("refused\n");
  const auto later = Outcome<int>::carrying(earlier);
  EXPECT_FALSE(later.ok());
  EXPECT_EQ(later.report(), "note\nrefused\n");
  EXPECT_EQ(later.value, 0);
}

}  // namespace
}  // namespace z4
