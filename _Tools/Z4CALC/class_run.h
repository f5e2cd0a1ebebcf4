// One class's way through a run of z4calc: reading its listing and class,
// recalculating, proving the lines read back, writing or staging them, and
// the refusal that stops it at any of these steps. Both -c and -a go
// through it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/game_files.h"
#include "external_targets.h"
#include "format/character_table.h"
#include "format/charmap.h"
#include "format/listing.h"
#include "set_names.h"
#include "support/file_io.h"
#include "support/names.h"
#include "support/outcome.h"
#include "written_sums.h"

namespace z4calc {

// What one run of the tool keeps between classes: what it has read once
// for all of them.
struct Run {
  z4::CharacterTableFile tableFile;
  // What the first load of table.txt gave: the file is read once and its
  // parse depends on nothing else, so every later class gets the same.
  std::optional<z4::Outcome<z4::CharacterTable>> table;
  // Read when a listing saved as UTF-8 needs it. Shared with the runs of
  // the classes a batch run prepares on worker threads, as are the names.
  std::shared_ptr<const z4::CharMapFile> charmapFile = std::make_shared<z4::CharMapFile>();
  std::shared_ptr<z4::FolderNames> folders =
      std::make_shared<z4::FolderNames>();  // of the class files, which no run writes
  ExternalListings listings;
  // Whether the earlier nnnn.txt.new of the class in work holds other
  // texts than its listing gives now, so that z4comp refuses it: assumed
  // unless the partial pass of a batch run found the texts the same.
  bool earlierTextsDiffer = true;

  Run() = default;
  // The run of one class of the batch run `batch`, prepared on a worker
  // thread: the batch run's tables (table.txt and charmap.txt read before,
  // so that the workers only look them up) and names. Taken at once rather
  // than over fresh ones, whose making (a character map of 256 names) was
  // a hundredth of z4calc -a's instructions (callgrind).
  struct SharingTables {};
  Run(const Run& batch, SharingTables)
      : table(batch.table), charmapFile(batch.charmapFile), folders(batch.folders) {}
};

// What still ships of a refused class, as a note to its refusal: its
// earlier nnnn.cls.new, and that z4comp refuses its earlier nnnn.txt.new,
// which is not the recalculation of the listing as it is now. A refusal
// removes neither: the game as shipped stays as it was.
std::string stillShipsNote(const ListingNames& names, bool earlierTextsDiffer = true);

// Prints a refusal of the class with what still ships of it.
void refuse(const ListingNames& names, const std::string& messages, Run& run, std::ostream& out);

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

// A file the tools read from the current folder that the listing's own
// folder holds and the current folder lacks: say so, since the user may
// have run the tool from the wrong folder.
std::string besideListingNote(const std::string& file, const ListingNames& names);

// Reads, checks and recalculates the listing `names.input`; loads the
// character table first, as every recalculation does. Returns nothing,
// after the refusal, when the listing cannot be read, does not match its
// class or a value no longer fits.
// `listing` is the listing's bytes when the caller has read them already
// (nothing when they could not be read); null to read them here.
std::optional<z4::EntryTable> readAndRecalculate(const ListingNames& names, Run& run,
                                                 std::ostream& out,
                                                 const z4::Input* listing = nullptr);

// The lines of the recalculated listing, once it is known that they read
// back as these very entries; nothing, after the refusal, when they would
// not. `formatted` are the entries' lines when formatted already.
std::optional<std::string> checkedLines(const ListingNames& names, const z4::EntryTable& entries,
                                        Run& run, std::ostream& out,
                                        std::optional<std::string> formatted = std::nullopt);

// What the listing `name` there holds beside `lines` (of `entries`), the
// listing about to replace it. Both are false when there is no such file
// or it holds these very bytes.
struct EarlierListing {
  // Its string texts are not those of `entries` (a text typed into it, an
  // earlier edit of the listing), or it does not read as a listing.
  bool textsDiffer = false;
  // It is not what z4calc last wrote there, by the record `sums`: an edit
  // made by hand, kept as a backup. A listing the record does not know
  // counts as edited when its texts differ.
  bool handEdited = false;
};
EarlierListing earlierListing(const std::string& name, std::string_view lines,
                              const z4::EntryTable& entries, const WrittenSums& sums);

// "Note: 0044.txt.new held texts other than those z4calc made of 0044.txt;
// kept it as 0044.txt.new.~1~. Edits belong in 0044.txt.\n"
std::string keptTextsNote(const ListingNames& names, const std::string& backupName);

// Writes the recalculated listing, keeping one edited by hand as a
// numbered backup, and notes what it wrote in the folder's record.
bool write(const ListingNames& names, const z4::EntryTable& entries, Run& run, std::ostream& out);

// Writes the lines under a temporary name, to be put in place at the end of
// the batch run; nothing, after the refusal, when they cannot be.
std::optional<z4::StagedWrite> stage(const ListingNames& names, std::string_view lines, Run& run,
                                     std::ostream& out);

// "Partial proccess done for 0044 class file." and the like.
std::string doneLine(const char* pass, std::int32_t classNumber);
// The line of classes 0000 and 0001, which are not recalculated.
std::string notNeededLine(std::int32_t classNumber);

}  // namespace z4calc
