#include "support/file_io.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>

#include "support/file_places.h"
#include "support/names.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#ifdef __linux__
#include <linux/fs.h>
#include <sys/syscall.h>
#endif
#endif

namespace z4 {

namespace fs = std::filesystem;

bool fileExists(const std::string& name) {
  std::error_code error;
  return fs::exists(fs::path(name), error);
}

std::vector<std::string> FolderNames::namedAnyCase(const std::string& name) {
  const fs::path path(name);
  const std::string folder = path.has_parent_path() ? path.parent_path().string() : ".";
  const std::lock_guard<std::mutex> lock(mutex_);
  auto listed = folders_.find(folder);
  if (listed == folders_.end()) {
    listed = folders_.emplace(folder, ByLowerName{}).first;
    std::error_code error;
    for (const auto& item : fs::directory_iterator(fs::path(folder), error)) {
      const std::string file = item.path().filename().string();
      listed->second[lowerCase(file)].push_back(file);
    }
    for (auto& [lower, files] : listed->second) std::sort(files.begin(), files.end());
  }
  std::vector<std::string> found;
  const std::string prefix = path.has_parent_path() ? path.parent_path().string() + "/" : "";
  const auto files = listed->second.find(lowerCase(path.filename().string()));
  if (files == listed->second.end()) return found;
  // The name as given first, when it is there.
  for (const std::string& file : files->second) {
    if (prefix + file == name) found.push_back(name);
  }
  for (const std::string& file : files->second) {
    if (prefix + file != name) found.push_back(prefix + file);
  }
  return found;
}

namespace {

// The bytes of the stream from its position to its end, when the stream can
// tell (a file can, a pipe cannot); the position is kept. False when the
// position could not be set back.
bool bytesLeft(std::ifstream& in, std::optional<std::size_t>& left) {
  left.reset();
  std::streambuf& buffer = *in.rdbuf();
  const std::streamoff here = buffer.pubseekoff(0, std::ios::cur, std::ios::in);
  if (here < 0) return true;
  const std::streamoff end = buffer.pubseekoff(0, std::ios::end, std::ios::in);
  if (end < 0) return true;
  if (buffer.pubseekpos(here, std::ios::in) != here) return false;
  if (end > here) left = static_cast<std::size_t>(end - here);
  return true;
}

enum class ReadResult {
  kRead,
  kCannotOpen,
  kReadFailed,  // opened, but fewer bytes came than the file holds
};

// Reads the whole file into `data`.
ReadResult readInto(const std::string& name, std::string& data) {
  data.clear();
  // The stream has no buffer of its own. The first block is read into a
  // scratch buffer kept between calls, and only the bytes that came are
  // copied out: most files are a few kilobytes, and a string grown to the
  // block would be zeroed in full first, once per file of a batch run. A
  // file that fills the first block tells its size, and the string grows to
  // it at once, so that the rest of a large file is read straight into it
  // with no regrowth; the size is only a hint, and the file is read to its
  // end whatever it holds by then (one byte more lets the read see the
  // end). A folder opens on some systems but gives no byte and sets badbit
  // before any size is asked.
  std::ifstream in;
  in.rdbuf()->pubsetbuf(nullptr, 0);
  in.open(name, std::ios::binary);
  if (!in) return ReadResult::kCannotOpen;
  constexpr std::size_t kFirstBlock = 1 << 16;
  constexpr std::size_t kBlock = 1 << 16;
  thread_local std::array<char, kFirstBlock> firstBlock;
  in.read(firstBlock.data(), static_cast<std::streamsize>(firstBlock.size()));
  std::size_t have = static_cast<std::size_t>(in.gcount());
  data.assign(firstBlock.data(), have);
  if (in) {
    std::optional<std::size_t> left;
    if (!bytesLeft(in, left)) return ReadResult::kReadFailed;
    data.resize(left ? have + *left + 1 : have + kBlock);
    while (in.read(data.data() + have, static_cast<std::streamsize>(data.size() - have))) {
      have = data.size();
      data.resize(have + std::max(have, kBlock));
    }
    have += static_cast<std::size_t>(in.gcount());
    data.resize(have);
  }
  if (in.bad()) {
    data.clear();
    std::error_code error;
    return fs::is_directory(fs::path(name), error) ? ReadResult::kCannotOpen
                                                   : ReadResult::kReadFailed;
  }
  return ReadResult::kRead;
}

std::string named(std::string_view name, FileNaming naming) {
  std::string text(naming.before);
  text += name;
  text += naming.after;
  return text;
}

}  // namespace

Outcome<std::string> readFile(const std::string& name, FileNaming naming) {
  Outcome<std::string> read;
  switch (readInto(name, read.emplace())) {
    case ReadResult::kRead:
      break;
    case ReadResult::kCannotOpen:
      read.refuse("Error opening " + named(name, naming) + " for reading.\n");
      break;
    case ReadResult::kReadFailed:
      read.refuse("Error reading " + named(name, naming) + ".\n");
      break;
  }
  return read;
}

Check checkedWrite(WriteResult result, std::string_view name, FileNaming naming) {
  Check written;
  switch (result) {
    case WriteResult::kWritten:
      break;
    case WriteResult::kCannotOpen:
      written.refuse("Error opening " + named(name, naming) + " for writing.\n");
      break;
    case WriteResult::kWriteFailed:
      written.refuse("Error writing " + named(name, naming) + ".\n");
      break;
  }
  return written;
}

std::optional<std::string> readWholeFile(const std::string& name) {
  std::string data;
  if (readInto(name, data) != ReadResult::kRead) return std::nullopt;
  return data;
}

Input readInput(const std::string& name, bool wanted) {
  Input input;
  if (wanted) input.bytes = readWholeFile(name);
  input.missing = !input.bytes && !fileExists(name);
  return input;
}

fs::path writeTarget(const fs::path& name, fs::file_status& status) {
  std::error_code error;
  fs::path target = name;
  status = fs::symlink_status(target, error);
  for (int hops = 0; hops < 40 && fs::is_symlink(status); ++hops) {
    fs::path link = fs::read_symlink(target, error);
    if (error) break;
    target = link.is_absolute() ? link : target.parent_path() / link;
    status = fs::symlink_status(target, error);
  }
  return target;
}

constexpr std::string_view kTemporaryPrefix = ".z4tmp";

fs::path temporaryBeside(const fs::path& target) {
  // One random tag per run and a counter: names no other run will pick. The
  // name is short and of its own, not the target's name with a suffix, so
  // that it fits the file system whenever the target's name does.
  static const unsigned tag = std::random_device()();
  static std::atomic<unsigned> count{0};  // batch runs prepare classes on worker threads
  return target.parent_path() /
         (std::string(kTemporaryPrefix) + std::to_string(tag) + "-" + std::to_string(++count));
}

namespace {

// Checks that `target` may be written, as opening it for writing would.
WriteResult mayWrite(const fs::path& target, const fs::file_status& status) {
  if (!fs::exists(status)) return WriteResult::kWritten;
  if (fs::is_directory(status)) return WriteResult::kCannotOpen;
  // Opening for appending tests the right to write without touching a byte.
  std::ofstream probe(target, std::ios::binary | std::ios::app);
  return probe ? WriteResult::kWritten : WriteResult::kCannotOpen;
}

// Writes `data` completely to a new temporary file beside `target`, with
// the permissions of the file it will replace.
WriteResult writeTemporary(const fs::path& target, const fs::file_status& status,
                           std::string_view data, fs::path& temporary) {
  temporary = temporaryBeside(target);
  std::error_code error;
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return WriteResult::kCannotOpen;
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    out.close();
    if (!out) {
      fs::remove(temporary, error);
      return WriteResult::kWriteFailed;
    }
  }
  if (fs::exists(status)) fs::permissions(temporary, status.permissions(), error);
  return WriteResult::kWritten;
}

// The highest backup number of each file of a folder ("0044.txt.~3~" gives
// 3 for 0044.txt), the folder read once per run: a batch run that keeps
// thousands of listings must not read the folder once for each.
class BackupNumbers {
 public:
  unsigned long next(const fs::path& target) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    // Known by where it is, not by its name from the current folder, which
    // may change between two runs in one process.
    std::error_code error;
    const std::string key = fs::absolute(folder, error).lexically_normal().string();
    auto listed = folders_.find(key);
    if (listed == folders_.end()) listed = folders_.emplace(key, read(folder)).first;
    unsigned long& highest = listed->second[target.filename().string()];
    return ++highest;
  }

 private:
  static std::unordered_map<std::string, unsigned long> read(const fs::path& folder) {
    std::unordered_map<std::string, unsigned long> highest;
    std::error_code error;
    for (const auto& item : fs::directory_iterator(folder, error)) {
      const std::string name = item.path().filename().string();
      if (const std::optional<BackupOfName> backup = backupOfName(name)) {
        unsigned long& value = highest[backup->name];
        value = std::max(value, backup->number);
      }
    }
    return highest;
  }

  std::unordered_map<std::string, std::unordered_map<std::string, unsigned long>> folders_;
};

}  // namespace

fs::path nextBackupName(const fs::path& target) {
  static BackupNumbers numbers;
  // Only the suffix goes through a narrow string: on Windows a name's
  // characters outside ASCII would not come back from one.
  fs::path backup = target;
  backup += backupSuffixOf(numbers.next(target));
  return backup;
}

bool isTemporaryName(std::string_view name) {
  return name.size() >= kTemporaryPrefix.size() &&
         lowerCase(name.substr(0, kTemporaryPrefix.size())) == kTemporaryPrefix;
}

bool renameWithoutReplacing(const fs::path& from, const fs::path& to, std::error_code& error) {
  error.clear();
#ifdef _WIN32
  if (MoveFileExW(from.c_str(), to.c_str(), 0)) return true;
  const DWORD code = GetLastError();
  error = code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS
              ? std::make_error_code(std::errc::file_exists)
              : std::error_code(static_cast<int>(code), std::system_category());
  return false;
#else
#if defined(__linux__) && defined(SYS_renameat2)
  if (syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  // A file system or kernel without it says EINVAL or ENOSYS: a hard link
  // claims the name as surely.
  if (errno != EINVAL && errno != ENOSYS) {
    error = std::error_code(errno, std::generic_category());
    return false;
  }
#endif
  if (link(from.c_str(), to.c_str()) != 0) {
    error = std::error_code(errno, std::generic_category());
    return false;
  }
  if (unlink(from.c_str()) != 0) {
    error = std::error_code(errno, std::generic_category());
    unlink(to.c_str());
    return false;
  }
  return true;
#endif
}

std::string putInPlace(const fs::path& temporary, const fs::path& target, bool keepEarlier,
                       std::error_code& error) {
  error.clear();
  if (!keepEarlier) {
    fs::rename(temporary, target, error);
    return {};
  }
  fs::path backup = nextBackupName(target);
  while (!renameWithoutReplacing(target, backup, error)) {
    if (error != std::errc::file_exists) return {};
    backup = nextBackupName(target);
  }
  fs::rename(temporary, target, error);
  if (error) {
    std::error_code undo;
    fs::rename(backup, target, undo);
    return {};
  }
  return backup.string();
}

std::size_t removeLeftoverTemporaries(const std::string& folder) {
  std::error_code error;
  std::vector<fs::path> leftovers;
  for (const auto& item : fs::directory_iterator(fs::path(folder), error)) {
    const std::string name = item.path().filename().string();
    if (name.compare(0, kTemporaryPrefix.size(), kTemporaryPrefix) != 0) continue;
    if (item.is_regular_file(error)) leftovers.push_back(item.path());
  }
  std::size_t removed = 0;
  for (const fs::path& path : leftovers) removed += fs::remove(path, error) ? 1 : 0;
  return removed;
}

std::string removedLeftoversMessage(std::size_t count) {
  if (count == 0) return {};
  std::string number = std::to_string(count);
  for (std::size_t at = number.size(); at > 3; at -= 3) number.insert(at - 3, ",");
  return "Removed " + number + (count == 1 ? " temporary file" : " temporary files") +
         " that an interrupted run left.\n";
}

StagedWrite stageFile(const std::string& name, std::string_view data) {
  StagedWrite staged;
  fs::file_status status;
  const fs::path target = writeTarget(fs::path(name), status);
  staged.result = mayWrite(target, status);
  if (staged.result != WriteResult::kWritten) return staged;
  fs::path temporary;
  staged.result = writeTemporary(target, status, data, temporary);
  if (staged.result != WriteResult::kWritten) return staged;
  staged.target = target.string();
  staged.temporary = temporary.string();
  return staged;
}

WriteResult commitStagedFile(const StagedWrite& staged) {
  if (staged.result != WriteResult::kWritten) return staged.result;
  std::error_code error;
  fs::rename(fs::path(staged.temporary), fs::path(staged.target), error);
  if (error) {
    fs::remove(fs::path(staged.temporary), error);
    return WriteResult::kWriteFailed;
  }
  return WriteResult::kWritten;
}

void discardStagedFile(const StagedWrite& staged) {
  if (staged.temporary.empty()) return;
  std::error_code error;
  fs::remove(fs::path(staged.temporary), error);
}

WriteResult replaceFile(const std::string& name, std::string_view data) {
  return commitStagedFile(stageFile(name, data));
}

namespace {

// What replaceFileKeepingEarlier does once it knows the earlier bytes:
// `earlier` reads them, nothing when they could not be read.
template <typename EarlierBytes>
KeptWrite keepEarlierAndReplace(const std::string& name, std::string_view data,
                                const EarlierBytes& earlier) {
  KeptWrite kept;
  fs::file_status status;
  const fs::path target = writeTarget(fs::path(name), status);
  const bool exists = fs::exists(status) && !fs::is_directory(status);
  if (exists) {
    const std::optional<std::string_view> bytes = earlier(target);
    if (bytes && *bytes == data) {
      kept.unchanged = true;
      return kept;
    }
  }
  kept.result = mayWrite(target, status);
  if (kept.result != WriteResult::kWritten) return kept;
  fs::path temporary;
  kept.result = writeTemporary(target, status, data, temporary);
  if (kept.result != WriteResult::kWritten) return kept;
  std::error_code error;
  kept.backupName = putInPlace(temporary, target, exists, error);
  if (error) {
    fs::remove(temporary, error);
    kept.result = WriteResult::kWriteFailed;
  }
  return kept;
}

}  // namespace

KeptWrite replaceFileKeepingEarlier(const std::string& name, std::string_view data) {
  std::string earlier;
  return keepEarlierAndReplace(
      name, data, [&earlier](const fs::path& target) -> std::optional<std::string_view> {
        if (readInto(target.string(), earlier) != ReadResult::kRead) return std::nullopt;
        return earlier;
      });
}

KeptWrite replaceFileKeepingEarlier(const std::string& name, std::string_view data,
                                    std::string_view earlier) {
  return keepEarlierAndReplace(
      name, data, [earlier](const fs::path&) { return std::optional<std::string_view>(earlier); });
}

KeptWrite commitStagedFileKeepingEarlier(const StagedWrite& staged) {
  KeptWrite kept;
  kept.result = staged.result;
  if (staged.result != WriteResult::kWritten) return kept;
  std::error_code error;
  const bool exists = fs::exists(fs::path(staged.target), error);
  kept.backupName = putInPlace(fs::path(staged.temporary), fs::path(staged.target), exists, error);
  if (error) {
    fs::remove(fs::path(staged.temporary), error);
    kept.result = WriteResult::kWriteFailed;
  }
  return kept;
}

std::string keptEarlierMessage(const std::string& name, const std::string& backupName) {
  return "Kept the earlier " + name + " as " + backupName + ".\n";
}

Check checkedWrite(const KeptWrite& written, const std::string& name, FileNaming naming) {
  Check checked = checkedWrite(written.result, name, naming);
  if (checked.ok() && !written.backupName.empty()) {
    checked.say(keptEarlierMessage(name, written.backupName));
  }
  return checked;
}

std::string removeEarlierFiles(const std::vector<std::string>& names) {
  std::vector<std::string> removed;
  for (const std::string& name : names) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(fs::path(name), error);
    if (!fs::exists(status) || fs::is_directory(status)) continue;
    if (fs::remove(fs::path(name), error)) removed.push_back(name);
  }
  if (removed.empty()) return {};
  std::string note = "the earlier " + removed[0];
  for (std::size_t i = 1; i < removed.size(); ++i) {
    note += (i + 1 == removed.size() ? " and " : ", ") + removed[i];
  }
  return note + (removed.size() == 1 ? " was removed" : " were removed");
}

std::string withNote(std::string messages, const std::string& note) {
  if (note.empty()) return messages;
  if (messages.size() >= 2 && messages.compare(messages.size() - 2, 2, ".\n") == 0) {
    messages.resize(messages.size() - 2);
  } else if (!messages.empty() && messages.back() == '\n') {
    messages.pop_back();
  }
  return messages + "; " + note + ".\n";
}

}  // namespace z4
