/*
 * Recalculates one listing, and reads the command line that chooses between this and the batch run
 * over all classes. The entries of a listing are read and recalculated, then with -l their targets
 * in other classes are resolved, and last they are written. A step that refuses ends the run with
 * the refused status. One Run goes through all the steps, so that later ones can use the listings
 * and folders it holds.
 */
#include "recalc_tool.h"

#include <optional>
#include <set>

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

namespace {

// The entries with the calls and spawns into other classes brought up to
// date; nothing after the refusal.
std::optional<z4::EntryTable> resolveExternal(const ListingNames& names, z4::EntryTable entries,
                                              Run& run, std::ostream& out) {
  z4::Outcome<z4::EntryTable> resolved =
      resolveExternalTargets(std::move(entries), names.classNumber, names.input, run.listings);
  if (!passes(names, resolved, run, out)) return std::nullopt;
  return std::move(resolved.value());
}

// A run without -l leaves the calls and spawns into other classes at their
// original targets: say so when those classes have recalculated listings
// here, whose routines may have moved.
std::string unfollowedCallsNote(const ListingNames& names, const z4::EntryTable& entries,
                                Run& run) {
  // A set, so that a class called many times is looked up and named once, in rising order of class
  // number.
  std::set<std::int32_t> others;
  for (const z4::ListingEntry& e : entries) {
    // Calls inside the class carry its own number, as 0044:008B does in class 0044; they were
    // brought up to date with the class's own entries and need no note.
    if (z4::isCallOrSpawnEntry(e.type) && e.classNumber != names.classNumber) {
      others.insert(e.classNumber);
    }
  }
  std::string found;
  for (const std::int32_t other : others) {
    const std::string name = z4::z4calcListingOfClassNumber(other);
    // The exact name is tried first, and the folder is searched for other spellings, such as
    // 00ab.txt.new, only when that fails. If several spellings turn up, the note names the first.
    const std::vector<std::string> present =
        z4::fileExists(name) ? std::vector<std::string>{name} : run.folders->namedAnyCase(name);
    if (present.empty()) continue;
    found += (found.empty() ? "" : ", ") + present[0];
  }
  if (found.empty()) return {};
  return "Note: " + names.input + " calls into classes recalculated here (" + found +
         "); their targets were left as in the original. Run z4calc -c " + names.input +
         " -l to follow them.\n";
}

}  // namespace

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
  std::optional<z4::EntryTable> entries = readAndRecalculate(*names, run, out);
  // A refusal here leaves entries empty, so the one check below covers both steps.
  if (entries && withExternal) entries = resolveExternal(*names, std::move(*entries), run, out);
  // A listing that does not exist is refused too: nothing was written.
  if (!entries) return z4::kStatusRefused;
  if (withExternal) {
    // Asked for only after resolveExternal, whose lookups find out which listings are missing. A
    // missing listing does not refuse the class: its targets stay as they were and the class is
    // still written.
    for (const std::string& missing : run.listings.missingNames()) {
      out << besideListingNote(missing, *names);
    }
  }
  // Worked out before the write but printed after it, so a refused write is not followed by advice
  // to run again with -l.
  const std::string note = withExternal ? "" : unfollowedCallsNote(*names, *entries, run);
  if (!write(*names, *entries, run, out)) {
    return z4::kStatusRefused;
  }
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
  // The order of arguments is fixed: -l counts only in third place, after -c and the listing.
  // Three arguments with anything else in third place match neither form and end in the usage
  // text.
  const bool withExternal = args.size() == 3 && args[2] == "-l";
  if ((args.size() == 2 || withExternal) && args[0] == "-c") {
    // The folder locked is that of the listing, where its result is written too: wf/0044.txt gives
    // wf/0044.txt.new.
    return z4::whileLocked(z4::folderOf(args[1]), run, out,
                           [&] { return recalculateOne(args[1], withExternal, out); });
  }
  printUsage(out);
  return z4::kStatusUsage;
}

}  // namespace z4calc
