// The POT-Creation-Date of an export.
#pragma once

#include <optional>
#include <ostream>
#include <string>

namespace z4po {

// The template's creation date: the time SOURCE_DATE_EPOCH gives in UTC,
// as reproducible builds set it (and tests, for a header that does not
// change with the clock), else now, in local time. Nothing, after the
// report, when SOURCE_DATE_EPOCH holds no count of seconds.
std::optional<std::string> creationDate(std::ostream& out);

}  // namespace z4po
