#include "recalc_tool.h"

#include <optional>

#include "class_run.h"
#include "cli/command_line.h"
#include "cli/folder_lock.h"
#include "external_targets.h"
#include "format/listing.h"
#include "set_names.h"
#include "support/file_io.h"
#include "support/names.h"
#include "support/numbers.h"

namespace z4calc {

int recalculateOne(const std::string& listingName, bool withExternal, std::ostream& out) {
  const std::optional<ListingNames> names = setNames(listingName);
  if (!names) {
    out << noClassNumberMessage(listingName);
    return z4::kStatusRefused;
  }
  // Reading 0044.txt.new and writing it again would add every growth twice.
  if (names->input == names->output) {
    out << "Error: listing " << names->input << " would be written over itself; nothing written.\n";
    return z4::kStatusRefused;
  }
  Run run;
  z4::Outcome<z4::EntryTable> entries = readAndRecalculate(*names, run);
  if (entries.ok() && withExternal) {
    out << entries.messages;
    entries = resolveExternal(*names, std::move(entries).value(), run);
  }
  // A listing that does not exist is refused too: nothing was written.
  out << entries.messages;
  if (!entries.ok()) {
    out << entries.refusal;
    return z4::kStatusRefused;
  }
  if (withExternal) {
    for (const std::string& missing : run.listings.missingNames()) {
      out << besideListingNote(missing, *names);
    }
  }
  const std::string note = withExternal ? "" : unfollowedCallsNote(*names, entries.value(), run);
  const z4::Check written = write(*names, entries.value(), run);
  out << written.report();
  if (!written.ok()) return z4::kStatusRefused;
  out << note;
  out << doneLine(withExternal ? "Full" : "Partial", names->classNumber);
  return z4::kStatusDone;
}

void printUsage(std::ostream& out) {
  out << "Z4CALC - Zyndra 4 ReCalculate Tool v1.0\n"
         "=======================================\n\n"
         "Usage:\n"
         "z4calc [-q] -a|-c <nnnn.txt file> [-l]\n\n"
         " -a               : Recalculates ALL the addresses for ALL the .txt files\n"
         "                    decompiled with Z4DEC tool. Original index.txt file needed.\n"
         " -c               : Recalculates the addresses for a concrete .txt file\n"
         "                    decompiled with Z4DEC tool. If used with -l parameter\n"
         "                    index.txt file may be needed.\n"
         " - <nnnn.txt file>: One of the files decompiled with Z4DEC tool.\n"
         " -l               : Parameter which indicates if recalculate external addresses to\n"
         "                    CALL/SPAWN instructions.\n"
         " -q, --quiet      : Prints only warnings, errors and the summary line.\n"
         "\n"
         "Output:\n"
         "  <nnnn.txt.new file>   This file(s) is created with new addresses changed.\n"
         "\n"
         "Samples:   z4calc -c 0044.txt -l   (door class)\n"
         "           z4calc -c 0044.txt\n"
         "           z4calc -a\n";
}

int runCommandLine(const std::vector<std::string>& args, std::ostream& out) {
  if (const auto status = z4::helpOrVersion(args, "z4calc", printUsage, out)) return *status;
  const std::string run = z4::typedRun("z4calc", args);
  if (args.size() == 1 && args[0] == "-a") {
    return z4::whileLocked("", run, out, [&] { return recalculateAll(out); });
  }
  const bool withExternal = args.size() == 3 && args[2] == "-l";
  if ((args.size() == 2 || withExternal) && args[0] == "-c") {
    return z4::whileLocked(z4::folderOf(args[1]), run, out,
                           [&] { return recalculateOne(args[1], withExternal, out); });
  }
  printUsage(out);
  return z4::kStatusUsage;
}

}  // namespace z4calc
