// What a stage of the tools makes of its input: a value, or the refusal that
// stands in for it, and the messages it has to say either way. Every stage
// of the chain (reading a listing, scanning a class, checking its numbers,
// recalculating, resolving calls into other classes, rebuilding, proving
// where the jumps land) gives one, so that every tool prints and decides the
// same way: it prints the messages and then the refusal (`report`), and it
// uses the value only when the outcome is ok.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace z4 {

// What a refusal says when a stage refused without saying why: an outcome
// that refuses is never taken for one that is ok.
inline constexpr std::string_view kUnstatedRefusal =
    "Error: the tool refused without saying why; this is a fault of the tool, please report it.\n";

// [[nodiscard]] because a stage's refusal that nobody looks at is a file
// written that was never proven right.
template <typename T>
struct [[nodiscard]] Outcome {
  T value{};             // meaningful only when ok()
  std::string messages;  // warnings and notes, in the order they arose
  std::string refusal;   // why there is no value; empty when there is one

  bool ok() const { return refusal.empty(); }

  // What a tool prints of the outcome.
  std::string report() const { return messages + refusal; }

  // A message in its place among the others: once the stage has refused,
  // what it says goes on after the refusal, so that the report keeps the
  // order in which things were found.
  void say(std::string_view text) { (ok() ? messages : refusal) += text; }
  // A refusal, after any refusal found before it; an empty text still
  // refuses, with kUnstatedRefusal.
  void refuse(std::string_view text) { refusal += text.empty() ? kUnstatedRefusal : text; }
  // The refusal of an earlier stage, if it refused: a stage that goes on
  // from another keeps its verdict.
  template <typename U>
  void refuseAsIn(const Outcome<U>& earlier) {
    refusal += earlier.refusal;
  }

  // The same refusal and messages for a stage whose value is of another
  // kind: a later stage that stops on an earlier one's refusal.
  template <typename U>
  static Outcome carrying(Outcome<U> earlier) {
    Outcome outcome;
    outcome.messages = std::move(earlier.messages);
    outcome.refusal = std::move(earlier.refusal);
    return outcome;
  }
};

// The outcome of a stage that makes no value of its own: a check, a write.
struct Nothing {};
using Check = Outcome<Nothing>;

}  // namespace z4
