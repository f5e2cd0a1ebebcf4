/*
 * Turns the command line into one run: help or version first, then exactly one argument, either -a
 * for compileAll or a listing name for compileClass. Both go through whileLocked, with the folder
 * the run writes in: the current one for -a, that of the new class file for a single listing.
 */
#include "comp_tool.h"

#include <optional>

#include "cli/command_line.h"
#include "cli/folder_lock.h"
#include "compile_all.h"
#include "compile_listing.h"
#include "support/file_io.h"
#include "support/names.h"

namespace z4comp {

void printUsage(std::ostream& out) {
  out << "Z4COMP - Zyndra 4 Compile Tool v1.0\n"
         "===================================\n\n"
         "Usage:\n"
         "z4comp [-q] <nnnn.txt.new file> | -a\n\n"
         " - <nnnn.txt.new file>: One of the files that has recalculated\n"
         "                  addresses with Z4CALC tool.We need original\n"
         "                    nnnn.cls class file.\n"
         " -a              :  Compiles ALL the files that have recalculated\n"
         "                    addresses with Z4CALC tool. We need original\n"
         "                    nnnn.cls class files.\n"
         "                    Each file is known by index.txt file.\n"
         " -q, --quiet     :  Prints only warnings, errors and the summary line.\n"
         "\n"
         "Output:\n"
         "  <nnnn.cls.new file>   This creates nnnn.cls.new binary file.\n"
         "\n"
         "Samples:   z4comp 0044.txt.new    (door class)\n"
         "           z4comp -a\n"
         "\n";
}

int runCommandLine(const std::vector<std::string>& args, std::ostream& out) {
  if (const auto status = z4::helpOrVersion(args, "z4comp", printUsage, out)) return *status;
  // The caller has to take -q out of the arguments first: "-q 0044.txt.new" would count as two
  // here and get the usage text.
  if (args.size() != 1) {
    printUsage(out);
    return z4::kStatusUsage;
  }
  const std::string run = z4::typedRun("z4comp", args);
  if (args[0] == "-a") return z4::whileLocked("", run, out, [&] { return compileAll(out); });
  const std::string& listingName = args[0];
  // The names come before the lock, since the folder to lock is taken from the new class's name:
  // old.txt.d/0044.txt.new gives old.txt.d/0044.cls.new.
  const std::optional<z4::Z4compNames> names = z4::z4compNamesOfListing(listingName);
  if (!names) {
    out << z4::nameWithoutPieceMessage("listing", listingName, ".txt");
    return z4::kStatusRefused;
  }
  return z4::whileLocked(z4::folderOf(names->newClassName), run, out, [&] {
    return compileClass(listingName, names->className, names->newClassName, out);
  });
}

}  // namespace z4comp
