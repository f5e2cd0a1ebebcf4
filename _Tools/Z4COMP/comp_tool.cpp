#include "comp_tool.h"

#include <algorithm>
#include <optional>
#include <sstream>

#include "cli/batch_summary.h"
#include "cli/command_line.h"
#include "cli/folder_lock.h"
#include "cli/game_loading.h"
#include "format/character_table.h"
#include "format/index_file.h"
#include "format/listing.h"
#include "rebuild_class.h"
#include "stale_listing.h"
#include "support/file_io.h"
#include "support/names.h"
#include "support/numbers.h"
#include "support/ordered_work.h"
#include "support/read_order.h"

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
  return CompileNames{*cls, z4::newFileNameOf(*cls)};
}

// The number a class goes by in calls; -1, which no call names, for a name
// without one.
std::int32_t numberOf(const std::string& className) {
  return z4::classNumberOfClassName(className).value_or(-1);
}

// The recalculated listing name of a class: 0044.cls gives 0044.txt.new.
std::string listingOf(const std::string& className) {
  return z4::newFileNameOf(z4::listingNameOfClass(className).value_or(className));
}

// Reads and rebuilds one class; the outcome carries the listing's
// messages and the refusal.
z4::Outcome<RebuiltClass> rebuildFromFiles(const std::string& listingName,
                                           const std::string& className,
                                           const std::string& listingBytes,
                                           const std::optional<std::string>& original,
                                           const ListingTextFiles& table) {
  z4::Outcome<z4::EntryTable> listing = z4::parseListing(listingBytes, listingName);
  if (!listing.ok()) return z4::Outcome<RebuiltClass>::carrying(std::move(listing));
  z4::Outcome<RebuiltClass> result;
  result.messages = std::move(listing.messages);
  const std::string stale = staleListingRefusal(listingName, listing.value(), original, table);
  if (!stale.empty()) {
    result.refuse(stale);
    return result;
  }
  if (!original) {
    result.refuse("Error opening " + className + " class file for reading.\n");
    return result;
  }
  z4::Outcome<RebuiltClass> rebuilt =
      rebuildAndProve(*original, listing.value(), listingName, className);
  result.refuseAsIn(rebuilt);
  result.messages += rebuilt.messages;
  if (rebuilt.ok()) result.give(std::move(rebuilt.value()));
  return result;
}

// The refusal of a class whose file has a twin in another case: the game
// would ship one of the two, so no new build of it is proven. Empty when
// the class has none.
std::string caseClashOf(const std::vector<z4::CaseClash>& clashes, std::int32_t number) {
  for (const z4::CaseClash& clash : clashes) {
    if (z4::classNumberOfClassName(clash.kept) == number) {
      return z4::withNote(z4::caseClashRefusal(clash), "no class file written");
    }
  }
  return {};
}

// Names the new class file as the user knows it, never the temporary file
// its bytes were staged in.
std::string writeFailure(const std::string& newClassName, z4::WriteResult result) {
  constexpr z4::FileNaming kNewClassFile{"", " class file"};
  return z4::checkedWrite(result, newClassName, kNewClassFile).refusal;
}

}  // namespace

int compileClass(const std::string& listingName, const std::string& className,
                 const std::string& newClassName, std::ostream& out) {
  const z4::Input listing = z4::readInput(listingName);
  // A listing that is not there removes nothing: there is no run to refuse.
  if (listing.missing) {
    out << z4::listingOpenForReadingMessage(listingName);
    return z4::kStatusRefused;
  }
  // A refused class leaves the game as it ships: its earlier nnnn.cls.new,
  // proven with the game it was built in, stays.
  auto refuse = [&](const std::string& messages) {
    out << z4::withNote(messages, z4::stillShipsNote(className));
    return z4::kStatusRefused;
  };
  if (!listing.bytes) return refuse(z4::listingOpenForReadingMessage(listingName));
  const ListingTextFiles table = loadListingTextFiles();
  z4::Outcome<RebuiltClass> rebuilt =
      rebuildFromFiles(listingName, className, *listing.bytes, z4::readWholeFile(className), table);
  if (!rebuilt.ok()) return refuse(rebuilt.report());
  const std::string clash =
      caseClashOf(z4::classesOfFolder(z4::folderOf(className)).clashes, numberOf(className));
  if (!clash.empty()) return refuse(rebuilt.messages + clash);
  out << rebuilt.messages;
  const z4::WriteResult written = z4::replaceFile(newClassName, rebuilt.value().bytes);
  if (written != z4::WriteResult::kWritten) return refuse(writeFailure(newClassName, written));
  out << "Compiled " << newClassName << " new class file... Done!\n";
  const z4::GameReport game = z4::proveGameAround(
      {numberOf(className), className, newClassName, std::move(rebuilt.value().proof)});
  out << game.said;
  return game.proven ? z4::kStatusDone : z4::kStatusRefused;
}

namespace {

// One line of index.txt in a batch run: what it printed so far, and for a
// class compiled this run its staged bytes, until the run's last step.
struct BatchItem {
  std::string key;
  std::ostringstream report;
  std::optional<std::size_t> shipped;  // its place in the game
  bool compiled = false;               // rebuilt this run from its listing
  bool refused = false;
  std::string refusal;  // why, printed after its report
  // What does not land in the class as it ships once refused, after that.
  std::ostringstream shipsAsBefore;
  std::string className;
  std::string newClassName;
  z4::StagedWrite staged;
};

// How a class whose new build is refused ships: as its earlier new class
// (refused when that is not a proven rebuild), else as its original.
z4::Outcome<z4::ShippedClass> shipsAsBefore(const z4::ShippedClass& refused) {
  z4::Outcome<z4::ShippedClass> before;
  const std::optional<std::string> original = z4::readWholeFile(refused.className);
  if (!original) {
    before.give(refused);
    before.value().proven = false;
  } else if (!z4::builtBefore(refused.className)) {
    before.give(z4::asOriginal(refused.number, refused.className, *original));
  } else {
    before = z4::shippedClassOf(refused.number, refused.className, *original);
  }
  return before;
}

// Refuses the classes compiled this run whose transfers do not land, down
// the chain, each with what to do.
void refuseWhatDoesNotLand(z4::Game& game, std::vector<BatchItem>& items,
                           const std::vector<std::size_t>& itemOf) {
  std::vector<bool> built(game.size());
  for (std::size_t i = 0; i < game.size(); ++i) {
    built[i] = items[itemOf[i]].compiled && !items[itemOf[i]].refused;
  }
  BatchItem* refused = nullptr;
  const auto told = [&](const z4::LandingRefusal& r) {
    const z4::ShippedClass& callee = game.at(r.fault.callee);
    const std::string& className = game.at(r.at).className;
    const std::string why =
        z4::reachesChangedText(r.fault) ? "keep that text as it was, or aim the call elsewhere"
        : items[itemOf[r.fault.callee]].refused
            ? z4::hex(callee.number) + " is refused and ships as " + callee.shippedName +
                  ": once it compiles, run z4comp -a again"
            : "recalculate it against the classes as they ship: z4calc -c " +
                  z4::listingNameOfClass(className).value_or("") + " -l (or z4calc -a)";
    BatchItem& item = items[itemOf[r.at]];
    item.refused = true;
    item.refusal = "Error: listing " + listingOf(className) + ", class " + className + ": " +
                   z4::describeMisLanding(game, r.fault) + "; " + why +
                   ". No class file written.\n";
    refused = &item;
  };
  // Told of each refusal right before the class is shipped as before.
  const auto asBefore = [&refused](const z4::ShippedClass& c) {
    z4::Outcome<z4::ShippedClass> before = shipsAsBefore(c);
    if (refused != nullptr) refused->shipsAsBefore << before.refusal;
    return std::move(before.valueEvenIfRefused());
  };
  z4::refuseWhatDoesNotLand(game, built, asBefore, told);
}

// The game is every class of the folder: those the index does not name
// join it as they ship, each with an item of its own after the index's.
// Returns the refusals of names that differ only in case, but for those of
// classes `told` (refused in their turn for it).
std::string joinTheRestOfTheFolder(z4::Game& game, std::vector<BatchItem>& items,
                                   std::vector<std::size_t>& itemOf, z4::BatchSummary& summary,
                                   const z4::FolderClasses& classes,
                                   const std::vector<std::int32_t>& told) {
  using ClassResult = z4::BatchSummary::ClassResult;
  std::string clashes;
  for (const z4::CaseClash& clash : classes.clashes) {
    if (std::find(told.begin(), told.end(), numberOf(clash.kept)) != told.end()) continue;
    clashes += z4::caseClashRefusal(clash);
    summary.record(z4::classKeyOf(clash.kept), z4::classKeyOf(clash.kept), ClassResult::kRefused);
  }
  for (z4::JoinedClass& joined : z4::joinClassesOfFolder(game, classes)) {
    BatchItem& item = items.emplace_back();
    item.key = z4::classKeyOf(joined.name);
    if (joined.at) itemOf.push_back(items.size() - 1);
    if (joined.refusal.empty()) continue;
    item.report << joined.refusal;
    summary.record(item.key, item.key, ClassResult::kRefused);
  }
  return clashes;
}

}  // namespace

namespace {

// A line of index.txt with its files read and its class rebuilt, or proven
// as it ships, before it takes its turn in the run.
struct PreparedLine {
  const z4::IndexName* index = nullptr;
  std::size_t n = 0;
  bool originalMissing = false;
  std::optional<std::string> className;  // up to its first .cls; nothing without one
  std::string listingName;
  std::int32_t number = -1;
  bool listingMissing = false;
  std::optional<z4::Outcome<z4::ShippedClass>> shipped;  // a class with no listing, as it ships
  z4::Outcome<RebuiltClass> rebuilt;                     // a class with its listing
  std::optional<std::string> original;                   // the class file, when it was read
  // How a refused class ships: its earlier new class, else its original.
  std::optional<z4::Outcome<z4::ShippedClass>> asBefore;

  void shipAsBefore() {
    if (!original || asBefore) return;
    if (z4::builtBefore(index->name)) {
      asBefore = z4::shippedClassOf(number, index->name, *original);
    } else {
      asBefore.emplace().give(z4::asOriginal(number, index->name, *original));
    }
  }
};

PreparedLine prepareLine(const z4::IndexName& index, std::size_t n, const ListingTextFiles& table) {
  PreparedLine line;
  line.index = &index;
  line.n = n;
  if (z4::skippedLineReport(index)) return line;
  z4::Input original = z4::readInput(index.name);
  if (original.missing) {
    line.originalMissing = true;
    return line;
  }
  const std::size_t dot = z4::findInFileNamePartAnyCase(index.name, ".cls");
  if (dot == std::string::npos) return line;
  // Up to its first .cls, as a single run names them from the listing.
  line.className = index.name.substr(0, dot + 4);
  line.listingName = z4::newFileNameOf(*z4::listingNameOfClass(*line.className));
  line.number = numberOf(index.name);
  const z4::Input listing = z4::readInput(line.listingName);
  if (listing.missing) {
    line.listingMissing = true;
    if (original.bytes) line.shipped = z4::shippedClassOf(line.number, index.name, *original.bytes);
    return line;
  }
  if (!listing.bytes) original.bytes.reset();  // as a run of the single class reads it
  if (listing.bytes) {
    line.rebuilt =
        rebuildFromFiles(line.listingName, index.name, *listing.bytes, original.bytes, table);
  } else {
    line.rebuilt.refuse(z4::listingOpenForReadingMessage(line.listingName));
  }
  // A class whose new bytes are refused ships as before; one whose bytes
  // cannot be staged too, which only its turn tells.
  line.original = std::move(original.bytes);
  if (!line.rebuilt.ok()) line.shipAsBefore();
  return line;
}

}  // namespace

int compileAll(std::ostream& out) {
  // A line naming no class file does not take its class from a later one.
  const z4::BatchIndex batch =
      z4::openBatchIndex("Error opening index.txt file for reading.\n", out, z4::fileExists);
  if (batch.status) return *batch.status;
  out << z4::removedLeftoversMessage(z4::removeLeftoverTemporaries("."));
  using ClassResult = z4::BatchSummary::ClassResult;
  z4::BatchSummary summary;
  const ListingTextFiles table = loadListingTextFiles();
  // Known before any class is staged: a class with a twin in another case
  // is refused in its turn.
  const z4::FolderClasses folder = z4::classesOfFolder("");
  std::vector<std::int32_t> clashRefused;
  z4::Game game;
  std::vector<BatchItem> items(batch.index.names.size());
  std::vector<std::size_t> itemOf;  // the item of each class of the game
  auto join = [&](BatchItem& item, z4::ShippedClass shipped) {
    if (shipped.number < 0 || game.find(shipped.number)) return;
    item.shipped = game.add(std::move(shipped));
    itemOf.push_back(static_cast<std::size_t>(&item - items.data()));
  };
  // What the run learns of each line, in the order of index.txt: the
  // class and its listing are read and rebuilt (or the class proven as it
  // ships) on worker threads, and each line joins the game and stages its
  // new class in turn. The run writes nothing but its staged temporaries
  // before its last step, so no class read early reads otherwise than in
  // turn.
  const auto takeTurn = [&](PreparedLine& line) {
    const z4::IndexName& index = *line.index;
    BatchItem& item = items[line.n];
    if (z4::skipIndexLine(index, summary, item.report)) return;
    item.key = z4::classKeyOf(index.name);
    if (line.originalMissing) {
      item.report << "Original " << index.name << " class file... No exists.\n";
      summary.record(item.key, item.key, ClassResult::kMissing);
      return;
    }
    if (!line.className) {
      item.report << z4::nameWithoutPieceMessage("class file", index.name, ".cls");
      summary.record(item.key, item.key, ClassResult::kRefused);
      return;
    }
    item.className = *line.className;
    item.newClassName = z4::newFileNameOf(*line.className);
    if (line.listingMissing) {
      item.report << "Modified " << line.listingName << " text file... No exists.\n";
      // z4calc -a leaves classes 0000 and 0001 as they are, so their
      // listings are never missing from its run; they count as skipped.
      if (line.number == 0 || line.number == 1) {
        item.report << "Class " << item.key << " skipped: z4calc -a does not recalculate classes "
                    << "0000 and 0001; to change it, run z4calc -c "
                    << *z4::listingNameOfClass(*line.className) << " -l first.\n";
      }
      summary.record(
          item.key, item.key,
          line.number == 0 || line.number == 1 ? ClassResult::kSkipped : ClassResult::kMissing);
      if (!line.shipped) return;
      // Not compiled, but in the game as it ships.
      if (!line.shipped->ok()) {
        item.report << line.shipped->refusal;
        summary.record(item.key, item.key, ClassResult::kRefused);
      }
      join(item, std::move(line.shipped->valueEvenIfRefused()));
      return;
    }
    item.compiled = true;
    z4::Outcome<RebuiltClass>& rebuilt = line.rebuilt;
    item.report << rebuilt.messages;
    if (rebuilt.ok()) {
      if (const std::string clash = caseClashOf(folder.clashes, line.number); !clash.empty()) {
        rebuilt.refuse(clash);
        clashRefused.push_back(line.number);
      }
    }
    if (rebuilt.ok()) {
      item.staged = z4::stageFile(item.newClassName, rebuilt.value().bytes);
      if (item.staged.result != z4::WriteResult::kWritten) {
        rebuilt.refuse(writeFailure(item.newClassName, item.staged.result));
      }
    }
    if (!rebuilt.ok()) {
      item.refused = true;
      item.refusal = rebuilt.refusal;
      // It ships as before: what the game proof counts on.
      line.shipAsBefore();
      if (line.asBefore) {
        item.refusal += line.asBefore->refusal;
        join(item, std::move(line.asBefore->valueEvenIfRefused()));
      }
      return;
    }
    join(item, {line.number, index.name, item.newClassName, std::move(rebuilt.value().proof)});
  };
  z4::OrderedWork<std::size_t, PreparedLine> work(
      // From two cores threads pay: 0.24 s against 0.29 s on one thread.
      z4::workerThreads(3, 2), z4::kClassesHeld,
      [&](std::size_t& n) { return prepareLine(batch.index.names[n], n, table); }, takeTurn);
  // The run stages its new classes and puts them in place at its end.
  const z4::ReadOrder order;
  for (std::size_t n = 0; n < items.size(); ++n) {
    const std::string& name = batch.index.names[n].name;
    const std::optional<std::string> listingName = z4::listingNameOfClass(name);
    const std::vector<std::string> inputs =
        listingName ? std::vector<std::string>{name, *listingName, z4::newFileNameOf(*listingName)}
                    : std::vector<std::string>{name};
    work.submit(n, order.inTurn(inputs));
  }
  work.finish();

  const std::string clashes =
      joinTheRestOfTheFolder(game, items, itemOf, summary, folder, clashRefused);

  refuseWhatDoesNotLand(game, items, itemOf);
  // What the run cannot mend: classes that ship as they were (not
  // compiled, or refused) whose transfers do not land, and transfers into
  // classes the folder lacks.
  std::vector<std::string> absent;
  for (std::size_t i = 0; i < game.size(); ++i) {
    BatchItem& item = items[itemOf[i]];
    const z4::ShippedClass& caller = game.at(i);
    for (const z4::Transfer& t : z4::transfersOutOfTheGame(game, i)) {
      item.report << z4::outOfTheGameWarning(caller.shippedName, t);
      const std::string key = z4::hex(t.targetClass);
      if (std::find(absent.begin(), absent.end(), key) == absent.end()) absent.push_back(key);
    }
    if (item.compiled && !item.refused) continue;
    const std::vector<z4::MisLanding> faults = z4::misLandings(game, i, true);
    if (faults.empty()) continue;
    std::ostringstream& said = item.compiled ? item.shipsAsBefore : item.report;
    said << "Error: " << caller.shippedName << ": " << z4::describeMisLanding(game, faults[0])
         << ": "
         << z4::adviceFor(game, faults[0], caller.className, item.compiled, true,
                          z4::folderOnDisk())
         << ".\n";
    // A refused class of this run is counted in its turn below.
    if (!item.compiled) summary.record(item.key, item.key, ClassResult::kRefused);
  }

  // The last step: every proven class put in place, every refused one's
  // bytes discarded, its earlier new class left as it ships.
  for (BatchItem& item : items) {
    if (!item.compiled) {
      out << item.report.str();
      continue;
    }
    if (!item.refused) {
      const z4::WriteResult put = z4::commitStagedFile(item.staged);
      if (put == z4::WriteResult::kWritten) {
        out << item.report.str() << "Compiled " << item.newClassName
            << " new class file... Done!\n";
        summary.record(item.key, item.key, ClassResult::kWritten);
        continue;
      }
      item.refusal = writeFailure(item.newClassName, put);
    } else {
      z4::discardStagedFile(item.staged);
    }
    out << item.report.str() << z4::withNote(item.refusal, z4::stillShipsNote(item.className))
        << item.shipsAsBefore.str();
    summary.record(item.key, item.key, ClassResult::kRefused);
  }
  out << clashes;
  if (!absent.empty()) {
    std::sort(absent.begin(), absent.end());
    out << absent.size() << (absent.size() == 1 ? " class" : " classes")
        << " called into but not in the folder (";
    for (std::size_t i = 0; i < absent.size(); ++i) out << (i ? ", " : "") << absent[i];
    out << "); calls into them are not proven.\n";
  }
  out << summary.line();
  return summary.exitStatus();
}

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
  if (args.size() != 1) {
    printUsage(out);
    return z4::kStatusUsage;
  }
  const std::string run = z4::typedRun("z4comp", args);
  if (args[0] == "-a") return z4::whileLocked("", run, out, [&] { return compileAll(out); });
  const std::string& listingName = args[0];
  const std::optional<CompileNames> names = namesOfListing(listingName);
  if (!names) {
    out << z4::nameWithoutPieceMessage("listing", listingName, ".txt");
    return z4::kStatusRefused;
  }
  return z4::whileLocked(z4::folderOf(names->newClassName), run, out, [&] {
    return compileClass(listingName, names->className, names->newClassName, out);
  });
}

}  // namespace z4comp
