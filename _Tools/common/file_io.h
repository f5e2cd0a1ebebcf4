// The file access every tool shares. Outputs never replace a good file with a
// partial one: they are written to a temporary file beside the target and
// renamed over it only once every byte is on disk.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace z4 {

// Existence alone, without opening the file.
bool fileExists(const std::string& name);

enum class ReadResult {
  kRead,
  kCannotOpen,
  kReadFailed,  // opened, but fewer bytes came than the file holds
};

// Reads the whole file into `data`.
ReadResult readFile(const std::string& name, std::string& data);

// The whole file as bytes, or nothing when it cannot be opened or read.
std::optional<std::string> readWholeFile(const std::string& name);

enum class WriteResult {
  kWritten,
  kCannotOpen,   // what opening the file for writing would have refused
  kWriteFailed,  // opened, but the bytes did not all reach the disk
};

// Replaces the file `name` with `data` through a temporary file and a rename.
// What may be written stays as with a plain open for writing: an existing
// read-only file is refused, a symbolic link is followed (the file it points
// to is replaced), and a folder that cannot take a new file is refused.
WriteResult replaceFile(const std::string& name, std::string_view data);

// Removes those of the files `names` that exist: derived files of an earlier
// run (nnnn.txt.new, nnnn.cls.new) that must not outlive a refused class.
// Returns what to add to the refusal ("the earlier 0044.txt.new and
// 0044.cls.new were removed"), empty when there was nothing to remove.
std::string removeEarlierFiles(const std::vector<std::string>& names);

// `messages` with `note` added to its last sentence ("...; no .txt.new
// written; NOTE."), or as it is when the note is empty.
std::string withNote(std::string messages, const std::string& note);

}  // namespace z4
