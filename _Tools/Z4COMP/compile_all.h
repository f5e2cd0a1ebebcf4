// The batch run of z4comp (-a): every class index.txt names is compiled
// from its recalculated listing, and the game as it ships (those classes
// with every other class of the folder) is proven before any new class is
// put in place.
#pragma once

#include <ostream>

namespace z4comp {

// The batch run over index.txt, ending with its summary line; returns the
// exit status.
int compileAll(std::ostream& out);

}  // namespace z4comp
