// The game's files as a command reads and writes them in the current
// folder: charmap.txt, table.txt, index.txt and the listings. The format
// parses their bytes; this is where the files are opened.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "format/character_table.h"
#include "format/charmap.h"
#include "format/index_file.h"
#include "format/listing.h"
#include "support/file_io.h"
#include "support/outcome.h"

namespace z4 {

// charmap.txt of the current folder, read at the first load of a run, for
// the tools that take a listing's texts to the game's bytes. A missing file
// gives nothing and no message: a game needs a map only for listings saved
// as UTF-8. Once read it never changes, so the classes a batch run prepares
// on worker threads share it as const; the first load is made once
// whichever thread asks first.
class CharMapFile {
 public:
  // The map, or nothing when there is no file; refused when it is broken.
  const z4::Outcome<std::optional<CharMap>>& load() const;

 private:
  mutable std::once_flag read_;
  mutable z4::Outcome<std::optional<CharMap>> loaded_;
};

// table.txt of the current folder, read at the first load of a run: every
// load parses it again and gives its messages again, as a load of its own
// would, without reading the file once per class.
class CharacterTableFile {
 public:
  // A missing file gives its message and the empty table.
  z4::Outcome<CharacterTable> load();

 private:
  bool read_ = false;
  std::optional<std::string> data_;
};

// index.txt of the current folder.
IndexFile readIndexFile(const IndexNamePresent& present = nullptr);

// Opens and reads the listing file `name`.
Outcome<EntryTable> readListing(const std::string& name);

// How the messages name a listing: ".txt file 0044.txt".
inline constexpr FileNaming kListingFileNaming{".txt file ", ""};

// The message of a listing whose bytes did not all reach the disk.
std::string listingWriteFailedMessage(std::string_view name);

// Writes the lines to the listing file `name` (through a temporary file);
// refused with the message to print when they do not all reach it.
Check writeListingFile(const std::string& name, std::string_view lines);

}  // namespace z4
