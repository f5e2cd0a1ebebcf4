/*
 * Reads whole files and hands their bytes to the parsers, settling here what a missing one means:
 * no refusal for charmap.txt and table.txt, an unopened result for index.txt, a refusal for a
 * listing. The map is kept parsed, the table as bytes.
 */
#include "cli/game_files.h"

#include "support/file_io.h"
#include "support/text_lines.h"

namespace z4 {

const z4::Outcome<std::optional<CharMap>>& CharMapFile::load() const {
  std::call_once(read_, [this] {
    loaded_.give(std::nullopt);  // no charmap.txt: the texts take no characters of it
    if (const std::optional<std::string> data = z4::readWholeFile(kCharMapName)) {
      z4::Outcome<CharMap> read = parseCharMap(*data, kCharMapName);
      loaded_.messages = std::move(read.messages);
      loaded_.refusal = std::move(read.refusal);
      // value() throws on a refused outcome, so the map is taken only after the refusal moved in
      // above leaves ok() true.
      if (loaded_.ok()) loaded_.give(std::move(read.value()));
    }
  });
  return loaded_;
}

z4::Outcome<CharacterTable> CharacterTableFile::load() {
  // Needs its own flag: data_ is also empty after a missing file, which is not looked for again.
  if (!read_) {
    data_ = z4::readWholeFile(kCharacterTableName);
    read_ = true;
  }
  if (!data_) {
    z4::Outcome<CharacterTable> load;
    load.emplace();  // no table: every character is its own byte
    load.messages = "Error opening table.txt for reading (optional).\n";
    return load;
  }
  return parseCharacterTable(*data_);
}

IndexFile readIndexFile(const IndexNamePresent& present) {
  IndexFile index;
  const std::optional<std::string> data = readWholeFile(kIndexFileName);
  if (!data) return index;
  index.opened = true;
  // Refused with opened already true, unlike a missing file; names stay unfilled.
  if (lineEndsOf(*data) == LineEnds::kCrOnly) {
    index.refusal = crOnlyLineEndsMessage(kIndexFileName);
    return index;
  }
  index.names = indexClassNames(*data, present);
  return index;
}

Outcome<EntryTable> readListing(const std::string& name) {
  const std::optional<std::string> data = readWholeFile(name);
  if (!data) {
    Outcome<EntryTable> result;
    result.refuse(listingOpenForReadingMessage(name));
    return result;
  }
  return parseListing(*data, name);
}

std::string listingWriteFailedMessage(std::string_view name) {
  // Writes nothing: passes a failed result to get writeListingFile's wording.
  return checkedWrite(WriteResult::kWriteFailed, name, kListingFileNaming).refusal;
}

Check writeListingFile(const std::string& name, std::string_view lines) {
  return checkedWrite(replaceFile(name, lines), name, kListingFileNaming);
}

}  // namespace z4
