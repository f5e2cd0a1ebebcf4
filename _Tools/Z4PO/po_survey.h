// import's first pass over a PO file: every check parsePo makes of the
// whole file, made while reading it a piece at a time and keeping only a
// number per message; and where the messages go, so that the second pass
// can import each class as soon as its last message is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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
  std::vector<std::pair<std::uint64_t, int>> translated;
};

// Reads the PO file `poName`; refused as parsePo refuses a file, or when it
// cannot be read.
z4::Outcome<PoSurvey> surveyPoFile(const std::string& poName);

}  // namespace z4po
