#include "file_io.h"

#include <filesystem>
#include <fstream>
#include <random>

namespace z4 {

namespace fs = std::filesystem;

bool fileExists(const std::string& name) {
  std::error_code error;
  return fs::exists(fs::path(name), error);
}

ReadResult readFile(const std::string& name, std::string& data) {
  data.clear();
  std::ifstream in(name, std::ios::binary);
  if (!in) return ReadResult::kCannotOpen;
  // Read to the end of the file in blocks: no size query, no seeks. A folder
  // opens on some systems but gives no byte and sets badbit.
  char block[1 << 16];
  while (in.read(block, sizeof block) || in.gcount() > 0) {
    data.append(block, static_cast<std::size_t>(in.gcount()));
    if (in.eof()) break;
  }
  if (in.bad()) {
    std::error_code error;
    return fs::is_directory(fs::path(name), error) ? ReadResult::kCannotOpen
                                                   : ReadResult::kReadFailed;
  }
  return ReadResult::kRead;
}

std::optional<std::string> readWholeFile(const std::string& name) {
  std::string data;
  if (readFile(name, data) != ReadResult::kRead) return std::nullopt;
  return data;
}

namespace {

// The file a write to `name` really lands in (a symbolic link is followed),
// and its status.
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

fs::path temporaryBeside(const fs::path& target) {
  // One random tag per run and a counter: names no other run will pick. The
  // name is short and of its own, not the target's name with a suffix, so
  // that it fits the file system whenever the target's name does.
  static const unsigned tag = std::random_device()();
  static unsigned count = 0;
  return target.parent_path() /
         (".z4tmp" + std::to_string(tag) + "-" + std::to_string(++count));
}

}  // namespace

WriteResult replaceFile(const std::string& name, std::string_view data) {
  fs::file_status status;
  const fs::path target = writeTarget(fs::path(name), status);
  std::error_code error;
  const bool exists = fs::exists(status);
  if (exists) {
    if (fs::is_directory(status)) return WriteResult::kCannotOpen;
    // Opening for appending tests the right to write without touching a byte.
    std::ofstream probe(target, std::ios::binary | std::ios::app);
    if (!probe) return WriteResult::kCannotOpen;
  }
  const fs::path temporary = temporaryBeside(target);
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
  // Keep the permissions the replaced file had.
  if (exists) fs::permissions(temporary, status.permissions(), error);
  fs::rename(temporary, target, error);
  if (error) {
    fs::remove(temporary, error);
    return WriteResult::kWriteFailed;
  }
  return WriteResult::kWritten;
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
