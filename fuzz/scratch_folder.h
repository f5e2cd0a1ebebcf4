// The folder a fuzz target that runs the tools on files works in: a fresh
// one under the system's temporary folder for each input, removed at the
// next input and when the fuzzer exits. The fuzzer writes its corpus
// relative to the folder it was started in, so the target goes back there
// after each input.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace z4fuzz {

class InScratchFolder {
 public:
  explicit InScratchFolder(const std::string& name) {
    static const std::filesystem::path started = std::filesystem::current_path();
    static int inputs = 0;
    started_ = started;
    // The path made before the handler is registered, so that it is
    // destroyed only after the handler ran.
    static const bool removedAtExit = (made(), std::atexit(removeMade) == 0);
    (void)removedAtExit;
    removeMade();
    // A folder of its own for each input: the tools read a folder once per
    // process and know it by its path (file_io's backup numbers), so the
    // same path for the next input would show them a folder that is gone.
    made() = std::filesystem::temp_directory_path() /
             (name + "-" + std::to_string(::getpid()) + "-" + std::to_string(++inputs));
    std::filesystem::create_directories(made());
    std::filesystem::current_path(made());
  }
  ~InScratchFolder() { std::filesystem::current_path(started_); }
  InScratchFolder(const InScratchFolder&) = delete;
  InScratchFolder& operator=(const InScratchFolder&) = delete;

 private:
  static void removeMade() {
    std::error_code error;
    if (!made().empty()) std::filesystem::remove_all(made(), error);
  }
  static std::filesystem::path& made() {
    static std::filesystem::path path;
    return path;
  }
  std::filesystem::path started_;
};

}  // namespace z4fuzz
