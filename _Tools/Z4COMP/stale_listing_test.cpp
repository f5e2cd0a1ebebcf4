#include "stale_listing.h"

#include <gtest/gtest.h>

#include "files.h"

namespace z4comp {
namespace {

using z4test::InFolder;
using z4test::TempDir;

// The refusal of 0044.txt.new (the lines `recalculated`) beside 0044.txt
// (`edited`), in a folder with the tables given (empty: none), with no class
// file, so that every multi-byte text counts as saved as UTF-8.
std::string refusalOf(const std::string& edited, const std::string& recalculated,
                      const std::string& table, const std::string& charmap) {
  TempDir dir;
  dir.write("0044.txt", edited);
  if (!table.empty()) dir.write("table.txt", table);
  if (!charmap.empty()) dir.write("charmap.txt", charmap);
  const InFolder in(dir.path());
  const z4::Outcome<z4::EntryTable> made = z4::parseListing(recalculated, "0044.txt.new");
  EXPECT_TRUE(made.ok()) << made.refusal;
  const ListingTextFiles files = loadListingTextFiles();
  return staleListingRefusal("0044.txt.new", made.value(), std::nullopt, files);
}

const std::string kHead = "Error: 0044.txt.new is not the recalculation of 0044.txt as it is now (";
const std::string kAgain =
    "); edits belong in 0044.txt: run z4calc -c 0044.txt -l (or z4calc -a) again. No class "
    "file written.\n";

// The texts are compared as the game gets them: a typed character through
// table.txt, a text saved as UTF-8 through charmap.txt and never through
// the table a second time, and the lines in address order whatever their
// order in the file, each refusal naming the line of the edited listing.
TEST(StaleListing, ComparesTheTextsAsTheGameGetsThem) {
  struct Case {
    const char* name;
    std::string edited;
    std::string recalculated;
    std::string table;
    std::string charmap;
    std::string refusal;  // empty: the recalculation of the listing
  };
  const std::string start = "01|0080|0080\n";
  const Case cases[] = {
      {"a character of table.txt", start + "02|0084|0004|Caf#\n", start + "02|0084|0004|Caf\xE9\n",
       "E9 #\n", "", ""},
      {"the character left as typed", start + "02|0084|0004|Caf#\n", start + "02|0084|0004|Caf#\n",
       "E9 #\n", "", kHead + "line 2, the string at [0084], differs" + kAgain},
      {"UTF-8 through charmap.txt alone", start + "02|0084|0004|Caf\xC3\xA9\n",
       start + "02|0084|0004|Caf\xE9\n", "41 \xE9\n", "E9=\xC3\xA9\n", ""},
      {"UTF-8 taken through the table again", start + "02|0084|0004|Caf\xC3\xA9\n",
       start + "02|0084|0004|CafA\n", "41 \xE9\n", "E9=\xC3\xA9\n",
       kHead + "line 2, the string at [0084], differs" + kAgain},
      {"lines out of address order", start + "02|0090|0001|b\n02|0084|0001|a\n",
       start + "02|0084|0001|a\n02|0090|0001|b\n", "", "", ""},
      {"a differing line out of order", start + "02|0090|0001|b\n02|0084|0001|x\n",
       start + "02|0084|0001|a\n02|0090|0001|b\n", "", "",
       kHead + "line 3, the string at [0084], differs" + kAgain},
      {"a line out of order not recalculated", start + "02|0090|0001|b\n02|0084|0001|a\n",
       start + "02|0090|0001|b\n", "", "",
       kHead + "line 3, the string at [0084], is not in 0044.txt.new" + kAgain},
      {"a recalculated line out of order not edited", start + "02|0090|0001|b\n",
       start + "02|0090|0001|b\n02|0084|0001|a\n", "", "",
       kHead + "the string at [0084], line 3 of 0044.txt.new, is not in 0044.txt" + kAgain},
      // Lines are counted as the reader counts them, a blank one too, and
      // each text is the one of its line whatever the line ends.
      {"CR LF line ends and a blank line",
       "01|0080|0080\r\n\r\n02|0084|0001|a\r\n02|0090|0001|x\r\n",
       start + "02|0084|0001|a\n02|0090|0001|b\n", "", "",
       kHead + "line 4, the string at [0090], differs" + kAgain},
      {"CR LF line ends, the same texts", "01|0080|0080\r\n02|0084|0001|a\r\n02|0090|0001|b\r\n",
       start + "02|0084|0001|a\n02|0090|0001|b\n", "", "", ""},
      {"a byte-order mark", "\xEF\xBB\xBF" + start + "02|0084|0001|x\n", start + "02|0084|0001|a\n",
       "", "", kHead + "line 2, the string at [0084], differs" + kAgain},
      {"an edited listing that does not read", start + "02|0084|00x1|a\n",
       start + "02|0084|0001|a\n", "", "", kHead + "0044.txt does not read as a listing" + kAgain},
      {"a table.txt that is not read", start + "02|0084|0001|a\n", start + "02|0084|0001|a\n",
       "E9 #\r41 B\r", "",
       "Error: table.txt has line ends of CR alone, which would make it one line; save it with LF "
       "or CR LF line ends. It is not read.\nError: 0044.txt.new cannot be checked against "
       "0044.txt without table.txt. No class file written.\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(refusalOf(c.edited, c.recalculated, c.table, c.charmap), c.refusal) << c.name;
  }
}

// A text that cannot go into the game is refused before any comparison,
// also when an earlier line is missing from the recalculation.
TEST(StaleListing, ATextThatCannotGoIntoTheGameComesFirst) {
  const std::string refusal = refusalOf("01|0080|0080\n02|0084|0001|a\n02|0090|0002|\xC3\xB1\n",
                                        "01|0080|0080\n", "", "E9=\xC3\xA9\n");
  EXPECT_EQ(refusal.rfind(kHead + "line 3, the string at [0090], cannot go into the game: ", 0), 0u)
      << refusal;
}

}  // namespace
}  // namespace z4comp
