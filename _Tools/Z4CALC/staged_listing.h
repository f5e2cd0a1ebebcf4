// A listing that the partial pass of z4calc -a staged, as the external pass
// needs it: only its calls and spawns into other classes, and where their
// lines lie in the staged file. The external pass changes nothing else of
// a listing (every field it changes is four digits in place), so it reads
// no listing back and rewrites a staged file only when a call moved.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "external_targets.h"
#include "format/listing.h"
#include "support/file_io.h"

namespace z4calc {

// A call or spawn into another class and the first byte of its line.
struct LocatedCall {
  ExternalCall call;
  std::uint32_t lineStart = 0;
};

// The lines of a recalculated listing, with its calls and spawns into
// classes other than `classNumber` located in them.
struct LocatedLines {
  std::string lines;
  std::vector<LocatedCall> externalCalls;
};
LocatedLines formatLocatingCalls(const z4::EntryTable& entries, std::int32_t classNumber);

// What reading `lines`, the formatted listing of `entries`, as the listing
// `name` says besides its entries (a warning of mixed line ends, a note for
// each line of no entry type): the external pass prints it, as a reading
// of the staged file would. Lines of known types without a CR say nothing.
std::string readingMessages(const z4::EntryTable& entries, const std::string& lines,
                            const std::string& name);

// The staged lines with each call of `located` that `resolved` changed
// rewritten in place; false when a line is not as located, or its new form
// would not take the same bytes. `lines` are the staged file's bytes from
// byte `linesStart` on.
bool patchCalls(std::string& lines, const std::vector<LocatedCall>& located,
                const std::vector<ExternalCall>& resolved, std::size_t linesStart = 0);

// Whether a resolution changed any call of `located`.
bool anyCallMoved(const std::vector<LocatedCall>& located,
                  const std::vector<ExternalCall>& resolved);

// What became of a staged file patched in place.
enum class PatchResult { kPatched, kCannotRead, kCannotWrite };

// Patches the staged file in place (through one handle: the bytes of the
// moved calls' lines read, patched with patchCalls, written back over the
// same bytes). The file is no output yet, so a failure leaves nothing but a
// staged file to discard.
PatchResult patchStaged(const z4::StagedWrite& staged, const std::vector<LocatedCall>& located,
                        const std::vector<ExternalCall>& resolved);

}  // namespace z4calc
