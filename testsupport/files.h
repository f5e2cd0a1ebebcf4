// Temporary folders, whole-file access and running the real programs for
// end-to-end tests.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace z4test {

// A fresh folder, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return work_; }
  // The folder around path(), for files a test keeps out of the work folder.
  const std::filesystem::path& root() const { return root_; }
  std::string file(const std::string& name) const { return (work_ / name).string(); }
  void write(const std::string& name, const std::string& data) const;
  void remove(const std::string& name) const;
  // The file's bytes; a listing with the platform's line ends turned to LF.
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;
  // Every regular file below the folder, by relative name, with its bytes.
  std::map<std::string, std::string> files() const;

 private:
  std::filesystem::path root_;
  std::filesystem::path work_;
};

// Makes a folder the current one for the life of the object, for library
// calls that work on files of the current folder.
class InFolder {
 public:
  explicit InFolder(const std::filesystem::path& folder);
  ~InFolder();
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  std::filesystem::path previous_;
};

// A small file system mounted at a folder, to make writes fail for real:
// full (fill()) or read-only (makeReadOnly()). Needs root and a system that
// allows mounts; available() tells whether it could be made.
class SmallDisk {
 public:
  SmallDisk(const std::filesystem::path& folder, std::size_t bytes);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool available() const { return mounted_; }
  // Fills the disk so that no further byte can be written.
  void fill() const;
  void makeReadOnly() const;

 private:
  std::filesystem::path folder_;
  bool mounted_ = false;
};

// The end-to-end tests can run the Windows build instead of the native one:
// Z4_TEST_EXE_DIR names the folder of the .exe files and Z4_TEST_RUNNER the
// program that runs them (wine). Windows writes text with CR LF line ends:
// program output and listings (files named nnnn.txt or nnnn.txt.new) are
// then compared with their line ends turned back into LF.
bool testingWindowsPrograms();

struct RunResult {
  std::string output;  // everything the program printed on standard output
  int exitStatus = -1;
};

// Runs `program` with `args` inside `dir` and captures its standard output.
RunResult runProgram(const TempDir& dir, const std::string& program,
                     const std::vector<std::string>& args);

// runProgram under the short name the end-to-end tests call it by.
RunResult run(const TempDir& dir, const std::string& program, const std::vector<std::string>& args);

// Runs a program of the machine (msgfmt, python3), never the Windows build.
RunResult runHostProgram(const TempDir& dir, const std::string& program,
                         const std::vector<std::string>& args);

std::string readFileBytes(const std::filesystem::path& path);
void writeFileBytes(const std::filesystem::path& path, const std::string& data);

}  // namespace z4test
