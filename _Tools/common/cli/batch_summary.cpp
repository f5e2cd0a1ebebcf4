/*
 * Tallies what became of each class in a batch run and turns that into the closing line and exit
 * status. Entries keep the order of first recording, and a map from key to position lets a later
 * outcome amend its class's entry. Opening the index and skipping lines come before the summary is
 * read.
 */
#include "cli/batch_summary.h"

#include "cli/command_line.h"
#include "cli/game_files.h"
#include "support/names.h"
#include "support/numbers.h"

namespace z4 {

void BatchSummary::record(const std::string& key, std::string_view shown, ClassResult outcome) {
  const auto found = byKey_.find(key);
  if (found == byKey_.end()) {
    // The size before the push is the new entry's position; entries are never removed, so it stays
    // valid.
    byKey_.emplace(key, entries_.size());
    entries_.push_back({std::string(shown), outcome});
    return;
  }
  ClassResult& earlier = entries_[found->second].outcome;
  // Written then missing stays written; refused then written stays refused.
  if (outcome == ClassResult::kRefused || earlier == ClassResult::kMissing) earlier = outcome;
}

std::string BatchSummary::line() const {
  std::size_t counts[4] = {};
  std::string refused;
  for (const Entry& entry : entries_) {
    // The enum's order picks the slot (written 0, refused 1, missing 2, skipped 3); reordering it
    // would mislabel the counts.
    ++counts[static_cast<int>(entry.outcome)];
    if (entry.outcome == ClassResult::kRefused) {
      refused += (refused.empty() ? "" : ", ") + entry.shown;
    }
  }
  const std::size_t total = entries_.size();
  std::string line = std::to_string(total) + (total == 1 ? " class: " : " classes: ") +
                     std::to_string(counts[0]) + " written, " + std::to_string(counts[1]) +
                     " refused";
  if (!refused.empty()) line += " (" + refused + ")";
  return line + ", " + std::to_string(counts[2]) + " missing, " + std::to_string(counts[3]) +
         " skipped.\n";
}

int BatchSummary::exitStatus() const {
  for (const Entry& entry : entries_) {
    if (entry.outcome == ClassResult::kRefused) return kStatusRefused;
  }
  return kStatusDone;
}

BatchIndex openBatchIndex(std::string_view noIndexMessage, std::ostream& out,
                          const IndexNamePresent& present) {
  BatchIndex batch;
  batch.index = readIndexFile(present);
  if (!batch.index.opened) {
    out << noIndexMessage;
    batch.status = kStatusNoIndex;
  } else if (!batch.index.refusal.empty()) {
    out << batch.index.refusal;
    batch.status = kStatusRefused;
  }
  // Status is still unset here when the index opened without a refusal.
  return batch;
}

bool skipIndexLine(const IndexName& item, BatchSummary& summary, std::ostream& out) {
  const std::optional<std::string> report = skippedLineReport(item);
  if (!report) return false;
  out << *report;
  summary.record(skippedLineKey(item), item.name, BatchSummary::ClassResult::kSkipped);
  return true;
}

std::string classKeyOf(std::string_view name) {
  // Names that give the same number share one key, so they count as one class.
  if (const auto number = classNumberOfClassName(name)) return hex(*number);
  return std::string(name);
}

}  // namespace z4
