#include "folder_lock.h"

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "file_io.h"
#include "file_places.h"

#ifdef _WIN32
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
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

// Creates the lock file with `text`, only when there is none.
Created createExclusively(const fs::path& file, const std::string& text) {
#ifdef _WIN32
  HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                              nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? Created::kThere
                                                                       : Created::kFailed;
  }
  DWORD written = 0;
  const bool ok =
      WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
      written == text.size();
  CloseHandle(handle);
#else
  const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd < 0) return errno == EEXIST ? Created::kThere : Created::kFailed;
  bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ok = close(fd) == 0 && ok;
#endif
  if (!ok) {
    std::error_code error;
    fs::remove(file, error);
    return Created::kFailed;
  }
  return Created::kCreated;
}

std::string holderWords(const Holder& holder, bool otherHost) {
  return holder.run + ", process " + std::to_string(holder.process) +
         (otherHost ? " on host " + holder.host : std::string());
}

// Removes the lock file of a dead run, only while it still holds `text`:
// a run that took it over in the meantime keeps its own. It is moved aside
// under a name of this process first, so that what is removed is what was
// read.
bool removeStale(const fs::path& file, const std::string& text) {
  fs::path aside = file;
  aside += ".stale-" + std::to_string(thisProcess());
  std::error_code error;
  fs::rename(file, aside, error);
  if (error) return false;
  const std::optional<std::string> moved = readWholeFile(aside.string());
  if (moved && *moved == text) return fs::remove(aside, error);
  // Another run's fresh lock: put back, unless yet another has come.
  if (!renameWithoutReplacing(aside, file, error)) fs::remove(aside, error);
  return false;
}

}  // namespace

FolderLock::FolderLock(FolderLock&& other) noexcept : slot_(other.slot_) { other.slot_ = -1; }

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
  if (this != &other) {
    release();
    slot_ = other.slot_;
    other.slot_ = -1;
  }
  return *this;
}

FolderLock::~FolderLock() { release(); }

void FolderLock::release() noexcept {
  if (slot_ < 0) return;
  const std::lock_guard<std::mutex> guard(heldMutex);
  HeldName& slot = heldNames[static_cast<std::size_t>(slot_)];
  std::error_code error;
  fs::remove(fs::path(slot.name), error);
  slot.used = 0;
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
  std::error_code error;
  const fs::path file =
      fs::absolute(fs::path(folder.empty() ? "." : folder), error).lexically_normal() /
      kLockFileName;
  Holder self{run, thisProcess(), thisHost(),
              std::chrono::duration_cast<std::chrono::seconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count()};
  for (char& c : self.run) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  const std::string text = lockText(self);
  removeOnInterrupt();
  // A few turns: a lock that goes away or is taken over between two looks.
  for (int turn = 0; turn < 20; ++turn) {
    switch (createExclusively(file, text)) {
      case Created::kCreated:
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
      // Just created by another run that is still writing it, or damaged.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (turn < 10) continue;
      lock.refuse("the lock file " + file.string() +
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
    if (removeStale(file, *there)) {
      lock.say("Note: " + holderWords(*holder, false) + " started in this folder at " +
               clockTime(holder->started) +
               " and ended without removing its lock; the lock is taken over.\n");
    }
  }
  lock.refuse("the lock file " + file.string() +
              " keeps changing hands; wait for the other runs to end.\n");
  return lock;
}

}  // namespace z4
