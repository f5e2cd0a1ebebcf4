#include "po_tool.h"

#include <algorithm>
#include <map>
#include <optional>

#include "batch_summary.h"
#include "character_table.h"
#include "charmap.h"
#include "command_line.h"
#include "decompile.h"
#include "file_io.h"
#include "index_file.h"
#include "listing.h"
#include "names.h"
#include "numbers.h"
#include "po_file.h"
#include "scan_class.h"
#include "text_codec.h"

namespace z4po {

namespace {

// charmap.txt of the current folder, or printable ASCII alone.
std::optional<CharMap> loadCharMap(std::ostream& out) {
  const std::optional<std::string> data = z4::readWholeFile(kCharMapName);
  if (!data) return asciiCharMap();
  z4::Outcome<CharMap> read = parseCharMap(*data, kCharMapName);
  out << read.report();
  if (!read.ok()) return std::nullopt;
  return std::move(read.value);
}

// 1203 as "1,203".
std::string withThousands(std::size_t value) {
  const std::string digits = std::to_string(value);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

// "0044:0085", the context of a string's message.
std::string contextOf(std::int32_t classNumber, std::int32_t address) {
  return z4::hex(classNumber) + ":" + z4::hex(address);
}

// The entries of a table by address: the index of the first entry of each
// address (the line number less one, in a listing).
class ByAddress {
 public:
  template <typename Table>
  explicit ByAddress(const Table& entries) {
    index_.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) index_.emplace_back(entries[i].address, i);
    std::stable_sort(index_.begin(), index_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
  }
  std::optional<std::size_t> find(std::int32_t address) const {
    const auto it =
        std::lower_bound(index_.begin(), index_.end(), address,
                         [](const auto& pair, std::int32_t a) { return pair.first < a; });
    if (it == index_.end() || it->first != address) return std::nullopt;
    return it->second;
  }

 private:
  std::vector<std::pair<std::int32_t, std::size_t>> index_;
};

// A class as both commands read it: its strings from the class file, its
// texts from the listing.
struct ClassTexts {
  std::string className;
  std::string listingName;
  std::string bytes;                          // the class file
  std::vector<z4dec::ScannedString> strings;  // its strings, seen in `bytes`
  z4::EntryTable listing;                     // the listing as it is
};

// Reads the class file and its listing into `texts`; false, after the
// report, when either is missing or cannot be read. `missing` tells which.
bool readClass(const std::string& className, std::ostream& out, bool& missing, ClassTexts& texts) {
  missing = false;
  texts.className = className;
  const std::optional<std::string> listingName = z4::listingNameOfClass(className);
  if (!listingName) {
    out << z4::nameWithoutPieceMessage("class file", className, ".cls");
    return false;
  }
  texts.listingName = *listingName;
  if (!z4::fileExists(className)) {
    out << "Class " << className << "... No exists.\n";
    missing = true;
    return false;
  }
  if (!z4::fileExists(texts.listingName)) {
    out << "Class " << className << "... No listing " << texts.listingName
        << "; decompile it first (z4dec -a).\n";
    missing = true;
    return false;
  }
  if (z4::readFile(className, texts.bytes) != z4::ReadResult::kRead) {
    out << "Error opening .cls file " << className << " for reading.\n";
    return false;
  }
  // Only the strings matter here. A class whose strings no listing can
  // carry is refused as z4dec refuses it.
  texts.strings = z4dec::scanStrings(texts.bytes);
  for (const z4dec::ScannedString& string : texts.strings) {
    if (string.text.find('\n') == std::string_view::npos &&
        string.text.size() <= z4::kMaxTextLength) {
      continue;
    }
    out << z4dec::scanClass(texts.bytes, className).refusal;
    return false;
  }
  z4::Outcome<z4::EntryTable> listing = z4::readListing(texts.listingName);
  out << listing.report();
  if (!listing.ok()) return false;
  texts.listing = std::move(listing.value);
  return true;
}

}  // namespace

int exportGame(const std::string& output, std::ostream& out) {
  const std::optional<CharMap> map = loadCharMap(out);
  if (!map) return z4::kStatusRefused;
  const z4::BatchIndex batch = z4::openBatchIndex("Error opening index.txt for reading.\n", out);
  if (batch.status) return *batch.status;
  const z4::IndexFile& index = batch.index;
  std::string po = poHeader();
  std::size_t messages = 0;
  std::size_t classes = 0;
  bool refused = false;
  for (const z4::IndexName& item : index.names) {
    if (const auto report = z4::skippedLineReport(item)) {
      out << *report;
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
    const ByAddress byAddress(texts->listing);
    for (const z4dec::ScannedString& e : texts->strings) {
      if (e.text.empty()) continue;
      const auto found = byAddress.find(e.address);
      const z4::ListingEntry* edited = nullptr;
      if (found && texts->listing[*found].type == z4::kString) edited = &texts->listing[*found];
      po += "\n#. original length ";
      po += std::to_string(e.statedLength);
      if (edited != nullptr) {
        po += "\n#: ";
        po += texts->listingName;
        po += ':';
        po += std::to_string(*found + 1);
      }
      po += "\nmsgctxt ";
      appendQuotedPo(po, contextOf(*number, e.address));
      po += "\nmsgid ";
      appendQuotedPo(po, decodeText(e.text, *map));
      // A listing edited by hand carries its translation over.
      const bool translated = edited != nullptr && edited->text != e.text;
      po += "\nmsgstr ";
      appendQuotedPo(po, translated ? decodeText(edited->text, *map) : std::string());
      po += '\n';
      ++messages;
    }
  }
  const z4::KeptWrite written = z4::replaceFileKeepingEarlier(output, po);
  switch (written.result) {
    case z4::WriteResult::kWritten:
      if (!written.backupName.empty()) out << z4::keptEarlierMessage(output, written.backupName);
      out << withThousands(messages) << " messages of " << withThousands(classes)
          << " classes written to " << output << ".\n";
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

namespace {

// The class and address of a context "0044:0085".
std::optional<std::pair<std::int32_t, std::int32_t>> parseContext(std::string_view context) {
  if (context.size() != 9 || context[4] != ':') return std::nullopt;
  for (std::size_t i = 0; i < 9; ++i) {
    if (i == 4) continue;
    if (z4::hexDigitValue(context[i]) < 0) return std::nullopt;
  }
  return std::make_pair(z4::parseNumber(context.substr(0, 4), 16),
                        z4::parseNumber(context.substr(5, 4), 16));
}

struct ImportTally {
  std::size_t written = 0;
  std::size_t untranslated = 0;
  std::size_t refused = 0;
};

}  // namespace

int importFile(const std::string& poName, std::ostream& out) {
  std::optional<std::string> data = z4::readWholeFile(poName);
  if (!data) {
    out << "Error opening " << poName << " for reading.\n";
    return z4::kStatusRefused;
  }
  const z4::Outcome<PoFile> po = parsePo(*data, poName);
  data.reset();  // the messages hold what they need of it
  out << po.report();
  if (!po.ok()) return z4::kStatusRefused;
  const std::optional<CharMap> map = loadCharMap(out);
  if (!map) return z4::kStatusRefused;
  // z4calc still applies table.txt after an import.
  std::optional<z4::CharacterTable> table;
  if (const std::optional<std::string> tableData = z4::readWholeFile(z4::kCharacterTableName)) {
    table = z4::parseCharacterTable(*tableData).value;
  }

  ImportTally tally;
  // The messages of each class, with their string's address, in the order
  // the file names the classes.
  struct Placed {
    const PoMessage* message;
    std::int32_t address;
  };
  std::vector<std::int32_t> order;
  std::map<std::int32_t, std::vector<Placed>> byClass;
  for (const PoMessage& message : po.value.messages) {
    const auto context = message.hasContext ? parseContext(message.context) : std::nullopt;
    if (!context || message.plural) {
      out << "Error: " << poName << " line " << message.line << ", "
          << (message.hasContext ? message.context : std::string("no context"))
          << ": no class and address (NNNN:AAAA) of a string; the message is not z4po's.\n";
      ++tally.refused;
      continue;
    }
    std::vector<Placed>& messages = byClass[context->first];
    if (messages.empty()) order.push_back(context->first);
    messages.push_back({&message, context->second});
  }

  z4::FolderNames folders;
  std::string originalText;  // the decoded original of each message in turn
  for (const std::int32_t classNumber : order) {
    const std::vector<Placed>& messages = byClass[classNumber];
    const std::string wanted = z4::hex(classNumber) + ".cls";
    const std::vector<std::string> found = folders.namedAnyCase(wanted);
    const std::string className = found.empty() ? wanted : found[0];
    bool missing = false;
    ClassTexts read;
    const ClassTexts* texts = &read;
    if (!readClass(className, out, missing, read)) {
      out << "Error: " << poName << ": the " << withThousands(messages.size())
          << " messages of class " << z4::hex(classNumber) << " were not imported.\n";
      tally.refused += messages.size();
      continue;
    }
    const ByAddress classAt(texts->strings);
    const ByAddress listingAt(texts->listing);
    z4::EntryTable& listing = read.listing;  // changed in place; written only whole
    std::size_t refusedHere = 0;
    ImportTally here;
    bool changed = false;
    for (const auto& [message, address] : messages) {
      const auto where = [&, message = message] {
        return poName + " line " + std::to_string(message->line) + ", " + message->context + ": ";
      };
      auto refuse = [&](const std::string& why) {
        out << "Error: " << where() << why << "\n";
        ++refusedHere;
      };
      const auto inClass = classAt.find(address);
      const auto inListing = listingAt.find(address);
      if (!inClass || !inListing || listing[*inListing].type != z4::kString) {
        refuse("class " + z4::hex(classNumber) + " has no string line at [" + z4::hex(address) +
               "] in " + texts->className + " and " + texts->listingName + ".");
        continue;
      }
      const z4dec::ScannedString& original = texts->strings[*inClass];
      decodeTextInto(original.text, *map, originalText);
      if (originalText != message->id) {
        refuse("the msgid is not the text of " + texts->className +
               " (the PO file was made from another version of the game, or with another "
               "charmap.txt); update it with msgmerge and a fresh template from z4po export.");
        continue;
      }
      z4::ListingEntry& line = listing[*inListing];
      if (message->fuzzy || message->str.empty()) {
        ++here.untranslated;
        if (line.text != original.text) {
          line.text = original.text;
          line.textLength = static_cast<std::int32_t>(original.text.size());
          changed = true;
        }
      } else {
        z4::Outcome<std::string> encoded = encodeText(message->str, *map);
        if (!encoded.ok()) {
          refuse("the translation cannot go into the game: " + encoded.refusal + ".");
          continue;
        }
        if (encoded.value.size() > z4::kMaxTextLength) {
          refuse("the translation takes " + std::to_string(encoded.value.size()) +
                 " bytes, more than the " + std::to_string(z4::kMaxTextLength) +
                 " a text may hold.");
          continue;
        }
        const std::string& text = encoded.value;
        ++here.written;
        const bool mayHoldEscapes = message->str.find('{') != std::string::npos ||
                                    message->id.find('{') != std::string::npos;
        if (mayHoldEscapes && !sameEscapes(message->str, message->id)) {
          out << "Warning: " << where()
              << "the translation drops or changes an escape {xNN} of its msgid; the byte it "
                 "stands for is likely a control code of the game.\n";
        }
        for (const char control : {'\0', '\r'}) {
          if (text.find(control) != std::string::npos &&
              original.text.find(control) == std::string_view::npos) {
            out << "Warning: " << where() << "the translation brings in the byte "
                << z4::hex(static_cast<unsigned char>(control), 2)
                << ", which the original text does not hold.\n";
          }
        }
        if (table) {
          for (const char c : text) {
            const std::int16_t code = table->codeFor[static_cast<unsigned char>(c)];
            if (code < 0) continue;
            out << "Warning: " << where() << "table.txt turns the byte "
                << z4::hex(static_cast<unsigned char>(c), 2) << " of the translation into "
                << z4::hex(code, 2)
                << " when z4calc runs; a game translated through PO files needs no table.txt.\n";
            break;
          }
        }
        if (line.text != text) {
          line.textLength = static_cast<std::int32_t>(text.size());
          line.text = std::move(encoded.value);
          changed = true;
        }
      }
    }
    // Lines that all end in CR read back as CR LF line ends, which take the
    // CRs: the class would get every text short of its last byte. Every
    // message of such a class ends in CR, and each is named.
    if (refusedHere == 0 && changed && z4::linesWouldLoseTheirCrs(listing)) {
      for (const auto& [message, address] : messages) {
        const auto at = listingAt.find(address);
        if (!at || !z4::lineEndsInCr(listing[*at])) continue;
        out << "Error: " << poName << " line " << message->line << ", " << message->context
            << ": the text ends in {x0D}, as would every line of " << texts->listingName
            << ", which then reads back as CR LF line ends and loses those CRs; at least one "
               "text of class "
            << z4::hex(classNumber) << " must not end in {x0D}.\n";
        ++refusedHere;
      }
    }
    if (refusedHere > 0) {
      out << "Error: " << texts->listingName << " was left as it was: " << refusedHere << " of its "
          << messages.size() << " messages were refused.\n";
      tally.refused += messages.size();
      continue;
    }
    if (!changed) {
      tally.written += here.written;
      tally.untranslated += here.untranslated;
      continue;
    }
    const std::string lines = z4::formatListing(listing);
    // Written only when a reader takes these very entries from it.
    if (std::string fault = z4::readBackFault(listing, lines); !fault.empty()) {
      if (fault.back() == '\n') fault.pop_back();  // it may quote a reader's message
      out << "Error: " << texts->listingName
          << " was left as it was: its imported lines would not read back as written (" << fault
          << ").\n";
      tally.refused += messages.size();
      continue;
    }
    tally.written += here.written;
    tally.untranslated += here.untranslated;
    const z4::KeptWrite written = z4::replaceFileKeepingEarlier(texts->listingName, lines);
    switch (written.result) {
      case z4::WriteResult::kWritten:
        if (!written.backupName.empty()) {
          out << z4::keptEarlierMessage(texts->listingName, written.backupName);
        }
        out << "Imported " << texts->listingName << ".\n";
        continue;
      case z4::WriteResult::kCannotOpen:
        out << z4::listingOpenForWritingMessage(texts->listingName);
        break;
      case z4::WriteResult::kWriteFailed:
        out << z4::listingWriteFailedMessage(texts->listingName);
        break;
    }
    tally.written -= here.written;
    tally.untranslated -= here.untranslated;
    tally.refused += messages.size();
  }
  const std::size_t total = tally.written + tally.untranslated + tally.refused;
  out << withThousands(total) << " messages: " << withThousands(tally.written) << " written, "
      << withThousands(tally.untranslated) << " untranslated, " << withThousands(tally.refused)
      << " refused\n";
  return tally.refused > 0 ? z4::kStatusRefused : z4::kStatusDone;
}

void printUsage(std::ostream& out) {
  out << "Z4PO - Zyndra 4 PO Tool\n"
         "=======================\n\n"
         "Usage:\n"
         "z4po export [-o <file.po>] | import <file.po>\n\n"
         " export            : Writes every string of every class of index.txt\n"
         "                     to one PO file (game.pot unless -o names another),\n"
         "                     for PO editors. Needs the listings of z4dec -a.\n"
         " import <file.po>  : Puts the translations of the PO file into the\n"
         "                     listings nnnn.txt; run z4calc -a and z4comp -a after.\n"
         "\n"
         "charmap.txt (optional, UTF-8): lines XX=c say which character byte XX is.\n"
         "\n"
         "Samples:   z4po export\n"
         "           z4po import fr.po\n";
}

int runCommandLine(const std::vector<std::string>& args, std::ostream& out) {
  if (const auto status = z4::helpOrVersion(args, "z4po", printUsage, out)) return *status;
  if (args.size() == 1 && args[0] == "export") return exportGame(kDefaultTemplate, out);
  if (args.size() == 3 && args[0] == "export" && args[1] == "-o") return exportGame(args[2], out);
  if (args.size() == 2 && args[0] == "import") return importFile(args[1], out);
  printUsage(out);
  return z4::kStatusUsage;
}

}  // namespace z4po
