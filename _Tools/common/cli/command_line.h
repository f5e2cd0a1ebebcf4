// What every tool's command line has besides its own arguments: --help and
// -h print the usage text, --version the tool's name and version, both
// with exit status 0; a command line the tool cannot use prints the usage
// text and ends with status 2.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace z4 {

#ifndef Z4_VERSION
#define Z4_VERSION "0.0.0"
#endif
inline constexpr std::string_view kVersion = Z4_VERSION;

// Exit statuses shared by the tools.
inline constexpr int kStatusDone = 0;      // every output written
inline constexpr int kStatusRefused = 1;   // a class or file refused, unreadable or unwritable
inline constexpr int kStatusUsage = 2;     // a command line the tool cannot use
inline constexpr int kStatusNoIndex = -1;  // a batch run without index.txt (255)

// The exit status of --help, -h or --version, after printing what they
// ask for; nothing for any other command line.
template <typename PrintUsage>
std::optional<int> helpOrVersion(const std::vector<std::string>& args, std::string_view tool,
                                 PrintUsage printUsage, std::ostream& out) {
  if (args.size() != 1) return std::nullopt;
  if (args[0] == "--help" || args[0] == "-h") {
    printUsage(out);
    return kStatusDone;
  }
  if (args[0] == "--version") {
    out << tool << " (Zyndra 4 text tools) " << kVersion << "\n";
    return kStatusDone;
  }
  return std::nullopt;
}

}  // namespace z4
