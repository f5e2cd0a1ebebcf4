// The last line of every batch run, so that a person or a script sees at
// once what became of the classes of index.txt:
//
//   2000 classes: 1997 written, 2 refused (0044, 0051), 1 missing, 0 skipped.
//
// Each class counts once, also over the two passes of z4calc: a class
// refused in either pass counts as refused.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "format/index_file.h"

namespace z4 {

class BatchSummary {
 public:
  // What became of one class of the run.
  enum class ClassResult { kWritten, kRefused, kMissing, kSkipped };

  // What became of the class `key` (its number, or the index line's name);
  // `shown` is how the refused list names it. A refusal overrides an
  // earlier outcome of the same class, and any outcome a missing file (a
  // line naming no file, then one naming the class's file).
  void record(const std::string& key, std::string_view shown, ClassResult outcome);

  // The summary line, with its line end.
  std::string line() const;

  // kStatusRefused when a class was refused, kStatusDone otherwise.
  int exitStatus() const;

 private:
  struct Entry {
    std::string shown;
    ClassResult outcome;
  };
  std::vector<Entry> entries_;
  std::unordered_map<std::string, std::size_t> byKey_;
};

// The start every batch run shares: index.txt read, or the exit status to
// end with when there is none (after `noIndexMessage`, each tool's own) or
// it cannot be used (after the refusal).
struct BatchIndex {
  IndexFile index;
  std::optional<int> status;  // set when the run ends here
};
// `present` tells the lines that name a file (index_file.h).
BatchIndex openBatchIndex(std::string_view noIndexMessage, std::ostream& out,
                          const IndexNamePresent& present = nullptr);

// Reports and counts an index line that every batch run skips; true when
// the line is skipped.
bool skipIndexLine(const IndexName& item, BatchSummary& summary, std::ostream& out);

// The key and the shown name of an index name: its class number in four
// hexadecimal digits where the name has one ("0044"), else the name.
std::string classKeyOf(std::string_view name);

}  // namespace z4
