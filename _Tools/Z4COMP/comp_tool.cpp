#include "comp_tool.h"

#include <filesystem>
#include <optional>

#include "batch_summary.h"
#include "command_line.h"
#include "file_io.h"
#include "index_file.h"
#include "listing.h"
#include "names.h"
#include "rebuild_class.h"

namespace z4comp {

namespace {

// The names a listing NAME.txt.new stands for: the class NAME.cls and the
// new class NAME.cls.new, "cls" in the case of the listing's "txt".
struct CompileNames {
  std::string className;
  std::string newClassName;
};
std::optional<CompileNames> namesOfListing(const std::string& listingName) {
  const std::optional<std::string> cls = z4::classNameOfListing(listingName);
  if (!cls) return std::nullopt;
  return CompileNames{*cls, *cls + ".new"};
}

// A recalculated listing older than the listing it was made from: the
// translator edited after the last recalculation.
std::string staleWarning(const std::string& listingName) {
  constexpr std::string_view kNew = ".new";
  if (listingName.size() <= kNew.size() ||
      listingName.compare(listingName.size() - kNew.size(), kNew.size(), kNew) != 0) {
    return {};
  }
  const std::string edited = listingName.substr(0, listingName.size() - kNew.size());
  std::error_code error;
  const auto editedTime = std::filesystem::last_write_time(edited, error);
  if (error) return {};
  const auto recalculatedTime = std::filesystem::last_write_time(listingName, error);
  if (error || editedTime <= recalculatedTime) return {};
  return "Warning: " + edited + " was changed after " + listingName +
         " was made; its texts may not be in the class yet. Run z4calc -c " + edited +
         " -l (or z4calc -a) first.\n";
}

}  // namespace

namespace {

// Compiles the class from its listing's bytes and the original class's
// bytes, each nothing when the file could not be read; returns the exit
// status.
int compileRead(const std::string& listingName, const std::string& className,
                const std::string& newClassName, const std::optional<std::string>& listingBytes,
                const std::optional<std::string>& original, std::ostream& out) {
  // A refused class leaves no earlier nnnn.cls.new behind: it would ship
  // beside classes compiled against this run's listings.
  auto refuse = [&](const std::string& messages) {
    out << z4::withNote(messages, z4::removeEarlierFiles({newClassName}));
    return z4::kStatusRefused;
  };
  if (!listingBytes) return refuse(z4::listingOpenForReadingMessage(listingName));
  const z4::Outcome<z4::EntryTable> listing = z4::parseListing(*listingBytes, listingName);
  if (!listing.ok()) return refuse(listing.report());
  out << listing.messages << staleWarning(listingName);
  if (!original) return refuse("Error opening " + className + " class file for reading.\n");
  const z4::Outcome<std::string> rebuilt =
      rebuildClass(*original, listing.value, listingName, className);
  if (!rebuilt.ok()) return refuse(rebuilt.report());
  switch (z4::replaceFile(newClassName, rebuilt.value)) {
    case z4::WriteResult::kWritten:
      out << "Compiled " << newClassName << " new class file... Done!\n";
      return z4::kStatusDone;
    case z4::WriteResult::kCannotOpen:
      return refuse("Error opening ." + newClassName + " class file for writing.\n");
    case z4::WriteResult::kWriteFailed:
      break;
  }
  return refuse("Error writing " + newClassName + " class file.\n");
}

}  // namespace

int compileClass(const std::string& listingName, const std::string& className,
                 const std::string& newClassName, std::ostream& out) {
  const std::optional<std::string> listingBytes = z4::readWholeFile(listingName);
  // The class is read only when the listing could be.
  return compileRead(listingName, className, newClassName, listingBytes,
                     listingBytes ? z4::readWholeFile(className) : std::nullopt, out);
}

int compileAll(std::ostream& out) {
  const z4::BatchIndex batch =
      z4::openBatchIndex("Error opening index.txt file for reading.\n", out);
  if (batch.status) return *batch.status;
  using Outcome = z4::BatchSummary::Outcome;
  z4::BatchSummary summary;
  for (const z4::IndexName& item : batch.index.names) {
    if (z4::skipIndexLine(item, summary, out)) continue;
    const std::string key = z4::classKeyOf(item.name);
    z4::Input original = z4::readInput(item.name);
    if (original.missing) {
      out << "Original " << item.name << " class file... No exists.\n";
      summary.record(key, key, Outcome::kMissing);
      continue;
    }
    const std::size_t dot = z4::findInFileNamePartAnyCase(item.name, ".cls");
    if (dot == std::string::npos) {
      out << z4::nameWithoutPieceMessage("class file", item.name, ".cls");
      summary.record(key, key, Outcome::kRefused);
      continue;
    }
    const std::string kept = item.name.substr(0, dot + 1);
    const std::string_view cls = std::string_view(item.name).substr(dot + 1, 3);
    const std::string listingName = kept + z4::inCaseOf("txt", cls) + ".new";
    const z4::Input listing = z4::readInput(listingName);
    if (listing.missing) {
      out << "Modified " << listingName << " text file... No exists.\n";
      summary.record(key, key, Outcome::kMissing);
      continue;
    }
    if (!listing.bytes) original.bytes.reset();  // as a run of the single class reads it
    const int status = compileRead(listingName, item.name, kept + std::string(cls) + ".new",
                                   listing.bytes, original.bytes, out);
    summary.record(key, key, status == 0 ? Outcome::kWritten : Outcome::kRefused);
  }
  out << summary.line();
  return summary.exitStatus();
}

void printUsage(std::ostream& out) {
  out << "Z4COMP - Zyndra 4 Compile Tool v1.0\n"
         "===================================\n\n"
         "Usage:\n"
         "z4comp <nnnn.txt.new file> | -a\n\n"
         " - <nnnn.txt.new file>: One of the files that has recalculated\n"
         "                  addresses with Z4CALC tool.We need original\n"
         "                    nnnn.cls class file.\n"
         " -a              :  Compiles ALL the files that have recalculated\n"
         "                    addresses with Z4CALC tool. We need original\n"
         "                    nnnn.cls class files.\n"
         "                    Each file is known by index.txt file.\n"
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
  if (args.size() != 1) {
    printUsage(out);
    return z4::kStatusUsage;
  }
  if (args[0] == "-a") return compileAll(out);
  const std::string& listingName = args[0];
  const std::optional<CompileNames> names = namesOfListing(listingName);
  if (!names) {
    out << z4::nameWithoutPieceMessage("listing", listingName, ".txt");
    return z4::kStatusRefused;
  }
  return compileClass(listingName, names->className, names->newClassName, out);
}

}  // namespace z4comp
