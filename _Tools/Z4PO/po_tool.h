// The PO tool z4po: the game's texts as one gettext PO file in UTF-8, for
// the editors translators use, and the translations back into the listings.
//
//   z4po export [--language LL] [-o FILE] [NAME...]
//                           every string of every class of index.txt, or of
//                           the classes named
//   z4po export --split DIR one PO file per class, and one for the quotes
//   z4po import FILE.po...  the translations into the listings nnnn.txt
//                           (several files, or folders of them, in one run)
//   z4po check FILE.po...   what import would say, writing nothing
//
// z4po runs no other tool: z4calc -a and z4comp -a follow an import.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "cli/quiet_output.h"

namespace z4po {

inline constexpr const char* kDefaultTemplate = "game.pot";

// What an export writes, and of which classes.
struct ExportRequest {
  std::string output = kDefaultTemplate;
  std::string language;              // the header's Language; none when empty
  std::vector<std::string> classes;  // as index.txt names them; empty: all
  // When not empty, the folder that takes a PO file for each class
  // (0044.po) and one for the quote files (kQuotesPart) in place of `output`.
  std::string splitFolder;
};

// The part of a split export that holds the texts of the quote files.
inline constexpr const char* kQuotesPart = "quotes.po";

// Writes the PO file of the request; returns the exit status.
int exportGame(const ExportRequest& request, std::ostream& out);

// What an import does with the listings it would change: writes them, or
// (z4po check) only says which it would write.
enum class ImportMode { kWrite, kCheck };

// Whether import reads and judges classes on other threads while it writes
// the listings of earlier ones, where the folder lets that give just what
// taking them in turn gives, or takes them strictly in turn.
enum class ClassTurns { kOverlapped, kInTurn };

// Reads the PO file `poName` and rewrites the listings whose texts change;
// returns the exit status, 1 when a message is refused.
int importFile(const std::string& poName, std::ostream& out, ImportMode mode = ImportMode::kWrite,
               ClassTurns turns = ClassTurns::kOverlapped);

// Imports several PO files, or the *.po files of the folders named, in
// one run: as importFile each, with one summary, and a string that two of
// the files translate refused in both. A file that is not PO is refused
// whole, naming it, and the others imported; the status is then 1.
int importFiles(const std::vector<std::string>& names, std::ostream& out,
                ImportMode mode = ImportMode::kWrite);

void printUsage(std::ostream& out);

// The lines that -q leaves out.
inline constexpr z4::LineForm kProgressLines[] = {
    {"Imported *."},
    {"Would import *."},
};

// The whole program: the arguments after the command name.
int runCommandLine(const std::vector<std::string>& args, std::ostream& out);

}  // namespace z4po
