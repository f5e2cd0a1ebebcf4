// The compile of one recalculated listing nnnn.txt.new into nnnn.cls.new:
// the listing is read, checked against the listing beside it, rebuilt into
// the class and proven, alone (compileClass) or as a line of a batch run
// (compile_all.h), which share the steps declared here.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "format/game_proof.h"
#include "rebuild_class.h"
#include "stale_listing.h"
#include "support/file_io.h"

namespace z4comp {

// Reads and rebuilds one class; the outcome carries the listing's
// messages and the refusal.
z4::Outcome<RebuiltClass> rebuildFromFiles(const std::string& listingName,
                                           const std::string& className,
                                           const std::string& listingBytes,
                                           const std::optional<std::string>& original,
                                           const ListingTextFiles& table);

// The number a class goes by in calls; -1, which no call names, for a name
// without one.
std::int32_t numberOf(const std::string& className);

// The refusal of a class whose file has a twin in another case: the game
// would ship one of the two, so no new build of it is proven. Empty when
// the class has none.
std::string caseClashOf(const std::vector<z4::CaseClash>& clashes, std::int32_t number);

// Names the new class file as the user knows it, never the temporary file
// its bytes were staged in.
std::string writeFailure(const std::string& newClassName, z4::WriteResult result);

// Reads both inputs, rebuilds and writes `newClassName`, printing every
// report. Returns 0 when the new class file was written, 1 otherwise.
int compileClass(const std::string& listingName, const std::string& className,
                 const std::string& newClassName, std::ostream& out);

}  // namespace z4comp
