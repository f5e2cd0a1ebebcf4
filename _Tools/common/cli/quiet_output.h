// The -q (--quiet) option of every program. A batch run over a large game
// prints a line or more for every class that went well, and a real error
// scrolls away; with -q those progress lines are left out and what remains
// is every warning, every error and the run's last line, its summary (or
// the done line of a single run). Each tool names the forms of its own
// progress lines, so the messages themselves stay where they are written;
// the exit status and the files are the same with and without -q.
#pragma once

#include <ostream>
#include <span>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace z4 {

// The form of a progress line, with each varying part (a file name, a
// class number) written as '*': "Class *... Done.". A '*' stands for one or
// more characters other than a blank. A done line
// ("Compiled *.cls.new new class file... Done!") is still printed when it
// is the last line of the run, as a single run has no summary line.
struct LineForm {
  std::string_view pattern;
  bool doneLine = false;
};

bool hasForm(std::string_view line, std::string_view pattern);

// Removes every "-q" and "--quiet" from `args`; true when there was one.
bool takeQuietOption(std::vector<std::string>& args);

// A stream buffer that passes whole lines on to `out`, leaving out those of
// the progress forms (see finish() for the last line).
class QuietLines : public std::streambuf {
 public:
  QuietLines(std::ostream& out, std::span<const LineForm> progress);

  // Passes on what is still held: an unended line, or the last line when
  // it was a done line.
  void finish();

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize count) override;

 private:
  void endLine();

  std::ostream& out_;
  std::span<const LineForm> progress_;
  std::string line_;  // the line being written, without its line end
  std::string held_;  // the last line when it is a done line left out so far
};

// The whole program, what every main() calls: the command line after the
// program name, with -q taken out of it, is run by `run`, which prints to
// standard output (through QuietLines when -q was given).
using CommandLineRun = int (*)(const std::vector<std::string>& args, std::ostream& out);
int runProgram(int argc, char** argv, std::span<const LineForm> progress, CommandLineRun run);

}  // namespace z4
