/*
 * Writes a file through a temporary beside it and compares the bytes with the earlier file as they
 * come. The constructor opens both, write feeds them in step, and finish either discards the
 * temporary or moves it into place. When no temporary could be opened, the bytes gather in memory
 * and finish hands them over whole.
 */
#include "support/streamed_file.h"

#include <filesystem>

#include "support/file_places.h"

namespace z4 {

namespace fs = std::filesystem;

StreamedFile::StreamedFile(const std::string& name) : target_(name) {
  fs::file_status status;
  const fs::path target = writeTarget(fs::path(name), status);
  target_ = target.string();
  exists_ = fs::exists(status) && !fs::is_directory(status);
  if (exists_) {
    earlier_.open(target, std::ios::binary);
    // An earlier file that can't be opened for reading counts as different.
    same_ = static_cast<bool>(earlier_);
  }
  const fs::path temporary = temporaryBeside(target);
  out_.open(temporary, std::ios::binary | std::ios::trunc);
  // Set only once the file is open: an empty name sends write and finish to held_.
  if (out_) temporary_ = temporary.string();
}

StreamedFile::~StreamedFile() {
  if (temporary_.empty()) return;
  out_.close();
  std::error_code error;
  fs::remove(fs::path(temporary_), error);
}

void StreamedFile::write(std::string_view data) {
  // Once a piece differs, same_ stays false and reading stops.
  if (same_) {
    compared_.resize(data.size());
    earlier_.read(compared_.data(), static_cast<std::streamsize>(data.size()));
    same_ = static_cast<std::size_t>(earlier_.gcount()) == data.size() &&
            std::string_view(compared_) == data;
  }
  if (temporary_.empty()) {
    held_.append(data);
  } else {
    out_.write(data.data(), static_cast<std::streamsize>(data.size()));
  }
}

KeptWrite StreamedFile::finish() {
  if (temporary_.empty()) return replaceFileKeepingEarlier(target_, held_);
  KeptWrite kept;
  // Closing flushes the last bytes, so a failure there shows in out_ below.
  out_.close();
  const std::string temporary = std::move(temporary_);
  // Emptied so that the destructor has nothing left to remove.
  temporary_.clear();
  std::error_code error;
  const auto discard = [&] { fs::remove(fs::path(temporary), error); };
  // The earlier file is the same only when it ends where the bytes do.
  if (same_ && earlier_.peek() == std::ifstream::traits_type::eof()) {
    discard();
    kept.unchanged = true;
    return kept;
  }
  earlier_.close();
  const fs::path target(target_);
  fs::file_status status = fs::status(target, error);
  // What opening the target for writing would refuse: a folder, or a file
  // that may not be written.
  if (fs::exists(status)) {
    const bool writable =
        !fs::is_directory(status) && std::ofstream(target, std::ios::binary | std::ios::app);
    if (!writable) {
      discard();
      kept.result = WriteResult::kCannotOpen;
      return kept;
    }
  }
  if (!out_) {
    discard();
    kept.result = WriteResult::kWriteFailed;
    return kept;
  }
  if (fs::exists(status)) fs::permissions(fs::path(temporary), status.permissions(), error);
  // Permissions that can't be copied don't fail the write; only putInPlace decides error from
  // here.
  error.clear();
  kept.backupName = putInPlace(fs::path(temporary), target, exists_, error);
  if (error) {
    discard();
    kept.result = WriteResult::kWriteFailed;
  }
  return kept;
}

}  // namespace z4
