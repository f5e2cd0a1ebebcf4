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
  std::error_code error;
  if (fs::is_directory(fs::path(name), error)) return ReadResult::kCannotOpen;
  std::ifstream in(name, std::ios::binary);
  if (!in) return ReadResult::kCannotOpen;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0) return ReadResult::kReadFailed;
  data.resize(static_cast<std::size_t>(size));
  in.seekg(0, std::ios::beg);
  in.read(data.data(), size);
  if (in.gcount() != size) {
    data.resize(static_cast<std::size_t>(in.gcount()));
    return ReadResult::kReadFailed;
  }
  return ReadResult::kRead;
}

std::optional<std::string> readWholeFile(const std::string& name) {
  std::string data;
  if (readFile(name, data) != ReadResult::kRead) return std::nullopt;
  return data;
}

namespace {

// The file a write to `name` really lands in: a symbolic link is followed.
fs::path writeTarget(const fs::path& name) {
  std::error_code error;
  fs::path target = name;
  for (int hops = 0; hops < 40 && fs::is_symlink(target, error); ++hops) {
    fs::path link = fs::read_symlink(target, error);
    if (error) break;
    target = link.is_absolute() ? link : target.parent_path() / link;
  }
  return target;
}

fs::path temporaryBeside(const fs::path& target) {
  std::random_device random;
  const unsigned tag = random();
  fs::path temporary = target;
  temporary += ".z4tmp" + std::to_string(tag);
  return temporary;
}

}  // namespace

WriteResult replaceFile(const std::string& name, std::string_view data) {
  const fs::path target = writeTarget(fs::path(name));
  std::error_code error;
  const bool exists = fs::exists(target, error);
  if (exists) {
    if (fs::is_directory(target, error)) return WriteResult::kCannotOpen;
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
  if (exists) {
    // Keep the permissions the replaced file had.
    const fs::perms perms = fs::status(target, error).permissions();
    if (!error) fs::permissions(temporary, perms, error);
  }
  fs::rename(temporary, target, error);
  if (error) {
    fs::remove(temporary, error);
    return WriteResult::kWriteFailed;
  }
  return WriteResult::kWritten;
}

}  // namespace z4
