// One run at a time in a folder. Every program that writes in a folder
// first takes its lock: the file z4tools.lock, created exclusively (written
// whole under the claim name z4tools.lock.claim-PID-N, never a temporary,
// which a batch run's cleanup would take, then renamed to its own without
// replacing one that is there), whose lines tell who holds it:
//   z4tools lock
//   run: z4comp -a
//   process: 4242
//   host: builder
//   started: 1767553445        (seconds since 1970, UTC)
// It is removed when the run ends, also on its error paths and on Ctrl-C
// (SIGINT, SIGTERM; the console's Ctrl-C and close on Windows). A run
// killed outright leaves it: the next run sees that its process no longer
// runs on this host, or that the process of that id started after the
// lock was taken, and takes it over. A claim left by a run killed before
// its rename is removed by the next holder of the lock.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "support/outcome.h"

namespace z4 {

inline constexpr std::string_view kLockFileName = "z4tools.lock";

// The lock of one folder, held while a run writes there; released (its file
// removed) when destroyed. Movable, not copyable; a default one holds
// nothing.
class FolderLock {
 public:
  FolderLock() = default;
  FolderLock(FolderLock&& other) noexcept;
  FolderLock& operator=(FolderLock&& other) noexcept;
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  bool held() const { return !file_.empty(); }

 private:
  friend Outcome<FolderLock> lockFolder(const std::string& folder, const std::string& run);
  void release() noexcept;
  std::filesystem::path file_;  // the lock file, by its absolute name; empty when none is held
  int slot_ = -1;               // where the signal handler finds its name, if anywhere
};

// Takes the lock of `folder` ("" for the current folder) for the run `run`
// (as the user typed it, e.g. "z4comp -a", "z4po import"). Refused when a
// living run holds it: "another z4comp -a, process 4242, has been working
// in this folder since 19:04; wait for it to end.\n" (without the tool's
// "Error: "; the caller prints it in its style), the time with its date
// when not of today, and "; if no such run is working, remove
// z4tools.lock" before the stop when the holder cannot be told to run (of
// another host, or a process whose start is unknown). A lock whose process
// no longer runs on this host is taken over, with a note among the
// messages; a lock of another host never is. A folder where no file can
// be made (read-only, full, not writable, missing) gets an unheld lock and
// no refusal: no run can write there, and the caller's own writes say why.
// Any other failure to make the lock refuses: no run goes on unlocked.
Outcome<FolderLock> lockFolder(const std::string& folder, const std::string& run);

// The folder a file of that name is in, as lockFolder takes it: "" for a
// name without one.
std::string folderOf(const std::string& name);

// The run as the user typed it, for the lock: "z4calc -c 0044.txt -l".
std::string typedRun(std::string_view tool, const std::vector<std::string>& args);

// Runs `work` (returning an exit status) while holding the lock of
// `folder`: prints a takeover note first, or the refusal as "Error: ..."
// and returns the refusal status without running it.
template <typename Work>
int whileLocked(const std::string& folder, const std::string& run, std::ostream& out, Work work) {
  const Outcome<FolderLock> lock = lockFolder(folder, run);
  out << lock.messages;
  if (!lock.ok()) {
    out << "Error: " << lock.refusal;
    return kStatusRefused;
  }
  return work();
}

}  // namespace z4
