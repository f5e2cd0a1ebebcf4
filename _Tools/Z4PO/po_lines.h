// A PO file read line by line, a piece at a time, by the rules parsePo
// reads a file held in memory by: a UTF-8 byte-order mark at the start
// taken, a CR before a line end taken, a last line without a line end a
// line like any other, and a file of CRs without one LF refused, as is a
// file in UTF-16 or UTF-32.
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
  kWide,        // UTF-16 or UTF-32: no line was handed on
};

// A Unicode encoding wider than UTF-8, in which z4po reads no PO file.
enum class WideEncoding { kNone, kUtf16Le, kUtf16Be, kUtf32Le, kUtf32Be };

// The wide encoding the first bytes of a file are in: by its byte-order
// mark, or by the zero bytes of its first character, which in a PO file is
// ASCII ('#', 'm', '"' or a blank).
WideEncoding wideEncodingOf(std::string_view start);

// Why a file in such an encoding is refused, naming it and how to save the
// file as UTF-8.
std::string wideEncodingMessage(std::string_view file, WideEncoding encoding);

// Hands each line, and its number from 1, to `line`, which returns false to
// stop. The line's bytes are valid only during the call. For kWide, the
// encoding goes into `wide` when given.
LinesRead readPoLines(const std::string& name,
                      const std::function<bool(std::string_view, int)>& line,
                      WideEncoding* wide = nullptr);

}  // namespace z4po
