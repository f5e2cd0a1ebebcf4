/*
 * Scans a class file into entries, decides which of them are listed and as what type, and turns
 * those into listing text that is written beside the class. The scan gives the entries and the
 * class size, and the jump-range check needs both. A listing is refused before any file is touched
 * if its entries cannot be carried or its text would not read back the same. The same selection
 * also serves callers that want the entries themselves rather than text. Single and batch runs
 * share one routine for listing and writing, and the batch takes its lines strictly in turn.
 */
#include "decompile.h"

#include <algorithm>

#include "batch_summary.h"
#include "class_layout.h"
#include "command_line.h"
#include "file_io.h"
#include "index_file.h"
#include "jump_range.h"
#include "names.h"
#include "numbers.h"
#include "scan_class.h"

namespace z4dec {

namespace {

// The type each scanned entry is listed as, by the jump-range check (a jump
// that leaves the class retyped), 0 for an entry not listed; the check's
// reports go to `messages`.
std::vector<int> listedTypes(const z4::EntryTable& entries, std::int32_t classSize,
                             std::string& messages) {
  // Kept parallel to the entries, so an index means the same entry in both.
  std::vector<int> types(entries.size(), 0);
  // The check is built on the whole table and asked about each entry in order while the types are
  // still as scanned. Callers apply the new types only after this function returns.
  const JumpRangeCheck jumpRange(entries, classSize);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    types[i] = jumpRange.listedType(i, messages).value_or(0);
  }
  return types;
}

// An entry as the listing carries it: its listed type (a jump that leaves
// the class retyped).
void asListed(z4::ListingEntry& entry, int type) { entry.type = type; }

// Why the listed entries cannot make a listing that reads back the same, as
// far as the entries alone tell, or empty.
std::string listingRefusal(const z4::EntryTable& listed, std::string_view className) {
  for (const z4::ListingEntry& entry : listed) {
    // FFFF itself passes and 10000 is refused; the first entry beyond the limit is the one named.
    if (entry.address > z4::kLastAddress) {
      return "Error: entry at [" + z4::hex(entry.address) + "] of " + std::string(className) +
             " lies above address FFFF; no listing written.\n";
    }
  }
  // If every line ended in CR, the text could not be told from one with CR LF line ends, and a
  // reader would drop those CRs from the entries.
  if (z4::linesWouldLoseTheirCrs(listed)) {
    return "Error: every line of the listing of " + std::string(className) +
           " would end in CR; no listing written.\n";
  }
  return {};
}

}  // namespace

// The entries are left untouched for the caller, so the listed ones are copied; listClass, which
// owns its entries, moves them instead.
z4::Outcome<std::string> formatDecompiledListing(const z4::EntryTable& entries,
                                                 std::int32_t classSize,
                                                 std::string_view className) {
  z4::Outcome<std::string> listing;
  // The jump reports go straight into the outcome, so they are still there to print if the listing
  // is refused further down.
  const std::vector<int> types = listedTypes(entries, classSize, listing.messages);
  z4::EntryTable listed;
  // The zeros are the entries left out: five entries with two zeros reserve room for three.
  listed.reserve(entries.size() -
                 static_cast<std::size_t>(std::count(types.begin(), types.end(), 0)));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (types[i] == 0) continue;
    listed.push_back(entries[i]);
    asListed(listed.back(), types[i]);
  }
  // An empty text means no refusal and leaves the outcome ok.
  listing.refuse(listingRefusal(listed, className));
  if (!listing.ok()) return listing;
  listing.value = z4::formatListing(listed);
  // The file is written only when a reader would take these very entries
  // from it.
  const std::string fault = z4::readBackFault(listed, listing.value);
  if (!fault.empty()) {
    // A refused outcome must not carry text that a caller could write by mistake.
    listing.value.clear();
    listing.refuse("Error: the listing of " + std::string(className) +
                   " would not read back as written (" + fault + "); no listing written.\n");
  }
  return listing;
}

// Gives the entries a listing of the class would hold, by the same choice of types and the same
// refusals, but without making the text, so there is no read-back check here.
z4::Outcome<z4::EntryTable> listClass(std::string_view classBytes, std::string_view className) {
  z4::Outcome<z4::EntryTable> listed;
  z4::Outcome<ScannedClass> scan = scanClass(classBytes, className);
  listed.refuse(scan.refusal);
  if (!listed.ok()) return listed;
  // The scanned entries are this function's own: the listed ones move.
  z4::EntryTable& entries = scan.value.entries;
  std::string reports;  // z4dec's to print, when it lists the class
  const std::vector<int> types = listedTypes(entries, scan.value.classSize, reports);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (types[i] == 0) continue;
    z4::ListingEntry& entry = entries[i];
    asListed(entry, types[i]);
    // Closes the gaps in place, keeping the order. With types 2, 0, 1 the third entry moves to the
    // second slot and the table is cut to two. The test avoids moving an entry onto itself, which
    // could empty its text.
    if (kept != i) entries[kept] = std::move(entry);
    ++kept;
  }
  entries.resize(kept);
  // Checked after the cut, so an entry that is not listed cannot cause a refusal.
  listed.refuse(listingRefusal(entries, className));
  if (!listed.ok()) return listed;
  listed.value = std::move(entries);
  return listed;
}

namespace {

// Lists the class from its bytes, nothing when the file could not be read;
// returns the exit status.
int decompileRead(const std::string& className, const std::string& listingName,
                  const std::optional<std::string>& bytes, std::ostream& out) {
  // Only a failed read ends here; bytes of length zero still go to the scan, which judges them.
  if (!bytes) {
    out << "Error opening .cls file " << className << " for reading.\n";
    return z4::kStatusRefused;
  }
  const z4::Outcome<ScannedClass> scan = scanClass(*bytes, className);
  // Printed before the result is tested, because the report also carries the refusal.
  out << scan.report();
  if (!scan.ok()) return z4::kStatusRefused;
  const z4::Outcome<std::string> listing =
      formatDecompiledListing(scan.value.entries, scan.value.classSize, className);
  out << listing.report();
  if (!listing.ok()) return z4::kStatusRefused;
  // The listing is what a translator edits: an edited one is kept.
  const z4::KeptWrite written = z4::replaceFileKeepingEarlier(listingName, listing.value);
  switch (written.result) {
    case z4::WriteResult::kWritten:
      // A backup name is given only when an earlier listing was set aside; otherwise a successful
      // write prints nothing.
      if (!written.backupName.empty()) {
        out << z4::keptEarlierMessage(listingName, written.backupName);
      }
      return z4::kStatusDone;
    case z4::WriteResult::kCannotOpen:
      out << z4::listingOpenForWritingMessage(listingName);
      break;
    case z4::WriteResult::kWriteFailed:
      out << z4::listingWriteFailedMessage(listingName);
      break;
  }
  // Both write failures arrive here after their message.
  return z4::kStatusRefused;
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
  using Outcome = z4::BatchSummary::Outcome;
  z4::BatchSummary summary;
  // A class is read after the listings of the lines before it are written, so a line that names
  // such a file sees it.
  for (const z4::IndexName& item : batch.index.names) {
    if (z4::skipIndexLine(item, summary, out)) continue;
    const std::string key = z4::classKeyOf(item.name);
    // Read before the name is checked: an absent file is reported as missing even if its name has
    // no .cls. A file that is there but unreadable goes on without bytes and is counted as
    // refused.
    const z4::Input input = z4::readInput(item.name);
    if (input.missing) {
      out << "Class " << item.name << "... No exists.\n";
      summary.record(key, key, Outcome::kMissing);
      continue;
    }
    const std::optional<std::string> listingName = z4::listingNameOfClass(item.name);
    if (!listingName) {
      out << z4::nameWithoutPieceMessage("class file", item.name, ".cls");
      summary.record(key, key, Outcome::kRefused);
      continue;
    }
    const int status = decompileRead(item.name, *listingName, input.bytes, out);
    // Printed after a refusal too; the status decides how the summary counts the class.
    out << "Class " << item.name << "... Done.\n";
    summary.record(key, key, status == z4::kStatusDone ? Outcome::kWritten : Outcome::kRefused);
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
  // Help and version come before the argument count, so they are not answered as wrong usage.
  if (const auto status = z4::helpOrVersion(args, "z4dec", printUsage, out)) return *status;
  if (args.size() != 1) {
    printUsage(out);
    return z4::kStatusUsage;
  }
  // The match is exact: "-A" is taken for a class name and refused for having no .cls.
  if (args[0] == "-a") return decompileAll(out);
  const std::optional<std::string> listingName = z4::listingNameOfClass(args[0]);
  if (!listingName) {
    out << z4::nameWithoutPieceMessage("class file", args[0], ".cls");
    return z4::kStatusRefused;
  }
  return decompileClass(args[0], *listingName, out);
}

}  // namespace z4dec
