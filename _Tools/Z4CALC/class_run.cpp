#include "class_run.h"

#include <filesystem>
#include <set>

#include "cli/batch_summary.h"
#include "cli/game_files.h"
#include "cli/game_loading.h"
#include "format/listing.h"
#include "number_check.h"
#include "read_back.h"
#include "recalculate.h"
#include "support/file_io.h"
#include "support/names.h"
#include "support/numbers.h"
#include "texts_for_the_game.h"

namespace z4calc {

using z4::CharacterTable;
using z4::kCharacterTableName;

namespace {

// The class file beside a listing: the "txt" of its first ".txt" becomes
// "cls" in its case (0044.txt is the listing of 0044.cls, 0044.TXT of
// 0044.CLS), found whatever the case of its name, and read.
struct ClassFile {
  std::string name;       // empty when there is none
  std::string otherName;  // set when two names differ only in case
  z4::Input input;        // its bytes, when it is the one class file
};
ClassFile classFileOf(const std::string& listingName, z4::FolderNames& folders) {
  const std::optional<std::string> name = z4::classNameOfListing(listingName);
  if (!name) return {};
  z4::Input exact = z4::readInput(*name);
  if (!exact.missing) return {*name, {}, std::move(exact)};
  const std::vector<std::string> found = folders.namedAnyCase(*name);
  if (found.empty()) return {};
  if (found.size() > 1) return {found[0], found[1], {}};
  return {found[0], {}, z4::readInput(found[0])};
}

}  // namespace

std::string stillShipsNote(const ListingNames& names, bool earlierTextsDiffer) {
  std::string note;
  if (const auto cls = z4::classNameOfListing(names.output)) note = z4::stillShipsNote(*cls);
  const std::string& listing = names.output;
  const std::optional<std::string> edited = z4::z4compEditedListingOf(listing);
  std::error_code error;
  if (!earlierTextsDiffer || !edited || !std::filesystem::is_regular_file(listing, error)) {
    return note;
  }
  return note + (note.empty() ? "" : "; ") + "z4comp refuses " + listing +
         " until z4calc accepts " + *edited;
}

std::string classRefusal(const ListingNames& names, const std::string& refusal, const Run& run) {
  return z4::withNote(refusal, stillShipsNote(names, run.earlierTextsDiffer));
}

std::string besideListingNote(const std::string& file, const ListingNames& names) {
  // The listing's folder as the user typed it, with its separator ("wf/").
  const std::string folder = names.input.substr(0, z4::fileNamePartStart(names.input));
  if (folder.empty() || z4::fileExists(file) || !z4::fileExists(folder + file)) return {};
  return "Note: " + file + " is looked for in the current folder; " + folder + file + " beside " +
         names.input + " was not used (run z4calc in " + folder + ").\n";
}

namespace {

// The entries of the listing `names.input` (`listing` when it was read
// already); refused when it is missing or cannot be read.
z4::Outcome<z4::EntryTable> readListing(const ListingNames& names, const Run& run,
                                        const z4::Input* listing) {
  const z4::Input readHere = listing == nullptr ? z4::readInput(names.input) : z4::Input{};
  const z4::Input& input = listing == nullptr ? readHere : *listing;
  z4::Outcome<z4::EntryTable> read;
  if (!input.bytes) {
    // A listing that is not there leaves the earlier results as they are.
    const std::string message = z4::listingOpenForReadingMessage(names.input);
    read.refuse(input.missing ? message : classRefusal(names, message, run));
    return read;
  }
  z4::Outcome<z4::EntryTable> parsed = z4::parseListing(*input.bytes, names.input);
  if (carry(read, parsed, names, run)) read.give(std::move(parsed).value());
  return read;
}

// The entries with their texts as the game gets them, into `shipped`;
// `fromClass` the class's listing, when there is a class file. Whether the
// class goes on.
bool shipTexts(z4::Outcome<z4::EntryTable>& shipped, const z4::EntryTable* fromClass,
               const ListingNames& names, const CharacterTable& table, const Run& run) {
  z4::Outcome<z4::EntryTable> texts =
      textsForTheGame(std::move(shipped).value(), fromClass, table, *run.charmapFile, names.input);
  if (!carry(shipped, texts, names, run)) return false;
  shipped.messages += zeroByteWarnings(texts.value(), names.input);
  shipped.give(std::move(texts).value());
  return true;
}

// The entries with their texts as the game gets them and, when the listing
// has a class file, their numbers checked against it.
z4::Outcome<z4::EntryTable> shipAgainstClass(z4::Outcome<z4::EntryTable> entries,
                                             const ListingNames& names, const CharacterTable& table,
                                             const Run& run) {
  const ClassFile classFile = classFileOf(names.input, *run.folders);
  if (!classFile.otherName.empty()) {
    entries.refuse(classRefusal(names,
                                "Error: both " + classFile.name + " and " + classFile.otherName +
                                    " could be the class file of " + names.input +
                                    "; remove or rename the one not in use. Nothing written.\n",
                                run));
    return entries;
  }
  // The texts go to the game's bytes before the addresses move: a text
  // saved as UTF-8 takes fewer bytes in the game than in the listing. The
  // messages name the listing's own lines, which the number check
  // renumbers.
  if (classFile.name.empty()) {
    shipTexts(entries, nullptr, names, table, run);
    return entries;
  }
  const std::string& className = classFile.name;
  const std::optional<std::string>& bytes = classFile.input.bytes;
  if (!bytes) {
    entries.refuse(classRefusal(
        names, "Error opening .cls file " + className + " for reading; nothing written.\n", run));
    return entries;
  }
  const z4::Outcome<z4::EntryTable> fromClass = listClass(*bytes, className);
  if (!carry(entries, fromClass, names, run)) return entries;
  if (!shipTexts(entries, &fromClass.value(), names, table, run)) return entries;
  z4::Outcome<z4::EntryTable> check =
      checkNumbers(std::move(entries).value(), fromClass.value(), names.input, className);
  carry(entries, check, names, run);
  if (entries.ok()) entries.give(std::move(check).value());
  return entries;
}

}  // namespace

z4::Outcome<z4::EntryTable> readAndRecalculate(const ListingNames& names, Run& run,
                                               const z4::Input* listing) {
  if (!run.table) run.table = run.tableFile.load();
  const z4::Outcome<CharacterTable>& load = *run.table;
  z4::Outcome<z4::EntryTable> entries;
  if (!carry(entries, load, names, run)) return entries;
  entries.messages += besideListingNote(kCharacterTableName, names);
  z4::Outcome<z4::EntryTable> read = readListing(names, run, listing);
  entries.messages += read.messages;
  if (!read.ok()) {
    entries.refuse(read.refusal);
    return entries;
  }
  entries.give(std::move(read).value());
  entries = shipAgainstClass(std::move(entries), names, load.value(), run);
  if (!entries.ok()) return entries;
  z4::Outcome<z4::EntryTable> recalculated =
      recalculateAddresses(std::move(entries).value(), names.classNumber);
  carry(entries, recalculated, names, run);
  if (entries.ok()) entries.give(std::move(recalculated).value());
  return entries;
}

z4::Outcome<z4::EntryTable> resolveExternal(const ListingNames& names, z4::EntryTable entries,
                                            Run& run) {
  z4::Outcome<z4::EntryTable> resolved;
  z4::Outcome<z4::EntryTable> targets =
      resolveExternalTargets(std::move(entries), names.classNumber, names.input, run.listings);
  carry(resolved, targets, names, run);
  if (resolved.ok()) resolved.give(std::move(targets).value());
  return resolved;
}

std::string unfollowedCallsNote(const ListingNames& names, const z4::EntryTable& entries,
                                const Run& run) {
  std::set<std::int32_t> others;
  for (const z4::ListingEntry& e : entries) {
    if (z4::isCallOrSpawnEntry(e.type) && e.classNumber != names.classNumber) {
      others.insert(e.classNumber);
    }
  }
  std::string found;
  for (const std::int32_t other : others) {
    const std::string name = z4::z4calcListingOfClassNumber(other);
    const std::vector<std::string> present =
        z4::fileExists(name) ? std::vector<std::string>{name} : run.folders->namedAnyCase(name);
    if (present.empty()) continue;
    found += (found.empty() ? "" : ", ") + present[0];
  }
  if (found.empty()) return {};
  return "Note: " + names.input + " calls into classes recalculated here (" + found +
         "); their targets were left as in the original. Run z4calc -c " + names.input +
         " -l to follow them.\n";
}

z4::Outcome<std::string> checkedLines(const ListingNames& names, const z4::EntryTable& entries,
                                      const Run& run, std::optional<std::string> formatted) {
  z4::Outcome<std::string> lines;
  std::string made = formatted ? std::move(*formatted) : z4::formatListing(entries);
  if (const std::string refusal = readBackRefusal(names.output, entries, made); !refusal.empty()) {
    lines.refuse(classRefusal(names, refusal, run));
  } else {
    lines.give(std::move(made));
  }
  return lines;
}

namespace {

// Whether the listing `there` (the file `name`) holds string texts other
// than those of `entries`, or does not read as a listing.
bool textsDiffer(const std::string& there, const std::string& name, const z4::EntryTable& entries) {
  const z4::Outcome<z4::EntryTable> read = z4::parseListing(there, name);
  if (!read.ok()) return true;
  auto made = entries.begin();
  for (const z4::ListingEntry& e : read.value()) {
    if (e.type != z4::kString) continue;
    while (made != entries.end() && made->type != z4::kString) ++made;
    if (made == entries.end() || made->text != e.text) return true;
    ++made;
  }
  while (made != entries.end() && made->type != z4::kString) ++made;
  return made != entries.end();
}

// Puts the lines in place as the listing, one edited by hand there kept as
// a numbered backup first: the write's own refusal, which the class's
// refusal takes.
z4::Check putInPlace(const ListingNames& names, const std::string& lines, bool handEdited) {
  if (!handEdited) return z4::writeListingFile(names.output, lines);
  const z4::KeptWrite kept = z4::replaceFileKeepingEarlier(names.output, lines);
  z4::Check put = z4::checkedWrite(kept.result, names.output, z4::kListingFileNaming);
  if (put.ok() && !kept.backupName.empty()) put.messages += keptTextsNote(names, kept.backupName);
  return put;
}

}  // namespace

EarlierListing earlierListing(const std::string& name, std::string_view lines,
                              const z4::EntryTable& entries, const WrittenSums& sums) {
  const std::optional<std::string> there = z4::readWholeFile(name);
  if (!there || *there == lines) return {};
  EarlierListing earlier;
  earlier.textsDiffer = textsDiffer(*there, name, entries);
  const std::optional<bool> ours = sums.wroteThese(name, *there);
  earlier.handEdited = ours ? !*ours : earlier.textsDiffer;
  return earlier;
}

std::string keptTextsNote(const ListingNames& names, const std::string& backupName) {
  return "Note: " + names.output + " held texts other than those z4calc made of " + names.input +
         "; kept it as " + backupName + ". Edits belong in " + names.input + ".\n";
}

z4::Check write(const ListingNames& names, const z4::EntryTable& entries, const Run& run) {
  z4::Check written;
  // The read-back's refusal is the class's already.
  const z4::Outcome<std::string> lines = checkedLines(names, entries, run);
  written.messages += lines.messages;
  written.refuseAsIn(lines);
  if (!written.ok()) return written;
  const std::string folder = names.output.substr(0, z4::fileNamePartStart(names.output));
  WrittenSums sums = WrittenSums::read(folder);
  const bool handEdited = earlierListing(names.output, lines.value(), entries, sums).handEdited;
  if (!carry(written, putInPlace(names, lines.value(), handEdited), names, run)) return written;
  sums.wrote(names.output, z4::sha256(lines.value()));
  if (!sums.save()) written.messages += unsavedSumsWarning(folder);
  return written;
}

z4::Outcome<z4::StagedWrite> stage(const ListingNames& names, std::string_view lines,
                                   const Run& run) {
  z4::Outcome<z4::StagedWrite> staged;
  const z4::StagedWrite& write = staged.give(z4::stageFile(names.output, lines));
  if (write.result != z4::WriteResult::kWritten) {
    staged.refuse(classRefusal(
        names, z4::checkedWrite(write.result, names.output, z4::kListingFileNaming).refusal, run));
  }
  return staged;
}

std::string doneLine(const char* pass, std::int32_t classNumber) {
  return std::string(pass) + " proccess done for " + z4::hex(classNumber) + " class file.\n";
}

std::string notNeededLine(std::int32_t classNumber) {
  return "Partial process for " + z4::hex(classNumber) + " class file not needed.\n";
}

}  // namespace z4calc
