/*
 * Turns the command line of z4po into one call of the export or import code and returns its exit
 * status. runCommandLine first lets helpOrVersion answer, then takes the first argument as the
 * command: export gathers an ExportRequest option by option for exportGame, while import and check
 * pass their names to importFile or importFiles. Export and import run inside whileLocked, check
 * without it. A command line that fits none of these gets the usage text and kStatusUsage.
 */
#include "po_tool.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

#include "cli/command_line.h"
#include "cli/folder_lock.h"

namespace z4po {

namespace {

// A language code as gettext's Language field takes it: "fr", "pt_BR",
// "sr@latin".
bool isLanguageCode(std::string_view code) {
  // The test for an empty code has to come first, since code[0] is read below. Codes of up to 32
  // characters pass. The set of characters also keeps quotes, backslashes and line ends out of the
  // PO header: fr"x fails at its quote.
  if (code.empty() || code.size() > 32) return false;
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!letter(code[0])) return false;
  return std::all_of(code.begin(), code.end(), [&](char c) {
    return letter(c) || (c >= '0' && c <= '9') || c == '_' || c == '@' || c == '-' || c == '.';
  });
}

}  // namespace

void printUsage(std::ostream& out) {
  out << "Z4PO - Zyndra 4 PO Tool\n"
         "=======================\n\n"
         "Usage:\n"
         "z4po [-q] export [--language <ll>] [-o <file.po> | --split <folder>]\n"
         "                 [<class> ...]\n"
         "     | import <file.po> ... | check <file.po> ...\n\n"
         " export            : Writes every string of every class of index.txt\n"
         "                     and every text of QUOTES.DAT and ECREDITS.DAT\n"
         "                     (or of the classes and quote files named)\n"
         "                     to one PO file (game.pot unless -o names another),\n"
         "                     for PO editors. Needs the listings of z4dec -a.\n"
         "   --language <ll> : the language of the translation (fr, pt_BR), for\n"
         "                     the header's Language field.\n"
         "   --split <folder>: one PO file per class (0044.po) and quotes.po for\n"
         "                     the quote files, in the folder, made if need be.\n"
         " import <file.po>  : Puts the translations of the PO file into the\n"
         "                     listings nnnn.txt, QUOTES.txt and ECREDITS.txt;\n"
         "                     run z4calc -a, z4comp -a and z4q -c after.\n"
         "                     Several files, or folders of *.po files, in one run.\n"
         " check <file.po>   : Says all that import would say, and writes nothing.\n"
         " -q, --quiet       : Prints only warnings, errors and the summary line.\n"
         "\n"
         "charmap.txt (optional, UTF-8): lines XX=c say which character byte XX is.\n"
         "\n"
         "Samples:   z4po export\n"
         "           z4po export --language fr -o door.po 0044.cls\n"
         "           z4po export --language fr --split fr\n"
         "           z4po import fr.po\n"
         "           z4po import fr\n";
}

int runCommandLine(const std::vector<std::string>& args, std::ostream& out) {
  if (const auto status = z4::helpOrVersion(args, "z4po", printUsage, out)) return *status;
  if (!args.empty() && args[0] == "export") {
    ExportRequest request;
    bool named = false;     // -o or --split given
    bool language = false;  // --language given
    // An option takes its value with ++i, so the loop goes on behind the value. An option without
    // a value or given twice fails its own branch and, as it starts with '-', ends in the usage
    // text. -o and --split share `named`, so each shuts out the other.
    for (std::size_t i = 1; i < args.size(); ++i) {
      const std::string& arg = args[i];
      const bool hasValue = i + 1 < args.size();
      if (arg == "-o" && hasValue && !named) {
        request.output = args[++i];
        named = true;
      } else if (arg == "--split" && hasValue && !named && !args[i + 1].empty()) {
        request.splitFolder = args[++i];
        named = true;
      } else if (arg == "--language" && hasValue && !language) {
        request.language = args[++i];
        language = true;
        if (!isLanguageCode(request.language)) {
          out << "Error: --language " << request.language
              << " is no language code; give one such as fr, pt_BR or sr@latin.\n";
          return z4::kStatusUsage;
        }
      } else if (!arg.empty() && arg[0] != '-') {
        request.classes.push_back(arg);
      } else {
        printUsage(out);
        return z4::kStatusUsage;
      }
    }
    return z4::whileLocked("", z4::typedRun("z4po", args), out,
                           [&] { return exportGame(request, out); });
  }
  // import or check without a name falls through to the usage text.
  if (args.size() >= 2 && (args[0] == "import" || args[0] == "check")) {
    const ImportMode mode = args[0] == "check" ? ImportMode::kCheck : ImportMode::kWrite;
    // One PO file is imported as it always was; several, or a folder, together.
    const std::vector<std::string> names(args.begin() + 1, args.end());
    std::error_code error;
    // With an error code is_directory does not throw: a name that does not exist counts as no
    // folder and goes to importFile, which reports it. A single folder has to go to importFiles,
    // which takes folders.
    const bool one = names.size() == 1 && !std::filesystem::is_directory(names[0], error);
    const auto run = [&] {
      return one ? importFile(names[0], out, mode) : importFiles(names, out, mode);
    };
    if (mode == ImportMode::kCheck) return run();
    return z4::whileLocked("", z4::typedRun("z4po", args), out, run);
  }
  printUsage(out);
  return z4::kStatusUsage;
}

}  // namespace z4po
