#include "po_survey.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <unordered_map>

#include "message_places.h"
#include "po_lines.h"
#include "po_reader.h"
#include "support/text_lines.h"

namespace z4po {

namespace {

// A message's key and its line: what the check of pairs keeps of it.
struct KeyLine {
  std::uint64_t key;
  int line;
};

// Sorts keys by their number, those of one number in the order they came:
// a radix sort, byte by byte from the lowest, since a game's PO file holds
// hundreds of thousands of messages.
void sortByKey(std::vector<KeyLine>& keys) {
  std::vector<KeyLine> sorted(keys.size());
  for (int shift = 0; shift < 64; shift += 8) {
    std::array<std::size_t, 257> start{};
    for (const KeyLine& k : keys) ++start[((k.key >> shift) & 0xFF) + 1];
    // A byte that all keys share moves nothing.
    if (std::find(start.begin() + 1, start.end(), keys.size()) != start.end()) continue;
    for (std::size_t b = 1; b < start.size(); ++b) start[b] += start[b - 1];
    for (const KeyLine& k : keys) sorted[start[(k.key >> shift) & 0xFF]++] = k;
    keys.swap(sorted);
  }
}

// Reads the file through `reader`; the refusal when it is refused.
std::optional<std::string> readThrough(const std::string& poName, PoReader& reader) {
  WideEncoding wide = WideEncoding::kNone;
  const LinesRead read = readPoLines(
      poName, [&reader](std::string_view text, int number) { return reader.line(text, number); },
      &wide);
  switch (read) {
    case LinesRead::kWide:
      return wideEncodingMessage(poName, wide);
    case LinesRead::kCannotOpen:
      return "Error opening " + poName + " for reading.\n";
    case LinesRead::kCrOnly:
      return z4::crOnlyLineEndsMessage(poName);
    case LinesRead::kStopped:
      return reader.refusal();
    case LinesRead::kRead:
      break;
  }
  if (!reader.end()) return reader.refusal();
  return std::nullopt;
}

// The first repeat among the messages of `lines`, by their whole keys: a
// pass over the file that keeps only the messages whose numbers came twice.
std::optional<std::pair<int, int>> repeatAmong(const std::string& poName,
                                               const std::set<int>& lines) {
  struct Whole {
    bool hasContext;
    std::string context;
    std::string id;
    int line;
  };
  std::vector<Whole> kept;
  PoReader reader(poName, [&](const PoMessage& message, bool /*obsolete*/) {
    if (lines.count(message.line) != 0) {
      kept.push_back({message.hasContext, message.context, std::string(message.id), message.line});
    }
  });
  if (readThrough(poName, reader)) return std::nullopt;  // the file changed under us
  std::vector<MessageKey> keys;
  if (reader.sawHeader() && lines.count(reader.headerLine()) != 0) {
    keys.push_back({false, {}, {}, reader.headerLine()});
  }
  for (const Whole& m : kept) keys.push_back({m.hasContext, m.context, m.id, m.line});
  return firstDuplicate(std::move(keys));
}

}  // namespace

std::unique_ptr<StoredMessage> storedCopy(const PoMessage& message) {
  auto stored = std::make_unique<StoredMessage>();
  stored->message = message;
  stored->id = message.id;
  stored->str = message.str;
  stored->message.id = stored->id;
  stored->message.str = stored->str;
  return stored;
}

z4::Outcome<PoSurvey> surveyPoFile(const std::string& poName) {
  z4::Outcome<PoSurvey> outcome;
  PoSurvey& survey = outcome.emplace();
  std::vector<KeyLine> keys;
  std::unordered_map<std::int32_t, std::size_t> classAt;  // into survey.classes
  MessagePlaces places;                                   // of the message being read
  PoReader reader(poName, [&](const PoMessage& message, bool obsolete) {
    const std::uint64_t key = keyOf(message.hasContext, message.context, message.id);
    keys.push_back({key, message.line});
    if (obsolete) return;
    placesInto(message, poName, places);
    if (places.refusal.empty() && !message.fuzzy && !message.str.empty()) {
      survey.translated.emplace_back(key, message.line);
    }
    if (places.quote) {
      survey.quotes.push_back(storedCopy(message));
      return;
    }
    if (!places.refusal.empty()) {
      survey.unplaced += places.refusal;
      ++survey.unplacedCount;
      return;
    }
    for (const auto& place : places.inClasses) {
      const auto [at, fresh] = classAt.try_emplace(place.first, survey.classes.size());
      if (fresh) survey.classes.emplace_back(place.first, 0);
      ++survey.classes[at->second].second;
    }
  });
  if (const auto refusal = readThrough(poName, reader)) {
    outcome.refuse(*refusal);
    return outcome;
  }
  if (reader.sawHeader()) keys.push_back({keyOf(false, {}, {}), reader.headerLine()});
  // Equal numbers mark the messages that may repeat a pair; their whole
  // keys decide.
  // Every line of a run of equal numbers is marked, whatever their order.
  sortByKey(keys);
  std::set<int> maybeTwice;
  for (std::size_t i = 1; i < keys.size(); ++i) {
    if (keys[i].key != keys[i - 1].key) continue;
    maybeTwice.insert(keys[i - 1].line);
    maybeTwice.insert(keys[i].line);
  }
  keys = {};
  if (!maybeTwice.empty()) {
    if (const auto twice = repeatAmong(poName, maybeTwice)) {
      reader.refuse(twice->second, duplicateReason(twice->first));
      outcome.refuse(reader.refusal());
      return outcome;
    }
  }
  if (!reader.checkHeader()) outcome.refuse(reader.refusal());
  return outcome;
}

}  // namespace z4po
