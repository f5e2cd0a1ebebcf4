#include "quote_tool.h"

#include <utility>

#include "cli/command_line.h"
#include "cli/folder_lock.h"
#include "format/quote_file.h"
#include "support/file_io.h"

namespace z4q {

namespace {

// How the messages name the quote file and its text form: "flex file
// (QUOTES.DAT)", "text file (QUOTES.txt)".
constexpr z4::FileNaming kFlexFileNaming{"flex file (", ")"};
constexpr z4::FileNaming kTextFileNaming{"text file (", ")"};

}  // namespace

std::optional<std::string> convertFile(const std::string& name, Direction direction,
                                       std::ostream& out) {
  // The input is read whole before the output is opened, so an output name
  // equal to the input name (extracting ECREDITS.txt) replaces the input.
  z4::Outcome<std::string> read = z4::readFile(name, kFlexFileNaming);
  if (!read.ok()) {
    out << read.report();
    return std::nullopt;
  }
  const std::string input = std::move(read.value());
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
    if (created.droppedFinalLineFeed) {
      out << "Note: text file (" << name
          << ") ends in a line feed after its last zero byte, as an editor adds one; it is "
             "left out, not made an empty quote.\n";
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
  const z4::Check checked = z4::checkedWrite(written, *outputName, kTextFileNaming);
  out << checked.report();
  if (!checked.ok()) return std::nullopt;
  return outputName;
}

void printUsage(std::ostream& out) {
  out << "Z4Q - Zyndra 4 Quote Tool v1.0\n"
         "==============================\n\n"
         "Usage:\n"
         "z4q [-q] -x <.dat file>|-c <.txt file>\n\n"
         "  -x     Extracts text from <.dat file> into <.txt file>.\n"
         "\n"
         "  -c     Creates a new <.dat file> from <.txt file>.\n"
         " <.dat file>   ECREDITS.DAT or QUOTES.DAT.\n"
         "\n"
         "  -q, --quiet   Prints only warnings, errors and the summary line.\n"
         "\n"
         "Sample:   z4q -x ECREDITS.DAT\n"
         "          This creates ECREDITS.txt\n"
         "\n"
         "Sample:   z4q -c ECREDITS.txt\n"
         "          This creates ECREDITS.DAT.new\n"
         "\n";
}

namespace {

// Converts the file and says what became of it; returns the exit status.
int convertNamed(bool extract, const std::string& name, std::ostream& out) {
  if (extract) {
    if (const auto written = convertFile(name, Direction::kExtract, out)) {
      out << "Dequote of text from " << *written << "... Completed.\n";
      return z4::kStatusDone;
    }
  } else if (const auto written = convertFile(name, Direction::kCreate, out)) {
    out << "Quote of " << *written << " .DAT file... Completed.\n";
    return z4::kStatusDone;
  }
  return z4::kStatusRefused;
}

}  // namespace

int runCommandLine(const std::vector<std::string>& args, std::ostream& out) {
  if (const auto status = z4::helpOrVersion(args, "z4q", printUsage, out)) return *status;
  if (args.size() != 2 || (args[0] != "-x" && args[0] != "-c")) {
    printUsage(out);
    return z4::kStatusUsage;
  }
  // The output is written beside the input.
  return z4::whileLocked(z4::folderOf(args[1]), z4::typedRun("z4q", args), out,
                         [&] { return convertNamed(args[0] == "-x", args[1], out); });
}

}  // namespace z4q
