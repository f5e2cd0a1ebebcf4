#include "po_tool.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>

#include "batch_summary.h"
#include "command_line.h"
#include "file_io.h"
#include "game_text.h"
#include "game_texts.h"
#include "index_file.h"
#include "names.h"
#include "numbers.h"
#include "po_file.h"
#include "quote_texts.h"
#include "text_codec.h"

namespace z4po {

namespace {

// The last second a four-digit year holds: 9999-12-31 23:59:59 UTC.
constexpr std::uint64_t kLastEpochSecond = 253402300799;

// The UTC time of a moment given in seconds since 1970, by the calendar
// alone: the C library's gmtime goes only as far as the year 3000 on
// Windows.
std::tm utcTime(std::uint64_t seconds) {
  using namespace std::chrono;
  const sys_seconds moment{std::chrono::seconds(seconds)};
  const sys_days day = floor<days>(moment);
  const year_month_day date{day};
  const hh_mm_ss<std::chrono::seconds> time{moment - day};
  std::tm utc{};
  utc.tm_year = static_cast<int>(date.year()) - 1900;
  utc.tm_mon = static_cast<int>(static_cast<unsigned>(date.month())) - 1;
  utc.tm_mday = static_cast<int>(static_cast<unsigned>(date.day()));
  utc.tm_hour = static_cast<int>(time.hours().count());
  utc.tm_min = static_cast<int>(time.minutes().count());
  return utc;
}

// The template's creation date: the time SOURCE_DATE_EPOCH gives in UTC,
// as reproducible builds set it (and tests, for a header that does not
// change with the clock), else now, in local time. Nothing, after the
// report, when SOURCE_DATE_EPOCH holds no count of seconds.
std::optional<std::string> creationDate(std::ostream& out) {
  const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
  if (epoch != nullptr && *epoch != '\0') {
    const std::string_view digits(epoch);
    std::uint64_t seconds = 0;
    bool good = digits.size() <= 12;
    for (const char c : digits) {
      good = good && c >= '0' && c <= '9';
      if (good) seconds = seconds * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (!good || seconds > kLastEpochSecond) {
      out << "Error: SOURCE_DATE_EPOCH is " << digits
          << ", not the seconds since 1970-01-01 00:00 UTC of a date up to the year 9999; set it "
             "to such a count or unset it. Nothing written.\n";
      return std::nullopt;
    }
    return poDate(utcTime(seconds), 0);
  }
  const std::time_t now = std::time(nullptr);
  const std::uint64_t sinceEpoch =
      now < 0 ? 0 : std::min(static_cast<std::uint64_t>(now), kLastEpochSecond);
  const std::tm* const localReading = std::localtime(&now);
  if (localReading == nullptr) return poDate(utcTime(sinceEpoch), 0);
  const std::tm local = *localReading;
  const std::tm* const utcReading = std::gmtime(&now);
  if (utcReading == nullptr) return poDate(utcTime(sinceEpoch), 0);
  const std::tm utc = *utcReading;
  // The zone's offset: the two readings of one moment differ by at most a
  // day, so the day of the year tells which day each is on.
  const int days = local.tm_year != utc.tm_year ? (local.tm_year > utc.tm_year ? 1 : -1)
                                                : local.tm_yday - utc.tm_yday;
  const int offset =
      days * 24 * 60 + (local.tm_hour - utc.tm_hour) * 60 + (local.tm_min - utc.tm_min);
  return poDate(local, offset);
}

// A language code as gettext's Language field takes it: "fr", "pt_BR",
// "sr@latin".
bool isLanguageCode(std::string_view code) {
  if (code.empty() || code.size() > 32) return false;
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!letter(code[0])) return false;
  return std::all_of(code.begin(), code.end(), [&](char c) {
    return letter(c) || (c >= '0' && c <= '9') || c == '_' || c == '@' || c == '-' || c == '.';
  });
}

// The #. comments of a message: the class's description in index.txt, the
// original length, the escapes of the msgid other than a literal brace, in
// order (bytes with no character are the game's control codes, which a
// translation keeps), and the class and address of the string.
void appendExtractedComments(std::string& po, std::string_view description,
                             std::size_t statedLength, std::string_view id,
                             std::string_view address) {
  if (!description.empty()) {
    po += "\n#. class: ";
    po += description;
  }
  po += "\n#. original length ";
  po += std::to_string(statedLength);
  bool first = true;
  for (const std::uint8_t byte : escapesOf(id)) {
    if (byte == '{') continue;
    po += first ? "\n#. escapes (control bytes of the game): {x" : " {x";
    po += z4::hex(byte, 2);
    po += '}';
    first = false;
  }
  po += "\n#. ";
  po += address;
}

}  // namespace

int exportGame(const ExportRequest& request, std::ostream& out) {
  const std::string& output = request.output;
  const std::optional<std::string> date = creationDate(out);
  if (!date) return z4::kStatusRefused;
  const std::optional<GameTables> tables = loadGameTables(out);
  if (!tables) return z4::kStatusRefused;
  const CharMap& map = tables->map;
  const z4::BatchIndex batch = z4::openBatchIndex("Error opening index.txt for reading.\n", out);
  if (batch.status) return *batch.status;
  const z4::IndexFile& index = batch.index;
  // The classes named, by their names in any case; each must be one of the
  // index, or nothing is written.
  std::set<std::string> wanted;
  for (const std::string& name : request.classes) wanted.insert(z4::lowerCase(name));
  if (!wanted.empty()) {
    std::set<std::string> listed;
    std::string example = "0044.cls";
    for (const z4::IndexName& item : index.names) {
      if (item.hasFolderPart) continue;
      if (listed.empty()) example = item.name;
      listed.insert(z4::lowerCase(item.name));
    }
    bool unknown = false;
    for (const std::string& name : request.classes) {
      if (listed.count(z4::lowerCase(name)) != 0 || quoteFileOfName(name)) continue;
      out << "Error: " << name << " is not a class of index.txt; name the classes as index.txt "
          << "lists them, such as " << example << ". Nothing written.\n";
      unknown = true;
    }
    if (unknown) return z4::kStatusRefused;
  }
  std::string po = poHeader({*date, request.language});
  std::size_t messages = 0;
  std::size_t classes = 0;
  bool refused = false;
  std::vector<std::string> leftOut;  // classes 0000 and 0001
  PoMessage message;                 // each message in turn, and its texts
  message.hasContext = true;
  std::string id;
  std::string str;
  std::string description;
  // How often each text came so far in the class: its copies are told
  // apart by their order.
  std::unordered_map<std::string_view, std::size_t> copies;
  for (const z4::IndexName& item : index.names) {
    if (!wanted.empty() && wanted.count(z4::lowerCase(item.name)) == 0) continue;
    if (const auto report = z4::skippedLineReport(item)) {
      out << *report;
      continue;
    }
    // The batch tools pass over classes 0000 and 0001: a translation of
    // them would never reach the game.
    if (const auto number = z4::classNumberOfClassName(item.name); number && *number < 2) {
      leftOut.push_back(item.name);
      continue;
    }
    bool missing = false;
    ClassTexts read;
    if (!readClass(item.name, out, missing, read)) {
      refused = refused || !missing;
      continue;
    }
    const ClassTexts* texts = &read;
    const std::optional<std::int32_t> number = z4::classNumberOfClassName(item.name);
    if (!number) {
      out << "Error: no class number can be taken from the class file name " << item.name
          << "; its texts are not exported.\n";
      refused = true;
      continue;
    }
    ++classes;
    decodeTextInto(item.description, map, description);
    const ByAddress byAddress(texts->listing);
    copies.clear();
    for (const z4::ScannedString& e : texts->strings) {
      if (e.text.empty()) continue;
      const auto found = byAddress.find(e.address);
      const z4::ListingEntry* edited = nullptr;
      if (found && texts->listing[*found].type == z4::kString) edited = &texts->listing[*found];
      decodeTextInto(e.text, map, id);
      const std::size_t copy = ++copies[e.text];
      appendExtractedComments(po, description, e.statedLength, id, contextOf(*number, e.address));
      if (edited != nullptr) {
        po += "\n#: ";
        po += texts->listingName;
        po += ':';
        po += std::to_string(*found + 1);
      }
      po += '\n';
      // A listing edited by hand carries its translation over, as the game
      // will get it: through table.txt, or charmap.txt for a listing saved
      // as UTF-8.
      z4::Outcome<std::string> shipped;
      if (edited != nullptr) {
        shipped = z4::gameBytesOfText(edited->text, e.text, tables->table, tables->charmap());
        if (!shipped.ok()) {
          out << "Error: " << texts->listingName << " line " << *found + 1 << ": "
              << shipped.refusal << "; its message is exported untranslated.\n";
          refused = true;
        }
      }
      const bool translated = edited != nullptr && shipped.ok() && shipped.value != e.text;
      if (translated) {
        decodeTextInto(shipped.value, map, str);
      } else {
        str.clear();
      }
      message.context = textContextOf(*number, copy);
      message.id = id;
      message.str = str;
      appendPoMessage(po, message);
      ++messages;
    }
  }
  // The texts of the quote files follow those of the classes.
  const QuoteExport quotes = appendQuoteMessages(po, request.classes, map, out);
  messages += quotes.messages;
  refused = refused || quotes.refused;
  if (!leftOut.empty()) {
    const std::string example = z4::listingNameOfClass(leftOut[0]).value_or("0001.txt");
    out << "Note: " << leftOut[0];
    for (std::size_t i = 1; i < leftOut.size(); ++i) {
      out << (i + 1 == leftOut.size() ? " and " : ", ") << leftOut[i];
    }
    out << (leftOut.size() == 1 ? " is" : " are") << " left out of " << output
        << ": z4calc -a and z4comp -a do not rebuild classes 0000 and 0001; translate "
        << (leftOut.size() == 1 ? "it" : "them") << " by hand: edit the listing, then z4calc -c "
        << example << " -l and z4comp " << example << ".new.\n";
  }
  const z4::KeptWrite written = z4::replaceFileKeepingEarlier(output, po);
  switch (written.result) {
    case z4::WriteResult::kWritten:
      if (!written.backupName.empty()) out << z4::keptEarlierMessage(output, written.backupName);
      out << counted(messages, "message", "messages") << " of "
          << counted(classes, "class", "classes")
          << (quotes.files == 0 ? "" : " and " + counted(quotes.files, "quote file", "quote files"))
          << " written to " << output << ".\n";
      return refused ? z4::kStatusRefused : z4::kStatusDone;
    case z4::WriteResult::kCannotOpen:
      out << "Error opening " << output << " for writing.\n";
      break;
    case z4::WriteResult::kWriteFailed:
      out << "Error writing " << output << ".\n";
      break;
  }
  return z4::kStatusRefused;
}

void printUsage(std::ostream& out) {
  out << "Z4PO - Zyndra 4 PO Tool\n"
         "=======================\n\n"
         "Usage:\n"
         "z4po export [--language <ll>] [-o <file.po>] [<class> ...]\n"
         "     | import <file.po> | check <file.po>\n\n"
         " export            : Writes every string of every class of index.txt\n"
         "                     (or of the classes named, as index.txt names them)\n"
         "                     to one PO file (game.pot unless -o names another),\n"
         "                     for PO editors. Needs the listings of z4dec -a.\n"
         "   --language <ll> : the language of the translation (fr, pt_BR), for\n"
         "                     the header's Language field.\n"
         " import <file.po>  : Puts the translations of the PO file into the\n"
         "                     listings nnnn.txt; run z4calc -a and z4comp -a after.\n"
         " check <file.po>   : Says all that import would say, and writes nothing.\n"
         "\n"
         "charmap.txt (optional, UTF-8): lines XX=c say which character byte XX is.\n"
         "\n"
         "Samples:   z4po export\n"
         "           z4po export --language fr -o door.po 0044.cls\n"
         "           z4po import fr.po\n";
}

int runCommandLine(const std::vector<std::string>& args, std::ostream& out) {
  if (const auto status = z4::helpOrVersion(args, "z4po", printUsage, out)) return *status;
  if (!args.empty() && args[0] == "export") {
    ExportRequest request;
    bool named = false;     // -o given
    bool language = false;  // --language given
    for (std::size_t i = 1; i < args.size(); ++i) {
      const std::string& arg = args[i];
      const bool hasValue = i + 1 < args.size();
      if (arg == "-o" && hasValue && !named) {
        request.output = args[++i];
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
    return exportGame(request, out);
  }
  if (args.size() == 2 && args[0] == "import") return importFile(args[1], out);
  if (args.size() == 2 && args[0] == "check") {
    return importFile(args[1], out, ImportMode::kCheck);
  }
  printUsage(out);
  return z4::kStatusUsage;
}

}  // namespace z4po
