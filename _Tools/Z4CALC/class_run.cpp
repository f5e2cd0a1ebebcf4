#include "class_run.h"

#include <filesystem>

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

// The folder part of a name, with its '/' or '\\' ("wf/"), or empty.
std::string folderOf(const std::string& name) {
  return name.substr(0, z4::fileNamePartStart(name));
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

void refuse(const ListingNames& names, const std::string& messages, Run& run, std::ostream& out) {
  out << z4::withNote(messages, stillShipsNote(names, run.earlierTextsDiffer));
}

std::string besideListingNote(const std::string& file, const ListingNames& names) {
  const std::string folder = folderOf(names.input);
  if (folder.empty() || z4::fileExists(file) || !z4::fileExists(folder + file)) return {};
  return "Note: " + file + " is looked for in the current folder; " + folder + file + " beside " +
         names.input + " was not used (run z4calc in " + folder + ").\n";
}

namespace {

// The entries of the listing `names.input` (`listing` when it was read
// already), or nothing when it is missing or refused.
std::optional<z4::EntryTable> readListing(const ListingNames& names, Run& run, std::ostream& out,
                                          const z4::Input* listing) {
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
  return std::move(read.value());
}

// The entries with their texts as the game gets them and, when the listing
// has a class file, their numbers checked against it; nothing when refused.
std::optional<z4::EntryTable> shipAgainstClass(z4::EntryTable entries, const ListingNames& names,
                                               const CharacterTable& table, Run& run,
                                               std::ostream& out) {
  const ClassFile classFile = classFileOf(names.input, *run.folders);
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
        textsForTheGame(std::move(entries), fromClass, table, *run.charmapFile, names.input);
    if (!passes(names, shipped, run, out)) return false;
    out << zeroByteWarnings(shipped.value(), names.input);
    entries = std::move(shipped.value());
    return true;
  };
  if (classFile.name.empty()) {
    if (!ship(nullptr)) return std::nullopt;
    return entries;
  }
  const std::string& className = classFile.name;
  const std::optional<std::string>& bytes = classFile.input.bytes;
  if (!bytes) {
    refuse(names, "Error opening .cls file " + className + " for reading; nothing written.\n", run,
           out);
    return std::nullopt;
  }
  const z4::Outcome<z4::EntryTable> fromClass = listClass(*bytes, className);
  if (!passes(names, fromClass, run, out)) return std::nullopt;
  if (!ship(&fromClass.value())) return std::nullopt;
  z4::Outcome<z4::EntryTable> check =
      checkNumbers(std::move(entries), fromClass.value(), names.input, className);
  if (!passes(names, check, run, out)) return std::nullopt;
  return std::move(check.value());
}

}  // namespace

std::optional<z4::EntryTable> readAndRecalculate(const ListingNames& names, Run& run,
                                                 std::ostream& out, const z4::Input* listing) {
  if (!run.table) run.table = run.tableFile.load();
  const z4::Outcome<CharacterTable>& load = *run.table;
  if (!passes(names, load, run, out)) return std::nullopt;
  out << besideListingNote(kCharacterTableName, names);
  std::optional<z4::EntryTable> entries = readListing(names, run, out, listing);
  if (!entries) return std::nullopt;
  entries = shipAgainstClass(std::move(*entries), names, load.value(), run, out);
  if (!entries) return std::nullopt;
  z4::Outcome<z4::EntryTable> recalculated =
      recalculateAddresses(std::move(*entries), names.classNumber);
  if (!passes(names, recalculated, run, out)) return std::nullopt;
  return std::move(recalculated.value());
}

// The lines of the recalculated listing, once it is known that they read
// back as these very entries; nothing, after the refusal, when they would

std::optional<std::string> checkedLines(const ListingNames& names, const z4::EntryTable& entries,
                                        Run& run, std::ostream& out,
                                        std::optional<std::string> formatted) {
  std::string lines = formatted ? std::move(*formatted) : z4::formatListing(entries);
  if (const std::string refusal = readBackRefusal(names.output, entries, lines); !refusal.empty()) {
    refuse(names, refusal, run, out);
    return std::nullopt;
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

bool write(const ListingNames& names, const z4::EntryTable& entries, Run& run, std::ostream& out) {
  const std::optional<std::string> lines = checkedLines(names, entries, run, out);
  if (!lines) return false;
  const std::string folder = folderOf(names.output);
  WrittenSums sums = WrittenSums::read(folder);
  if (!earlierListing(names.output, *lines, entries, sums).handEdited) {
    if (!passes(names, z4::writeListingFile(names.output, *lines), run, out)) return false;
  } else {
    const z4::KeptWrite kept = z4::replaceFileKeepingEarlier(names.output, *lines);
    if (!passes(names, z4::checkedWrite(kept.result, names.output, z4::kListingFileNaming), run,
                out)) {
      return false;
    }
    if (!kept.backupName.empty()) out << keptTextsNote(names, kept.backupName);
  }
  sums.wrote(names.output, z4::sha256(*lines));
  if (!sums.save()) out << unsavedSumsWarning(folder);
  return true;
}

std::optional<z4::StagedWrite> stage(const ListingNames& names, std::string_view lines, Run& run,
                                     std::ostream& out) {
  z4::StagedWrite staged = z4::stageFile(names.output, lines);
  if (staged.result != z4::WriteResult::kWritten) {
    refuse(names, z4::checkedWrite(staged.result, names.output, z4::kListingFileNaming).refusal,
           run, out);
    return std::nullopt;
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
