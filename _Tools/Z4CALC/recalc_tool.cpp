#include "recalc_tool.h"

#include <optional>

#include "character_table.h"
#include "external_targets.h"
#include "file_io.h"
#include "index_file.h"
#include "listing.h"
#include "numbers.h"
#include "recalculate.h"
#include "set_names.h"

namespace z4calc {

namespace {

// Reads and recalculates the listing `names.input`; loads the character
// table first, as every recalculation does. Returns nothing when the listing
// cannot be read or a value no longer fits.
std::optional<z4::EntryTable> readAndRecalculate(const ListingNames& names,
                                                 CharacterTableFile& tableFile,
                                                 CharacterTable& table, std::ostream& out) {
  CharacterTableLoad load = tableFile.load();
  out << load.messages;
  table = load.table;
  z4::ListingReadResult read = z4::readListing(names.input);
  out << read.messages;
  if (!read.ok) return std::nullopt;
  const RecalculationReport report = recalculateAddresses(read.entries, names.classNumber);
  out << report.messages;
  if (!report.ok) return std::nullopt;
  return std::move(read.entries);
}

void write(const std::string& name, const z4::EntryTable& entries, std::ostream& out) {
  out << z4::writeListing(name, entries);
}

std::string doneLine(const char* pass, std::int32_t classNumber) {
  return std::string(pass) + " proccess done for " + z4::hex(classNumber) + " class file.\n";
}

std::string notNeededLine(std::int32_t classNumber) {
  return "Partial process for " + z4::hex(classNumber) + " class file not needed.\n";
}

}  // namespace

void recalculateOne(const std::string& listingName, bool withExternal, std::ostream& out) {
  const std::optional<ListingNames> names = setNames(listingName);
  if (!names) {
    out << noClassNumberMessage(listingName);
    return;
  }
  const char* pass = withExternal ? "Full" : "Partial";
  // Reading 0044.txt.new and writing it again would add every growth twice.
  if (names->input == names->output) {
    out << "Error: listing " << names->input
        << " would be written over itself; nothing written.\n"
        << doneLine(pass, names->classNumber);
    return;
  }
  CharacterTableFile tableFile;
  CharacterTable table;
  std::optional<z4::EntryTable> entries = readAndRecalculate(*names, tableFile, table, out);
  if (entries) {
    if (withExternal) {
      ExternalListings listings;
      std::string messages;
      resolveExternalTargets(*entries, names->classNumber, listings, messages);
      out << messages;
    }
    applyCharacterTable(*entries, table);
    write(names->output, *entries, out);
  }
  out << doneLine(pass, names->classNumber);
}

namespace {

// The listing name an index line stands for: its last three characters
// before the ';' become "txt" (0044.cls gives 0044.txt). Nothing, after the
// report, for a line that cannot name a listing of the current folder.
std::optional<ListingNames> namesFromIndex(const z4::IndexName& item, std::ostream& out) {
  if (item.hasFolderPart) {
    out << z4::indexFolderNameMessage(item);
    return std::nullopt;
  }
  if (item.name.size() < 3) {
    out << "Index line " << item.lineNumber << ": " << item.name
        << " has fewer than three characters before its ';'; skipped.\n";
    return std::nullopt;
  }
  const std::string listingName = item.name.substr(0, item.name.size() - 3) + "txt";
  std::optional<ListingNames> names = setNames(listingName);
  if (!names) out << noClassNumberMessage(listingName);
  return names;
}

}  // namespace

int recalculateAll(std::ostream& out) {
  const std::optional<std::vector<z4::IndexName>> index = z4::readIndexFile();
  if (!index) {
    out << "Error opening index.txt for reading.\n";
    return -1;
  }
  const std::vector<z4::IndexName>& items = *index;

  // Partial pass: every class on its own. The external pass applies the
  // character table of the last recalculation.
  CharacterTableFile tableFile;
  CharacterTable table;
  for (const z4::IndexName& item : items) {
    const std::optional<ListingNames> names = namesFromIndex(item, out);
    if (!names) continue;
    if (!z4::fileExists(names->input)) {
      out << "PARTIAL: Class " << names->input << "... No exists.\n";
    } else if (names->classNumber < 2) {
      out << notNeededLine(names->classNumber);
    } else {
      if (const auto entries = readAndRecalculate(*names, tableFile, table, out)) {
        write(names->output, *entries, out);
      }
      out << doneLine("Partial", names->classNumber);
    }
  }

  // External pass: calls and spawns between the classes, rewriting each
  // nnnn.txt.new in place.
  ExternalListings listings;
  for (const z4::IndexName& item : items) {
    std::optional<ListingNames> names = namesFromIndex(item, out);
    if (!names) continue;
    names->input = names->output;
    if (!z4::fileExists(names->input)) {
      out << "EXTERNAL: Class " << names->input << "... No exists.\n";
    } else if (names->classNumber < 2) {
      out << notNeededLine(names->classNumber);
    } else {
      z4::ListingReadResult read = z4::readListing(names->input);
      out << read.messages;
      if (read.ok) {
        std::string messages;
        resolveExternalTargets(read.entries, names->classNumber, listings, messages);
        out << messages;
        applyCharacterTable(read.entries, table);
        write(names->output, read.entries, out);
      }
      out << doneLine("External", names->classNumber);
    }
  }
  return 0;
}

void printUsage(std::ostream& out) {
  out << "Z4CALC - Zyndra 4 ReCalculate Tool v1.0\n"
         "=======================================\n\n"
         "Usage:\n"
         "z4calc -a|-c <nnnn.txt file> [-l]\n\n"
         " -a               : Recalculates ALL the addresses for ALL the .txt files\n"
         "                    decompiled with Z4DEC tool. Original index.txt file needed.\n"
         " -c               : Recalculates the addresses for a concrete .txt file\n"
         "                    decompiled with Z4DEC tool. If used with -l parameter\n"
         "                    index.txt file may be needed.\n"
         " - <nnnn.txt file>: One of the files decompiled with Z4DEC tool.\n"
         " -l               : Parameter which indicates if recalculate external addresses to\n"
         "                    CALL/SPAWN instructions.\n"
         "\n"
         "Output:\n"
         "  <nnnn.txt.new file>   This file(s) is created with new addresses changed.\n"
         "\n"
         "Samples:   z4calc -c 0044.txt -l   (door class)\n"
         "           z4calc -c 0044.txt\n"
         "           z4calc -a\n";
}

int runCommandLine(const std::vector<std::string>& args, std::ostream& out) {
  if (args.size() == 1 && args[0] == "-a") return recalculateAll(out);
  if (args.size() == 2 && args[0] == "-c") {
    recalculateOne(args[1], false, out);
    return 0;
  }
  if (args.size() == 3 && args[0] == "-c" && args[2] == "-l") {
    recalculateOne(args[1], true, out);
    return 0;
  }
  printUsage(out);
  return 0;
}

}  // namespace z4calc
