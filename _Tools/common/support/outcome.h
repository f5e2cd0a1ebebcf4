// What a stage of the tools makes of its input: a value, or the refusal that
// stands in for it, and the messages it has to say either way. Every stage
// of the chain (reading a listing, scanning a class, checking its numbers,
// recalculating, resolving calls into other classes, rebuilding, proving
// where the jumps land) gives one, so that every tool prints and decides the
// same way: it prints the messages and then the refusal (`report`), and it
// uses the value only when the outcome is ok.
#pragma once

#include <optional>
#include <stdexcept>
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
//
// The value is there only once a stage gave it (`give`, `emplace`), and it
// can be read only while the outcome is not refused: a tool that reads a
// value nobody gave, or one a refusal stands in for, throws std::logic_error
// rather than go on with a default that was never proven. `ok()` says only
// that nothing was refused, so a Check, which has no value, is ok until it
// refuses.
template <typename T>
class [[nodiscard]] Outcome {
 public:
  std::string messages;  // warnings and notes, in the order they arose
  std::string refusal;   // why there is no value; empty when there is one

  bool ok() const { return refusal.empty(); }
  // Whether value() may be read: a value was given and nothing refused.
  bool hasValue() const { return ok() && value_.has_value(); }

  const T& value() const& { return readable(*this); }
  T& value() & { return readable(*this); }
  // From an outcome about to go, the value itself, so that it outlives it.
  T value() && { return std::move(readable(*this)); }
  // The value as the stage gave it, refused or not, for the few stages whose
  // value stays meaningful beside their refusal (a class ships, proven or
  // not); it still throws when no value was given.
  const T& valueEvenIfRefused() const& { return given(*this); }
  T& valueEvenIfRefused() & { return given(*this); }

  // The value of the stage, in place of any given before.
  T& give(T value) { return value_.emplace(std::move(value)); }
  template <typename... Args>
  T& emplace(Args&&... args) {
    return value_.emplace(std::forward<Args>(args)...);
  }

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
  // kind: a later stage that stops on an earlier one's refusal. It holds no
  // value until one is given.
  template <typename U>
  static Outcome carrying(Outcome<U> earlier) {
    Outcome outcome;
    outcome.messages = std::move(earlier.messages);
    outcome.refusal = std::move(earlier.refusal);
    return outcome;
  }

 private:
  template <typename Self>
  static auto& given(Self& self) {
    if (!self.value_) throw std::logic_error("the tool read a value that no stage gave");
    return *self.value_;
  }
  template <typename Self>
  static auto& readable(Self& self) {
    if (!self.ok()) throw std::logic_error("the tool read the value of a refused stage");
    return given(self);
  }

  std::optional<T> value_;
};

// The outcome of a stage that makes no value of its own: a check, a write.
struct Nothing {};
using Check = Outcome<Nothing>;

}  // namespace z4
