// z4calc -a: every class of index.txt in two passes, the partial pass
// (each class on its own) and the external pass (calls and spawns between
// them), with no file put in place before the end of the run.
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "caller_refusal.h"
#include "class_run.h"
#include "cli/batch_summary.h"
#include "cli/command_line.h"
#include "cli/game_files.h"
#include "external_targets.h"
#include "format/index_file.h"
#include "format/listing.h"
#include "recalc_tool.h"
#include "set_names.h"
#include "staged_listing.h"
#include "support/file_io.h"
#include "support/names.h"
#include "support/numbers.h"
#include "support/ordered_work.h"
#include "support/read_order.h"
#include "support/sha256.h"

namespace z4calc {

namespace {

// The listing names an index line stands for: its last three characters
// before the ';' become "txt" in their case (0044.cls gives 0044.txt,
// 0044.CLS gives 0044.TXT), with what telling them says: nothing, after the
// report, for a line that cannot name a listing of the current folder.
struct IndexLineNames {
  std::optional<ListingNames> names;
  std::string report;
};
IndexLineNames namesFromIndex(const z4::IndexName& item) {
  if (const auto report = z4::skippedLineReport(item)) return {std::nullopt, *report};
  const std::optional<std::string> listingName = z4::z4calcListingOfIndexName(item.name);
  if (!listingName) {
    return {std::nullopt, "Index line " + std::to_string(item.lineNumber) + ": " + item.name +
                              " has fewer than three characters before its ';'; skipped.\n"};
  }
  IndexLineNames line{setNames(*listingName), {}};
  if (!line.names) line.report = noClassNumberMessage(*listingName);
  return line;
}

// Whether the listing of an index line is there: a line whose listing is
// missing does not take its class from a later line.
bool listingPresent(const std::string& name) {
  const std::optional<std::string> listing = z4::z4calcListingOfIndexName(name);
  return listing && z4::fileExists(*listing);
}

// The digest of a listing's lines, taken in the partial pass over the
// lines before its first external call (all of them when it has none); the
// external pass, which reads the staged file from there on, adds the rest.
// Each byte is hashed once: a digest of the whole lines in each pass was a
// twentieth of z4calc -a's time (perf).
struct LinesDigest {
  z4::Sha256 before;
  std::uint32_t hashedTo = 0;
  z4::Digest digest{};  // once the lines are all hashed

  LinesDigest() = default;
  LinesDigest(std::string_view lines, const std::vector<LocatedCall>& externalCalls) {
    hashedTo = externalCalls.empty() ? static_cast<std::uint32_t>(lines.size())
                                     : externalCalls.front().lineStart;
    before.add(lines.substr(0, hashedTo));
    if (externalCalls.empty()) digest = before.finish();
  }
};

// A listing the partial pass staged, with what its external pass needs.
struct StagedListing {
  ListingNames names;
  z4::StagedWrite write;
  std::vector<LocatedCall> externalCalls;
  std::string readingMessages;  // what a reading of its lines would say
  bool keepEarlier = false;     // the listing there holds texts this one lacks
  bool handEdited = false;      // the listing there is not what z4calc wrote
  // The digest of the bytes staged: of those before its first external
  // call, taken in the partial pass, until the external pass reads the rest.
  LinesDigest digest;
};

std::vector<ExternalCall> callsOf(const std::vector<LocatedCall>& located) {
  std::vector<ExternalCall> calls;
  calls.reserve(located.size());
  for (const LocatedCall& call : located) calls.push_back(call.call);
  return calls;
}

// The staged listing with its external calls brought up to date, with what
// a reading of its lines says first; refused when they cannot be. A listing
// with no external call stays as the partial pass staged it.
z4::Check resolveStaged(StagedListing& listing, Run& run) {
  const ListingNames& names = listing.names;
  z4::Check resolution;
  resolution.messages = listing.readingMessages;
  const z4::Outcome<std::vector<ExternalCall>> resolved = resolveExternalCalls(
      callsOf(listing.externalCalls), names.classNumber, names.output, run.listings);
  if (!carry(resolution, resolved, names, run)) return resolution;
  if (listing.externalCalls.empty()) return resolution;
  std::string tail;
  switch (patchStaged(listing.write, listing.externalCalls, resolved.value(),
                      listing.digest.hashedTo, tail)) {
    case PatchResult::kPatched:
      // The record holds what is put in place: the patched bytes.
      listing.digest.before.add(tail);
      listing.digest.digest = listing.digest.before.finish();
      break;
    case PatchResult::kCannotRead:
      resolution.refuse(
          classRefusal(names, z4::listingOpenForReadingMessage(listing.write.temporary), run));
      break;
    case PatchResult::kCannotWrite:
      resolution.refuse(classRefusal(names, z4::listingWriteFailedMessage(names.output), run));
      break;
  }
  return resolution;
}

// Puts a staged listing in place, one edited by hand kept as a numbered
// backup first, and notes it in the record; refused when it cannot be put
// there.
z4::Check commitListing(const StagedListing& listing, WrittenSums& sums) {
  const ListingNames& names = listing.names;
  z4::Check commit;
  z4::WriteResult result = z4::WriteResult::kWritten;
  if (listing.handEdited) {
    const z4::KeptWrite kept = z4::commitStagedFileKeepingEarlier(listing.write);
    result = kept.result;
    if (result == z4::WriteResult::kWritten && !kept.backupName.empty()) {
      commit.messages = keptTextsNote(names, kept.backupName);
    }
  } else {
    result = z4::commitStagedFile(listing.write);
  }
  if (result == z4::WriteResult::kWritten) {
    sums.wrote(names.output, listing.digest.digest);
    return commit;
  }
  commit.refuse(z4::withNote(z4::checkedWrite(result, names.output, z4::kListingFileNaming).refusal,
                             stillShipsNote(names, listing.keepEarlier)));
  return commit;
}

// A line of index.txt in the partial pass, read and recalculated before it
// takes its turn.
struct PartialLine {
  const z4::IndexName* item = nullptr;
  IndexLineNames names;
  bool listingMissing = false;
  // Its recalculation, with what its stages said; its value moves to the
  // external pass once the line is staged.
  std::optional<z4::Outcome<z4::EntryTable>> recalculated;
  z4::Outcome<std::string> lines;  // proven to read back
  std::vector<LocatedCall> externalCalls;
  std::string readingMessages;
  LinesDigest digest;
  EarlierListing earlier;
};

// The staged lines of a recalculated line, proven to read back, with what
// the external pass needs of them.
void prepareLines(PartialLine& line, const ListingNames& names, const Run& run,
                  const WrittenSums& sums) {
  const z4::EntryTable& entries = line.recalculated->value();
  LocatedLines located = formatLocatingCalls(entries, names.classNumber);
  line.lines = checkedLines(names, entries, run, std::move(located.lines));
  line.externalCalls = std::move(located.externalCalls);
  if (!line.lines.ok()) return;
  line.readingMessages = readingMessages(entries, line.lines.value(), names.output);
  // The external pass moves calls, never texts: what they are is known.
  line.earlier = earlierListing(names.output, line.lines.value(), entries, sums);
  line.digest = LinesDigest(line.lines.value(), line.externalCalls);
}

PartialLine prepareLine(const z4::IndexName& item, const Run& batchRun, const WrittenSums& sums) {
  PartialLine line;
  line.item = &item;
  line.names = namesFromIndex(item);
  if (!line.names.names) return line;
  const ListingNames& names = *line.names.names;
  // Classes 0000 and 0001 are not read.
  const z4::Input listing = z4::readInput(names.input, names.classNumber >= 2);
  line.listingMissing = listing.missing;
  if (listing.missing || names.classNumber < 2) return line;
  Run run(batchRun, Run::SharingTables{});
  line.recalculated = readAndRecalculate(names, run, &listing);
  if (line.recalculated->ok()) prepareLines(line, names, run, sums);
  return line;
}

// The classes' key in the summary.
std::string classKey(const ListingNames& names) { return z4::hex(names.classNumber); }

using ClassResult = z4::BatchSummary::ClassResult;

// The run over index.txt: every line's class staged in the partial pass, the
// calls between them resolved in the external pass, all put in place at the
// end. This is where the run prints and removes its staged files.
class BatchRun {
 public:
  BatchRun(const std::vector<z4::IndexName>& items, std::ostream& out) : items_(items), out_(out) {}

  // Partial pass: every class on its own, its texts as the game gets them.
  // Each class may be read and recalculated on a worker thread, and takes
  // its turn (its report printed, its listing staged) in the order of
  // index.txt. The pass puts nothing in place, only staged temporaries.
  void partialPass(const WrittenSums& sums) {
    // The tables are read before the workers start, who only look them up.
    run_.table = run_.tableFile.load();
    run_.charmapFile->load();
    z4::OrderedWork<const z4::IndexName*, PartialLine> work(
        // From three cores threads pay: one worker on two cores gave
        // 0.34 s against 0.33 s on one thread, two on three 0.26 s.
        z4::workerThreads(3, 3), z4::kClassesHeld,
        [this, &sums](const z4::IndexName*& item) { return prepareLine(*item, run_, sums); },
        [this](PartialLine& line) { takeTurn(line); });
    const z4::ReadOrder order;  // writes nothing before the end
    for (const z4::IndexName& item : items_) {
      const std::optional<std::string> listingName = z4::listingNameOfClass(item.name);
      work.submit(&item, order.inTurn({item.name, listingName.value_or(item.name)}));
    }
    work.finish();
  }

  // External pass: calls and spawns between the classes, in each listing
  // the partial pass staged. One left from an earlier run is resolved
  // already; resolving it again would move its calls twice.
  void externalPass() {
    for (const z4::IndexName& item : items_) {
      IndexLineNames line = namesFromIndex(item);
      out_ << line.report;
      if (line.names) resolveLine(*line.names);
    }
  }

  // The end: every listing of the run put in place, and the summary. What
  // the passes said is out first: a run stopped after it has changed no
  // file. The exit status.
  int commit(WrittenSums& sums) {
    out_.flush();
    for (const std::string& output : stagedOrder_) {
      const auto found = staged_.find(output);
      if (found == staged_.end()) continue;
      const z4::Check put = commitListing(found->second, sums);
      out_ << put.report();
      if (put.ok()) continue;
      const std::string key = classKey(found->second.names);
      summary_.record(key, key, ClassResult::kRefused);
    }
    if (!sums.save()) out_ << unsavedSumsWarning("");
    out_ << summary_.line();
    return summary_.exitStatus();
  }

 private:
  void takeTurn(PartialLine& line);
  void stageLine(PartialLine& line, const ListingNames& names);
  void resolveLine(ListingNames names);
  void refuseWithCallers(const ListingNames& names);

  // Removes the listing the run staged as `output`, if any.
  void discard(const std::string& output) {
    const auto found = staged_.find(output);
    if (found == staged_.end()) return;
    z4::discardStagedFile(found->second.write);
    staged_.erase(found);
  }

  const std::vector<z4::IndexName>& items_;
  std::ostream& out_;
  z4::BatchSummary summary_;
  Run run_;
  // No file is put in place before the end of the run: every listing is
  // staged under a temporary name, resolved there, and renamed over the
  // earlier one only once both passes are through, so that a run stopped
  // at any moment leaves every earlier result as it was.
  std::unordered_map<std::string, StagedListing> staged_;  // by the .txt.new's name
  std::vector<std::string> stagedOrder_;
  std::unordered_set<std::string> refusedOutputs_;  // refused in the partial pass
  // A class refused in the external pass ships as it is, so no class may
  // call into it at its new addresses: the classes that did are refused
  // too, and so on.
  CallerRefusals callerRefusals_;
  std::unordered_map<std::int32_t, ListingNames> namesOf_;  // of the classes that call others
};

void BatchRun::takeTurn(PartialLine& line) {
  const z4::IndexName& item = *line.item;
  out_ << line.names.report;
  if (!line.names.names) {
    // A name z4calc cannot use is refused; a line it skips is not.
    if (z4::skippedLineReport(item) || item.name.size() < 3) {
      summary_.record(z4::skippedLineKey(item), item.name, ClassResult::kSkipped);
    } else {
      summary_.record(item.name, item.name, ClassResult::kRefused);
    }
    return;
  }
  const ListingNames& names = *line.names.names;
  const std::string key = classKey(names);
  if (line.listingMissing) {
    out_ << "PARTIAL: Class " << names.input << "... No exists.\n";
    summary_.record(key, key, ClassResult::kMissing);
  } else if (names.classNumber < 2) {
    out_ << notNeededLine(names.classNumber);
    summary_.record(key, key, ClassResult::kSkipped);
  } else {
    stageLine(line, names);
  }
}

void BatchRun::stageLine(PartialLine& line, const ListingNames& names) {
  const z4::Outcome<z4::EntryTable>& recalculated = *line.recalculated;
  out_ << recalculated.report() << line.lines.report();
  std::optional<z4::Outcome<z4::StagedWrite>> write;
  if (recalculated.ok() && line.lines.ok()) {
    write = stage(names, line.lines.value(), run_);
    out_ << write->report();
  }
  const std::string key = classKey(names);
  if (!write || !write->ok()) {
    // Its earlier listing stays as it ships: calls into it take their
    // addresses from it, as a class built with it has them.
    run_.listings.forget(names.classNumber);
    refusedOutputs_.insert(names.output);
    summary_.record(key, key, ClassResult::kRefused);
    return;
  }
  run_.listings.remember(names.classNumber, names.output, recalculated.value());
  out_ << doneLine("Partial", names.classNumber);
  staged_.insert_or_assign(names.output,
                           StagedListing{names, write->value(), std::move(line.externalCalls),
                                         std::move(line.readingMessages), line.earlier.textsDiffer,
                                         line.earlier.handEdited, line.digest});
  stagedOrder_.push_back(names.output);
  summary_.record(key, key, ClassResult::kWritten);
}

void BatchRun::resolveLine(ListingNames names) {
  names.input = names.output;
  const auto found = names.classNumber >= 2 ? staged_.find(names.output) : staged_.end();
  if (found == staged_.end()) {
    // A class refused in the partial pass keeps its earlier listing,
    // which this run does not touch.
    if (refusedOutputs_.count(names.output) != 0) {
      out_ << "EXTERNAL: Class " << names.input << "... Refused in the partial pass; left as "
           << "it is.\n";
    } else if (!z4::fileExists(names.input)) {
      out_ << "EXTERNAL: Class " << names.input << "... No exists.\n";
    } else if (names.classNumber < 2) {
      out_ << notNeededLine(names.classNumber);
    } else {
      out_ << "EXTERNAL: Class " << names.input
           << "... Not written by this run (its listing is missing); left as it is.\n";
    }
    return;
  }
  // A refusal says z4comp refuses the earlier listing only when its
  // texts are not the listing's.
  run_.earlierTextsDiffer = found->second.keepEarlier;
  const z4::Check resolved = resolveStaged(found->second, run_);
  out_ << resolved.report();
  const std::vector<std::int32_t> used = run_.listings.takeUsed();
  if (!resolved.ok()) return refuseWithCallers(names);
  out_ << doneLine("External", names.classNumber);
  callerRefusals_.resolvedWith(names.classNumber, used);
  if (!used.empty()) namesOf_.emplace(names.classNumber, names);
}

void BatchRun::refuseWithCallers(const ListingNames& names) {
  discard(names.output);
  summary_.record(classKey(names), classKey(names), ClassResult::kRefused);
  run_.listings.forget(names.classNumber);
  for (const CallerRefusals::Refusal& refusal : callerRefusals_.refuse(names.classNumber)) {
    const ListingNames& caller = namesOf_.at(refusal.caller);
    const auto callerStaged = staged_.find(caller.output);
    run_.earlierTextsDiffer = callerStaged == staged_.end() || callerStaged->second.keepEarlier;
    discard(caller.output);
    out_ << classRefusal(caller,
                         "Error: class " + z4::hex(caller.classNumber) + " calls into class " +
                             z4::hex(refusal.callee) +
                             ", which was refused; no .txt.new written.\n",
                         run_);
    summary_.record(classKey(caller), classKey(caller), ClassResult::kRefused);
    run_.listings.forget(caller.classNumber);
  }
}

}  // namespace

int recalculateAll(std::ostream& out) {
  const z4::BatchIndex batch =
      z4::openBatchIndex("Error opening index.txt for reading.\n", out, listingPresent);
  if (batch.status) return *batch.status;
  out << z4::removedLeftoversMessage(z4::removeLeftoverTemporaries("."));
  BatchRun run(batch.index.names, out);
  // The record of what z4calc wrote is read before the workers start, who
  // only look it up.
  WrittenSums sums = WrittenSums::read("");
  run.partialPass(sums);
  run.externalPass();
  return run.commit(sums);
}

}  // namespace z4calc
