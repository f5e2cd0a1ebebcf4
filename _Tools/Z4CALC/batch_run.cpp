// z4calc -a: every class of index.txt in two passes, the partial pass
// (each class on its own) and the external pass (calls and spawns between
// them), with no file put in place before the end of the run.
#include <optional>
#include <sstream>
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

namespace z4calc {

namespace {

// The listing name of an index name, its last three characters made
// "txt"; nothing for a name of fewer than three.
std::optional<std::string> listingNameFromIndex(const std::string& name) {
  if (name.size() < 3) return std::nullopt;
  const std::size_t cut = name.size() - 3;
  return name.substr(0, cut) + z4::inCaseOf("txt", std::string_view(name).substr(cut));
}

// The listing name an index line stands for: its last three characters
// before the ';' become "txt" in their case (0044.cls gives 0044.txt,
// 0044.CLS gives 0044.TXT). Nothing, after the report, for a line that
// cannot name a listing of the current folder.
std::optional<ListingNames> namesFromIndex(const z4::IndexName& item, std::ostream& out) {
  if (const auto report = z4::skippedLineReport(item)) {
    out << *report;
    return std::nullopt;
  }
  const std::optional<std::string> listingName = listingNameFromIndex(item.name);
  if (!listingName) {
    out << "Index line " << item.lineNumber << ": " << item.name
        << " has fewer than three characters before its ';'; skipped.\n";
    return std::nullopt;
  }
  std::optional<ListingNames> names = setNames(*listingName);
  if (!names) out << noClassNumberMessage(*listingName);
  return names;
}

// Whether the listing of an index line is there: a line whose listing is
// missing does not take its class from a later line.
bool listingPresent(const std::string& name) {
  const std::optional<std::string> listing = listingNameFromIndex(name);
  return listing && z4::fileExists(*listing);
}

// A listing the partial pass staged, with what its external pass needs.
struct StagedListing {
  ListingNames names;
  z4::StagedWrite write;
  std::vector<LocatedCall> externalCalls;
  std::string readingMessages;  // what a reading of its lines would say
  bool keepEarlier = false;     // the listing there holds texts this one lacks
  bool handEdited = false;      // the listing there is not what z4calc wrote
  z4::Digest digest{};          // of the bytes staged, once resolved
};

std::vector<ExternalCall> callsOf(const std::vector<LocatedCall>& located) {
  std::vector<ExternalCall> calls;
  calls.reserve(located.size());
  for (const LocatedCall& call : located) calls.push_back(call.call);
  return calls;
}

// The staged listing with its external calls brought up to date; false,
// after the refusal, when they cannot be. A listing with no call that
// moved stays as the partial pass staged it.
bool resolveStaged(StagedListing& listing, Run& run, std::ostream& out) {
  const ListingNames& names = listing.names;
  out << listing.readingMessages;
  const z4::Outcome<std::vector<ExternalCall>> resolved = resolveExternalCalls(
      callsOf(listing.externalCalls), names.classNumber, names.output, run.listings);
  if (!passes(names, resolved, run, out)) return false;
  if (!anyCallMoved(listing.externalCalls, resolved.value())) return true;
  switch (patchStaged(listing.write, listing.externalCalls, resolved.value())) {
    case PatchResult::kPatched:
      // The record holds what is put in place: the patched bytes.
      if (const std::optional<std::string> patched = z4::readWholeFile(listing.write.temporary)) {
        listing.digest = z4::sha256(*patched);
        return true;
      }
      refuse(names, z4::listingOpenForReadingMessage(listing.write.temporary), run, out);
      return false;
    case PatchResult::kCannotRead:
      refuse(names, z4::listingOpenForReadingMessage(listing.write.temporary), run, out);
      return false;
    case PatchResult::kCannotWrite:
      refuse(names, z4::listingWriteFailedMessage(names.output), run, out);
      return false;
  }
  return false;
}

// Puts a staged listing in place, one edited by hand kept as a numbered
// backup first, and notes it in the record; false, after the refusal, when
// it cannot be put there.
bool commitListing(const StagedListing& listing, WrittenSums& sums, std::ostream& out) {
  const ListingNames& names = listing.names;
  z4::WriteResult result = z4::WriteResult::kWritten;
  if (listing.handEdited) {
    const z4::KeptWrite kept = z4::commitStagedFileKeepingEarlier(listing.write);
    result = kept.result;
    if (result == z4::WriteResult::kWritten && !kept.backupName.empty()) {
      out << keptTextsNote(names, kept.backupName);
    }
  } else {
    result = z4::commitStagedFile(listing.write);
  }
  if (result == z4::WriteResult::kWritten) {
    sums.wrote(names.output, listing.digest);
    return true;
  }
  out << z4::withNote(z4::checkedWrite(result, names.output, z4::kListingFileNaming).refusal,
                      stillShipsNote(names, listing.keepEarlier));
  return false;
}

// A line of index.txt in the partial pass, read and recalculated before it
// takes its turn.
struct PartialLine {
  const z4::IndexName* item = nullptr;
  std::string namesReport;  // what telling its names printed
  std::optional<ListingNames> names;
  bool listingMissing = false;
  std::string report;  // what its stages printed
  std::optional<z4::EntryTable> recalculated;
  std::optional<std::string> lines;  // proven to read back
  std::vector<LocatedCall> externalCalls;
  std::string readingMessages;
  z4::Digest digest{};
  EarlierListing earlier;
};

PartialLine prepareLine(const z4::IndexName& item, const Run& batchRun, const WrittenSums& sums) {
  PartialLine line;
  line.item = &item;
  std::ostringstream out;
  line.names = namesFromIndex(item, out);
  line.namesReport = out.str();
  out.str({});
  if (!line.names) return line;
  const ListingNames& names = *line.names;
  // Classes 0000 and 0001 are not read.
  const z4::Input listing = z4::readInput(names.input, names.classNumber >= 2);
  line.listingMissing = listing.missing;
  if (listing.missing || names.classNumber < 2) return line;
  Run run(batchRun, Run::SharingTables{});
  line.recalculated = readAndRecalculate(names, run, out, &listing);
  if (line.recalculated) {
    LocatedLines located = formatLocatingCalls(*line.recalculated, names.classNumber);
    line.lines = checkedLines(names, *line.recalculated, run, out, std::move(located.lines));
    line.externalCalls = std::move(located.externalCalls);
    if (line.lines) {
      line.readingMessages = readingMessages(*line.recalculated, *line.lines, names.output);
      // The external pass moves calls, never texts: what they are is known.
      line.earlier = earlierListing(names.output, *line.lines, *line.recalculated, sums);
      line.digest = z4::sha256(*line.lines);
    }
  }
  line.report = out.str();
  return line;
}

}  // namespace

int recalculateAll(std::ostream& out) {
  const z4::BatchIndex batch =
      z4::openBatchIndex("Error opening index.txt for reading.\n", out, listingPresent);
  if (batch.status) return *batch.status;
  out << z4::removedLeftoversMessage(z4::removeLeftoverTemporaries("."));
  const std::vector<z4::IndexName>& items = batch.index.names;
  using ClassResult = z4::BatchSummary::ClassResult;
  z4::BatchSummary summary;
  auto skipped = [&](const z4::IndexName& item) {
    summary.record(z4::skippedLineKey(item), item.name, ClassResult::kSkipped);
  };
  auto classKey = [](const ListingNames& names) { return z4::hex(names.classNumber); };

  // No file is put in place before the end of the run: every listing is
  // staged under a temporary name, resolved there, and renamed over the
  // earlier one only once both passes are through, so that a run stopped
  // at any moment leaves every earlier result as it was.
  Run run;
  std::unordered_map<std::string, StagedListing> staged;  // by the .txt.new's name
  std::vector<std::string> stagedOrder;
  std::unordered_set<std::string> refusedOutputs;  // refused in the partial pass
  const auto discard = [&](const std::string& output) {
    const auto found = staged.find(output);
    if (found == staged.end()) return;
    z4::discardStagedFile(found->second.write);
    staged.erase(found);
  };

  // Partial pass: every class on its own, its texts as the game gets them.
  // Each class may be read and recalculated on a worker thread, and takes
  // its turn (its report printed, its listing staged) in the order of
  // index.txt. The pass puts nothing in place, only staged temporaries.
  const auto takeTurn = [&](PartialLine& line) {
    const z4::IndexName& item = *line.item;
    out << line.namesReport;
    const std::optional<ListingNames>& names = line.names;
    if (!names) {
      // A name z4calc cannot use is refused; a line it skips is not.
      if (z4::skippedLineReport(item) || item.name.size() < 3) {
        skipped(item);
      } else {
        summary.record(item.name, item.name, ClassResult::kRefused);
      }
      return;
    }
    const std::string key = classKey(*names);
    if (line.listingMissing) {
      out << "PARTIAL: Class " << names->input << "... No exists.\n";
      summary.record(key, key, ClassResult::kMissing);
      return;
    }
    if (names->classNumber < 2) {
      out << notNeededLine(names->classNumber);
      summary.record(key, key, ClassResult::kSkipped);
      return;
    }
    out << line.report;
    std::optional<StagedListing> written;
    if (line.lines) {
      if (const std::optional<z4::StagedWrite> write = stage(*names, *line.lines, run, out)) {
        written = StagedListing{*names,
                                *write,
                                std::move(line.externalCalls),
                                std::move(line.readingMessages),
                                line.earlier.textsDiffer,
                                line.earlier.handEdited,
                                line.digest};
        run.listings.remember(names->classNumber, names->output, *line.recalculated);
      }
    }
    if (written) {
      out << doneLine("Partial", names->classNumber);
      staged.insert_or_assign(names->output, std::move(*written));
      stagedOrder.push_back(names->output);
      summary.record(key, key, ClassResult::kWritten);
    } else {
      // Its earlier listing stays as it ships: calls into it take their
      // addresses from it, as a class built with it has them.
      run.listings.forget(names->classNumber);
      refusedOutputs.insert(names->output);
      summary.record(key, key, ClassResult::kRefused);
    }
  };
  // The tables are read before the workers start, who only look them up,
  // and so is the record of what z4calc wrote.
  WrittenSums sums = WrittenSums::read("");
  run.table = run.tableFile.load();
  run.charmapFile->load();
  {
    z4::OrderedWork<const z4::IndexName*, PartialLine> work(
        // From three cores threads pay: one worker on two cores gave
        // 0.34 s against 0.33 s on one thread, two on three 0.26 s.
        z4::workerThreads(3, 3), z4::kClassesHeld,
        [&run, &sums](const z4::IndexName*& item) { return prepareLine(*item, run, sums); },
        takeTurn);
    const z4::ReadOrder order;  // writes nothing before the end
    for (const z4::IndexName& item : items) {
      const std::optional<std::string> listingName = z4::listingNameOfClass(item.name);
      work.submit(&item, order.inTurn({item.name, listingName.value_or(item.name)}));
    }
    work.finish();
  }

  // External pass: calls and spawns between the classes, in each listing
  // the partial pass staged. One left from an earlier run is resolved
  // already; resolving it again would move its calls twice.
  //
  // A class refused here ships as it is, so no class may call into it at
  // its new addresses: the classes that did are refused too, and so on.
  CallerRefusals callerRefusals;
  std::unordered_map<std::int32_t, ListingNames> namesOf;  // of the classes that call others
  const auto refuseWithCallers = [&](const ListingNames& names) {
    discard(names.output);
    summary.record(classKey(names), classKey(names), ClassResult::kRefused);
    run.listings.forget(names.classNumber);
    for (const CallerRefusals::Refusal& refusal : callerRefusals.refuse(names.classNumber)) {
      const ListingNames& caller = namesOf.at(refusal.caller);
      const auto callerStaged = staged.find(caller.output);
      run.earlierTextsDiffer = callerStaged == staged.end() || callerStaged->second.keepEarlier;
      discard(caller.output);
      refuse(caller,
             "Error: class " + z4::hex(caller.classNumber) + " calls into class " +
                 z4::hex(refusal.callee) + ", which was refused; no .txt.new written.\n",
             run, out);
      summary.record(classKey(caller), classKey(caller), ClassResult::kRefused);
      run.listings.forget(caller.classNumber);
    }
  };
  for (const z4::IndexName& item : items) {
    std::optional<ListingNames> names = namesFromIndex(item, out);
    if (!names) continue;
    names->input = names->output;
    const auto found = names->classNumber >= 2 ? staged.find(names->output) : staged.end();
    if (found == staged.end()) {
      // A class refused in the partial pass keeps its earlier listing,
      // which this run does not touch.
      if (refusedOutputs.count(names->output) != 0) {
        out << "EXTERNAL: Class " << names->input << "... Refused in the partial pass; left as "
            << "it is.\n";
      } else if (!z4::fileExists(names->input)) {
        out << "EXTERNAL: Class " << names->input << "... No exists.\n";
      } else if (names->classNumber < 2) {
        out << notNeededLine(names->classNumber);
      } else {
        out << "EXTERNAL: Class " << names->input
            << "... Not written by this run (its listing is missing); left as it is.\n";
      }
      continue;
    }
    // A refusal says z4comp refuses the earlier listing only when its
    // texts are not the listing's.
    run.earlierTextsDiffer = found->second.keepEarlier;
    const bool ok = resolveStaged(found->second, run, out);
    const std::vector<std::int32_t> used = run.listings.takeUsed();
    if (!ok) {
      refuseWithCallers(*names);
      continue;
    }
    out << doneLine("External", names->classNumber);
    callerRefusals.resolvedWith(names->classNumber, used);
    if (!used.empty()) namesOf.emplace(names->classNumber, *names);
  }

  // The end: every listing of the run put in place. What the passes said
  // is out first: a run stopped after it has changed no file.
  out.flush();
  for (const std::string& output : stagedOrder) {
    const auto found = staged.find(output);
    if (found == staged.end()) continue;
    if (commitListing(found->second, sums, out)) continue;
    const std::string key = classKey(found->second.names);
    summary.record(key, key, ClassResult::kRefused);
  }
  if (!sums.save()) out << unsavedSumsWarning("");
  out << summary.line();
  return summary.exitStatus();
}

}  // namespace z4calc
