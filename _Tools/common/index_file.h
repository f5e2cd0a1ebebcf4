// The index file index.txt that comes with the class files:
//
//   line 1 and 2   header lines, any text
//   line 3 ...     nnnn.cls;anything
//
// The name of a class line is what stands before its first ';'. Lines are
// read as a reader with a 256-character buffer reads them, so a longer line
// comes in pieces of 255 characters, each a class line of its own.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace z4 {

inline constexpr const char* kIndexFileName = "index.txt";

struct IndexName {
  std::string name;
  int lineNumber = 0;
  // A name with a folder or drive part is no class file of the current
  // folder; the tools report it and go on.
  bool hasFolderPart = false;
};

// The class names of an index file, in file order. Blank class lines are
// skipped; a line without ';' is taken whole as the name.
std::vector<IndexName> indexClassNames(std::string_view data);

// The class names of index.txt in the current folder; nothing when the file
// cannot be read (each tool has its own message for that).
std::optional<std::vector<IndexName>> readIndexFile();

// The report for a name the tools skip because of its folder part.
std::string indexFolderNameMessage(const IndexName& name);

}  // namespace z4
