// The index file index.txt that comes with the class files:
//
//   line 1 and 2   header lines, any text
//   line 3 ...     nnnn.cls;anything
//
// The name of a class line is what stands before its first ';', its
// description what follows. Lines are read as a reader with a 256-character
// buffer reads them, so a longer line comes in pieces of 255 characters,
// each a class line of its own. No class name ends in CR: a CR right before
// a line end always belongs to it, also in a file that mixes CR LF and LF
// line ends.
#pragma once

#include <functional>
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
  // The class was named by an earlier line whose file is there: each class
  // is worked on once per pass, so the tools report the line and go on. A
  // line naming no file takes no class, so a later line of its class is
  // worked on.
  bool repeated = false;
  // What the line says of the class after the ';' ("door"), its ends'
  // blanks and CRs left off; empty when it says nothing.
  std::string description;
};

// Whether the file a tool works on for an index name is there (the class
// file for z4dec and z4comp, the listing for z4calc); null for "always".
using IndexNamePresent = std::function<bool(const std::string& name)>;

// The class names of an index file, in file order. Blank class lines are
// skipped; a line without ';' is taken whole as the name.
std::vector<IndexName> indexClassNames(std::string_view data,
                                       const IndexNamePresent& present = nullptr);

struct IndexFile {
  bool opened = false;  // false: each tool has its own message for that
  std::string refusal;  // set when the file cannot be used as it is
  std::vector<IndexName> names;
};

// The reports for names the tools skip.
std::string indexFolderNameMessage(const IndexName& name);
std::string indexRepeatMessage(const IndexName& name);

// What every batch run says of an index line it skips (a name with a
// folder part, a class listed again), or nothing for a line to work on.
std::optional<std::string> skippedLineReport(const IndexName& name);

// The key a batch summary counts a skipped line by: each line once.
std::string skippedLineKey(const IndexName& name);

}  // namespace z4
