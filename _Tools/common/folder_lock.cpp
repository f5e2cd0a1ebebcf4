#include "folder_lock.h"

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "file_io.h"
#include "file_places.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace z4 {

namespace fs = std::filesystem;

namespace {

// The names of the lock files this process holds, where a signal handler
// can reach them without allocating: fixed buffers, each marked in use.
constexpr std::size_t kSlots = 8;
constexpr std::size_t kNameSize = 4096;
struct HeldName {
  fs::path::value_type name[kNameSize] = {};
  volatile std::sig_atomic_t used = 0;
};
std::array<HeldName, kSlots> heldNames;
std::mutex heldMutex;

void removeHeldLocks() {
  for (HeldName& slot : heldNames) {
    if (!slot.used) continue;
#ifdef _WIN32
    DeleteFileW(slot.name);
#else
    unlink(slot.name);
#endif
  }
}

#ifdef _WIN32
BOOL WINAPI onConsoleEvent(DWORD) {
  removeHeldLocks();
  return FALSE;  // the default handling ends the process
}
void removeOnInterrupt() {
  static const bool installed = SetConsoleCtrlHandler(onConsoleEvent, TRUE) != 0;
  (void)installed;
}
#else
extern "C" void onSignal(int signal) {
  removeHeldLocks();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}
// Only where the signal would end the process anyway: a program that
// handles it itself keeps its handler.
void removeOnInterrupt() {
  static const bool installed = [] {
    for (const int signal : {SIGINT, SIGTERM}) {
      struct sigaction now {};
      if (sigaction(signal, nullptr, &now) != 0 || now.sa_handler != SIG_DFL) continue;
      struct sigaction handler {};
      handler.sa_handler = onSignal;
      sigemptyset(&handler.sa_mask);
      sigaction(signal, &handler, nullptr);
    }
    return true;
  }();
  (void)installed;
}
#endif

// A slot holding `file`, or -1 when all are taken or the name is too long
// (the lock then still works, only Ctrl-C leaves it for a takeover).
int holdName(const fs::path& file) {
  const auto& name = file.native();
  if (name.size() >= kNameSize) return -1;
  const std::lock_guard<std::mutex> guard(heldMutex);
  for (std::size_t i = 0; i < kSlots; ++i) {
    if (heldNames[i].used) continue;
    std::copy(name.begin(), name.end(), heldNames[i].name);
    heldNames[i].name[name.size()] = 0;
    heldNames[i].used = 1;
    return static_cast<int>(i);
  }
  return -1;
}

struct Holder {
  std::string run;
  long long process = 0;
  std::string host;
  long long started = 0;
};

std::string thisHost() {
#ifdef _WIN32
  char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = sizeof name;
  if (!GetComputerNameA(name, &size)) return "?";
  return std::string(name, size);
#else
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "?";
  return name;
#endif
}

long long thisProcess() {
#ifdef _WIN32
  return static_cast<long long>(GetCurrentProcessId());
#else
  return static_cast<long long>(getpid());
#endif
}

// Whether a process of this host with that id runs; one that cannot be
// asked is taken to run.
bool processRuns(long long process) {
#ifdef _WIN32
  if (process <= 0 || process > 0xFFFFFFFFLL) return false;
  HANDLE handle =
      OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(process));
  if (handle == nullptr) return GetLastError() != ERROR_INVALID_PARAMETER;
  DWORD code = 0;
  const bool runs = !GetExitCodeProcess(handle, &code) || code == STILL_ACTIVE;
  CloseHandle(handle);
  return runs;
#else
  if (process <= 0 || static_cast<pid_t>(process) != process) return false;
  return kill(static_cast<pid_t>(process), 0) == 0 || errno != ESRCH;
#endif
}

std::string lockText(const Holder& holder) {
  return "z4tools lock\nrun: " + holder.run + "\nprocess: " + std::to_string(holder.process) +
         "\nhost: " + holder.host + "\nstarted: " + std::to_string(holder.started) + "\n";
}

// The holder a lock file names, nothing when it holds no such lines.
std::optional<Holder> readHolder(const std::string& text) {
  Holder holder;
  int found = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    const std::size_t colon = line.find(": ");
    if (colon == std::string::npos) continue;
    const std::string key = line.substr(0, colon);
    const std::string value = line.substr(colon + 2);
    try {
      if (key == "run") holder.run = value, found |= 1;
      if (key == "process") holder.process = std::stoll(value), found |= 2;
      if (key == "host") holder.host = value, found |= 4;
      if (key == "started") holder.started = std::stoll(value), found |= 8;
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  if (found != 15) return std::nullopt;
  return holder;
}

// "19:04": the local time of day of a time stamp.
std::string clockTime(long long seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &time);
#else
  localtime_r(&time, &local);
#endif
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", local.tm_hour % 100, local.tm_min % 100);
  return text;
}

enum class Created { kCreated, kThere, kFailed };

// Creates the lock file with `text`, only when there is none. The bytes
// are written under a temporary name and claimed by a rename that does not
// replace: a run killed at any moment leaves no lock without its holder
// (at most a temporary, which the batch runs remove).
Created createExclusively(const fs::path& file, const std::string& text) {
  const fs::path temporary = temporaryBeside(file);
  if (replaceFile(temporary.string(), text) != WriteResult::kWritten) return Created::kFailed;
  std::error_code error;
  if (renameWithoutReplacing(temporary, file, error)) return Created::kCreated;
  const bool there = error == std::errc::file_exists;
  fs::remove(temporary, error);
  return there ? Created::kThere : Created::kFailed;
}

std::string holderWords(const Holder& holder, bool otherHost) {
  return holder.run + ", process " + std::to_string(holder.process) +
         (otherHost ? " on host " + holder.host : std::string());
}

enum class Stale { kRemoved, kChangedHands, kStuck };

// Removes the lock file of a dead run, only while it still holds `text`:
// a run that took it over in the meantime keeps its own. It is moved aside
// under a name of this process first, so that what is removed is what was
// read.
Stale removeStale(const fs::path& file, const std::string& text) {
  fs::path aside = file;
  aside += ".stale-" + std::to_string(thisProcess());
  std::error_code error;
  fs::rename(file, aside, error);
  if (error) return fs::exists(file, error) ? Stale::kStuck : Stale::kChangedHands;
  const std::optional<std::string> moved = readWholeFile(aside.string());
  if (moved && *moved == text) return fs::remove(aside, error) ? Stale::kRemoved : Stale::kStuck;
  // Another run's fresh lock: put back, unless yet another has come.
  if (!renameWithoutReplacing(aside, file, error)) fs::remove(aside, error);
  return Stale::kChangedHands;
}

// This run, as its lock file tells it.
Holder holderOf(std::string run) {
  for (char& c : run) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return Holder{std::move(run), thisProcess(), thisHost(),
                std::chrono::duration_cast<std::chrono::seconds>(now).count()};
}

}  // namespace

FolderLock::FolderLock(FolderLock&& other) noexcept
    : file_(std::move(other.file_)), slot_(other.slot_) {
  other.file_.clear();
  other.slot_ = -1;
}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
  if (this != &other) {
    release();
    file_ = std::move(other.file_);
    slot_ = other.slot_;
    other.file_.clear();
    other.slot_ = -1;
  }
  return *this;
}

FolderLock::~FolderLock() { release(); }

void FolderLock::release() noexcept {
  if (file_.empty()) return;
  const std::lock_guard<std::mutex> guard(heldMutex);
  std::error_code error;
  fs::remove(file_, error);
  if (slot_ >= 0) heldNames[static_cast<std::size_t>(slot_)].used = 0;
  file_.clear();
  slot_ = -1;
}

std::string typedRun(std::string_view tool, const std::vector<std::string>& args) {
  std::string run(tool);
  for (const std::string& arg : args) run += " " + arg;
  return run;
}

std::string folderOf(const std::string& name) { return fs::path(name).parent_path().string(); }

Outcome<FolderLock> lockFolder(const std::string& folder, const std::string& run) {
  Outcome<FolderLock> lock;
  // Known by where it is, so that a change of the current folder before
  // its release does not lose it; named in messages as the user named it.
  std::error_code error;
  const fs::path file =
      fs::absolute(fs::path(folder.empty() ? "." : folder), error).lexically_normal() /
      kLockFileName;
  const std::string shown = (fs::path(folder) / kLockFileName).string();
  const Holder self = holderOf(run);
  const std::string text = lockText(self);
  removeOnInterrupt();
  // A few turns: a lock that goes away or is taken over between two looks.
  for (int turn = 0; turn < 20; ++turn) {
    switch (createExclusively(file, text)) {
      case Created::kCreated:
        lock.value.file_ = file;
        lock.value.slot_ = holdName(file);
        return lock;
      case Created::kFailed:
        // A folder that takes no new file (read-only, full, missing) gets
        // no lock: no run can write there, and this one's writes say so.
        return lock;
      case Created::kThere:
        break;
    }
    const std::optional<std::string> there = readWholeFile(file.string());
    if (!there) continue;  // gone between the two looks
    const std::optional<Holder> holder = readHolder(*there);
    if (!holder) {
      lock.refuse("the lock file " + shown +
                  " names no run; if no other run works in this folder, remove it.\n");
      return lock;
    }
    const bool otherHost = holder->host != self.host;
    if (otherHost || processRuns(holder->process)) {
      lock.refuse("another " + holderWords(*holder, otherHost) +
                  ", has been working in this folder since " + clockTime(holder->started) +
                  "; wait for it to end.\n");
      return lock;
    }
    const Stale stale = removeStale(file, *there);
    if (stale == Stale::kStuck) {
      lock.refuse("the lock file " + shown + " of " + holderWords(*holder, false) +
                  ", which no longer runs, cannot be removed; remove it.\n");
      return lock;
    }
    if (stale == Stale::kRemoved) {
      lock.say("Note: " + holderWords(*holder, false) + ", started in this folder at " +
               clockTime(holder->started) +
               " and ended without removing its lock; the lock is taken over.\n");
    }
  }
  lock.refuse("the lock file " + shown +
              " keeps changing hands; wait for the other runs to end.\n");
  return lock;
}

}  // namespace z4
