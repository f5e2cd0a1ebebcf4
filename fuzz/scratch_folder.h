// The folder a fuzz target that runs the tools on files works in: one per
// target and process under the system's temporary folder, made afresh for
// each input and removed when the fuzzer exits. The fuzzer writes its corpus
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
    started_ = started;
    static const std::filesystem::path folder = [&name] {
      std::filesystem::path path =
          std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
      made() = path;
      std::atexit([] {
        std::error_code error;
        std::filesystem::remove_all(made(), error);
      });
      return path;
    }();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
  }
  ~InScratchFolder() { std::filesystem::current_path(started_); }
  InScratchFolder(const InScratchFolder&) = delete;
  InScratchFolder& operator=(const InScratchFolder&) = delete;

 private:
  static std::filesystem::path& made() {
    static std::filesystem::path path;
    return path;
  }
  std::filesystem::path started_;
};

}  // namespace z4fuzz
