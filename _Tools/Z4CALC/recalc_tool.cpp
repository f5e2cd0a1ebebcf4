#include "recalc_tool.h"

#include <optional>
#include <unordered_set>

#include "character_table.h"
#include "external_targets.h"
#include "file_io.h"
#include "index_file.h"
#include "listing.h"
#include "names.h"
#include "number_check.h"
#include "numbers.h"
#include "recalculate.h"
#include "set_names.h"

namespace z4calc {

namespace {

// The derived files of a class that a refusal must not leave behind: its
// recalculated listing and the class compiled from it.
std::vector<std::string> derivedFiles(const ListingNames& names) {
  std::vector<std::string> files{names.output};
  const std::size_t dot = z4::findInFileNamePart(names.output, ".txt");
  if (dot != std::string::npos) files.push_back(names.output.substr(0, dot + 1) + "cls.new");
  return files;
}

// Prints a refusal of the class, removing its derived files first.
void refuse(const ListingNames& names, const std::string& messages, std::ostream& out) {
  out << z4::withNote(messages, z4::removeEarlierFiles(derivedFiles(names)));
}

// The class file beside a listing: the "txt" of its first ".txt" becomes
// "cls" (0044.txt is the listing of 0044.cls).
std::optional<std::string> classFileOf(const std::string& listingName) {
  const std::size_t dot = z4::findInFileNamePart(listingName, ".txt");
  if (dot == std::string::npos) return std::nullopt;
  std::string name = listingName.substr(0, dot + 1) + "cls";
  if (!z4::fileExists(name)) return std::nullopt;
  return name;
}

// Warnings for zero bytes typed into texts: the game ends a text there.
std::string zeroByteWarnings(const z4::EntryTable& entries, const std::string& listingName) {
  std::string messages;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const z4::ListingEntry& e = entries[i];
    if (e.type != z4::kString || e.text.find('\0') == std::string::npos) continue;
    messages += "Warning: " + listingName + " line " + std::to_string(i + 1) +
                ": the string at [" + z4::hex(e.address) +
                "] holds a zero byte; the game will end its text there.\n";
  }
  return messages;
}

// Reads, checks and recalculates the listing `names.input`; loads the
// character table first, as every recalculation does. Returns nothing,
// after the refusal, when the listing cannot be read, does not match its
// class or a value no longer fits.
std::optional<z4::EntryTable> readAndRecalculate(const ListingNames& names,
                                                 CharacterTableFile& tableFile,
                                                 CharacterTable& table, std::ostream& out) {
  CharacterTableLoad load = tableFile.load();
  if (load.refused) {
    refuse(names, load.messages, out);
    return std::nullopt;
  }
  out << load.messages;
  table = load.table;
  const bool existed = z4::fileExists(names.input);
  z4::ListingReadResult read = z4::readListing(names.input);
  if (!read.ok) {
    // A listing that is not there leaves the earlier results as they are.
    if (existed) {
      refuse(names, read.messages, out);
    } else {
      out << read.messages;
    }
    return std::nullopt;
  }
  out << read.messages << zeroByteWarnings(read.entries, names.input);
  z4::EntryTable entries = std::move(read.entries);
  if (const std::optional<std::string> className = classFileOf(names.input)) {
    const std::optional<std::string> bytes = z4::readWholeFile(*className);
    if (!bytes) {
      refuse(names, "Error opening .cls file " + *className + " for reading; nothing written.\n",
             out);
      return std::nullopt;
    }
    const ClassListing fromClass = listClass(*bytes, *className);
    if (!fromClass.ok) {
      refuse(names, fromClass.refusal, out);
      return std::nullopt;
    }
    NumberCheck check = checkNumbers(entries, fromClass.entries, names.input, *className);
    if (!check.ok) {
      refuse(names, check.messages, out);
      return std::nullopt;
    }
    out << check.messages;
    entries = std::move(check.entries);
  }
  const RecalculationReport report = recalculateAddresses(entries, names.classNumber);
  if (!report.ok) {
    refuse(names, report.messages, out);
    return std::nullopt;
  }
  out << report.messages;
  return entries;
}

// Writes the recalculated listing; a failed write removes the earlier
// results too, which no longer match the class's listing.
bool write(const ListingNames& names, const z4::EntryTable& entries, std::ostream& out) {
  const std::string failure = z4::writeListing(names.output, entries);
  if (failure.empty()) return true;
  refuse(names, failure, out);
  return false;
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
    bool ok = true;
    if (withExternal) {
      ExternalListings listings;
      std::string messages;
      ok = resolveExternalTargets(*entries, names->classNumber, listings, messages);
      if (ok) {
        out << messages;
      } else {
        refuse(*names, messages, out);
      }
    }
    if (ok) {
      applyCharacterTable(*entries, table);
      write(*names, *entries, out);
    }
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
  if (item.repeated) {
    out << z4::indexRepeatMessage(item);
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
  const z4::IndexFile index = z4::readIndexFile();
  if (!index.opened) {
    out << "Error opening index.txt for reading.\n";
    return -1;
  }
  if (!index.refusal.empty()) {
    out << index.refusal;
    return -1;
  }
  const std::vector<z4::IndexName>& items = index.names;

  // Partial pass: every class on its own. The external pass applies the
  // character table of the last recalculation.
  CharacterTableFile tableFile;
  CharacterTable table;
  std::unordered_set<std::string> written;  // the .txt.new files of this run
  for (const z4::IndexName& item : items) {
    const std::optional<ListingNames> names = namesFromIndex(item, out);
    if (!names) continue;
    if (!z4::fileExists(names->input)) {
      out << "PARTIAL: Class " << names->input << "... No exists.\n";
    } else if (names->classNumber < 2) {
      out << notNeededLine(names->classNumber);
    } else {
      if (const auto entries = readAndRecalculate(*names, tableFile, table, out)) {
        if (write(*names, *entries, out)) written.insert(names->output);
      }
      out << doneLine("Partial", names->classNumber);
    }
  }

  // External pass: calls and spawns between the classes, rewriting each
  // nnnn.txt.new of the partial pass in place. One left from an earlier run
  // is resolved already; resolving it again would move its calls twice.
  ExternalListings listings;
  for (const z4::IndexName& item : items) {
    std::optional<ListingNames> names = namesFromIndex(item, out);
    if (!names) continue;
    names->input = names->output;
    if (!z4::fileExists(names->input)) {
      out << "EXTERNAL: Class " << names->input << "... No exists.\n";
    } else if (names->classNumber < 2) {
      out << notNeededLine(names->classNumber);
    } else if (!written.count(names->output)) {
      out << "EXTERNAL: Class " << names->input
          << "... Not written by this run (its listing is missing); left as it is.\n";
    } else {
      z4::ListingReadResult read = z4::readListing(names->input);
      if (!read.ok) {
        refuse(*names, read.messages, out);
      } else {
        out << read.messages;
        std::string messages;
        if (resolveExternalTargets(read.entries, names->classNumber, listings, messages)) {
          out << messages;
          applyCharacterTable(read.entries, table);
          write(*names, read.entries, out);
        } else {
          refuse(*names, messages, out);
        }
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
