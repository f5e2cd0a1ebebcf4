#include "patch_tool.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/command_line.h"
#include "cli/folder_lock.h"
#include "cli/game_loading.h"
#include "patch_file.h"
#include "support/file_io.h"
#include "support/names.h"

namespace z4patch {

namespace {

constexpr const char* kDefaultOutput = "translation.z4p";
constexpr const char* kQuoteFiles[] = {"QUOTES.DAT", "ECREDITS.DAT"};

// Says each class of the folder whose shipped file is not a proven
// rebuild, or whose transfers into other classes do not land, with what
// to run; true when the whole game as shipped is proven.
bool proveShippedGame(const z4::FolderClasses& classes, std::ostream& out) {
  bool proven = classes.clashes.empty();
  for (const z4::CaseClash& clash : classes.clashes) out << z4::caseClashRefusal(clash);
  z4::Game game;
  for (const z4::JoinedClass& joined : z4::joinClassesOfFolder(game, classes)) {
    out << joined.refusal;
    proven = proven && joined.refusal.empty();
  }
  for (std::size_t i = 0; i < game.size(); ++i) {
    const z4::ShippedClass& caller = game.at(i);
    for (const z4::Transfer& t : z4::transfersOutOfTheGame(game, i)) {
      out << z4::outOfTheGameWarning(caller.shippedName, t);
    }
    const std::vector<z4::MisLanding> faults = z4::misLandings(game, i, true);
    if (faults.empty()) continue;
    proven = false;
    out << "Error: " << caller.shippedName << ": " << z4::describeMisLanding(game, faults[0])
        << ": "
        << z4::adviceFor(game, faults[0], caller.className, false, false, z4::folderOnDisk())
        << ".\n";
  }
  return proven;
}

struct ChangedFile {
  std::string name;  // the original's: the player's file of that name gets the result
  std::string newName;
};

// The files of the folder whose .new differs from the original, or a
// refusal for a .new without its original.
z4::Outcome<std::vector<ChangedFile>> changedFiles(const z4::FolderClasses& classes) {
  z4::Outcome<std::vector<ChangedFile>> found;
  found.emplace();
  std::vector<std::string> names = classes.names;
  // The quote files in whatever case the folder names them, as z4q and z4po
  // find them; their .new beside them in any case too.
  z4::FolderNames folder;
  for (const char* quote : kQuoteFiles) {
    const std::vector<std::string> found = folder.namedAnyCase(quote);
    names.push_back(found.empty() ? quote : found[0]);
  }
  for (const std::string& name : names) {
    const std::vector<std::string> newNames = folder.namedAnyCase(z4::newFileNameOf(name));
    const std::string newName = newNames.empty() ? z4::newFileNameOf(name) : newNames[0];
    const std::optional<std::string> result = z4::readWholeFile(newName);
    if (!result) continue;
    const std::optional<std::string> original = z4::readWholeFile(name);
    if (!original) {
      found.refuse("Error: " + newName + " has no " + name + " beside it; no patch written.\n");
    } else if (!isPatchFileName(name)) {
      found.refuse("Error: " + name +
                   " is not a plain file name of the game folder; no patch written.\n");
    } else if (*original != *result) {
      found.value().push_back({name, newName});
    }
  }
  return found;
}

// Applies the patch's bytes, read back as a player would, to the
// originals, and checks each result against the translator's file.
std::string checkAgainstFolder(const std::string& bytes, const std::vector<ChangedFile>& files) {
  const z4::Outcome<Patch> read = readPatch(bytes);
  if (!read.ok() || read.value().files.size() != files.size()) return "it cannot be read back";
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::optional<std::string> original = z4::readWholeFile(files[i].name);
    const std::optional<std::string> wanted = z4::readWholeFile(files[i].newName);
    if (!original || !wanted) return files[i].name + " changed while the patch was made";
    const z4::Outcome<std::string> applied = applyChange(read.value().files[i], *original);
    if (!applied.ok()) return applied.refusal;
    if (applied.value() != *wanted)
      return "it does not give " + files[i].newName + " byte for byte";
  }
  return {};
}

}  // namespace

// Whether `output` may take the patch: a new file, or an earlier patch. Any
// other file there (a class, a .new, index.txt) is the game's or the
// translator's, and a patch written over it would lose it.
bool mayTakeThePatch(const std::string& output) {
  const z4::Input there = z4::readInput(output);
  if (there.missing) return true;
  return there.bytes && there.bytes->compare(0, kPatchMagic.size(), kPatchMagic) == 0;
}

int makePatch(const std::string& output, const std::string& title, std::ostream& out) {
  if (!mayTakeThePatch(output)) {
    out << "Error: " << output << " is there and is not a patch; name a new file with -o. "
        << "No patch written.\n";
    return z4::kStatusRefused;
  }
  if (title.size() > kLongestTitle) {
    out << "Error: the title is longer than " << kLongestTitle << " bytes; no patch written.\n";
    return z4::kStatusRefused;
  }
  const z4::FolderClasses classes = z4::classesOfFolder("");
  if (!proveShippedGame(classes, out)) {
    out << "Error: the game as shipped is not proven; no patch written.\n";
    return z4::kStatusRefused;
  }
  const z4::Outcome<std::vector<ChangedFile>> found = changedFiles(classes);
  out << found.report();
  if (!found.ok()) return z4::kStatusRefused;
  if (found.value().empty()) {
    out << "Error: no nnnn.cls.new, QUOTES.DAT.new or ECREDITS.DAT.new differs from its "
           "original; no patch written.\n";
    return z4::kStatusRefused;
  }
  std::vector<FileChange> changes;
  for (const ChangedFile& file : found.value()) {
    const std::optional<std::string> original = z4::readWholeFile(file.name);
    const std::optional<std::string> result = z4::readWholeFile(file.newName);
    if (!original || !result) {
      out << "Error reading " << file.name << " or " << file.newName << "; no patch written.\n";
      return z4::kStatusRefused;
    }
    if (std::max(original->size(), result->size()) > kLargestFile) {
      out << "Error: " << file.name << " or " << file.newName
          << " is larger than a patch carries (64 MiB); no patch written.\n";
      return z4::kStatusRefused;
    }
    changes.push_back(changeOf(file.name, *original, *result));
  }
  const std::string bytes = patchBytes(title, changes);
  const std::string fault = checkAgainstFolder(bytes, found.value());
  if (!fault.empty()) {
    out << "Error: the patch applied to the originals fails (" << fault << "); no patch written.\n";
    return z4::kStatusRefused;
  }
  const z4::Check written =
      z4::checkedWrite(z4::replaceFile(output, bytes), output, z4::FileNaming{"patch file ", ""});
  out << written.report();
  if (!written.ok()) return z4::kStatusRefused;
  out << "Wrote " << output << ": " << changes.size() << " files changed, " << bytes.size()
      << " bytes.\n";
  return z4::kStatusDone;
}

void printUsage(std::ostream& out) {
  out << "Z4PATCH - Zyndra 4 Patch Tool\n"
         "=============================\n"
         "\n"
         "Usage:\n"
         "z4patch [-q] make [-o <file.z4p>] [--title <text>]\n"
         "      | apply <file.z4p> | revert <file.z4p> | info <file.z4p>\n"
         "\n"
         " make              : Writes one patch (translation.z4p unless -o names\n"
         "                     another) of every nnnn.cls.new, QUOTES.DAT.new and\n"
         "                     ECREDITS.DAT.new that differs from its original,\n"
         "                     once the game as shipped is proven.\n"
         "   --title <text>  : the patch's title, which info and apply show.\n"
         " apply <file.z4p>  : Patches the original game files of the folder, all\n"
         "                     or none, keeping the originals for revert.\n"
         " revert <file.z4p> : Gives back the original files the patch replaced.\n"
         " info <file.z4p>   : Shows the patch's title, the files it changes and\n"
         "                     the game files it needs.\n"
         " -q, --quiet       : Prints only warnings, errors and the summary line.\n"
         "\n"
         "Samples:   z4patch make -o french.z4p --title \"French translation\"\n"
         "           z4patch apply french.z4p\n"
         "           z4patch revert french.z4p\n";
}

namespace {

// make's options: -o and --title, each once, each with its value.
std::optional<std::pair<std::string, std::string>> makeOptions(
    const std::vector<std::string>& args) {
  std::optional<std::string> output, title;
  for (std::size_t i = 1; i < args.size(); i += 2) {
    std::optional<std::string>* option = args[i] == "-o"        ? &output
                                         : args[i] == "--title" ? &title
                                                                : nullptr;
    if (!option || option->has_value() || i + 1 >= args.size()) return std::nullopt;
    *option = args[i + 1];
  }
  return std::pair(output.value_or(kDefaultOutput), title.value_or(""));
}

}  // namespace

int runCommandLine(const std::vector<std::string>& args, std::ostream& out) {
  if (const auto status = z4::helpOrVersion(args, "z4patch", printUsage, out)) return *status;
  // The commands that write take the lock of the game folder, the current one.
  const auto locked = [&](auto work) {
    return z4::whileLocked("", z4::typedRun("z4patch", args), out, work);
  };
  if (!args.empty() && args[0] == "make") {
    if (const auto options = makeOptions(args)) {
      return locked([&] { return makePatch(options->first, options->second, out); });
    }
  } else if (args.size() == 2 && args[0] == "apply") {
    return locked([&] { return applyPatch(args[1], out); });
  } else if (args.size() == 2 && args[0] == "revert") {
    return locked([&] { return revertPatch(args[1], out); });
  } else if (args.size() == 2 && args[0] == "info") {
    return showPatch(args[1], out);
  }
  printUsage(out);
  return z4::kStatusUsage;
}

}  // namespace z4patch
