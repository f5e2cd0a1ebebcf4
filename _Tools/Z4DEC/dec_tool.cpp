#include "dec_tool.h"

#include <utility>

#include "batch_summary.h"
#include "class_listing.h"
#include "class_scan.h"
#include "command_line.h"
#include "file_io.h"
#include "index_file.h"
#include "listing.h"
#include "names.h"

namespace z4dec {

namespace {

// Lists the class from its bytes, nothing when the file could not be read;
// returns the exit status.
int decompileRead(const std::string& className, const std::string& listingName,
                  const std::optional<std::string>& bytes, std::ostream& out) {
  if (!bytes) {
    out << "Error opening .cls file " << className << " for reading.\n";
    return z4::kStatusRefused;
  }
  z4::Outcome<z4::ScannedClass> scan = z4::scanClass(*bytes, className);
  out << scan.report();
  if (!scan.ok()) return z4::kStatusRefused;
  const z4::Outcome<std::string> listing =
      z4::formatDecompiledListing(std::move(scan.value.entries), scan.value.classSize, className);
  out << listing.report();
  if (!listing.ok()) return z4::kStatusRefused;
  // The listing is what a translator edits: an edited one is kept.
  const z4::KeptWrite written = z4::replaceFileKeepingEarlier(listingName, listing.value);
  const z4::Check checked = z4::checkedWrite(written, listingName, z4::kListingFileNaming);
  out << checked.report();
  return checked.ok() ? z4::kStatusDone : z4::kStatusRefused;
}

}  // namespace

int decompileClass(const std::string& className, const std::string& listingName,
                   std::ostream& out) {
  return decompileRead(className, listingName, z4::readWholeFile(className), out);
}

int decompileAll(std::ostream& out) {
  const z4::BatchIndex batch =
      z4::openBatchIndex("Error opening index.txt file for reading.\n", out);
  if (batch.status) return *batch.status;
  using ClassResult = z4::BatchSummary::ClassResult;
  z4::BatchSummary summary;
  for (const z4::IndexName& item : batch.index.names) {
    if (z4::skipIndexLine(item, summary, out)) continue;
    const std::string key = z4::classKeyOf(item.name);
    const z4::Input input = z4::readInput(item.name);
    if (input.missing) {
      out << "Class " << item.name << "... No exists.\n";
      summary.record(key, key, ClassResult::kMissing);
      continue;
    }
    const std::optional<std::string> listingName = z4::listingNameOfClass(item.name);
    if (!listingName) {
      out << z4::nameWithoutPieceMessage("class file", item.name, ".cls");
      summary.record(key, key, ClassResult::kRefused);
      continue;
    }
    const int status = decompileRead(item.name, *listingName, input.bytes, out);
    out << "Class " << item.name << "... Done.\n";
    summary.record(key, key,
                   status == z4::kStatusDone ? ClassResult::kWritten : ClassResult::kRefused);
  }
  out << summary.line();
  return summary.exitStatus();
}

void printUsage(std::ostream& out) {
  out << "Z4DEC - Zyndra 4 Decompile Tool v1.0\n"
         "====================================\n\n"
         "Usage:\n"
         "z4dec <nnnn.cls file> | -a\n\n"
         " - <nnnn.cls file>: One of the files extracted with Z4FT tool.\n"
         " -a               : Decompiles ALL the files extracted with Z4FT\n"
         "                    tool. Each file is known by index.txt file.\n"
         "\n"
         "Output:\n"
         "  <nnnn.txt file>   This creates nnnn.txt file for editing.\n"
         "\n"
         "Samples:   z4dec 0044.cls    (door class)\n"
         "\n";
}

int runCommandLine(const std::vector<std::string>& args, std::ostream& out) {
  if (const auto status = z4::helpOrVersion(args, "z4dec", printUsage, out)) return *status;
  if (args.size() != 1) {
    printUsage(out);
    return z4::kStatusUsage;
  }
  if (args[0] == "-a") return decompileAll(out);
  const std::optional<std::string> listingName = z4::listingNameOfClass(args[0]);
  if (!listingName) {
    out << z4::nameWithoutPieceMessage("class file", args[0], ".cls");
    return z4::kStatusRefused;
  }
  return decompileClass(args[0], *listingName, out);
}

}  // namespace z4dec
