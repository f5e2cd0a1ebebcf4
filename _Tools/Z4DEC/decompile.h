// The decompile tool: class file nnnn.cls to listing nnnn.txt, for one class
// or for every class of index.txt.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "listing.h"

namespace z4dec {

struct ListingText {
  std::string lines;     // the listing file's bytes
  std::string messages;  // the jump-range check's reports, in order
  std::string refusal;   // set when the listing would not read back the same
};

// The listing of scanned entries as the decompile tool writes it: every
// entry the jump-range check lists, in table order, jumps that leave the
// class retyped as 8 or 9.
ListingText formatDecompiledListing(const z4::EntryTable& entries, std::int32_t classSize,
                                    std::string_view className);

// What the decompile tool lists of the class file's bytes, read back as a
// listing reader takes it, or the reason it cannot be listed; in memory.
struct ClassListing {
  bool ok = false;
  z4::EntryTable entries;
  std::string refusal;
};
ClassListing listClass(std::string_view classBytes, std::string_view className);

// Scans one class file and writes its listing, keeping an edited listing
// as a numbered backup, printing every report. Returns 0, or 1 when the
// class is refused or a file cannot be read or written.
int decompileClass(const std::string& className, const std::string& listingName, std::ostream& out);

// The batch run over index.txt in the current folder, ending with its
// summary line; returns the exit status.
int decompileAll(std::ostream& out);

void printUsage(std::ostream& out);

// The whole program: the arguments after the command name.
int runCommandLine(const std::vector<std::string>& args, std::ostream& out);

}  // namespace z4dec
