// The files of a scratch folder before and after a run of a tool, judged by
// what the man pages promise of every run: no temporaries (.z4tmp*) and no
// lock (z4tools.lock, its claim files) left once it ends; a replaced file
// that must be kept lands as its numbered backup NAME.~N~, N one more than
// the highest there was, with the earlier bytes; and every file the run does
// not name stays as it was.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace z4fuzz {

// Name to bytes, for the regular files of the current folder.
using Files = std::map<std::string, std::string>;

// The bytes of a file, nothing when it cannot be read.
inline std::optional<std::string> fileBytes(const std::filesystem::path& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline Files filesHere() {
  Files files;
  for (const auto& item : std::filesystem::directory_iterator(".")) {
    if (!item.is_regular_file()) continue;
    files[item.path().filename().string()] = fileBytes(item.path()).value_or("");
  }
  return files;
}

inline const std::string* bytesOf(const Files& files, const std::string& name) {
  const auto it = files.find(name);
  return it == files.end() ? nullptr : &it->second;
}

// A file that no run may leave behind, named; empty when there is none.
inline std::string leftover(const Files& files) {
  for (const auto& [name, bytes] : files) {
    if (name.find(".z4tmp") != std::string::npos || name.rfind("z4tools.lock", 0) == 0) {
      return name;
    }
  }
  return "";
}

// NAME.~N~ for N one more than the highest backup of NAME there is.
inline std::string nextBackupName(const Files& files, const std::string& name) {
  unsigned long highest = 0;
  const std::string stem = name + ".~";
  for (const auto& [other, bytes] : files) {
    if (other.rfind(stem, 0) != 0 || other.size() < stem.size() + 2 || other.back() != '~') {
      continue;
    }
    const std::string digits = other.substr(stem.size(), other.size() - stem.size() - 1);
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits[0] == '0') continue;
    highest = std::max(highest, std::stoul(digits));
  }
  return stem + std::to_string(highest + 1) + "~";
}

// What a step may change: the files it names, each free to change, and
// those of them whose earlier bytes it must keep as a backup when it
// replaces them.
struct StepFiles {
  std::set<std::string> named;
  std::set<std::string> kept;
};

// Whether the run left no temporary or lock, a replaced file of `kept` is
// at its backup with its earlier bytes, and every other file not named
// stays as it was. The first fault, empty when none.
inline std::string filesFault(const Files& before, const Files& after, const StepFiles& step) {
  if (const std::string left = leftover(after); !left.empty()) return left + " was left behind";
  std::set<std::string> accounted = step.named;
  for (const std::string& name : step.kept) {
    const std::string* was = bytesOf(before, name);
    const std::string* now = bytesOf(after, name);
    if (!was || (now && *now == *was)) continue;
    const std::string backup = nextBackupName(before, name);
    const std::string* kept = bytesOf(after, backup);
    if (!kept || *kept != *was) return name + " was replaced without its backup " + backup;
    accounted.insert(backup);
  }
  std::set<std::string> names;
  for (const auto& [name, bytes] : before) names.insert(name);
  for (const auto& [name, bytes] : after) names.insert(name);
  for (const std::string& name : names) {
    if (accounted.count(name) != 0) continue;
    const std::string* was = bytesOf(before, name);
    const std::string* now = bytesOf(after, name);
    if (!was || !now || *was != *now) return name + " changed, which the run does not name";
  }
  return "";
}

}  // namespace z4fuzz
