// Where a replacement of a file puts its bytes: the file a write lands in,
// the temporary name beside it and the next numbered backup. Shared by the
// whole-file writes of file_io and the piecewise writes of streamed_file,
// so that both follow links, name temporaries (which
// removeLeftoverTemporaries knows) and number backups alike.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace z4 {

// The file a write to `name` really lands in (a symbolic link is followed),
// and its status.
std::filesystem::path writeTarget(const std::filesystem::path& name,
                                  std::filesystem::file_status& status);

// A new temporary name beside `target`.
std::filesystem::path temporaryBeside(const std::filesystem::path& target);

// NAME.~N~ with N one more than the highest backup of NAME in its folder.
std::filesystem::path nextBackupName(const std::filesystem::path& target);

// Renames `from` to `to` only when no file has that name, in one step
// that no other run can come between: false when it did not, `error` then
// being std::errc::file_exists when the name was taken.
bool renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to,
                            std::error_code& error);

// Renames the written `temporary` over `target`; when `keepEarlier`, the
// file there first goes to its next backup, and comes back should the
// rename fail. The backup name is claimed without replacing: a number
// another run took in the meantime is passed for the next. The backup's name, or empty; `error`
// tells a failure, after which the temporary is left for the caller to remove.
std::string putInPlace(const std::filesystem::path& temporary, const std::filesystem::path& target,
                       bool keepEarlier, std::error_code& error);

// Whether `name` is of the form temporaryBeside gives, in any case.
bool isTemporaryName(std::string_view name);

}  // namespace z4
