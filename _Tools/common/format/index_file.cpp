/*
 * Turns the data of an index file into a list of class names and words the reports for lines to be
 * skipped. indexClassNames sets the two flags on each name, and skippedLineReport later chooses
 * its message from them alone.
 */
#include "format/index_file.h"

#include <unordered_set>

#include "support/names.h"
#include "support/text_lines.h"

namespace z4 {

namespace {
constexpr std::size_t kIndexReadSize = 256;
// Counted in pieces: a header line of 300 characters makes two and uses up both.
constexpr std::size_t kHeaderLines = 2;

// What makes two lines name the same class: its class number where the name
// has one, else the name itself, whatever its case.
std::string classKey(std::string_view name) {
  // The '#' keeps the key of number 44 apart from a name that is just "44".
  if (const std::optional<std::int32_t> number = classNumberOfClassName(name)) {
    return "#" + std::to_string(*number);
  }
  return lowerCase(name);
}
}  // namespace

std::vector<IndexName> indexClassNames(std::string_view data, const IndexNamePresent& present) {
  const std::vector<TextLine> pieces = splitIntoPieces(data, kIndexReadSize, CrRule::kAlways);
  std::vector<IndexName> names;
  std::unordered_set<std::string> taken;
  for (std::size_t i = kHeaderLines; i < pieces.size(); ++i) {
    const std::string_view line = pieces[i].text;
    if (isBlank(line)) continue;
    // Without a ';', find gives npos and substr takes the whole line.
    const std::string_view name = withoutCrsAtEnd(line.substr(0, line.find(';')));
    std::string_view description;
    if (const std::size_t semicolon = line.find(';'); semicolon != std::string_view::npos) {
      description = withoutBlanksAround(line.substr(semicolon + 1));
    }
    IndexName item{std::string(name), pieces[i].number, hasFolderOrDrivePart(name), false,
                   std::string(description)};
    // A name with a folder part neither repeats a class nor takes one.
    if (!item.hasFolderPart) {
      const std::string key = classKey(name);
      item.repeated = taken.count(key) != 0;
      // An empty std::function throws when called, hence the test first. If 0105.CLS is missing,
      // its key stays free and a later 0105.cls is no repeat.
      if (!item.repeated && (!present || present(item.name))) taken.insert(key);
    }
    names.push_back(std::move(item));
  }
  return names;
}

std::string indexFolderNameMessage(const IndexName& name) {
  return "Index line " + std::to_string(name.lineNumber) + ": " + name.name +
         " is not a file of the current folder; skipped.\n";
}

std::string indexRepeatMessage(const IndexName& name) {
  return "Index line " + std::to_string(name.lineNumber) + ": " + name.name +
         " is listed again; skipped.\n";
}

std::optional<std::string> skippedLineReport(const IndexName& name) {
  if (name.hasFolderPart) return indexFolderNameMessage(name);
  if (name.repeated) return indexRepeatMessage(name);
  return std::nullopt;
}

std::string skippedLineKey(const IndexName& name) {
  return "line " + std::to_string(name.lineNumber);
}

}  // namespace z4
