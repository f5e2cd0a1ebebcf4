/*
 * Loads the classes of a folder into one Game as they ship and reports whether they fit together.
 * Names come first: classesOfFolder settles on one file name per class, and joinClassesOfFolder
 * turns those names into members of the Game by way of shippedClassOf. proveGameAround starts from
 * a class already at hand, joins the rest around it and only then checks transfers, as these are
 * judged against the whole Game. A refused class still takes its place there, with its refusal
 * carried beside it.
 */
#include "cli/game_loading.h"

#include <algorithm>
#include <filesystem>
#include <unordered_map>

#include "format/index_file.h"
#include "support/file_io.h"
#include "support/names.h"

namespace z4 {

z4::Outcome<ShippedClass> shippedClassOf(std::int32_t number, const std::string& className,
                                         std::string_view original) {
  z4::Outcome<ShippedClass> result;
  const std::string newName = z4::newFileNameOf(className);
  const z4::Input shipped = z4::readInput(newName);
  ShippedClass& c = result.emplace();
  c.number = number;
  c.className = className;
  // Three cases: a .new that was read ships; a missing one leaves the original to ship; one that
  // is there but cannot be read is refused before any proof, as the bytes that ship are unknown.
  if (!shipped.bytes) {
    c.shippedName = className;
    if (!shipped.missing) {
      result.refuse("Error opening " + newName +
                    " class file for reading; the game is not "
                    "proven.\n");
      c.proven = false;
      return result;
    }
  } else {
    c.shippedName = newName;
  }
  // Without a .new the original is proven against itself, so both cases take the same path below.
  const std::string_view bytes = shipped.bytes ? std::string_view(*shipped.bytes) : original;
  const std::string listing = z4::z4calcListingOfClass(className);
  z4::Outcome<ClassProof> proof = proveClass(
      original, bytes, number, "Error: " + c.shippedName + ", against " + className + ": ",
      "; it is not a proven rebuild of it: run z4comp " + listing + " again.\n");
  result.refuseAsIn(proof);
  c.proof = std::move(proof.valueEvenIfRefused());
  c.proven = result.ok();
  return result;
}

namespace {

// The class files index.txt of the folder names, where they are there.
std::vector<std::string> indexedClasses(const std::string& prefix) {
  std::vector<std::string> found;
  const std::optional<std::string> index = z4::readWholeFile(prefix + z4::kIndexFileName);
  if (!index) return found;
  // Each name is looked up once: the walk of the index asks of each, and
  // of the names it takes again (a file status call each, 2,000 a game).
  std::unordered_map<std::string, bool> there;
  const auto present = [&](const std::string& name) {
    const auto [at, isNew] = there.try_emplace(name);
    // try_emplace has just stored false for a new name, so the real answer must be set before it
    // is returned.
    if (isNew) at->second = z4::fileExists(prefix + name);
    return at->second;
  };
  for (const z4::IndexName& item : z4::indexClassNames(*index, present)) {
    // An entry such as ../0049.cls is passed over, as the prefix would lead it out of the folder.
    if (!item.hasFolderPart && !item.repeated && present(item.name)) {
      found.push_back(prefix + item.name);
    }
  }
  return found;
}

// Every nnnn.cls of the folder, whatever the case of its name, in name
// order.
std::vector<std::string> classFilesOf(const std::string& folder, const std::string& prefix) {
  std::vector<std::string> found;
  std::error_code error;
  // With the error code, a folder that cannot be opened gives an empty walk instead of an
  // exception.
  for (const auto& entry :
       std::filesystem::directory_iterator(folder.empty() ? "." : folder, error)) {
    const std::string name = entry.path().filename().string();
    if (z4::endsAsClassFileName(name) && z4::classNumberOfClassName(name) &&
        entry.is_regular_file(error)) {
      // Built from the prefix, not from the path of the entry: in the current folder that path is
      // ./0044.cls, which would not match the 0044.cls of the index, and the class would count
      // twice.
      found.push_back(prefix + name);
    }
  }
  // A directory is walked in no fixed order. Sorting also decides which spelling comes first:
  // 0047.CLS stands before 0047.cls, as capitals sort lower.
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace

FolderClasses classesOfFolder(const std::string& folder) {
  const std::string prefix = folder.empty() ? std::string() : folder + "/";
  std::vector<std::string> found = indexedClasses(prefix);
  const std::vector<std::string> inFolder = classFilesOf(folder, prefix);
  found.insert(found.end(), inFolder.begin(), inFolder.end());
  // One name a class: the first of those that differ only in case.
  FolderClasses classes;
  std::unordered_map<std::string, std::string> byLowerName;
  for (const std::string& name : found) {
    // The first spelling stays. With 0047.CLS stored, 0047.cls finds the same key, is not added,
    // and has its bytes compared with those of 0047.CLS. The same name found again, by index and
    // by folder, is dropped without reading.
    const auto [first, isNew] = byLowerName.emplace(z4::lowerCase(name), name);
    if (isNew) {
      classes.names.push_back(name);
    } else if (first->second != name &&
               z4::readWholeFile(first->second) != z4::readWholeFile(name)) {
      classes.clashes.push_back({first->second, name});
    }
  }
  return classes;
}

std::vector<JoinedClass> joinClassesOfFolder(Game& game, const FolderClasses& classes) {
  std::vector<JoinedClass> joined;
  for (const std::string& name : classes.names) {
    const std::optional<std::int32_t> number = z4::classNumberOfClassName(name);
    // A class already in the game keeps its place, so the one a caller added beforehand is not
    // replaced by its file on disk.
    if (!number || game.find(*number)) continue;
    const std::optional<std::string> original = z4::readWholeFile(name);
    if (!original) continue;  // not in the folder as far as the proof goes
    z4::Outcome<ShippedClass> shipped = shippedClassOf(*number, name, *original);
    joined.push_back(
        {name, game.add(std::move(shipped.valueEvenIfRefused())), std::move(shipped.refusal)});
  }
  return joined;
}

bool builtBefore(const std::string& className) {
  std::error_code error;
  // A folder of that name does not count, and a failed status query gives false.
  return std::filesystem::is_regular_file(z4::newFileNameOf(className), error);
}

z4::Outcome<ShippedClass> shippedAsBefore(std::int32_t number, const std::string& className,
                                          std::string_view original) {
  if (builtBefore(className)) return shippedClassOf(number, className, original);
  z4::Outcome<ShippedClass> before;
  before.give(asOriginal(number, className, original));
  return before;
}

z4::Outcome<ShippedClass> shippedAsBefore(const ShippedClass& refused) {
  const std::optional<std::string> original = z4::readWholeFile(refused.className);
  if (original) return shippedAsBefore(refused.number, refused.className, *original);
  z4::Outcome<ShippedClass> before;
  before.give(refused);
  before.value().proven = false;
  return before;
}

std::string stillShipsNote(const std::string& className) {
  if (!builtBefore(className)) return {};
  return z4::newFileNameOf(className) + ", built before this edit, still ships";
}

FolderLookup folderOnDisk() {
  return {[](const std::string& name) { return z4::readWholeFile(name); },
          [](const std::string& name) { return z4::fileExists(name); }};
}

GameReport proveGameAround(ShippedClass written) {
  GameReport report;
  Game game;
  // Added before the others, so that the join passes over its number; its place also tells the
  // messages below which class was just written.
  const std::size_t own = game.add(std::move(written));
  const FolderClasses classes = classesOfFolder(z4::folderOf(game.at(own).className));
  for (const CaseClash& clash : classes.clashes) report.said += caseClashRefusal(clash);
  report.proven = classes.clashes.empty();
  for (const JoinedClass& joined : joinClassesOfFolder(game, classes)) {
    report.said += joined.refusal;
    report.proven = report.proven && joined.refusal.empty();
  }
  // Runs after the join is complete: a call to a class not yet added would look like one out of
  // the game.
  for (std::size_t i = 0; i < game.size(); ++i) {
    const ShippedClass& caller = game.at(i);
    // These are warnings and leave report.proven as it is.
    for (const Transfer& t : transfersOutOfTheGame(game, i)) {
      report.said += outOfTheGameWarning(caller.shippedName, t);
    }
    const std::vector<MisLanding> faults = misLandings(game, i, true);
    if (faults.empty()) continue;
    report.proven = false;
    // Only the first fault of each class is told, though one is enough to leave the game unproven.
    report.said +=
        misLandingError(game, i, faults[0], i == own, faults[0].callee == own, folderOnDisk());
  }
  return report;
}

}  // namespace z4
