#include "support/outcome.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "cli/quiet_output.h"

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

// Carrying keeps the words and the verdict but no value: the later stage's
// value is its own to give.
TEST(Outcome, ALaterStageCarriesAnEarlierOnesWords) {
  Outcome<std::string> earlier;
  earlier.give("made");
  earlier.say("note\n");
  earlier.refuse("refused\n");
  const auto later = Outcome<int>::carrying(earlier);
  EXPECT_FALSE(later.ok());
  EXPECT_FALSE(later.hasValue());
  EXPECT_EQ(later.report(), "note\nrefused\n");
  EXPECT_THROW((void)later.value(), std::logic_error);

  Outcome<std::string> fine;
  fine.give("made");
  fine.say("note\n");
  auto fromFine = Outcome<int>::carrying(std::move(fine));
  EXPECT_TRUE(fromFine.ok());
  EXPECT_FALSE(fromFine.hasValue());
  EXPECT_EQ(fromFine.report(), "note\n");
  EXPECT_THROW((void)fromFine.value(), std::logic_error);
  fromFine.give(7);
  EXPECT_EQ(fromFine.value(), 7);
}

// A value is read only once a stage gave it and while nothing refused it:
// never a default that no stage made.
TEST(Outcome, TheValueIsReadOnlyWhereAStageGaveItAndNothingRefused) {
  Outcome<int> never;
  EXPECT_TRUE(never.ok());
  EXPECT_FALSE(never.hasValue());
  EXPECT_THROW((void)never.value(), std::logic_error);
  EXPECT_THROW((void)std::as_const(never).value(), std::logic_error);
  EXPECT_THROW((void)never.valueEvenIfRefused(), std::logic_error);

  Outcome<std::string> given;
  given.give("abc");
  EXPECT_TRUE(given.hasValue());
  EXPECT_EQ(given.value(), "abc");
  given.value() += "d";  // a stage may go on building what it gave
  EXPECT_EQ(std::as_const(given).value(), "abcd");
  EXPECT_EQ(given.emplace(3, 'x'), "xxx");  // a new value replaces the one before
  EXPECT_EQ(std::move(given).value(), "xxx");

  Outcome<std::string> refusedFirst;
  refusedFirst.refuse("Error: a\n");
  EXPECT_THROW((void)refusedFirst.value(), std::logic_error);
  refusedFirst.give("late");
  EXPECT_FALSE(refusedFirst.hasValue());
  EXPECT_THROW((void)refusedFirst.value(), std::logic_error);

  // Refused after it gave: the value stays out of reach of value(), and
  // only the explicit accessor shows what the stage had made.
  Outcome<std::string> refusedAfter;
  refusedAfter.give("partial");
  refusedAfter.refuse("");
  EXPECT_THROW((void)refusedAfter.value(), std::logic_error);
  EXPECT_THROW((void)std::move(refusedAfter).value(), std::logic_error);
  EXPECT_EQ(refusedAfter.valueEvenIfRefused(), "partial");
}

// A check has no value to give: it is ok until it refuses.
TEST(Outcome, ACheckIsOkUntilItRefuses) {
  Check check;
  EXPECT_TRUE(check.ok());
  EXPECT_FALSE(check.hasValue());
  check.say("Warning: a\n");
  EXPECT_TRUE(check.ok());
  check.refuse("Error: b\n");
  EXPECT_FALSE(check.ok());
}

// A tool that reads a value no stage gave says so as a fault of the tool,
// after what it printed before, and ends with status 1, with or without -q.
TEST(Outcome, AToolThatReadsAMissingValueReportsAFault) {
  const CommandLineRun faulty = [](const std::vector<std::string>&, std::ostream& out) {
    out << "Warning: before\n";
    const Outcome<int> never;
    return never.value();
  };
  for (const bool quiet : {false, true}) {
    char program[] = "z4test";
    char q[] = "-q";
    char* argv[] = {program, q};
    testing::internal::CaptureStdout();
    const int status = runProgram(quiet ? 2 : 1, argv, {}, faulty);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Warning: before\nError: the tool read a value that no stage gave; this is a fault "
              "of the tool, please report it.\n")
        << quiet;
    EXPECT_EQ(status, 1) << quiet;
  }
}

}  // namespace
}  // namespace z4
