#include "comp_tool.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <sstream>

#include "batch_summary.h"
#include "character_table.h"
#include "command_line.h"
#include "file_io.h"
#include "folder_lock.h"
#include "game_proof.h"
#include "index_file.h"
#include "listing.h"
#include "names.h"
#include "numbers.h"
#include "ordered_work.h"
#include "rebuild_class.h"
#include "stale_listing.h"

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

// What brings a class whose transfer does not land in line: the commands
// that rebuild the caller, or the callee's compile when its recalculated
// listing already puts the target where the caller aims.
std::string advice(const z4::Game& game, const z4::MisLanding& fault,
                   const std::string& callerClass, bool callerCompiledThisRun,
                   bool calleeCompiledThisRun) {
  if (z4::reachesChangedText(fault)) {
    return "keep that text as it was, or aim the call elsewhere";
  }
  const z4::ShippedClass& callee = game.at(fault.callee);
  const std::string callerListing = listingOf(callerClass);
  if (!callerCompiledThisRun &&
      fault.landing.address == z4::targetByListing(callerListing, fault.transfer)) {
    return "run z4comp " + callerListing;
  }
  if (!calleeCompiledThisRun) {
    const std::string calleeListing = listingOf(callee.className);
    if (z4::movedByListing(calleeListing, fault.transfer.oldTarget) == fault.transfer.newTarget) {
      return "run z4comp " + calleeListing;
    }
  }
  const std::string edited = z4::listingNameOfClass(callerClass).value_or(callerClass);
  const std::string rebuild = "z4calc -c " + edited + " -l; z4comp " + z4::newFileNameOf(edited);
  return "run " + (z4::fileExists(edited) ? rebuild : "z4dec " + callerClass + "; " + rebuild);
}

// Reads and rebuilds one class; the outcome carries the listing's
// messages and the refusal.
z4::Outcome<RebuiltClass> rebuildFromFiles(const std::string& listingName,
                                           const std::string& className,
                                           const std::string& listingBytes,
                                           const std::optional<std::string>& original,
                                           ListingTextFiles& table) {
  z4::Outcome<z4::EntryTable> listing = z4::parseListing(listingBytes, listingName);
  if (!listing.ok()) return z4::Outcome<RebuiltClass>::carrying(std::move(listing));
  z4::Outcome<RebuiltClass> result;
  result.messages = std::move(listing.messages);
  const std::string stale = staleListingRefusal(listingName, listing.value, original, table);
  if (!stale.empty()) {
    result.refuse(stale);
    return result;
  }
  if (!original) {
    result.refuse("Error opening " + className + " class file for reading.\n");
    return result;
  }
  z4::Outcome<RebuiltClass> rebuilt =
      rebuildAndProve(*original, listing.value, listingName, className);
  result.refuse(rebuilt.refusal);
  result.messages += rebuilt.messages;
  result.value = std::move(rebuilt.value);
  return result;
}

// Names the new class file as the user knows it, never the temporary file
// its bytes were staged in.
std::string writeFailure(const std::string& newClassName, z4::WriteResult result) {
  constexpr z4::FileNaming kNewClassFile{"", " class file"};
  return z4::checkedWrite(result, newClassName, kNewClassFile).refusal;
}

// The folder part of a name, without its last separator ("" for none).
std::string folderOf(const std::string& name) {
  const std::size_t start = z4::fileNamePartStart(name);
  return start == 0 ? std::string() : name.substr(0, start - 1);
}

// After the single run wrote `written`: the game as shipped around it,
// each class whose transfers do not land named with what to run. Returns
// the exit status.
int proveGameAround(z4::ShippedClass written, std::ostream& out) {
  z4::Game game;
  const std::size_t own = game.add(std::move(written));
  bool proven = true;
  for (const std::string& name : z4::classesOfFolder(folderOf(game.at(own).className))) {
    const std::int32_t number = numberOf(name);
    if (number < 0 || game.find(number)) continue;
    const std::optional<std::string> original = z4::readWholeFile(name);
    if (!original) continue;  // not in the folder as far as the proof goes
    z4::Outcome<z4::ShippedClass> shipped = z4::shippedClassOf(number, name, *original);
    if (!shipped.ok()) {
      out << shipped.refusal;
      proven = false;
    }
    game.add(std::move(shipped.value));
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
        << ": " << advice(game, faults[0], caller.className, i == own, faults[0].callee == own)
        << ".\n";
  }
  return proven ? z4::kStatusDone : z4::kStatusRefused;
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
  // A refused class leaves no earlier nnnn.cls.new behind: it would ship
  // beside classes compiled against this run's listings.
  auto refuse = [&](const std::string& messages) {
    out << z4::withNote(messages, z4::removeEarlierFiles({newClassName}));
    return z4::kStatusRefused;
  };
  if (!listing.bytes) return refuse(z4::listingOpenForReadingMessage(listingName));
  ListingTextFiles table;
  z4::Outcome<RebuiltClass> rebuilt =
      rebuildFromFiles(listingName, className, *listing.bytes, z4::readWholeFile(className), table);
  if (!rebuilt.ok()) return refuse(rebuilt.report());
  out << rebuilt.messages;
  const z4::WriteResult written = z4::replaceFile(newClassName, rebuilt.value.bytes);
  if (written != z4::WriteResult::kWritten) return refuse(writeFailure(newClassName, written));
  out << "Compiled " << newClassName << " new class file... Done!\n";
  return proveGameAround(
      {numberOf(className), className, newClassName, std::move(rebuilt.value.proof)}, out);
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
  std::string newClassName;
  z4::StagedWrite staged;
};

// Refuses the classes compiled this run whose transfers do not land, and
// then each compiled class whose transfers no longer land once a class
// it calls ships as its original, down the chain.
void refuseWhatDoesNotLand(z4::Game& game, std::vector<BatchItem>& items,
                           const std::vector<std::size_t>& itemOf) {
  std::vector<std::vector<std::size_t>> callers(game.size());
  for (std::size_t i = 0; i < game.size(); ++i) {
    std::int32_t last = -1;
    for (const z4::Transfer& t : game.at(i).proof.external) {
      if (t.targetClass == last) continue;
      last = t.targetClass;
      if (const auto callee = game.find(t.targetClass)) callers[*callee].push_back(i);
    }
  }
  std::deque<std::size_t> work;
  for (std::size_t i = 0; i < game.size(); ++i) {
    if (items[itemOf[i]].compiled && !items[itemOf[i]].refused) work.push_back(i);
  }
  while (!work.empty()) {
    const std::size_t i = work.front();
    work.pop_front();
    BatchItem& item = items[itemOf[i]];
    if (item.refused) continue;
    const std::vector<z4::MisLanding> faults = z4::misLandings(game, i, true);
    if (faults.empty()) continue;
    const z4::ShippedClass& callee = game.at(faults[0].callee);
    const bool calleeRefused = items[itemOf[faults[0].callee]].refused;
    const std::string why =
        z4::reachesChangedText(faults[0]) ? "keep that text as it was, or aim the call elsewhere"
        : calleeRefused
            ? z4::hex(callee.number) + " is refused and ships as " + callee.className +
                  ": once it compiles, run z4comp -a again"
            : "recalculate it against the classes as they ship: z4calc -c " +
                  z4::listingNameOfClass(game.at(i).className).value_or("") + " -l (or z4calc -a)";
    item.refused = true;
    item.refusal = "Error: listing " + listingOf(game.at(i).className) + ", class " +
                   game.at(i).className + ": " + z4::describeMisLanding(game, faults[0]) + "; " +
                   why + ". No class file written.\n";
    z4::shipOriginal(game.at(i));
    for (const std::size_t caller : callers[i]) work.push_back(caller);
  }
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
  std::optional<z4::ShippedClass> asOriginal;            // how a refused class ships

  void shipAsOriginal() {
    if (!original || asOriginal) return;
    asOriginal = z4::ShippedClass{number, index->name, index->name,
                                  z4::proveClass(*original, *original, number, "", "").value};
  }
};

PreparedLine prepareLine(const z4::IndexName& index, std::size_t n, ListingTextFiles& table) {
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
  line.rebuilt =
      listing.bytes
          ? rebuildFromFiles(line.listingName, index.name, *listing.bytes, original.bytes, table)
          : z4::Outcome<RebuiltClass>{{}, {}, z4::listingOpenForReadingMessage(line.listingName)};
  // A class whose new bytes are refused ships as its original; one whose
  // bytes cannot be staged too, which only its turn tells.
  line.original = std::move(original.bytes);
  if (!line.rebuilt.ok()) line.shipAsOriginal();
  return line;
}

}  // namespace

int compileAll(std::ostream& out) {
  const z4::BatchIndex batch =
      z4::openBatchIndex("Error opening index.txt file for reading.\n", out);
  if (batch.status) return *batch.status;
  out << z4::removedLeftoversMessage(z4::removeLeftoverTemporaries("."));
  using ClassResult = z4::BatchSummary::ClassResult;
  z4::BatchSummary summary;
  ListingTextFiles table;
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
      join(item, std::move(line.shipped->value));
      return;
    }
    item.compiled = true;
    z4::Outcome<RebuiltClass>& rebuilt = line.rebuilt;
    item.report << rebuilt.messages;
    if (rebuilt.ok()) {
      item.staged = z4::stageFile(item.newClassName, rebuilt.value.bytes);
      if (item.staged.result != z4::WriteResult::kWritten) {
        rebuilt.refuse(writeFailure(item.newClassName, item.staged.result));
      }
    }
    if (!rebuilt.ok()) {
      item.refused = true;
      item.refusal = rebuilt.refusal;
      // It ships as its original: what the game proof counts on.
      line.shipAsOriginal();
      if (line.asOriginal) join(item, std::move(*line.asOriginal));
      return;
    }
    join(item, {line.number, index.name, item.newClassName, std::move(rebuilt.value.proof)});
  };
  // The tables are read before the workers start, who only look them up.
  table.table.load();
  table.charmap.load();
  z4::OrderedWork<std::size_t, PreparedLine> work(
      z4::workerThreads(3), z4::kClassesHeld,
      [&](std::size_t& n) { return prepareLine(batch.index.names[n], n, table); }, takeTurn);
  for (std::size_t n = 0; n < items.size(); ++n) work.submit(n);
  work.finish();

  refuseWhatDoesNotLand(game, items, itemOf);
  // What the run cannot mend: classes it did not compile whose transfers
  // do not land, and transfers into classes the folder lacks.
  std::vector<std::string> absent;
  for (std::size_t i = 0; i < game.size(); ++i) {
    BatchItem& item = items[itemOf[i]];
    const z4::ShippedClass& caller = game.at(i);
    for (const z4::Transfer& t : z4::transfersOutOfTheGame(game, i)) {
      item.report << z4::outOfTheGameWarning(caller.shippedName, t);
      const std::string key = z4::hex(t.targetClass);
      if (std::find(absent.begin(), absent.end(), key) == absent.end()) absent.push_back(key);
    }
    if (item.compiled) continue;
    const std::vector<z4::MisLanding> faults = z4::misLandings(game, i, true);
    if (faults.empty()) continue;
    item.report << "Error: " << caller.shippedName << ": "
                << z4::describeMisLanding(game, faults[0]) << ": "
                << advice(game, faults[0], caller.className, false, true) << ".\n";
    summary.record(item.key, item.key, ClassResult::kRefused);
  }

  // The last step: every proven class put in place, every refused one's
  // bytes discarded and its earlier new class removed.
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
    out << item.report.str()
        << z4::withNote(item.refusal, z4::removeEarlierFiles({item.newClassName}));
    summary.record(item.key, item.key, ClassResult::kRefused);
  }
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
