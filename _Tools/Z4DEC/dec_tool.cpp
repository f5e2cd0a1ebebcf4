#include "dec_tool.h"

#include <utility>

#include "cli/batch_summary.h"
#include "cli/command_line.h"
#include "cli/folder_lock.h"
#include "cli/game_files.h"
#include "format/class_listing.h"
#include "format/class_scan.h"
#include "format/index_file.h"
#include "format/listing.h"
#include "support/file_io.h"
#include "support/file_places.h"
#include "support/names.h"
#include "support/ordered_work.h"
#include "support/read_order.h"

namespace z4dec {

namespace {

// What listing a class said, and its listing when it could be made.
struct Listed {
  std::string report;
  std::optional<std::string> listing;
};

Listed listBytes(const std::string& className, const std::string& bytes) {
  Listed listed;
  z4::Outcome<z4::ScannedClass> scan = z4::scanClass(bytes, className);
  listed.report = scan.report();
  if (!scan.ok()) return listed;
  z4::Outcome<std::string> lines = z4::formatDecompiledListing(std::move(scan.value().entries),
                                                               scan.value().classSize, className);
  listed.report += lines.report();
  if (lines.ok()) listed.listing = std::move(lines.value());
  return listed;
}

// Prints what listing the class said and writes its listing, nothing when
// the class file could not be read; returns the exit status.
int writeListed(const std::string& className, const std::string& listingName,
                const std::optional<Listed>& listed, std::ostream& out) {
  if (!listed) {
    out << "Error opening .cls file " << className << " for reading.\n";
    return z4::kStatusRefused;
  }
  out << listed->report;
  if (!listed->listing) return z4::kStatusRefused;
  // The listing is what a translator edits: an edited one is kept.
  const z4::KeptWrite written = z4::replaceFileKeepingEarlier(listingName, *listed->listing);
  const z4::Check checked = z4::checkedWrite(written, listingName, z4::kListingFileNaming);
  out << checked.report();
  return checked.ok() ? z4::kStatusDone : z4::kStatusRefused;
}

// A line of index.txt with its class read and listed, all but the writing:
// done on a worker thread while the listings of earlier classes are written.
struct ListedLine {
  const z4::IndexName* item = nullptr;
  // Left to be read when its turn comes: a line the run skips, which is not
  // read, and a name with no listing name, whether it is there may depend
  // on a listing written before.
  bool inTurn = false;
  bool missing = false;
  std::optional<Listed> listed;  // nothing when the file could not be read
};

ListedLine listLine(const z4::IndexName& item) {
  ListedLine line{&item, false, false, std::nullopt};
  if (z4::skippedLineReport(item) || !z4::listingNameOfClass(item.name)) {
    line.inTurn = true;
    return line;
  }
  const z4::Input input = z4::readInput(item.name);
  line.missing = input.missing;
  if (input.bytes) line.listed = listBytes(item.name, *input.bytes);
  return line;
}

}  // namespace

int decompileClass(const std::string& className, const std::string& listingName,
                   std::ostream& out) {
  const std::optional<std::string> bytes = z4::readWholeFile(className);
  std::optional<Listed> listed;
  if (bytes) listed = listBytes(className, *bytes);
  return writeListed(className, listingName, listed, out);
}

int decompileAll(std::ostream& out) {
  // A line naming no class file does not take its class from a later one.
  const z4::BatchIndex batch =
      z4::openBatchIndex("Error opening index.txt file for reading.\n", out, z4::fileExists);
  if (batch.status) return *batch.status;
  using ClassResult = z4::BatchSummary::ClassResult;
  z4::BatchSummary summary;
  const auto takeTurn = [&](ListedLine& line) {
    const z4::IndexName& item = *line.item;
    if (z4::skipIndexLine(item, summary, out)) return;
    const std::string key = z4::classKeyOf(item.name);
    if (line.inTurn) line.missing = z4::readInput(item.name, false).missing;
    if (line.missing) {
      out << "Class " << item.name << "... No exists.\n";
      summary.record(key, key, ClassResult::kMissing);
      return;
    }
    const std::optional<std::string> listingName = z4::listingNameOfClass(item.name);
    if (!listingName) {
      out << z4::nameWithoutPieceMessage("class file", item.name, ".cls");
      summary.record(key, key, ClassResult::kRefused);
      return;
    }
    const int status = writeListed(item.name, *listingName, line.listed, out);
    out << "Class " << item.name << "... Done.\n";
    summary.record(key, key,
                   status == z4::kStatusDone ? ClassResult::kWritten : ClassResult::kRefused);
  };
  // Each class may be read and listed on a worker thread, and the listings
  // are written in the order of index.txt; a class that may read what an
  // earlier line writes is read in its turn.
  // From two cores threads pay: 0.12 s against 0.19 s on one thread.
  z4::OrderedWork<const z4::IndexName*, ListedLine> work(
      z4::workerThreads(4, 2), z4::kClassesHeld,
      [](const z4::IndexName*& item) { return listLine(*item); }, takeTurn);
  z4::ReadOrder order;
  for (const z4::IndexName& item : batch.index.names) {
    const std::optional<std::string> listingName = z4::listingNameOfClass(item.name);
    work.submit(&item, order.inTurn({item.name}));
    if (listingName) order.writes({*listingName});
  }
  work.finish();
  out << summary.line();
  return summary.exitStatus();
}

void printUsage(std::ostream& out) {
  out << "Z4DEC - Zyndra 4 Decompile Tool v1.0\n"
         "====================================\n\n"
         "Usage:\n"
         "z4dec [-q] <nnnn.cls file> | -a\n\n"
         " - <nnnn.cls file>: One of the files extracted with Z4FT tool.\n"
         " -a               : Decompiles ALL the files extracted with Z4FT\n"
         "                    tool. Each file is known by index.txt file.\n"
         " -q, --quiet      : Prints only warnings, errors and the summary line.\n"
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
  const std::string run = z4::typedRun("z4dec", args);
  if (args[0] == "-a") return z4::whileLocked("", run, out, [&] { return decompileAll(out); });
  const std::optional<std::string> listingName = z4::listingNameOfClass(args[0]);
  if (!listingName) {
    out << z4::nameWithoutPieceMessage("class file", args[0], ".cls");
    return z4::kStatusRefused;
  }
  return z4::whileLocked(z4::folderOf(*listingName), run, out,
                         [&] { return decompileClass(args[0], *listingName, out); });
}

}  // namespace z4dec
