#include "compile_all.h"

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli/batch_summary.h"
#include "cli/game_loading.h"
#include "compile_listing.h"
#include "format/index_file.h"
#include "format/listing.h"
#include "support/file_io.h"
#include "support/names.h"
#include "support/ordered_work.h"
#include "support/read_order.h"

namespace z4comp {

namespace {

using ClassResult = z4::BatchSummary::ClassResult;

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
    if (original && !asBefore) asBefore = z4::shippedAsBefore(number, index->name, *original);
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
  line.className = z4::z4compClassOfIndexName(index.name);
  if (!line.className) return line;
  line.listingName = z4::z4calcListingOfClass(*line.className);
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

// What a batch run learns of each line, in the order of index.txt, and of
// the game as it ships; the run writes nothing but its staged temporaries
// before its last step (commit), so no class read early reads otherwise
// than in turn.
class BatchRun {
 public:
  explicit BatchRun(std::size_t lines) : items_(lines) {}

  // The line's turn: it joins the game, its new class staged.
  void takeTurn(PreparedLine& line);
  // The game as it ships, proven: the rest of the folder joins it, the
  // builds whose transfers do not land are refused, and what the run
  // cannot mend is said.
  void proveTheGame();
  // Puts every proven class in place and prints the run's reports; the
  // exit status.
  int commit(std::ostream& out);

 private:
  void join(BatchItem& item, z4::ShippedClass shipped);
  void takeWithoutListing(BatchItem& item, PreparedLine& line);
  void takeRebuilt(BatchItem& item, PreparedLine& line);
  void joinTheRestOfTheFolder();
  void refuseWhatDoesNotLand();
  void sayWhatCannotBeMended();

  z4::BatchSummary summary_;
  // Known before any class is staged: a class with a twin in another case
  // is refused in its turn.
  const z4::FolderClasses folder_ = z4::classesOfFolder("");
  std::vector<std::int32_t> clashRefused_;
  z4::Game game_;
  std::vector<BatchItem> items_;
  std::vector<std::size_t> itemOf_;  // the item of each class of the game
  std::string clashes_;              // refusals of names that differ only in case, said last
};

void BatchRun::join(BatchItem& item, z4::ShippedClass shipped) {
  if (shipped.number < 0 || game_.find(shipped.number)) return;
  item.shipped = game_.add(std::move(shipped));
  itemOf_.push_back(static_cast<std::size_t>(&item - items_.data()));
}

void BatchRun::takeTurn(PreparedLine& line) {
  const z4::IndexName& index = *line.index;
  BatchItem& item = items_[line.n];
  if (z4::skipIndexLine(index, summary_, item.report)) return;
  item.key = z4::classKeyOf(index.name);
  if (line.originalMissing) {
    item.report << "Original " << index.name << " class file... No exists.\n";
    summary_.record(item.key, item.key, ClassResult::kMissing);
    return;
  }
  if (!line.className) {
    item.report << z4::nameWithoutPieceMessage("class file", index.name, ".cls");
    summary_.record(item.key, item.key, ClassResult::kRefused);
    return;
  }
  item.className = *line.className;
  item.newClassName = z4::newFileNameOf(*line.className);
  if (line.listingMissing) return takeWithoutListing(item, line);
  takeRebuilt(item, line);
}

// A class without its recalculated listing is not compiled, but is in the
// game as it ships.
void BatchRun::takeWithoutListing(BatchItem& item, PreparedLine& line) {
  item.report << "Modified " << line.listingName << " text file... No exists.\n";
  // z4calc -a leaves classes 0000 and 0001 as they are, so their listings
  // are never missing from its run; they count as skipped.
  const bool leftByZ4calc = line.number == 0 || line.number == 1;
  if (leftByZ4calc) {
    item.report << "Class " << item.key << " skipped: z4calc -a does not recalculate classes "
                << "0000 and 0001; to change it, run z4calc -c "
                << *z4::listingNameOfClass(*line.className) << " -l first.\n";
  }
  summary_.record(item.key, item.key, leftByZ4calc ? ClassResult::kSkipped : ClassResult::kMissing);
  if (!line.shipped) return;
  if (!line.shipped->ok()) {
    item.report << line.shipped->refusal;
    summary_.record(item.key, item.key, ClassResult::kRefused);
  }
  join(item, std::move(line.shipped->valueEvenIfRefused()));
}

// A class rebuilt from its listing is staged, or refused and shipped as
// before: what the game proof counts on.
void BatchRun::takeRebuilt(BatchItem& item, PreparedLine& line) {
  item.compiled = true;
  z4::Outcome<RebuiltClass>& rebuilt = line.rebuilt;
  item.report << rebuilt.messages;
  if (rebuilt.ok()) {
    if (const std::string clash = caseClashOf(folder_.clashes, line.number); !clash.empty()) {
      rebuilt.refuse(clash);
      clashRefused_.push_back(line.number);
    }
  }
  if (rebuilt.ok()) {
    item.staged = z4::stageFile(item.newClassName, rebuilt.value().bytes);
    if (item.staged.result != z4::WriteResult::kWritten) {
      rebuilt.refuse(writeFailure(item.newClassName, item.staged.result));
    }
  }
  if (rebuilt.ok()) {
    join(item,
         {line.number, line.index->name, item.newClassName, std::move(rebuilt.value().proof)});
    return;
  }
  item.refused = true;
  item.refusal = rebuilt.refusal;
  line.shipAsBefore();
  if (line.asBefore) {
    item.refusal += line.asBefore->refusal;
    join(item, std::move(line.asBefore->valueEvenIfRefused()));
  }
}

// The game is every class of the folder: those the index does not name
// join it as they ship, each with an item of its own after the index's.
// Names that differ only in case are refused, but for those of classes
// refused in their turn for it.
void BatchRun::joinTheRestOfTheFolder() {
  for (const z4::CaseClash& clash : folder_.clashes) {
    const std::int32_t number = numberOf(clash.kept);
    if (std::find(clashRefused_.begin(), clashRefused_.end(), number) != clashRefused_.end()) {
      continue;
    }
    clashes_ += z4::caseClashRefusal(clash);
    summary_.record(z4::classKeyOf(clash.kept), z4::classKeyOf(clash.kept), ClassResult::kRefused);
  }
  for (z4::JoinedClass& joined : z4::joinClassesOfFolder(game_, folder_)) {
    BatchItem& item = items_.emplace_back();
    item.key = z4::classKeyOf(joined.name);
    if (joined.at) itemOf_.push_back(items_.size() - 1);
    if (joined.refusal.empty()) continue;
    item.report << joined.refusal;
    summary_.record(item.key, item.key, ClassResult::kRefused);
  }
}

// Refuses the classes compiled this run whose transfers do not land, down
// the chain, each with what to do.
void BatchRun::refuseWhatDoesNotLand() {
  std::vector<bool> built(game_.size());
  for (std::size_t i = 0; i < game_.size(); ++i) {
    built[i] = items_[itemOf_[i]].compiled && !items_[itemOf_[i]].refused;
  }
  BatchItem* refused = nullptr;
  const auto told = [&](const z4::LandingRefusal& r) {
    BatchItem& item = items_[itemOf_[r.at]];
    item.refused = true;
    item.refusal = z4::batchLandingRefusal(game_, r, items_[itemOf_[r.fault.callee]].refused);
    refused = &item;
  };
  // Told of each refusal right before the class is shipped as before.
  const auto asBefore = [&refused](const z4::ShippedClass& c) {
    z4::Outcome<z4::ShippedClass> before = z4::shippedAsBefore(c);
    if (refused != nullptr) refused->shipsAsBefore << before.refusal;
    return std::move(before.valueEvenIfRefused());
  };
  z4::refuseWhatDoesNotLand(game_, built, asBefore, told);
}

// What the run cannot mend: classes that ship as they were (not compiled,
// or refused) whose transfers do not land, and transfers into classes the
// folder lacks.
void BatchRun::sayWhatCannotBeMended() {
  std::vector<bool> compiled(game_.size());
  std::vector<bool> built(game_.size());
  for (std::size_t i = 0; i < game_.size(); ++i) {
    compiled[i] = items_[itemOf_[i]].compiled;
    built[i] = compiled[i] && !items_[itemOf_[i]].refused;
  }
  const z4::UnmendedGame unmended =
      z4::whatTheRunCannotMend(game_, compiled, built, z4::folderOnDisk());
  for (std::size_t i = 0; i < game_.size(); ++i) {
    BatchItem& item = items_[itemOf_[i]];
    item.report << unmended.warnings[i];
    if (unmended.errors[i].empty()) continue;
    (item.compiled ? item.shipsAsBefore : item.report) << unmended.errors[i];
    // A refused class of this run is counted in its turn at the commit.
    if (!item.compiled) summary_.record(item.key, item.key, ClassResult::kRefused);
  }
  clashes_ += unmended.absent;
}

void BatchRun::proveTheGame() {
  joinTheRestOfTheFolder();
  refuseWhatDoesNotLand();
  sayWhatCannotBeMended();
}

// The last step: every proven class put in place, every refused one's
// bytes discarded, its earlier new class left as it ships.
int BatchRun::commit(std::ostream& out) {
  for (BatchItem& item : items_) {
    if (!item.compiled) {
      out << item.report.str();
      continue;
    }
    if (!item.refused) {
      const z4::WriteResult put = z4::commitStagedFile(item.staged);
      if (put == z4::WriteResult::kWritten) {
        out << item.report.str() << "Compiled " << item.newClassName
            << " new class file... Done!\n";
        summary_.record(item.key, item.key, ClassResult::kWritten);
        continue;
      }
      item.refusal = writeFailure(item.newClassName, put);
    } else {
      z4::discardStagedFile(item.staged);
    }
    out << item.report.str() << z4::withNote(item.refusal, z4::stillShipsNote(item.className))
        << item.shipsAsBefore.str();
    summary_.record(item.key, item.key, ClassResult::kRefused);
  }
  out << clashes_ << summary_.line();
  return summary_.exitStatus();
}

// The files a line reads: its class file, the recalculated listing of its
// class and the listing that one is checked against.
std::vector<std::string> inputsOf(const std::string& indexName) {
  const std::optional<std::string> className = z4::z4compClassOfIndexName(indexName);
  if (!className) return {indexName};
  const std::string listingName = z4::z4calcListingOfClass(*className);
  return {indexName, listingName, z4::z4compEditedListingOf(listingName).value_or(listingName)};
}

}  // namespace

int compileAll(std::ostream& out) {
  // A line naming no class file does not take its class from a later one.
  const z4::BatchIndex batch =
      z4::openBatchIndex("Error opening index.txt file for reading.\n", out, z4::fileExists);
  if (batch.status) return *batch.status;
  out << z4::removedLeftoversMessage(z4::removeLeftoverTemporaries("."));
  const ListingTextFiles table = loadListingTextFiles();
  BatchRun run(batch.index.names.size());
  // The classes and their listings are read and rebuilt (or proven as they
  // ship) on worker threads; each line takes its turn in the order of
  // index.txt.
  z4::OrderedWork<std::size_t, PreparedLine> work(
      // From two cores threads pay: 0.24 s against 0.29 s on one thread.
      z4::workerThreads(3, 2), z4::kClassesHeld,
      [&](std::size_t& n) { return prepareLine(batch.index.names[n], n, table); },
      [&](PreparedLine& line) { run.takeTurn(line); });
  const z4::ReadOrder order;
  for (std::size_t n = 0; n < batch.index.names.size(); ++n) {
    work.submit(n, order.inTurn(inputsOf(batch.index.names[n].name)));
  }
  work.finish();
  run.proveTheGame();
  return run.commit(out);
}

}  // namespace z4comp
