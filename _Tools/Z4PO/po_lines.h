// A PO file read line by line, a piece at a time, by the rules parsePo
// reads a file held in memory by: a UTF-8 byte-order mark at the start
// taken, a CR before a line end taken, a last line without a line end a
// line like any other, and a file of CRs without one LF refused.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace z4po {

enum class LinesRead {
  kRead,        // every line was handed on
  kStopped,     // the callback asked to stop
  kCannotOpen,  // the file could not be opened or read
  kCrOnly,      // CR-only line ends: no line was handed on
};

// Hands each line, and its number from 1, to `line`, which returns false to
// stop. The line's bytes are valid only during the call.
LinesRead readPoLines(const std::string& name,
                      const std::function<bool(std::string_view, int)>& line);

}  // namespace z4po
