#include "comp_tool.h"

#include <optional>

#include "file_io.h"
#include "index_file.h"
#include "listing.h"
#include "names.h"
#include "rebuild_class.h"

namespace z4comp {

int compileClass(const std::string& listingName, const std::string& className,
                 const std::string& newClassName, std::ostream& out) {
  // A refused class leaves no earlier nnnn.cls.new behind: it would ship
  // beside classes compiled against this run's listings.
  auto refuse = [&](const std::string& messages) {
    out << z4::withNote(messages, z4::removeEarlierFiles({newClassName}));
    return -1;
  };
  const z4::ListingReadResult listing = z4::readListing(listingName);
  if (!listing.ok) return refuse(listing.messages);
  out << listing.messages;
  const std::optional<std::string> original = z4::readWholeFile(className);
  if (!original) return refuse("Error opening " + className + " class file for reading.\n");
  const RebuildResult rebuilt = rebuildClass(*original, listing.entries, listingName, className);
  if (!rebuilt.refusal.empty()) return refuse(rebuilt.refusal);
  switch (z4::replaceFile(newClassName, rebuilt.classBytes)) {
    case z4::WriteResult::kWritten:
      out << "Compiled " << newClassName << " new class file... Done!\n";
      return 0;
    case z4::WriteResult::kCannotOpen:
      return refuse("Error opening ." + newClassName + " class file for writing.\n");
    case z4::WriteResult::kWriteFailed:
      break;
  }
  return refuse("Error writing " + newClassName + " class file.\n");
}

int compileAll(std::ostream& out) {
  const z4::IndexFile index = z4::readIndexFile();
  if (!index.opened) {
    out << "Error opening index.txt file for reading.\n";
    return -1;
  }
  if (!index.refusal.empty()) {
    out << index.refusal;
    return -1;
  }
  for (const z4::IndexName& item : index.names) {
    if (item.hasFolderPart) {
      out << z4::indexFolderNameMessage(item);
      continue;
    }
    if (item.repeated) {
      out << z4::indexRepeatMessage(item);
      continue;
    }
    if (!z4::fileExists(item.name)) {
      out << "Original " << item.name << " class file... No exists.\n";
      continue;
    }
    const std::size_t dot = z4::findInFileNamePart(item.name, ".cls");
    if (dot == std::string::npos) {
      out << z4::nameWithoutPieceMessage("class file", item.name, ".cls");
      continue;
    }
    const std::string kept = item.name.substr(0, dot + 1);
    const std::string listingName = kept + "txt.new";
    if (!z4::fileExists(listingName)) {
      out << "Modified " << listingName << " text file... No exists.\n";
      continue;
    }
    compileClass(listingName, item.name, kept + "cls.new", out);
  }
  return 0;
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
  if (args.size() != 1) {
    printUsage(out);
    return 0;
  }
  if (args[0] == "-a") return compileAll(out);
  const std::string& listingName = args[0];
  const std::size_t dot = z4::findInFileNamePart(listingName, ".txt");
  if (dot == std::string::npos) {
    out << z4::nameWithoutPieceMessage("listing", listingName, ".txt");
    return 0;
  }
  const std::string kept = listingName.substr(0, dot + 1);
  compileClass(listingName, kept + "cls", kept + "cls.new", out);
  return 0;
}

}  // namespace z4comp
