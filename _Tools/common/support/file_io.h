// The file access every tool shares. Outputs never replace a good file with a
// partial one: they are written to a temporary file beside the target and
// renamed over it only once every byte is on disk.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "support/outcome.h"

namespace z4 {

// How a tool names a file in its messages: the words around its name, as in
// "Error opening .txt file 0044.txt for writing." (".txt file " before),
// "Error writing 0044.cls.new class file." (" class file" after) or
// "Error reading flex file (QUOTES.DAT)." ("flex file (" and ")").
struct FileNaming {
  std::string_view before;
  std::string_view after;
};

// Existence alone, without opening the file.
bool fileExists(const std::string& name);

// The names of the files of folders, each folder read once, to find a file
// whatever the case of its name (00ab.txt.new, 00AB.TXT.new). A file made
// after its folder was read is not seen: use it for files that are not
// written after the first lookup.
class FolderNames {
 public:
  // The files whose names equal `name` but for the case of their letters
  // (its folder part taken as it is): `name` itself first when it is there,
  // then the others in name order.
  // Safe to ask from several threads at once.
  std::vector<std::string> namedAnyCase(const std::string& name);

 private:
  using ByLowerName = std::unordered_map<std::string, std::vector<std::string>>;
  std::mutex mutex_;
  std::unordered_map<std::string, ByLowerName> folders_;
};

// The whole file, or the refusal "Error opening NAMED for reading." when it
// cannot be opened, "Error reading NAMED." when not all of it came, NAMED
// being the name with the words of `naming` around it.
Outcome<std::string> readFile(const std::string& name, FileNaming naming);

// The whole file as bytes, or nothing when it cannot be opened or read.
std::optional<std::string> readWholeFile(const std::string& name);

// An input of a batch run, which tells a missing file ("No exists.") from
// one that cannot be read. The file is read at once, and whether it exists
// is asked only when it could not be read, so that a run costs no look-up
// per file beyond the read. With `wanted` false only whether it is there is
// asked (a file the run will not read).
struct Input {
  std::optional<std::string> bytes;
  bool missing = false;  // not read, and not there
};
Input readInput(const std::string& name, bool wanted = true);

enum class WriteResult {
  kWritten,
  kCannotOpen,   // what opening the file for writing would have refused
  kWriteFailed,  // opened, but the bytes did not all reach the disk
};

// What a tool says of an output it could not write: "Error opening NAMED
// for writing." or "Error writing NAMED.", NAMED as for readFile; nothing
// for a written file.
Check checkedWrite(WriteResult result, std::string_view name, FileNaming naming);

// Replaces the file `name` with `data` through a temporary file and a rename.
// What may be written stays as with a plain open for writing: an existing
// read-only file is refused, a symbolic link is followed (the file it points
// to is replaced), and a folder that cannot take a new file is refused.
WriteResult replaceFile(const std::string& name, std::string_view data);

// An output written in full under a temporary name beside its target and
// put in place later: a batch run stages every output and puts them in
// place only at its end, so that a run stopped at any moment before leaves
// every earlier output as it was. The checks are those of replaceFile.
struct StagedWrite {
  WriteResult result = WriteResult::kWritten;
  std::string target;     // the file a commit replaces (a link followed)
  std::string temporary;  // where the bytes are until then
};
StagedWrite stageFile(const std::string& name, std::string_view data);
// Removes the temporary files that runs stopped before their end (Ctrl-C,
// a crash) left in `folder`, and tells how many: a batch run stages
// thousands. The batch runs call it at their start, holding the folder's
// lock (folder_lock.h), so that no living run owns any of them.
std::size_t removeLeftoverTemporaries(const std::string& folder);
// What a batch run says of them: "Removed 1,104 temporary files that an
// interrupted run left.", nothing for none.
std::string removedLeftoversMessage(std::size_t count);
// Renames the staged bytes over the target; a failed stage stays failed.
WriteResult commitStagedFile(const StagedWrite& staged);
// Removes the staged bytes of an output that is not to be put in place.
void discardStagedFile(const StagedWrite& staged);

// What became of a file written by replaceFileKeepingEarlier.
struct KeptWrite {
  WriteResult result = WriteResult::kWritten;
  bool unchanged = false;  // the file held these very bytes: not rewritten
  std::string backupName;  // where the earlier file went, when it was kept
};

// Writes a file that a person may have edited (a listing nnnn.txt, the text
// form of a quote file) without losing what was there: an existing file
// whose bytes differ is renamed to a numbered backup NAME.~N~, N one more
// than the highest there is, once the new file is completely written beside
// it; then the new file takes its name. A failure at any step leaves the
// earlier file under its own name. A file with the very bytes to write is
// left untouched, time stamp and all.
KeptWrite replaceFileKeepingEarlier(const std::string& name, std::string_view data);
// The same for a file the caller has just read whole: `earlier` holds its
// bytes, which are not read again. A file written in the meantime by another
// program is taken for the one read.
KeptWrite replaceFileKeepingEarlier(const std::string& name, std::string_view data,
                                    std::string_view earlier);

// commitStagedFile, the file there first kept as its next numbered backup
// NAME.~N~, as replaceFileKeepingEarlier keeps it.
KeptWrite commitStagedFileKeepingEarlier(const StagedWrite& staged);

// The report of a kept earlier file: "Kept the earlier 0044.txt as
// 0044.txt.~1~.".
std::string keptEarlierMessage(const std::string& name, const std::string& backupName);

// checkedWrite for a file written by replaceFileKeepingEarlier: a written
// one says where the earlier file was kept, if it was.
Check checkedWrite(const KeptWrite& written, const std::string& name, FileNaming naming);

// Removes those of the files `names` that exist: derived files of an earlier
// run (nnnn.txt.new, nnnn.cls.new) that must not outlive a refused class.
// Returns what to add to the refusal ("the earlier 0044.txt.new and
// 0044.cls.new were removed"), empty when there was nothing to remove.
std::string removeEarlierFiles(const std::vector<std::string>& names);

// `messages` with `note` added to its last sentence ("...; no .txt.new
// written; NOTE."), or as it is when the note is empty.
std::string withNote(std::string messages, const std::string& note);

}  // namespace z4
