#include "po_survey.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <unordered_map>

#include "message_places.h"
#include "po_lines.h"
#include "po_reader.h"
#include "support/text_lines.h"

namespace z4po {

namespace {

// The messages a survey holds for the import take at most this, counted
// with the keys it keeps of each: a file of the bench's whole game of 2,000
// classes (70 MB, 281,495 messages) takes 45 MB.
constexpr std::size_t kHeldAtMost = 52 << 20;
// What a survey keeps of each message: its key, and room to sort it.
constexpr std::size_t kKeptPerMessage = std::size_t{2} * 16;
// The texts are held in blocks of this size, or one of their own.
constexpr std::size_t kBlockSize = 1 << 20;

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

// The lines of the first message that repeats a pair of msgctxt and msgid
// of the file `poName`, whose messages have `keys`.
std::optional<std::pair<int, int>> firstRepeat(const std::string& poName,
                                               std::vector<KeyLine> keys) {
  // Equal numbers mark the messages that may repeat a pair; their whole
  // keys decide. Every line of a run of equal numbers is marked, whatever
  // their order.
  sortByKey(keys);
  std::set<int> maybeTwice;
  for (std::size_t i = 1; i < keys.size(); ++i) {
    if (keys[i].key != keys[i - 1].key) continue;
    maybeTwice.insert(keys[i - 1].line);
    maybeTwice.insert(keys[i].line);
  }
  keys = {};
  if (maybeTwice.empty()) return std::nullopt;
  return repeatAmong(poName, maybeTwice);
}

}  // namespace

bool HeldMessages::hold(const PoMessage& message,
                        const std::vector<std::pair<std::int32_t, Placed>>& places,
                        std::size_t perMessage, std::size_t most) {
  const std::array<std::string_view, 4> texts{message.context, message.references, message.id,
                                              message.str};
  std::size_t size = 0;
  for (const std::string_view text : texts) size += text.size();
  const bool fits = !blocks_.empty() && blocks_.back().capacity() - blocks_.back().size() >= size;
  const std::size_t block = fits ? 0 : std::max(kBlockSize, size);
  const std::size_t more = block + perMessage + places.size() * sizeof(Record);
  // The counts of a context or reference are of six digits at most.
  const bool counts = std::all_of(places.begin(), places.end(), [](const auto& place) {
    return place.second.copy <= UINT32_MAX && place.second.line <= UINT32_MAX;
  });
  if (more > most || bytes_ > most - more || !counts) return false;
  bytes_ += more;
  if (!fits) blocks_.emplace_back().reserve(block);
  std::string& into = blocks_.back();
  Record record{};
  record.block = static_cast<std::uint32_t>(blocks_.size() - 1);
  record.start = static_cast<std::uint32_t>(into.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    into += texts[i];
    record.sizes[i] = static_cast<std::uint32_t>(texts[i].size());
  }
  record.line = message.line;
  record.hasContext = message.hasContext;
  record.fuzzy = message.fuzzy;
  for (const auto& [number, place] : places) {
    record.address = place.address;
    record.copy = static_cast<std::uint32_t>(place.copy);
    record.listingLine = static_cast<std::uint32_t>(place.line);
    record.lookup = static_cast<std::uint8_t>(place.lookup);
    byClass_[number].push_back(record);
  }
  return true;
}

void HeldMessages::bind(std::int32_t number, std::vector<PoMessage>& messages,
                        std::vector<Placed>& placed) const {
  messages.clear();
  placed.clear();
  const auto found = byClass_.find(number);
  if (found == byClass_.end()) return;
  messages.reserve(found->second.size());
  placed.reserve(found->second.size());
  for (const Record& record : found->second) {
    std::string_view rest = std::string_view(blocks_[record.block]).substr(record.start);
    std::array<std::string_view, 4> texts;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      texts[i] = rest.substr(0, record.sizes[i]);
      rest.remove_prefix(record.sizes[i]);
    }
    PoMessage& message = messages.emplace_back();
    message.context = texts[0];
    message.hasContext = record.hasContext;
    message.references = texts[1];
    message.id = texts[2];
    message.str = texts[3];
    message.fuzzy = record.fuzzy;
    message.line = record.line;
    placed.push_back({&message, static_cast<Lookup>(record.lookup), record.address, record.copy,
                      record.listingLine});
  }
}

std::unique_ptr<StoredMessage> storedCopy(const PoMessage& message) {
  auto stored = std::make_unique<StoredMessage>();
  stored->message = message;
  stored->id = message.id;
  stored->str = message.str;
  stored->message.id = stored->id;
  stored->message.str = stored->str;
  return stored;
}

z4::Outcome<PoSurvey> surveyPoFile(const std::string& poName, SurveyHolds holds) {
  z4::Outcome<PoSurvey> outcome;
  PoSurvey& survey = outcome.emplace();
  if (holds == SurveyHolds::kClassMessages) survey.held.emplace();
  std::vector<KeyLine> keys;
  std::unordered_map<std::int32_t, std::size_t> classAt;  // into survey.classes
  MessagePlaces places;                                   // of the message being read
  PoReader reader(poName, [&](const PoMessage& message, bool obsolete) {
    const std::uint64_t key = keyOf(message.hasContext, message.context, message.id);
    keys.push_back({key, message.line});
    if (obsolete) return;
    placesInto(message, poName, places);
    if (holds == SurveyHolds::kNothing && places.refusal.empty() && !message.fuzzy &&
        !message.str.empty()) {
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
    if (survey.held &&
        !survey.held->hold(message, places.inClasses, kKeptPerMessage, kHeldAtMost)) {
      survey.held.reset();
    }
  });
  if (const auto refusal = readThrough(poName, reader)) {
    outcome.refuse(*refusal);
    return outcome;
  }
  if (reader.sawHeader()) keys.push_back({keyOf(false, {}, {}), reader.headerLine()});
  if (const auto twice = firstRepeat(poName, std::move(keys))) {
    reader.refuse(twice->second, duplicateReason(twice->first));
    outcome.refuse(reader.refusal());
    return outcome;
  }
  if (!reader.checkHeader()) outcome.refuse(reader.refusal());
  return outcome;
}

}  // namespace z4po
