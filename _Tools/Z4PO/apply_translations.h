// The import of one class: the messages of a PO file that name its strings,
// judged against the class file and the listing, and the listing they make.
// Pure: it reads nothing and prints nothing; the caller prints the report
// and writes the listing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "class_texts.h"
#include "message_places.h"
#include "support/outcome.h"

namespace z4po {

// What became of a message.
enum class Fate { kWritten, kUnchanged, kUntranslated, kFuzzy, kRefused };

// The messages of a class by what became of them, and the listing they
// make. The counts hold whether the outcome is ok or not.
struct TranslatedClass {
  std::array<std::size_t, 5> messages{};  // by Fate
  // The new listing's bytes; nothing when no line changes or the listing
  // is refused. Its messages count as written only once it is written.
  std::optional<std::string> listing;
  std::size_t toWrite = 0;  // the messages that change a line of `listing`

  void count(Fate fate, std::size_t n = 1) { messages[static_cast<std::size_t>(fate)] += n; }
  std::size_t of(Fate fate) const { return messages[static_cast<std::size_t>(fate)]; }
};

// Applies `messages`, all of class `classNumber`, to the class `texts`
// reads, through `tables`. The messages say what was refused, and warn;
// the refusal is that of the listing as a whole (a class grown past FFFF,
// a listing that would not read back), which then stays as it was.
z4::Outcome<TranslatedClass> applyTranslations(const ClassTexts& texts, std::int32_t classNumber,
                                               const std::vector<Placed>& messages,
                                               const GameTables& tables, std::string_view poName);

// "fr.po:12: error: lines 12 and 17, ", the start of a message about
// `messages` (poPlaceOf of po_file.h).
std::string poPlaceOf(std::string_view poName, const std::vector<Placed>& messages,
                      std::string_view kind);

}  // namespace z4po
