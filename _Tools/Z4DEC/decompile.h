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

// The listing of scanned entries as the decompile tool writes it, the
// listing file's bytes: every entry the jump-range check lists, in table
// order, jumps that leave the class retyped as 8 or 9. The check's reports
// are its messages; it is refused when the listing would not read back the
// same.
z4::Outcome<std::string> formatDecompiledListing(const z4::EntryTable& entries,
                                                 std::int32_t classSize,
                                                 std::string_view className);

// What the decompile tool lists of the class file's bytes, read back as a
// listing reader takes it, or the reason it cannot be listed; in memory. It
// has no messages: the reports of the scan and the jump-range check about
// the class itself are z4dec's to print.
z4::Outcome<z4::EntryTable> listClass(std::string_view classBytes, std::string_view className);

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
