// The texts of the quote files QUOTES.DAT and ECREDITS.DAT in z4po's PO
// files. A message per text that is not empty, in file order:
//
//   #. QUOTES.DAT:2
//   #: QUOTES.txt:2
//   msgctxt "QUOTES.DAT"
//   msgid "No one passes the guard."
//
// The msgctxt is the quote file's name; the second copy of a text in the
// same file has "QUOTES.DAT#2", the third "QUOTES.DAT#3". The number of the
// text (counted from 1) is its line in the text form that z4q -x writes.
// Import writes the translations into that text form (QUOTES.txt), from
// which z4q -c builds the new quote file: the game's bytes of a translation
// are its charmap.txt encoding, with no table.txt, which z4q does not apply.
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "po_file.h"
#include "po_tool.h"
#include "text_codec.h"

namespace z4po {

// The quote file a name given to export stands for, in the case the game
// writes it ("quotes.dat" gives QUOTES.DAT); nothing for any other name.
std::optional<std::string> quoteFileOfName(std::string_view name);

// What the quote files gave an export.
struct QuoteExport {
  std::size_t messages = 0;
  std::size_t files = 0;  // the quote files exported
  bool refused = false;   // a quote file named was missing or unreadable
};

// Appends to `po` the messages of the quote files of the current folder:
// of all that are there when `names` (the names export was given) holds
// none, else of those it names, each of which must be there.
QuoteExport appendQuoteMessages(std::string& po, const std::vector<std::string>& names,
                                const CharMap& map, std::ostream& out);

// Whether a msgctxt names a text of a quote file: "QUOTES.DAT",
// "ECREDITS.DAT#2" and the like, a copy number well formed or not.
bool isQuoteContext(std::string_view context);

// The quote file and the number of its text that a #: reference names
// ("QUOTES.txt:5" gives QUOTES.DAT and 5, the name in any case); nothing
// for any other reference. A message without msgctxt is found by it.
struct QuoteReference {
  std::string file;  // "QUOTES.DAT"
  std::size_t text = 0;
};
std::optional<QuoteReference> quoteReferenceOf(std::string_view reference);

// What became of the messages of the quote files, as importFile counts them.
struct QuoteTally {
  std::size_t written = 0;
  std::size_t unchanged = 0;
  std::size_t untranslated = 0;
  std::size_t fuzzy = 0;
  std::size_t refused = 0;
};

// Imports the messages whose context isQuoteContext, and those without
// msgctxt whose references are quoteReferences, into the text forms of
// their quote files (QUOTES.txt, ECREDITS.txt), each written whole, through
// a temporary, and only when z4q -c gives back from it the intended texts;
// or, with ImportMode::kCheck, says what it would write. `map` is that of
// charmap.txt: table.txt does not apply to the quote files.
QuoteTally importQuoteMessages(const std::vector<const PoMessage*>& messages,
                               const std::string& poName, const CharMap& map, ImportMode mode,
                               std::ostream& out);

}  // namespace z4po
