/*
 * Gets the class names out of the index: readIndexFile loads the bytes and indexClassNames cuts
 * them into pieces and keeps a name with its line number. Names with a folder part are flagged,
 * not dropped, so that a caller can report them with indexFolderNameMessage.
 */
#include "index_file.h"

#include "file_io.h"
#include "names.h"
#include "text_lines.h"

namespace z4 {

namespace {
constexpr std::size_t kIndexReadSize = 256;
constexpr std::size_t kHeaderLines = 2;
}  // namespace

std::vector<IndexName> indexClassNames(std::string_view data) {
  const std::vector<TextLine> pieces = splitIntoPieces(data, kIndexReadSize);
  std::vector<IndexName> names;
  // With two pieces or fewer the loop never runs and the list is empty.
  for (std::size_t i = kHeaderLines; i < pieces.size(); ++i) {
    const std::string_view line = pieces[i].text;
    if (isBlank(line)) continue;
    const std::string_view name = line.substr(0, line.find(';'));
    names.push_back({std::string(name), pieces[i].number, hasFolderOrDrivePart(name)});
  }
  return names;
}

std::optional<std::vector<IndexName>> readIndexFile() {
  const std::optional<std::string> data = readWholeFile(kIndexFileName);
  if (!data) return std::nullopt;
  return indexClassNames(*data);
}

std::string indexFolderNameMessage(const IndexName& name) {
  return "Index line " + std::to_string(name.lineNumber) + ": " + name.name +
         " is not a file of the current folder; skipped.\n";
}

}  // namespace z4
