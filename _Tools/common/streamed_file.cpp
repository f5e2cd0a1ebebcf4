/*
 * Writes an output piece by piece while comparing it with the file it would replace. The
 * constructor resolves links and opens both the earlier file and a temporary beside the target;
 * each write then checks its piece and passes it on. finish drops the temporary when nothing
 * changed, or else moves the earlier file to a numbered backup and the temporary into its place.
 * If no temporary can be opened, the bytes gather in memory and go through
 * replaceFileKeepingEarlier. Without finish, the target stays as it was.
 */
#include "streamed_file.h"

#include <algorithm>
#include <filesystem>
#include <random>
#include <unordered_map>

namespace z4 {

namespace fs = std::filesystem;

namespace {

// The file a write of `name` replaces: a symbolic link followed.
fs::path writeTarget(const fs::path& name, fs::file_status& status) {
  std::error_code error;
  fs::path target = name;
  status = fs::symlink_status(target, error);
  // The limit of 40 hops ends a circular chain of links.
  for (int hops = 0; hops < 40 && fs::is_symlink(status); ++hops) {
    fs::path link = fs::read_symlink(target, error);
    if (error) break;
    // A relative link counts from the folder that holds it: a/x pointing to ../b/y gives a/../b/y.
    target = link.is_absolute() ? link : target.parent_path() / link;
    status = fs::symlink_status(target, error);
  }
  return target;
}

// A name beside `target` of the kind removeLeftoverTemporaries removes.
fs::path temporaryBeside(const fs::path& target) {
  static const unsigned tag = std::random_device()();
  static unsigned count = 0;
  return target.parent_path() / (".z4tmp" + std::to_string(tag) + "-s" + std::to_string(++count));
}

// NAME.~N~ with N one more than the highest backup of NAME in its folder.
fs::path nextBackupName(const fs::path& target) {
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  const std::string name = target.filename().string();
  unsigned long highest = 0;
  std::error_code error;
  for (const auto& item : fs::directory_iterator(folder, error)) {
    const std::string file = item.path().filename().string();
    // The shortest suffix, as in .~1~, has four characters; the size test also keeps the
    // subtraction below from wrapping.
    if (file.size() < name.size() + 4 || file.compare(0, name.size(), name) != 0 ||
        file.compare(name.size(), 2, ".~") != 0 || file.back() != '~') {
      continue;
    }
    const std::string digits = file.substr(name.size() + 2, file.size() - name.size() - 3);
    // Nine digits fit any unsigned long, so stoul cannot throw; longer numbers are passed over.
    if (digits.empty() || digits.size() > 9 ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    highest = std::max(highest, std::stoul(digits));
  }
  fs::path backup = target;
  backup += ".~" + std::to_string(highest + 1) + "~";
  return backup;
}

}  // namespace

StreamedFile::StreamedFile(const std::string& name) : target_(name) {
  fs::file_status status;
  const fs::path target = writeTarget(fs::path(name), status);
  target_ = target.string();
  exists_ = fs::exists(status) && !fs::is_directory(status);
  if (exists_) {
    earlier_.open(target, std::ios::binary);
    same_ = static_cast<bool>(earlier_);
  }
  const fs::path temporary = temporaryBeside(target);
  out_.open(temporary, std::ios::binary | std::ios::trunc);
  // Set only once the temporary is open: an empty temporary_ is what sends write and finish to the
  // in-memory path.
  if (out_) temporary_ = temporary.string();
}

StreamedFile::~StreamedFile() {
  if (temporary_.empty()) return;
  out_.close();
  std::error_code error;
  fs::remove(fs::path(temporary_), error);
}

void StreamedFile::write(std::string_view data) {
  if (same_) {
    compared_.resize(data.size());
    earlier_.read(compared_.data(), static_cast<std::streamsize>(data.size()));
    // A short read means the earlier file ended first. Once a piece differs, same_ stays false and
    // the earlier file is read no more.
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
  out_.close();
  const std::string temporary = std::move(temporary_);
  // A moved-from string may hold anything; clearing it keeps the destructor from removing the file
  // again.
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
  // Covers every earlier write and the close, whose flush can fail too.
  if (!out_) {
    discard();
    kept.result = WriteResult::kWriteFailed;
    return kept;
  }
  if (fs::exists(status)) fs::permissions(fs::path(temporary), status.permissions(), error);
  error.clear();
  if (!exists_) {
    fs::rename(fs::path(temporary), target, error);
  } else {
    const fs::path backup = nextBackupName(target);
    fs::rename(target, backup, error);
    if (!error) {
      fs::rename(fs::path(temporary), target, error);
      if (error) {
        // A separate code, so that a successful rename back does not wipe the failure tested
        // below.
        std::error_code undo;
        fs::rename(backup, target, undo);
      } else {
        kept.backupName = backup.string();
      }
    }
  }
  if (error) {
    discard();
    kept.result = WriteResult::kWriteFailed;
  }
  return kept;
}

}  // namespace z4
