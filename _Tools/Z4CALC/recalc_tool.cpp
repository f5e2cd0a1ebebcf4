#include "recalc_tool.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "batch_summary.h"
#include "character_table.h"
#include "command_line.h"
#include "external_targets.h"
#include "file_io.h"
#include "game_text.h"
#include "index_file.h"
#include "listing.h"
#include "names.h"
#include "number_check.h"
#include "numbers.h"
#include "read_back.h"
#include "recalculate.h"
#include "set_names.h"

namespace z4calc {

using z4::CharacterTable;
using z4::CharacterTableFile;
using z4::kCharacterTableName;

namespace {

// The derived files of a class that a refusal must not leave behind: its
// recalculated listing and the class compiled from it.
std::vector<std::string> derivedFiles(const ListingNames& names) {
  std::vector<std::string> files{names.output};
  if (const auto cls = z4::classNameOfListing(names.output)) files.push_back(*cls + ".new");
  return files;
}

// What one run of the tool keeps between classes: what it has read once
// for all of them.
struct Run {
  CharacterTableFile tableFile;
  z4::CharMapFile charmapFile;  // read when a listing saved as UTF-8 needs it
  z4::FolderNames folders;      // of the class files, which no run writes
  ExternalListings listings;
  // Set in a batch run, which changes no file before its end: the earlier
  // derived files of the classes it refused, removed then.
  std::optional<std::vector<std::string>> removeAtEnd;
};

// The derived files among `names` that are there to remove, as
// z4::removeEarlierFiles would find them.
std::vector<std::string> presentFiles(const std::vector<std::string>& names) {
  std::vector<std::string> present;
  for (const std::string& name : names) {
    std::error_code error;
    const auto status = std::filesystem::symlink_status(name, error);
    if (std::filesystem::exists(status) && !std::filesystem::is_directory(status)) {
      present.push_back(name);
    }
  }
  return present;
}

// "the earlier A", "the earlier A and B": the files a refusal's note names.
std::string earlierFilesPhrase(const std::vector<std::string>& names) {
  std::string phrase = "the earlier " + names[0];
  for (std::size_t i = 1; i < names.size(); ++i) {
    phrase += (i + 1 == names.size() ? " and " : ", ") + names[i];
  }
  return phrase;
}

// Prints a refusal of the class, removing its derived files first; a batch
// run notes them for its end instead.
void refuse(const ListingNames& names, const std::string& messages, Run& run, std::ostream& out) {
  if (!run.removeAtEnd) {
    out << z4::withNote(messages, z4::removeEarlierFiles(derivedFiles(names)));
    return;
  }
  const std::vector<std::string> present = presentFiles(derivedFiles(names));
  run.removeAtEnd->insert(run.removeAtEnd->end(), present.begin(), present.end());
  out << z4::withNote(messages, present.empty() ? std::string()
                                                : earlierFilesPhrase(present) +
                                                      (present.size() == 1 ? " is" : " are") +
                                                      " removed at the end of the run");
}

// Prints what a stage had to say about the class; a refused stage refuses
// the class. Whether the class goes on.
template <typename T>
bool passes(const ListingNames& names, const z4::Outcome<T>& outcome, Run& run, std::ostream& out) {
  if (!outcome.ok()) {
    refuse(names, outcome.report(), run, out);
    return false;
  }
  out << outcome.messages;
  return true;
}

// The class file beside a listing: the "txt" of its first ".txt" becomes
// "cls" in its case (0044.txt is the listing of 0044.cls, 0044.TXT of
// 0044.CLS), found whatever the case of its name.
struct ClassFile {
  std::string name;       // empty when there is none
  std::string otherName;  // set when two names differ only in case
};
ClassFile classFileOf(const std::string& listingName, z4::FolderNames& folders) {
  const std::optional<std::string> name = z4::classNameOfListing(listingName);
  if (!name) return {};
  const std::vector<std::string> found =
      z4::fileExists(*name) ? std::vector<std::string>{*name} : folders.namedAnyCase(*name);
  if (found.empty()) return {};
  if (found.size() > 1) return {found[0], found[1]};
  return {found[0], {}};
}

// Warnings for zero bytes typed into texts: the game ends a text there.
std::string zeroByteWarnings(const z4::EntryTable& entries, const std::string& listingName) {
  std::string messages;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const z4::ListingEntry& e = entries[i];
    if (e.type != z4::kString || e.text.find('\0') == std::string::npos) continue;
    messages += "Warning: " + listingName + " line " + std::to_string(i + 1) + ": the string at [" +
                z4::hex(e.address) + "] holds a zero byte; the game will end its text there.\n";
  }
  return messages;
}

// The listing's string texts as the game gets them (z4::gameBytesOfText),
// with the lengths that follow: through table.txt, or through charmap.txt
// for a text saved as UTF-8. `fromClass` is the class's own listing, null
// without a class file. charmap.txt is read only when a text needs it.
// Every text that cannot go into the game is named.
z4::Outcome<z4::EntryTable> textsForTheGame(z4::EntryTable entries, const z4::EntryTable* fromClass,
                                            const CharacterTable& table,
                                            z4::CharMapFile& charmapFile,
                                            const std::string& listingName) {
  z4::Outcome<z4::EntryTable> shipped;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    z4::ListingEntry& e = entries[i];
    if (e.type != z4::kString) continue;
    const auto where = [&] {
      return "Error: " + listingName + " line " + std::to_string(i + 1) + ": ";
    };
    std::string_view classText;
    if (fromClass != nullptr) {
      if (const z4::ListingEntry* found = z4::findEntryAt(*fromClass, e.address)) {
        classText = found->text;
      }
    }
    const z4::CharMap* charmap = nullptr;
    if (!z4::savedAsUtf8(e.text, classText).empty()) {
      const z4::Outcome<std::optional<z4::CharMap>>& map = charmapFile.load();
      if (!map.ok()) {
        shipped.refuse(map.refusal + where() +
                       "the text is UTF-8, as an editor saves it, and charmap.txt, which says "
                       "which byte of the game each character is, cannot be used.\n");
        return shipped;
      }
      if (map.value) charmap = &*map.value;
    }
    z4::Outcome<std::string> bytes = z4::gameBytesOfText(e.text, classText, table, charmap);
    if (!bytes.ok()) {
      shipped.refuse(where() + bytes.refusal + ".\n");
      continue;
    }
    e.text = std::move(bytes.value);
    e.textLength = static_cast<std::int32_t>(e.text.size());
  }
  if (shipped.ok()) shipped.value = std::move(entries);
  return shipped;
}

// The folder part of a name, with its '/' or '\\' ("wf/"), or empty.
std::string folderOf(const std::string& name) {
  return name.substr(0, z4::fileNamePartStart(name));
}

// A file the tools read from the current folder that the listing's own
// folder holds and the current folder lacks: say so, since the user may
// have run the tool from the wrong folder.
std::string besideListingNote(const std::string& file, const ListingNames& names) {
  const std::string folder = folderOf(names.input);
  if (folder.empty() || z4::fileExists(file) || !z4::fileExists(folder + file)) return {};
  return "Note: " + file + " is looked for in the current folder; " + folder + file + " beside " +
         names.input + " was not used (run z4calc in " + folder + ").\n";
}

// Reads, checks and recalculates the listing `names.input`; loads the
// character table first, as every recalculation does. Returns nothing,
// after the refusal, when the listing cannot be read, does not match its
// class or a value no longer fits.
// `listing` is the listing's bytes when the caller has read them already
// (nothing when they could not be read); null to read them here.
std::optional<z4::EntryTable> readAndRecalculate(const ListingNames& names, Run& run,
                                                 std::ostream& out,
                                                 const z4::Input* listing = nullptr) {
  const z4::Outcome<CharacterTable> load = run.tableFile.load();
  if (!passes(names, load, run, out)) return std::nullopt;
  out << besideListingNote(kCharacterTableName, names);
  const z4::Input readHere = listing == nullptr ? z4::readInput(names.input) : z4::Input{};
  const z4::Input& input = listing == nullptr ? readHere : *listing;
  if (!input.bytes) {
    // A listing that is not there leaves the earlier results as they are.
    const std::string message = z4::listingOpenForReadingMessage(names.input);
    if (input.missing) {
      out << message;
    } else {
      refuse(names, message, run, out);
    }
    return std::nullopt;
  }
  z4::Outcome<z4::EntryTable> read = z4::parseListing(*input.bytes, names.input);
  if (!passes(names, read, run, out)) return std::nullopt;
  z4::EntryTable entries = std::move(read.value);
  const ClassFile classFile = classFileOf(names.input, run.folders);
  if (!classFile.otherName.empty()) {
    refuse(names,
           "Error: both " + classFile.name + " and " + classFile.otherName +
               " could be the class file of " + names.input +
               "; remove or rename the one not in use. Nothing written.\n",
           run, out);
    return std::nullopt;
  }
  // The texts go to the game's bytes before the addresses move: a text
  // saved as UTF-8 takes fewer bytes in the game than in the listing. The
  // messages name the listing's own lines, which the number check
  // renumbers.
  const auto ship = [&](const z4::EntryTable* fromClass) {
    z4::Outcome<z4::EntryTable> shipped =
        textsForTheGame(std::move(entries), fromClass, load.value, run.charmapFile, names.input);
    if (!passes(names, shipped, run, out)) return false;
    out << zeroByteWarnings(shipped.value, names.input);
    entries = std::move(shipped.value);
    return true;
  };
  if (classFile.name.empty()) {
    if (!ship(nullptr)) return std::nullopt;
  } else {
    const std::string& className = classFile.name;
    const std::optional<std::string> bytes = z4::readWholeFile(className);
    if (!bytes) {
      refuse(names, "Error opening .cls file " + className + " for reading; nothing written.\n",
             run, out);
      return std::nullopt;
    }
    const z4::Outcome<z4::EntryTable> fromClass = listClass(*bytes, className);
    if (!passes(names, fromClass, run, out)) return std::nullopt;
    if (!ship(&fromClass.value)) return std::nullopt;
    z4::Outcome<z4::EntryTable> check =
        checkNumbers(std::move(entries), fromClass.value, names.input, className);
    if (!passes(names, check, run, out)) return std::nullopt;
    entries = std::move(check.value);
  }
  z4::Outcome<z4::EntryTable> recalculated =
      recalculateAddresses(std::move(entries), names.classNumber);
  if (!passes(names, recalculated, run, out)) return std::nullopt;
  return std::move(recalculated.value);
}

// The lines of the recalculated listing, once it is known that they read
// back as these very entries; nothing, after the refusal, when they would
// not. `lines` are the entries' lines when formatted already.
std::optional<std::string> checkedLines(const ListingNames& names, const z4::EntryTable& entries,
                                        Run& run, std::ostream& out,
                                        std::optional<std::string> formatted = std::nullopt) {
  std::string lines = formatted ? std::move(*formatted) : z4::formatListing(entries);
  if (const std::string refusal = readBackRefusal(names.output, entries, lines); !refusal.empty()) {
    refuse(names, refusal, run, out);
    return std::nullopt;
  }
  return lines;
}

// Writes the recalculated listing; a failed write removes the earlier
// results too, which no longer match the class's listing.
bool write(const ListingNames& names, const z4::EntryTable& entries, Run& run, std::ostream& out) {
  const std::optional<std::string> lines = checkedLines(names, entries, run, out);
  return lines && passes(names, z4::writeListingFile(names.output, *lines), run, out);
}

// The message of a listing that could not be written in full.
std::string writeFailure(const std::string& name, z4::WriteResult result) {
  return result == z4::WriteResult::kCannotOpen ? z4::listingOpenForWritingMessage(name)
                                                : z4::listingWriteFailedMessage(name);
}

// Writes the lines under a temporary name, to be put in place at the end of
// the batch run; nothing, after the refusal, when they cannot be.
std::optional<z4::StagedWrite> stage(const ListingNames& names, std::string_view lines, Run& run,
                                     std::ostream& out) {
  z4::StagedWrite staged = z4::stageFile(names.output, lines);
  if (staged.result != z4::WriteResult::kWritten) {
    refuse(names, writeFailure(names.output, staged.result), run, out);
    return std::nullopt;
  }
  return staged;
}

// The entries with the calls and spawns into other classes brought up to
// date; nothing after the refusal.
std::optional<z4::EntryTable> resolveExternal(const ListingNames& names, z4::EntryTable entries,
                                              Run& run, std::ostream& out) {
  z4::Outcome<z4::EntryTable> resolved =
      resolveExternalTargets(std::move(entries), names.classNumber, names.input, run.listings);
  if (!passes(names, resolved, run, out)) return std::nullopt;
  return std::move(resolved.value);
}

// A run without -l leaves the calls and spawns into other classes at their
// original targets: say so when those classes have recalculated listings
// here, whose routines may have moved.
std::string unfollowedCallsNote(const ListingNames& names, const z4::EntryTable& entries,
                                Run& run) {
  std::set<std::int32_t> others;
  for (const z4::ListingEntry& e : entries) {
    if (z4::isCallOrSpawnEntry(e.type) && e.classNumber != names.classNumber) {
      others.insert(e.classNumber);
    }
  }
  std::string found;
  for (const std::int32_t other : others) {
    const std::string name = externalListingName(other);
    const std::vector<std::string> present =
        z4::fileExists(name) ? std::vector<std::string>{name} : run.folders.namedAnyCase(name);
    if (present.empty()) continue;
    found += (found.empty() ? "" : ", ") + present[0];
  }
  if (found.empty()) return {};
  return "Note: " + names.input + " calls into classes recalculated here (" + found +
         "); their targets were left as in the original. Run z4calc -c " + names.input +
         " -l to follow them.\n";
}

std::string doneLine(const char* pass, std::int32_t classNumber) {
  return std::string(pass) + " proccess done for " + z4::hex(classNumber) + " class file.\n";
}

std::string notNeededLine(std::int32_t classNumber) {
  return "Partial process for " + z4::hex(classNumber) + " class file not needed.\n";
}

}  // namespace

int recalculateOne(const std::string& listingName, bool withExternal, std::ostream& out) {
  const std::optional<ListingNames> names = setNames(listingName);
  if (!names) {
    out << noClassNumberMessage(listingName);
    return z4::kStatusRefused;
  }
  // Reading 0044.txt.new and writing it again would add every growth twice.
  if (names->input == names->output) {
    out << "Error: listing " << names->input << " would be written over itself; nothing written.\n";
    return z4::kStatusRefused;
  }
  Run run;
  std::optional<z4::EntryTable> entries = readAndRecalculate(*names, run, out);
  if (entries && withExternal) entries = resolveExternal(*names, std::move(*entries), run, out);
  // A listing that does not exist is refused too: nothing was written.
  if (!entries) return z4::kStatusRefused;
  if (withExternal) {
    for (const std::string& missing : run.listings.missingNames()) {
      out << besideListingNote(missing, *names);
    }
  }
  const std::string note = withExternal ? "" : unfollowedCallsNote(*names, *entries, run);
  if (!write(*names, *entries, run, out)) {
    return z4::kStatusRefused;
  }
  out << note;
  out << doneLine(withExternal ? "Full" : "Partial", names->classNumber);
  return z4::kStatusDone;
}

namespace {

// The listing name an index line stands for: its last three characters
// before the ';' become "txt" in their case (0044.cls gives 0044.txt,
// 0044.CLS gives 0044.TXT). Nothing, after the report, for a line that
// cannot name a listing of the current folder.
std::optional<ListingNames> namesFromIndex(const z4::IndexName& item, std::ostream& out) {
  if (const auto report = z4::skippedLineReport(item)) {
    out << *report;
    return std::nullopt;
  }
  if (item.name.size() < 3) {
    out << "Index line " << item.lineNumber << ": " << item.name
        << " has fewer than three characters before its ';'; skipped.\n";
    return std::nullopt;
  }
  const std::size_t cut = item.name.size() - 3;
  const std::string listingName =
      item.name.substr(0, cut) + z4::inCaseOf("txt", std::string_view(item.name).substr(cut));
  std::optional<ListingNames> names = setNames(listingName);
  if (!names) out << noClassNumberMessage(listingName);
  return names;
}

}  // namespace

int recalculateAll(std::ostream& out) {
  const z4::BatchIndex batch = z4::openBatchIndex("Error opening index.txt for reading.\n", out);
  if (batch.status) return *batch.status;
  z4::removeLeftoverTemporaries(".");
  const std::vector<z4::IndexName>& items = batch.index.names;
  using Outcome = z4::BatchSummary::Outcome;
  z4::BatchSummary summary;
  auto skipped = [&](const z4::IndexName& item) {
    summary.record(z4::skippedLineKey(item), item.name, Outcome::kSkipped);
  };
  auto classKey = [](const ListingNames& names) { return z4::hex(names.classNumber); };

  // No file is put in place before the end of the run: every listing is
  // staged under a temporary name, resolved from there, and renamed over
  // the earlier one only once both passes are through, so that a run
  // stopped at any moment leaves every earlier result as it was.
  Run run;
  run.removeAtEnd.emplace();
  struct StagedListing {
    ListingNames names;
    z4::StagedWrite write;
  };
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
  for (const z4::IndexName& item : items) {
    const std::optional<ListingNames> names = namesFromIndex(item, out);
    if (!names) {
      // A name z4calc cannot use is refused; a line it skips is not.
      if (z4::skippedLineReport(item) || item.name.size() < 3) {
        skipped(item);
      } else {
        summary.record(item.name, item.name, Outcome::kRefused);
      }
      continue;
    }
    const std::string key = classKey(*names);
    // Classes 0000 and 0001 are not read.
    const z4::Input listing = z4::readInput(names->input, names->classNumber >= 2);
    if (listing.missing) {
      out << "PARTIAL: Class " << names->input << "... No exists.\n";
      summary.record(key, key, Outcome::kMissing);
    } else if (names->classNumber < 2) {
      out << notNeededLine(names->classNumber);
      summary.record(key, key, Outcome::kSkipped);
    } else {
      std::optional<z4::StagedWrite> written;
      if (const std::optional<z4::EntryTable> recalculated =
              readAndRecalculate(*names, run, out, &listing)) {
        if (const auto lines = checkedLines(*names, *recalculated, run, out)) {
          written = stage(*names, *lines, run, out);
          if (written) run.listings.remember(names->classNumber, names->output, *lines);
        }
      }
      if (written) {
        out << doneLine("Partial", names->classNumber);
        staged[names->output] = StagedListing{*names, *written};
        stagedOrder.push_back(names->output);
        summary.record(key, key, Outcome::kWritten);
      } else {
        // Its earlier listing goes at the end: calls into it keep their
        // addresses, as into a class whose listing is missing.
        run.listings.forget(names->classNumber);
        refusedOutputs.insert(names->output);
        summary.record(key, key, Outcome::kRefused);
      }
    }
  }

  // External pass: calls and spawns between the classes, in each listing
  // the partial pass staged. One left from an earlier run is resolved
  // already; resolving it again would move its calls twice.
  //
  // A class refused here ships as it is, so no class may call into it at
  // its new addresses: the classes that did are refused too, and so on.
  std::unordered_map<std::int32_t, std::vector<std::int32_t>> callersOf;
  std::unordered_map<std::int32_t, ListingNames> namesOf;  // of the classes written
  std::set<std::int32_t> refusedHere;
  const auto refuseCallers = [&](std::int32_t refusedClass) {
    std::vector<std::int32_t> queue{refusedClass};
    while (!queue.empty()) {
      const std::int32_t callee = queue.back();
      queue.pop_back();
      run.listings.forget(callee);
      for (const std::int32_t callerClass : callersOf[callee]) {
        if (!refusedHere.insert(callerClass).second) continue;
        const ListingNames& caller = namesOf.at(callerClass);
        discard(caller.output);
        refuse(caller,
               "Error: class " + z4::hex(caller.classNumber) + " calls into class " +
                   z4::hex(callee) + ", which was refused; no .txt.new written.\n",
               run, out);
        summary.record(classKey(caller), classKey(caller), Outcome::kRefused);
        queue.push_back(caller.classNumber);
      }
    }
  };
  for (const z4::IndexName& item : items) {
    std::optional<ListingNames> names = namesFromIndex(item, out);
    if (!names) continue;
    names->input = names->output;
    const auto found = names->classNumber >= 2 ? staged.find(names->output) : staged.end();
    if (found == staged.end()) {
      // A class refused in the partial pass loses its earlier listing at
      // the end.
      if (refusedOutputs.count(names->output) != 0 || !z4::fileExists(names->input)) {
        out << "EXTERNAL: Class " << names->input << "... No exists.\n";
      } else if (names->classNumber < 2) {
        out << notNeededLine(names->classNumber);
      } else {
        out << "EXTERNAL: Class " << names->input
            << "... Not written by this run (its listing is missing); left as it is.\n";
      }
      continue;
    }
    StagedListing& listing = found->second;
    const std::optional<std::string> bytes = z4::readWholeFile(listing.write.temporary);
    z4::Outcome<z4::EntryTable> read;
    if (bytes) {
      read = z4::parseListing(*bytes, names->input);
    } else {
      read.refuse(z4::listingOpenForReadingMessage(listing.write.temporary));
    }
    std::optional<z4::StagedWrite> resolvedWrite;
    bool ok = false;
    if (passes(*names, read, run, out)) {
      if (std::optional<z4::EntryTable> entries =
              resolveExternal(*names, std::move(read.value), run, out)) {
        const z4::EntryTable& final = *entries;
        // A listing with nothing to change stays as the partial pass staged
        // it.
        std::string formatted = z4::formatListing(final);
        ok = formatted == *bytes;
        if (!ok) {
          if (const auto lines = checkedLines(*names, final, run, out, std::move(formatted))) {
            resolvedWrite = stage(*names, *lines, run, out);
            ok = resolvedWrite.has_value();
          }
        }
      }
    }
    const std::vector<std::int32_t> used = run.listings.takeUsed();
    if (ok) {
      if (resolvedWrite) {
        z4::discardStagedFile(listing.write);
        listing.write = *resolvedWrite;
      }
      out << doneLine("External", names->classNumber);
      for (const std::int32_t callee : used) callersOf[callee].push_back(names->classNumber);
      if (!used.empty()) namesOf.emplace(names->classNumber, *names);
    } else {
      discard(names->output);
      refusedHere.insert(names->classNumber);
      summary.record(classKey(*names), classKey(*names), Outcome::kRefused);
      refuseCallers(names->classNumber);
    }
  }

  // The end: every listing of the run put in place, and the earlier
  // results of the refused classes removed. What the passes said is out
  // first: a run stopped after it has changed no file.
  out.flush();
  for (const std::string& output : stagedOrder) {
    const auto found = staged.find(output);
    if (found == staged.end()) continue;
    const z4::WriteResult result = z4::commitStagedFile(found->second.write);
    if (result == z4::WriteResult::kWritten) continue;
    const ListingNames& names = found->second.names;
    out << z4::withNote(writeFailure(output, result), z4::removeEarlierFiles(derivedFiles(names)));
    summary.record(classKey(names), classKey(names), Outcome::kRefused);
  }
  z4::removeEarlierFiles(*run.removeAtEnd);
  for (const std::string& left : presentFiles(*run.removeAtEnd)) {
    out << "Error: the earlier " << left
        << " of a refused class could not be removed; delete it before running z4comp.\n";
  }
  out << summary.line();
  return summary.exitStatus();
}

void printUsage(std::ostream& out) {
  out << "Z4CALC - Zyndra 4 ReCalculate Tool v1.0\n"
         "=======================================\n\n"
         "Usage:\n"
         "z4calc -a|-c <nnnn.txt file> [-l]\n\n"
         " -a               : Recalculates ALL the addresses for ALL the .txt files\n"
         "                    decompiled with Z4DEC tool. Original index.txt file needed.\n"
         " -c               : Recalculates the addresses for a concrete .txt file\n"
         "                    decompiled with Z4DEC tool. If used with -l parameter\n"
         "                    index.txt file may be needed.\n"
         " - <nnnn.txt file>: One of the files decompiled with Z4DEC tool.\n"
         " -l               : Parameter which indicates if recalculate external addresses to\n"
         "                    CALL/SPAWN instructions.\n"
         "\n"
         "Output:\n"
         "  <nnnn.txt.new file>   This file(s) is created with new addresses changed.\n"
         "\n"
         "Samples:   z4calc -c 0044.txt -l   (door class)\n"
         "           z4calc -c 0044.txt\n"
         "           z4calc -a\n";
}

int runCommandLine(const std::vector<std::string>& args, std::ostream& out) {
  if (const auto status = z4::helpOrVersion(args, "z4calc", printUsage, out)) return *status;
  if (args.size() == 1 && args[0] == "-a") return recalculateAll(out);
  if (args.size() == 2 && args[0] == "-c") return recalculateOne(args[1], false, out);
  if (args.size() == 3 && args[0] == "-c" && args[2] == "-l") {
    return recalculateOne(args[1], true, out);
  }
  printUsage(out);
  return z4::kStatusUsage;
}

}  // namespace z4calc
