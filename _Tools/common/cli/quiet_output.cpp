#include "cli/quiet_output.h"

#include <algorithm>
#include <iostream>
#include <stdexcept>

#include "cli/command_line.h"

namespace z4 {

bool hasForm(std::string_view line, std::string_view pattern) {
  const std::size_t star = pattern.find('*');
  if (star == std::string_view::npos) return line == pattern;
  if (!line.starts_with(pattern.substr(0, star))) return false;
  // The varying part is tried at every length, up to the first blank.
  const std::string_view rest = pattern.substr(star + 1);
  for (std::size_t end = star + 1; end <= line.size() && line[end - 1] != ' '; ++end) {
    if (hasForm(line.substr(end), rest)) return true;
  }
  return false;
}

bool takeQuietOption(std::vector<std::string>& args) {
  const auto quiet = [](const std::string& arg) { return arg == "-q" || arg == "--quiet"; };
  const auto kept = std::remove_if(args.begin(), args.end(), quiet);
  const bool given = kept != args.end();
  args.erase(kept, args.end());
  return given;
}

QuietLines::QuietLines(std::ostream& out, std::span<const LineForm> progress)
    : out_(out), progress_(progress) {}

void QuietLines::endLine() {
  const auto form = std::find_if(progress_.begin(), progress_.end(), [&](const LineForm& form) {
    return hasForm(line_, form.pattern);
  });
  if (form != progress_.end()) {
    held_ = form->doneLine ? line_ + '\n' : std::string();
  } else {
    held_.clear();
    out_ << line_ << '\n';
  }
  line_.clear();
}

QuietLines::int_type QuietLines::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char byte = traits_type::to_char_type(c);
  if (byte == '\n') {
    endLine();
  } else {
    line_ += byte;
  }
  return c;
}

std::streamsize QuietLines::xsputn(const char* s, std::streamsize count) {
  for (std::streamsize i = 0; i < count; ++i) overflow(traits_type::to_int_type(s[i]));
  return count;
}

void QuietLines::finish() {
  if (!line_.empty()) {
    out_ << line_;
    line_.clear();
  } else {
    out_ << held_;
  }
  held_.clear();
}

namespace {

// A fault of the tool (a value read where no stage gave one) is said as
// one, once the stack has unwound and the run's lock has gone with it
// (staged files left behind are removed by the next batch run).
int runReportingFaults(CommandLineRun run, const std::vector<std::string>& args,
                       std::ostream& out) {
  try {
    return run(args, out);
  } catch (const std::logic_error& fault) {
    out << "Error: " << fault.what() << "; this is a fault of the tool, please report it.\n";
    return kStatusRefused;
  }
}

}  // namespace

int runProgram(int argc, char** argv, std::span<const LineForm> progress, CommandLineRun run) {
  std::vector<std::string> args(argv + 1, argv + argc);
  int status = 0;
  if (takeQuietOption(args)) {
    QuietLines quiet(std::cout, progress);
    std::ostream out(&quiet);
    status = runReportingFaults(run, args, out);
    quiet.finish();
  } else {
    status = runReportingFaults(run, args, std::cout);
  }
  std::cout.flush();
  return status;
}

}  // namespace z4
