#include "quote_tool.h"

#include "command_line.h"
#include "file_io.h"
#include "quote_file.h"

namespace z4q {

std::optional<std::string> convertFile(const std::string& name, Direction direction,
                                       std::ostream& out) {
  // The input is read whole before the output is opened, so an output name
  // equal to the input name (extracting ECREDITS.txt) replaces the input.
  std::string input;
  switch (z4::readFile(name, input)) {
    case z4::ReadResult::kRead:
      break;
    case z4::ReadResult::kCannotOpen:
      out << "Error opening flex file (" << name << ") for reading.\n";
      return std::nullopt;
    case z4::ReadResult::kReadFailed:
      out << "Error reading flex file (" << name << ").\n";
      return std::nullopt;
  }
  const bool extract = direction == Direction::kExtract;
  std::optional<std::string> outputName = z4::quoteOutputNameFor(name, extract ? "txt" : "DAT.new");
  if (!outputName) {
    out << "Error: no '.' in file name (" << name << ") for the new ending; nothing written.\n";
    return std::nullopt;
  }
  // A text saved by a Windows editor ends its lines in CR LF: those CRs are
  // the editor's, not the game's. In a file that mixes both kinds no CR can
  // be told from a quote byte, so all stay, with a word.
  z4::QuoteFileOfText created;
  if (!extract) {
    created = z4::quoteFileOfText(input);
    if (created.mixedLineEnds) {
      out << "Warning: text file (" << name
          << ") mixes CR LF and LF line ends; its CRs stay in the quotes. Save it with "
             "LF line ends (or CR LF throughout).\n";
    }
  }
  // The text form is what a person edits: an edited one is kept as a
  // numbered backup. The quote file made from it is derived and is not.
  z4::KeptWrite written;
  if (extract) {
    written = z4::replaceFileKeepingEarlier(*outputName, z4::descrambleQuotes(input));
  } else {
    written.result = z4::replaceFile(*outputName, created.quote);
  }
  switch (written.result) {
    case z4::WriteResult::kWritten:
      if (!written.backupName.empty()) {
        out << z4::keptEarlierMessage(*outputName, written.backupName);
      }
      return outputName;
    case z4::WriteResult::kCannotOpen:
      out << "Error opening text file (" << *outputName << ") for writing.\n";
      return std::nullopt;
    case z4::WriteResult::kWriteFailed:
      break;
  }
  out << "Error writing text file (" << *outputName << ").\n";
  return std::nullopt;
}

void printUsage(std::ostream& out) {
  out << "Z4Q - Zyndra 4 Quote Tool v1.0\n"
         "==============================\n\n"
         "Usage:\n"
         "z4q -x <.dat file>|-c <.txt file>\n\n"
         "  -x     Extracts text from <.dat file> into <.txt file>.\n"
         "\n"
         "  -c     Creates a new <.dat file> from <.txt file>.\n"
         " <.dat file>   ECREDITS.DAT or QUOTES.DAT.\n"
         "\n"
         "Sample:   z4q -x ECREDITS.DAT\n"
         "          This creates ECREDITS.txt\n"
         "\n"
         "Sample:   z4q -c ECREDITS.txt\n"
         "          This creates ECREDITS.DAT.new\n"
         "\n";
}

int runCommandLine(const std::vector<std::string>& args, std::ostream& out) {
  if (const auto status = z4::helpOrVersion(args, "z4q", printUsage, out)) return *status;
  if (args.size() != 2 || (args[0] != "-x" && args[0] != "-c")) {
    printUsage(out);
    return z4::kStatusUsage;
  }
  if (args[0] == "-x") {
    if (const auto written = convertFile(args[1], Direction::kExtract, out)) {
      out << "Dequote of text from " << *written << "... Completed.\n";
      return z4::kStatusDone;
    }
  } else if (const auto written = convertFile(args[1], Direction::kCreate, out)) {
    out << "Quote of " << *written << " .DAT file... Completed.\n";
    return z4::kStatusDone;
  }
  return z4::kStatusRefused;
}

}  // namespace z4q
