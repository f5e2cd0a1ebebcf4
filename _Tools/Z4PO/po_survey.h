// import's first pass over a PO file: every check parsePo makes of the
// whole file, made while reading it a piece at a time and keeping a number
// per message; where the messages go; and, for a file imported alone, the
// messages of the classes while they fit, else a second pass imports each
// class as soon as its last message is read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "message_places.h"
#include "po_file.h"
#include "support/outcome.h"

namespace z4po {

// A message that outlives the reading of its lines: it holds its texts.
struct StoredMessage {
  PoMessage message;  // its id and str view the two strings below
  std::string id;
  std::string str;
};
std::unique_ptr<StoredMessage> storedCopy(const PoMessage& message);

// The messages of the classes, held from the survey to the import so that
// the file is read once: their texts in blocks that never move, and a
// record of each message for each class it goes to.
class HeldMessages {
 public:
  // Holds `message` for each of its places; false, and `message` not held,
  // when that would take the messages past `most` bytes, counted with what
  // a survey keeps of each (`perMessage`).
  bool hold(const PoMessage& message, const std::vector<std::pair<std::int32_t, Placed>>& places,
            std::size_t perMessage, std::size_t most);
  // The messages of class `number`, in file order, into `messages`, and
  // their places, which point to them, into `placed`.
  void bind(std::int32_t number, std::vector<PoMessage>& messages,
            std::vector<Placed>& placed) const;

 private:
  struct Record {
    std::uint32_t block;  // in blocks_, where its texts start
    std::uint32_t start;
    // The sizes of its context, references, id and str, one after the other.
    std::array<std::uint32_t, 4> sizes;
    std::int32_t line;
    std::int32_t address;
    std::uint32_t copy;
    std::uint32_t listingLine;
    std::uint8_t lookup;  // a Lookup
    bool hasContext;
    bool fuzzy;
  };
  std::vector<std::string> blocks_;
  std::unordered_map<std::int32_t, std::deque<Record>> byClass_;
  std::size_t bytes_ = 0;  // as `hold` counts them
};

struct PoSurvey {
  // The refusals of messages that go nowhere, in file order, as import
  // prints them before any class, and how many there are.
  std::string unplaced;
  std::size_t unplacedCount = 0;
  // The classes in the order the file first names them, each with the
  // number of its messages (a message for each class its references name).
  std::vector<std::pair<std::int32_t, std::size_t>> classes;
  // The messages of the quote files, kept for the end.
  std::vector<std::unique_ptr<StoredMessage>> quotes;
  // The key (keyOf) and line of each message that goes somewhere with a
  // translation (a msgstr, not fuzzy): what a check across files compares.
  // of a survey that holds nothing.
  std::vector<std::pair<std::uint64_t, int>> translated;
  // With SurveyHolds::kClassMessages, the messages of the classes, when
  // they take no more memory than an import may hold; else nothing, and
  // the import reads the file again.
  std::optional<HeldMessages> held;
};

// Whether a survey keeps the messages of the classes, so that a file
// imported alone is read once.
enum class SurveyHolds { kNothing, kClassMessages };

// Reads the PO file `poName`; refused as parsePo refuses a file, or when it
// cannot be read.
z4::Outcome<PoSurvey> surveyPoFile(const std::string& poName,
                                   SurveyHolds holds = SurveyHolds::kNothing);

}  // namespace z4po
