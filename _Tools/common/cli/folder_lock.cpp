#include "cli/folder_lock.h"

#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include "support/file_places.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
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

// How long before its lock's start time a process may seem to have
// started and still be its holder: the two clocks are read apart, each to
// the second, and the wall clock may have been set since.
constexpr long long kStartSlack = 60;

// When a process of this host started, in seconds since 1970; nothing when
// that cannot be known.
std::optional<long long> processStart(long long process) {
#ifdef _WIN32
  HANDLE handle =
      OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(process));
  if (handle == nullptr) return std::nullopt;
  FILETIME created{}, ended{}, kernel{}, user{};
  const bool known = GetProcessTimes(handle, &created, &ended, &kernel, &user) != 0;
  CloseHandle(handle);
  if (!known) return std::nullopt;
  // 100-nanosecond steps since 1601.
  const unsigned long long steps =
      (static_cast<unsigned long long>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
  return static_cast<long long>(steps / 10000000ULL) - 11644473600LL;
#else
  // The 22nd field of /proc/PID/stat: clock ticks from boot; the name in
  // field 2 may hold spaces and parentheses, so fields count from its end.
  std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return std::nullopt;
  const std::size_t nameEnd = line.rfind(')');
  if (nameEnd == std::string::npos) return std::nullopt;
  std::istringstream fields(line.substr(nameEnd + 1));
  std::string skipped;
  for (int number = 3; number < 22; ++number) fields >> skipped;  // the state to itrealvalue
  unsigned long long ticks = 0;
  if (!(fields >> ticks)) return std::nullopt;
  std::ifstream system("/proc/stat");
  long long boot = 0;
  while (boot == 0 && std::getline(system, line)) {
    if (line.rfind("btime ", 0) == 0) boot = std::atoll(line.c_str() + 6);
  }
  const long perSecond = sysconf(_SC_CLK_TCK);
  if (boot <= 0 || perSecond <= 0) return std::nullopt;
  return boot + static_cast<long long>(ticks / static_cast<unsigned long long>(perSecond));
#endif
}

enum class Alive { kGone, kRuns, kMaybe };

// Whether the run a lock names still holds it: its process runs on this
// host and did not start after the lock was taken (a process id given out
// again belongs to another program). kMaybe: it runs, but when it started
// cannot be known.
Alive holderAlive(const Holder& holder) {
  if (!processRuns(holder.process)) return Alive::kGone;
  const std::optional<long long> start = processStart(holder.process);
  if (!start) return Alive::kMaybe;
  return *start <= holder.started + kStartSlack ? Alive::kRuns : Alive::kGone;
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

// "19:04": the local time of a time stamp of today; "2023-11-14 22:13"
// for one of another day.
std::string clockTime(long long seconds) {
  const auto localOf = [](std::time_t time) {
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &time);
#else
    localtime_r(&time, &local);
#endif
    return local;
  };
  const std::tm then = localOf(static_cast<std::time_t>(seconds));
  const std::tm today = localOf(std::time(nullptr));
  char text[64];
  if (then.tm_year == today.tm_year && then.tm_yday == today.tm_yday) {
    std::snprintf(text, sizeof text, "%02d:%02d", then.tm_hour, then.tm_min);
  } else {
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", then.tm_year + 1900,
                  then.tm_mon + 1, then.tm_mday, then.tm_hour, then.tm_min);
  }
  return text;
}

enum class Created { kCreated, kThere, kNoFile, kFailed };

// What a failed creation means: a folder that takes no new file (read-only,
// full, not writable by this user, missing) or an unexpected failure, after
// which no run goes on.
Created failureOf(const fs::path& name, std::error_code error) {
  const std::errc cause = static_cast<std::errc>(error.value());
  if (error.category() != std::generic_category()) return Created::kFailed;
  if (cause == std::errc::file_exists) return Created::kThere;
  if (cause == std::errc::read_only_file_system || cause == std::errc::no_space_on_device) {
    return Created::kNoFile;
  }
  // Denied where no lock is: the folder's rights (on Windows a lock being
  // removed is denied too, and is tried again).
  std::error_code unknown;
  if (cause == std::errc::permission_denied || cause == std::errc::operation_not_permitted) {
    return fs::symlink_status(name, unknown).type() == fs::file_type::not_found ? Created::kNoFile
                                                                                : Created::kFailed;
  }
  const fs::path folder = name.has_parent_path() ? name.parent_path() : fs::path(".");
  if (cause == std::errc::no_such_file_or_directory && !fs::is_directory(folder, unknown)) {
    return Created::kNoFile;
  }
  return Created::kFailed;
}

#ifdef _WIN32
std::error_code genericError(DWORD code) {
  switch (code) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return std::make_error_code(std::errc::file_exists);
    case ERROR_ACCESS_DENIED:
      return std::make_error_code(std::errc::permission_denied);
    case ERROR_WRITE_PROTECT:
      return std::make_error_code(std::errc::read_only_file_system);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return std::make_error_code(std::errc::no_space_on_device);
    case ERROR_PATH_NOT_FOUND:
      return std::make_error_code(std::errc::no_such_file_or_directory);
    default:
      return std::error_code(static_cast<int>(code), std::system_category());
  }
}
#endif

// Writes `text` to the new file `name`, which must not be there.
Created writeNew(const fs::path& name, const std::string& text, std::error_code& error) {
#ifdef _WIN32
  HANDLE handle = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = genericError(GetLastError());
    return failureOf(name, error);
  }
  DWORD written = 0;
  const bool whole =
      WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
      written == text.size();
  if (!whole) error = genericError(GetLastError());
  CloseHandle(handle);
#else
  const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = std::error_code(errno, std::generic_category());
    return failureOf(name, error);
  }
  const ssize_t written = write(fd, text.data(), text.size());
  const bool whole = written == static_cast<ssize_t>(text.size());
  if (!whole) error = std::error_code(written < 0 ? errno : ENOSPC, std::generic_category());
  close(fd);
#endif
  if (whole) return Created::kCreated;
  std::error_code ignored;
  fs::remove(name, ignored);
  return failureOf(name, error);
}

constexpr std::string_view kClaimMark = ".claim-";

// Creates the lock file with `text`, only when there is none. The bytes
// are written whole under a claim name of this run (z4tools.lock.claim-PID-N,
// which no cleanup of temporaries takes) and claimed by a rename that does
// not replace: a lock file is always whole, and a run killed before the
// rename leaves a claim that the next holder of the lock removes.
Created createExclusively(const fs::path& file, const std::string& text, std::error_code& error) {
  static const unsigned tag = std::random_device()();
  static std::atomic<unsigned> count{0};
  fs::path claim = file;
  claim += std::string(kClaimMark) + std::to_string(thisProcess()) + "-" + std::to_string(tag) +
           "-" + std::to_string(++count);
  const Created written = writeNew(claim, text, error);
  if (written != Created::kCreated) {
    return written == Created::kThere ? Created::kFailed : written;  // a claim name taken: anew
  }
  if (renameWithoutReplacing(claim, file, error)) return Created::kCreated;
  std::error_code ignored;
  fs::remove(claim, ignored);
  return error == std::errc::file_exists ? Created::kThere : Created::kFailed;
}

// The text of a lock file; nothing when there is none, "" when it cannot
// be read.
std::optional<std::string> readLock(const fs::path& file) {
  std::error_code error;
  if (!fs::exists(file, error)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  return text.str();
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
  const std::optional<std::string> moved = readLock(aside);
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

namespace {

// Removes the claims that runs killed while taking the lock `file` left:
// those naming a run of this host that has gone, or none at all while the
// process of their name no longer runs. A claim removed from a run still
// working only makes it try again.
void removeAbandonedClaims(const fs::path& file, const std::string& host) {
  // Compared as the system stores names: one beyond ASCII in the folder
  // need not fit a narrow string on Windows.
  const fs::path::string_type prefix =
      fs::path(std::string(kLockFileName) + std::string(kClaimMark)).native();
  std::error_code error;
  std::vector<fs::path> abandoned;
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  for (fs::directory_iterator item(folder, error), end; !error && item != end;
       item.increment(error)) {
    const fs::path leaf = item->path().filename();
    const fs::path::string_type& name = leaf.native();
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    long long process = 0;  // the PID of z4tools.lock.claim-PID-N
    for (std::size_t at = prefix.size();
         at < name.size() && name[at] >= '0' && name[at] <= '9' && process < 0xFFFFFFFFLL; ++at) {
      process = process * 10 + (name[at] - '0');
    }
    const std::optional<std::string> text = readLock(item->path());
    const std::optional<Holder> holder = text ? readHolder(*text) : std::nullopt;
    const bool gone = holder ? holder->host == host && holderAlive(*holder) == Alive::kGone
                             : !processRuns(process);
    if (gone) abandoned.push_back(item->path());
  }
  for (const fs::path& claim : abandoned) fs::remove(claim, error);
}

// The lock file's name for messages, as the user named its folder.
std::string shownName(const std::string& folder) {
  const char separator = static_cast<char>(fs::path::preferred_separator);
  if (folder.empty()) return std::string(kLockFileName);
  const bool ends = folder.back() == '/' || folder.back() == separator;
  return folder + (ends ? "" : std::string(1, separator)) + std::string(kLockFileName);
}

// Deals with the lock file `text` of `holder` that is there: refuses while
// its run may still work (false), or takes it over from a run that has
// gone (true: try again to make this run's).
bool takeOver(Outcome<FolderLock>& lock, const fs::path& file, const std::string& shown,
              const std::string& text, const Holder& holder, const Holder& self) {
  const bool otherHost = holder.host != self.host;
  const Alive alive = otherHost ? Alive::kMaybe : holderAlive(holder);
  if (alive != Alive::kGone) {
    const std::string wayOut =
        alive == Alive::kMaybe ? "; if no such run is working, remove " + shown : "";
    lock.refuse("another " + holderWords(holder, otherHost) +
                ", has been working in this folder since " + clockTime(holder.started) +
                "; wait for it to end" + wayOut + ".\n");
    return false;
  }
  const Stale stale = removeStale(file, text);
  if (stale == Stale::kStuck) {
    lock.refuse("the lock file " + shown + " of " + holderWords(holder, false) +
                ", which no longer runs, cannot be removed; remove it.\n");
    return false;
  }
  if (stale == Stale::kRemoved) {
    lock.say("Note: " + holderWords(holder, false) + ", started in this folder at " +
             clockTime(holder.started) +
             " and ended without removing its lock; the lock is taken over.\n");
  }
  return true;
}

}  // namespace

Outcome<FolderLock> lockFolder(const std::string& folder, const std::string& run) {
  Outcome<FolderLock> lock;
  lock.emplace();  // a lock that holds no file until one is taken
  // Made and read by the name the user gave, as the tools' files are (an
  // absolute name may not fit a narrow string on Windows, nor the system's
  // limit); released by where it is, so that a change of the current
  // folder before then does not lose it.
  const fs::path file = fs::path(folder) / kLockFileName;
  const std::string shown = shownName(folder);
  const Holder self = holderOf(run);
  const std::string text = lockText(self);
  removeOnInterrupt();
  int failures = 0;
  // A few turns: a lock that goes away or is taken over between two looks.
  for (int turn = 0; turn < 20; ++turn) {
    std::error_code error;
    switch (createExclusively(file, text, error)) {
      case Created::kCreated: {
        removeAbandonedClaims(file, self.host);
        const fs::path absolute = fs::absolute(file, error);
        lock.value().file_ = error ? file : absolute.lexically_normal();
        lock.value().slot_ = holdName(lock.value().file_);
        return lock;
      }
      case Created::kNoFile:
        // No run can write there, and this one's writes say why.
        return lock;
      case Created::kFailed:
        if (++failures < 3) {
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
          continue;
        }
        lock.refuse("the lock file " + shown + " cannot be made (" + error.message() +
                    "); nothing is written without it: check the folder and run again.\n");
        return lock;
      case Created::kThere:
        break;
    }
    const std::optional<std::string> there = readLock(file);
    if (!there) continue;  // gone between the two looks
    const std::optional<Holder> holder = readHolder(*there);
    if (!holder) {
      lock.refuse("the lock file " + shown +
                  " names no run; if no other run works in this folder, remove it.\n");
      return lock;
    }
    if (!takeOver(lock, file, shown, *there, *holder, self)) return lock;
  }
  lock.refuse("the lock file " + shown +
              " keeps changing hands; wait for the other runs to end.\n");
  return lock;
}

}  // namespace z4
