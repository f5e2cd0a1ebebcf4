// apply, revert and info: the player's side of z4patch.
//
// Each file of the folder is known by its SHA-256 as the patch's original,
// its result, or another file, so that a run killed at any moment leaves a
// folder the next apply finishes and the next revert undoes: apply keeps
// every original in the patch's own folder before the first result takes
// its name, and revert removes those copies only once every original is
// back.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "patch_file.h"
#include "patch_tool.h"
#include "support/file_io.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace z4patch {

namespace {

constexpr z4::FileNaming kPatchFileNaming{"patch file ", ""};

// Writes of a file's data to the disk before a rename relies on them: on
// Windows file by file, elsewhere once for the folder's whole file system.
void flushFile([[maybe_unused]] const std::string& name) {
#ifdef _WIN32
  HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  FlushFileBuffers(file);
  CloseHandle(file);
#endif
}

void flushFolder([[maybe_unused]] const std::string& folder) {
#ifndef _WIN32
  const int handle = open(folder.c_str(), O_RDONLY);
  if (handle < 0) return;
#ifdef __linux__
  syncfs(handle);
#else
  fsync(handle);
  sync();
#endif
  close(handle);
#endif
}

// Where apply keeps the originals: a folder of this patch's own, known by
// its checksum, beside the game files.
std::string originalsFolder(const Patch& patch) {
  return "z4patch-originals-" + z4::hexDigest(patch.checksum).substr(0, 12);
}

std::string keptName(const Patch& patch, const FileChange& change) {
  return originalsFolder(patch) + "/" + change.name;
}

enum class State { kMissing, kOriginal, kResult, kOther };

State stateOf(const FileChange& change, const std::optional<std::string>& bytes) {
  if (!bytes) return State::kMissing;
  const z4::Digest digest = z4::sha256(*bytes);
  if (bytes->size() == change.originalSize && digest == change.originalDigest) {
    return State::kOriginal;
  }
  if (bytes->size() == change.resultSize && digest == change.resultDigest) return State::kResult;
  return State::kOther;
}

std::optional<Patch> openPatch(const std::string& patchName, const char* ending,
                               std::ostream& out) {
  const z4::Outcome<std::string> bytes = z4::readFile(patchName, kPatchFileNaming);
  if (!bytes.ok()) {
    out << bytes.refusal;
    return std::nullopt;
  }
  z4::Outcome<Patch> read = readPatch(bytes.value());
  if (!read.ok()) {
    out << "Error: " << patchName << ": " << read.refusal << ending << "\n";
    return std::nullopt;
  }
  return std::move(read.value());
}

// `bytes`, whose SHA-256 the caller has checked, staged under a temporary
// name beside `name`, on the disk and read back the same; the refusal
// names the file.
z4::Outcome<z4::StagedWrite> stageChecked(const std::string& name, std::string_view bytes) {
  z4::Outcome<z4::StagedWrite> staged;
  staged.give(z4::stageFile(name, bytes));
  const z4::Check written = z4::checkedWrite(staged.value().result, name, {"", ""});
  if (!written.ok()) {
    staged.refuse(written.refusal);
    return staged;
  }
  flushFile(staged.value().temporary);
  const std::optional<std::string> back = z4::readWholeFile(staged.value().temporary);
  if (!back || *back != bytes) {
    z4::discardStagedFile(staged.value());
    staged.refuse("Error writing " + name + ": the bytes on disk are not those written.\n");
  }
  return staged;
}

// Puts every staged file in place, after their bytes are on the disk.
z4::Check commitAll(const std::vector<z4::StagedWrite>& staged) {
  z4::Check done;
  flushFolder(".");
  for (const z4::StagedWrite& write : staged) {
    if (!done.ok()) {
      z4::discardStagedFile(write);
      continue;
    }
    done.refuseAsIn(z4::checkedWrite(z4::commitStagedFile(write), write.target, {"", ""}));
  }
  flushFolder(".");
  return done;
}

void discardAll(const std::vector<z4::StagedWrite>& staged) {
  for (const z4::StagedWrite& write : staged) z4::discardStagedFile(write);
}

// The original staged where revert finds it. A copy there from an earlier
// run that was stopped is written again: it may be a file of the same name
// that is not this original.
z4::Check keepOriginal(const Patch& patch, const FileChange& change, std::string_view original,
                       std::vector<z4::StagedWrite>& kept) {
  z4::Check done;
  const std::string name = keptName(patch, change);
  const z4::StagedWrite staged = z4::stageFile(name, original);
  done.refuseAsIn(z4::checkedWrite(staged.result, name, {"", ""}));
  if (done.ok()) {
    flushFile(staged.temporary);
    kept.push_back(staged);
  }
  return done;
}

// Says every file apply cannot patch; true when there is none.
bool canApply(const Patch& patch, const std::vector<State>& states, std::ostream& out) {
  bool fit = true;
  for (std::size_t i = 0; i < states.size(); ++i) {
    const std::string& name = patch.files[i].name;
    if (states[i] == State::kMissing) {
      out << "Error: " << name << " is missing: the patch needs the game's own " << name << ".\n";
    } else if (states[i] == State::kOther) {
      out << "Error: " << name
          << " is not the file this patch was made for: another version of the game, or "
             "changed by hand.\n";
    } else {
      continue;
    }
    fit = false;
  }
  if (fit) return true;
  for (std::size_t i = 0; i < states.size(); ++i) {
    if (states[i] == State::kResult)
      out << patch.files[i].name << " already holds the patched bytes.\n";
  }
  out << "Nothing written.\n";
  return false;
}

std::vector<State> statesOf(const Patch& patch) {
  std::vector<State> states;
  for (const FileChange& change : patch.files)
    states.push_back(stateOf(change, z4::readWholeFile(change.name)));
  return states;
}

}  // namespace

int applyPatch(const std::string& patchName, std::ostream& out) {
  const std::optional<Patch> patch = openPatch(patchName, "; nothing written.", out);
  if (!patch) return z4::kStatusRefused;
  // What a run stopped before its end left under temporary names goes
  // first, also when there is nothing more to do.
  out << z4::removedLeftoversMessage(z4::removeLeftoverTemporaries(".") +
                                     z4::removeLeftoverTemporaries(originalsFolder(*patch)));
  const std::vector<State> states = statesOf(*patch);
  if (std::count(states.begin(), states.end(), State::kResult) ==
      static_cast<std::ptrdiff_t>(states.size())) {
    out << "The folder already holds this patch; nothing changed.\n";
    return z4::kStatusDone;
  }
  if (!canApply(*patch, states, out)) return z4::kStatusRefused;
  std::error_code error;
  std::filesystem::create_directory(originalsFolder(*patch), error);
  // Every result and every original to keep is staged first; the kept
  // originals take their names before any result does.
  std::vector<z4::StagedWrite> staged, kept;
  for (std::size_t i = 0; i < states.size(); ++i) {
    if (states[i] != State::kOriginal) continue;
    const FileChange& change = patch->files[i];
    const std::optional<std::string> original = z4::readWholeFile(change.name);
    z4::Outcome<std::string> result = applyChange(change, original.value_or(""));
    z4::Check step;
    if (!result.ok()) step.refuse("Error: " + result.refusal + ".\n");
    if (step.ok()) step = keepOriginal(*patch, change, *original, kept);
    z4::Outcome<z4::StagedWrite> written;
    if (step.ok()) written = stageChecked(change.name, result.value());
    if (!step.ok() || !written.ok()) {
      discardAll(staged);
      discardAll(kept);
      out << step.refusal << written.refusal << "No game file changed.\n";
      return z4::kStatusRefused;
    }
    staged.push_back(written.value());
  }
  z4::Check committed = commitAll(kept);
  if (committed.ok()) {
    committed = commitAll(staged);
  } else {
    discardAll(staged);
  }
  out << committed.report();
  if (!committed.ok()) return z4::kStatusRefused;
  out << "Patched " << staged.size() << " files"
      << (patch->title.empty() ? "" : " (" + patch->title + ")") << "; the originals are kept in "
      << originalsFolder(*patch) << " for z4patch revert.\n";
  return z4::kStatusDone;
}

namespace {

// Removes the kept originals of the files that hold them again, and the
// folder once it is empty.
void removeKept(const Patch& patch, const std::vector<bool>& restored) {
  std::error_code error;
  for (std::size_t i = 0; i < restored.size(); ++i) {
    if (restored[i]) std::filesystem::remove(keptName(patch, patch.files[i]), error);
  }
  z4::removeLeftoverTemporaries(originalsFolder(patch));
  std::filesystem::remove(originalsFolder(patch), error);  // only when empty
  flushFolder(".");
}

}  // namespace

int revertPatch(const std::string& patchName, std::ostream& out) {
  const std::optional<Patch> patch = openPatch(patchName, "; nothing written.", out);
  if (!patch) return z4::kStatusRefused;
  const std::vector<State> states = statesOf(*patch);
  out << z4::removedLeftoversMessage(z4::removeLeftoverTemporaries("."));
  std::vector<z4::StagedWrite> staged;
  std::vector<bool> original(states.size(), false);
  bool refused = false;
  for (std::size_t i = 0; i < states.size(); ++i) {
    const FileChange& change = patch->files[i];
    if (states[i] == State::kOriginal) {
      original[i] = true;
      continue;
    }
    const std::optional<std::string> kept = z4::readWholeFile(keptName(*patch, change));
    const bool keptWhole = kept && stateOf(change, kept) == State::kOriginal;
    if (states[i] == State::kOther) {
      out << "Error: " << change.name
          << " was changed since the patch was applied; it is kept as it is"
          << (keptWhole ? ", and its original stays in " + keptName(*patch, change) : std::string())
          << ".\n";
      refused = true;
      continue;
    }
    if (!keptWhole) {
      out << "Error: no original of " << change.name << " is kept in " << originalsFolder(*patch)
          << "; it cannot be given back.\n";
      refused = true;
      continue;
    }
    const z4::Outcome<z4::StagedWrite> written = stageChecked(change.name, *kept);
    if (!written.ok()) {
      discardAll(staged);
      out << written.refusal << "No game file changed.\n";
      return z4::kStatusRefused;
    }
    staged.push_back(written.value());
    original[i] = true;
  }
  const z4::Check committed = commitAll(staged);
  out << committed.report();
  if (!committed.ok()) return z4::kStatusRefused;
  removeKept(*patch, original);
  if (staged.empty() && !refused) {
    out << "The folder holds the original files; nothing to revert.\n";
  } else {
    out << "Gave back " << staged.size() << " original files.\n";
  }
  return refused ? z4::kStatusRefused : z4::kStatusDone;
}

int showPatch(const std::string& patchName, std::ostream& out) {
  const std::optional<Patch> patch = openPatch(patchName, ".", out);
  if (!patch) return z4::kStatusRefused;
  out << "Title: " << patch->title << "\n"
      << "Changes " << patch->files.size() << " files:\n";
  for (const FileChange& change : patch->files) {
    out << "  " << change.name << ": " << change.originalSize << " bytes, patched "
        << change.resultSize << " bytes (delta " << change.delta.size() << " bytes)\n";
  }
  out << "Needs these game files as extracted:\n";
  for (const FileChange& change : patch->files) {
    out << "  " << change.name << ": " << change.originalSize << " bytes, SHA-256 "
        << z4::hexDigest(change.originalDigest) << "\n";
  }
  return z4::kStatusDone;
}

}  // namespace z4patch
