#include "po_tool.h"

#include <optional>

#include "batch_summary.h"
#include "command_line.h"
#include "file_io.h"
#include "game_text.h"
#include "game_texts.h"
#include "index_file.h"
#include "names.h"
#include "po_file.h"
#include "text_codec.h"

namespace z4po {

int exportGame(const std::string& output, std::ostream& out) {
  const std::optional<GameTables> tables = loadGameTables(out);
  if (!tables) return z4::kStatusRefused;
  const CharMap& map = tables->map;
  const z4::BatchIndex batch = z4::openBatchIndex("Error opening index.txt for reading.\n", out);
  if (batch.status) return *batch.status;
  const z4::IndexFile& index = batch.index;
  std::string po = poHeader();
  std::size_t messages = 0;
  std::size_t classes = 0;
  bool refused = false;
  std::vector<std::string> leftOut;  // classes 0000 and 0001
  PoMessage message;                 // each message in turn, and its texts
  message.hasContext = true;
  std::string id;
  std::string str;
  for (const z4::IndexName& item : index.names) {
    if (const auto report = z4::skippedLineReport(item)) {
      out << *report;
      continue;
    }
    // The batch tools pass over classes 0000 and 0001: a translation of
    // them would never reach the game.
    if (const auto number = z4::classNumberOfClassName(item.name); number && *number < 2) {
      leftOut.push_back(item.name);
      continue;
    }
    bool missing = false;
    ClassTexts read;
    if (!readClass(item.name, out, missing, read)) {
      refused = refused || !missing;
      continue;
    }
    const ClassTexts* texts = &read;
    const std::optional<std::int32_t> number = z4::classNumberOfClassName(item.name);
    if (!number) {
      out << "Error: no class number can be taken from the class file name " << item.name
          << "; its texts are not exported.\n";
      refused = true;
      continue;
    }
    ++classes;
    const ByAddress byAddress(texts->listing);
    for (const z4dec::ScannedString& e : texts->strings) {
      if (e.text.empty()) continue;
      const auto found = byAddress.find(e.address);
      const z4::ListingEntry* edited = nullptr;
      if (found && texts->listing[*found].type == z4::kString) edited = &texts->listing[*found];
      po += "\n#. original length ";
      po += std::to_string(e.statedLength);
      if (edited != nullptr) {
        po += "\n#: ";
        po += texts->listingName;
        po += ':';
        po += std::to_string(*found + 1);
      }
      po += '\n';
      // A listing edited by hand carries its translation over, as the game
      // will get it: through table.txt, or charmap.txt for a listing saved
      // as UTF-8.
      z4::Outcome<std::string> shipped;
      if (edited != nullptr) {
        shipped = z4::gameBytesOfText(edited->text, e.text, tables->table, tables->charmap());
        if (!shipped.ok()) {
          out << "Error: " << texts->listingName << " line " << *found + 1 << ": "
              << shipped.refusal << "; its message is exported untranslated.\n";
          refused = true;
        }
      }
      const bool translated = edited != nullptr && shipped.ok() && shipped.value != e.text;
      decodeTextInto(e.text, map, id);
      if (translated) {
        decodeTextInto(shipped.value, map, str);
      } else {
        str.clear();
      }
      message.context = contextOf(*number, e.address);
      message.id = id;
      message.str = str;
      appendPoMessage(po, message);
      ++messages;
    }
  }
  if (!leftOut.empty()) {
    const std::string example = z4::listingNameOfClass(leftOut[0]).value_or("0001.txt");
    out << "Note: " << leftOut[0];
    for (std::size_t i = 1; i < leftOut.size(); ++i) {
      out << (i + 1 == leftOut.size() ? " and " : ", ") << leftOut[i];
    }
    out << (leftOut.size() == 1 ? " is" : " are") << " left out of " << output
        << ": z4calc -a and z4comp -a do not rebuild classes 0000 and 0001; translate "
        << (leftOut.size() == 1 ? "it" : "them") << " by hand: edit the listing, then z4calc -c "
        << example << " -l and z4comp " << example << ".new.\n";
  }
  const z4::KeptWrite written = z4::replaceFileKeepingEarlier(output, po);
  switch (written.result) {
    case z4::WriteResult::kWritten:
      if (!written.backupName.empty()) out << z4::keptEarlierMessage(output, written.backupName);
      out << counted(messages, "message", "messages") << " of "
          << counted(classes, "class", "classes") << " written to " << output << ".\n";
      return refused ? z4::kStatusRefused : z4::kStatusDone;
    case z4::WriteResult::kCannotOpen:
      out << "Error opening " << output << " for writing.\n";
      break;
    case z4::WriteResult::kWriteFailed:
      out << "Error writing " << output << ".\n";
      break;
  }
  return z4::kStatusRefused;
}

void printUsage(std::ostream& out) {
  out << "Z4PO - Zyndra 4 PO Tool\n"
         "=======================\n\n"
         "Usage:\n"
         "z4po export [-o <file.po>] | import <file.po> | check <file.po>\n\n"
         " export            : Writes every string of every class of index.txt\n"
         "                     to one PO file (game.pot unless -o names another),\n"
         "                     for PO editors. Needs the listings of z4dec -a.\n"
         " import <file.po>  : Puts the translations of the PO file into the\n"
         "                     listings nnnn.txt; run z4calc -a and z4comp -a after.\n"
         " check <file.po>   : Says all that import would say, and writes nothing.\n"
         "\n"
         "charmap.txt (optional, UTF-8): lines XX=c say which character byte XX is.\n"
         "\n"
         "Samples:   z4po export\n"
         "           z4po import fr.po\n";
}

int runCommandLine(const std::vector<std::string>& args, std::ostream& out) {
  if (const auto status = z4::helpOrVersion(args, "z4po", printUsage, out)) return *status;
  if (args.size() == 1 && args[0] == "export") return exportGame(kDefaultTemplate, out);
  if (args.size() == 3 && args[0] == "export" && args[1] == "-o") return exportGame(args[2], out);
  if (args.size() == 2 && args[0] == "import") return importFile(args[1], out);
  if (args.size() == 2 && args[0] == "check") {
    return importFile(args[1], out, ImportMode::kCheck);
  }
  printUsage(out);
  return z4::kStatusUsage;
}

}  // namespace z4po
