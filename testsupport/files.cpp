/*
 * Gives each end-to-end test a private folder and runs programs in it through the shell. A TempDir
 * holds an outer folder and a work folder inside it: programs run in the inner one, while their
 * output is captured in the outer one, so that files() does not see it. When the Windows programs
 * are tested, program output and listings have their line ends turned to LF as they are read,
 * which lets the same expected text serve both builds. SmallDisk and InFolder undo their mount or
 * change of folder when they are destroyed.
 */
#include "files.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace z4test {

namespace fs = std::filesystem;

std::string readFileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream data;
  data << in.rdbuf();
  return data.str();
}

void writeFileBytes(const fs::path& path, const std::string& data) {
  // A bare file name has no parent, and asking to create an empty path would be an error.
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

bool testingWindowsPrograms() {
  const char* dir = std::getenv("Z4_TEST_EXE_DIR");
  return dir != nullptr && *dir != '\0';
}

namespace {

// A CR is dropped just when an LF follows it at once; a lone CR is content and stays. CR CR LF
// therefore becomes CR LF.
std::string withLfLineEnds(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

// Listings are the text files of the tools; the others are binary.
bool isListingName(const fs::path& path) {
  // The whole name must match: 0044.txt and 0044.txt.new do, while table.txt and the kept copy
  // 0044.txt.~1~ do not and are compared byte for byte.
  static const std::regex listing(".*[0-9A-Fa-f]{4}\\.(txt|TXT)(\\.new)?");
  return std::regex_match(path.filename().string(), listing);
}

std::string asCompared(const fs::path& path, const std::string& bytes) {
  return testingWindowsPrograms() && isListingName(path) ? withLfLineEnds(bytes) : bytes;
}

}  // namespace

TempDir::TempDir() {
  // Tests run as many processes at once: the folder is made exclusively,
  // named by the process and a count, so that no two tests ever share one.
  static unsigned made = 0;
  std::random_device random;
  const fs::path temp = fs::temp_directory_path();
  do {
    // create_directory returns false for a folder that is already there, such as one left by an
    // earlier process with the same number, and the loop then tries another name.
    root_ = temp / ("z4test-" + std::to_string(::getpid()) + "-" + std::to_string(++made) + "-" +
                    std::to_string(random()));
  } while (!fs::create_directory(root_));
  work_ = root_ / "work";
  fs::create_directory(work_);
}

TempDir::~TempDir() {
  std::error_code error;
  // Read-only files and folders left by a test must not stop the clean-up.
  for (const auto& item : fs::recursive_directory_iterator(root_, error)) {
    // Rights are added to a folder before the iterator goes down into it, so its contents can be
    // reached. Errors go to the error code, since a destructor must not throw.
    fs::permissions(item.path(), fs::perms::owner_all, fs::perm_options::add, error);
  }
  fs::remove_all(root_, error);
}

void TempDir::write(const std::string& name, const std::string& data) const {
  writeFileBytes(work_ / name, data);
}

void TempDir::remove(const std::string& name) const { fs::remove(work_ / name); }

std::string TempDir::read(const std::string& name) const {
  return asCompared(work_ / name, readFileBytes(work_ / name));
}

bool TempDir::exists(const std::string& name) const { return fs::exists(work_ / name); }

std::map<std::string, std::string> TempDir::files() const {
  std::map<std::string, std::string> result;
  for (const auto& item : fs::recursive_directory_iterator(work_)) {
    // is_regular_file follows links, hence the separate test that leaves symbolic links out.
    // Folders are not listed either, so an empty one does not show in a comparison.
    if (item.is_regular_file() && !item.is_symlink()) {
      result[fs::relative(item.path(), work_).generic_string()] =
          asCompared(item.path(), readFileBytes(item.path()));
    }
  }
  return result;
}

// The current folder belongs to the whole process, so this affects all its threads. The old folder
// is stored before the change, for the destructor to return to.
InFolder::InFolder(const fs::path& folder) : previous_(fs::current_path()) {
  fs::current_path(folder);
}

InFolder::~InFolder() {
  std::error_code error;
  fs::current_path(previous_, error);
}

namespace {
// Declared ahead of its body because the SmallDisk methods below use it.
std::string shellQuote(const std::string& word);
}  // namespace

SmallDisk::SmallDisk(const fs::path& folder, std::size_t bytes) : folder_(folder) {
  fs::create_directories(folder);
  const std::string command = "mount -t tmpfs -o size=" + std::to_string(bytes) + " tmpfs " +
                              shellQuote(folder.string()) + " > /dev/null 2>&1";
  // A failed mount, for want of root for instance, is no error here: mounted_ stays false, the
  // folder remains an ordinary one, and the destructor leaves it alone.
  mounted_ = std::system(command.c_str()) == 0;
}

SmallDisk::~SmallDisk() {
  if (mounted_) {
    const std::string command = "umount " + shellQuote(folder_.string()) + " > /dev/null 2>&1";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "umount failed\n");
  }
}

void SmallDisk::fill() const {
  std::ofstream out(folder_ / "filler", std::ios::binary);
  const std::string block(4096, 'f');
  // The count caps the filler at about 400 MB should the writes never fail.
  for (int i = 0; i < 100000 && out; ++i) out.write(block.data(), 4096);
  out.close();
  // Fill the last bytes one at a time, until not one more fits.
  for (int i = 0; i < 100000; ++i) {
    std::ofstream more(folder_ / ("filler" + std::to_string(i)), std::ios::binary);
    more << 'f';
    // Closing flushes the byte to the disk. Before that it may sit in the stream's buffer, and a
    // full disk would go unnoticed by the test below.
    more.close();
    if (!more) break;
  }
}

void SmallDisk::makeReadOnly() const {
  const std::string command =
      "mount -o remount,ro " + shellQuote(folder_.string()) + " > /dev/null 2>&1";
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "remount failed\n");
}

namespace {

std::string shellQuote(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'') {
      // A single quote cannot stand inside single quotes, so the word is closed, an escaped quote
      // added and the word opened again: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace

namespace {

// The fourth parameter sets this apart from the public run below; giving it a default value would
// make calls with three arguments ambiguous.
RunResult run(const TempDir& dir, const std::string& program, const std::vector<std::string>& args,
              bool ours) {
  const fs::path outputFile = dir.root() / "stdout.bin";
  std::string command = "cd " + shellQuote(dir.path().string()) + " && ";
  if (ours && testingWindowsPrograms()) {
    const char* runner = std::getenv("Z4_TEST_RUNNER");
    // The runner is not quoted, so the variable may hold a command with arguments.
    if (runner != nullptr && *runner != '\0') command += std::string(runner) + " ";
    const fs::path exe =
        fs::path(std::getenv("Z4_TEST_EXE_DIR")) / (fs::path(program).filename().string() + ".exe");
    command += shellQuote(exe.string());
  } else {
    command += shellQuote(program);
  }
  for (const std::string& arg : args) command += " " + shellQuote(arg);
  // Standard error is captured together with standard output, in the order written. Input comes
  // from /dev/null, so a program that reads it meets the end of the file instead of waiting.
  command += " > " + shellQuote(outputFile.string()) + " 2>&1 < /dev/null";
  const int status = std::system(command.c_str());
  RunResult result;
  result.output = readFileBytes(outputFile);
  if (ours && testingWindowsPrograms()) result.output = withLfLineEnds(result.output);
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace

RunResult runProgram(const TempDir& dir, const std::string& program,
                     const std::vector<std::string>& args) {
  return run(dir, program, args, true);
}

RunResult run(const TempDir& dir, const std::string& program,
              const std::vector<std::string>& args) {
  return runProgram(dir, program, args);
}

RunResult runHostProgram(const TempDir& dir, const std::string& program,
                         const std::vector<std::string>& args) {
  return run(dir, program, args, false);
}

}  // namespace z4test
