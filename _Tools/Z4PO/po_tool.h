// The PO tool z4po: the game's texts as one gettext PO file in UTF-8, for
// the editors translators use, and the translations back into the listings.
//
//   z4po export [--language LL] [-o FILE] [NAME...]
//                           every string of every class of index.txt, or of
//                           the classes named
//   z4po import FILE.po     the translations into the listings nnnn.txt
//   z4po check FILE.po      what import would say, writing nothing
//
// z4po runs no other tool: z4calc -a and z4comp -a follow an import.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "quiet_output.h"

namespace z4po {

inline constexpr const char* kDefaultTemplate = "game.pot";

// What an export writes, and of which classes.
struct ExportRequest {
  std::string output = kDefaultTemplate;
  std::string language;              // the header's Language; none when empty
  std::vector<std::string> classes;  // as index.txt names them; empty: all
};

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

void printUsage(std::ostream& out);

// The lines that -q leaves out.
inline constexpr z4::LineForm kProgressLines[] = {
    {"Imported *."},
    {"Would import *."},
};

// The whole program: the arguments after the command name.
int runCommandLine(const std::vector<std::string>& args, std::ostream& out);

}  // namespace z4po
