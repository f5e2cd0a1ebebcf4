// z4po export: every string of the classes of index.txt (or of those
// named) as a message of one PO file, then the texts of the quote files.
// The file is written class by class through a temporary, which takes its
// name only once it is whole: a game's PO file is larger than the memory
// export may take.
#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "class_texts.h"
#include "cli/batch_summary.h"
#include "cli/command_line.h"
#include "creation_date.h"
#include "exported_text.h"
#include "format/game_text.h"
#include "format/index_file.h"
#include "po_file.h"
#include "po_tool.h"
#include "quote_texts.h"
#include "support/file_io.h"
#include "support/names.h"
#include "support/numbers.h"
#include "support/ordered_work.h"
#include "support/read_order.h"
#include "support/streamed_file.h"
#include "text_codec.h"
#include "text_identity.h"

namespace z4po {

namespace {

// What export gathers before it writes a piece of the file.
constexpr std::size_t kPieceSize = 1 << 20;

// Appends `value` in decimal.
void appendDecimal(std::string& po, std::size_t value) {
  char digits[24];
  char* first = digits + sizeof digits;
  do {
    *--first = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  po.append(first, static_cast<std::size_t>(digits + sizeof digits - first));
}

// The #. comments of a message: the class's description in index.txt (in
// `start`, the same for every message of the class), the original length,
// the escapes of the msgid (bytes with no character are the game's control
// codes, which a translation keeps), and the class and address of the
// string.
void appendExtractedComments(std::string& po, std::string_view start, std::size_t statedLength,
                             std::string_view escapes, std::string_view address) {
  po += start;
  appendDecimal(po, statedLength);
  static constexpr char kDigits[] = "0123456789ABCDEF";
  bool first = true;
  for (const char c : escapes) {
    const auto byte = static_cast<std::uint8_t>(c);
    po += first ? "\n#. escapes (control bytes of the game): {x" : " {x";
    po += kDigits[byte >> 4];
    po += kDigits[byte & 15];
    po += '}';
    first = false;
  }
  po += "\n#. ";
  po += address;
}

// The bytes table.txt changes, by byte.
using ChangedBytes = std::array<std::uint8_t, 256>;  // 1: changed

ChangedBytes changedBytesOf(const z4::CharacterTable& table) {
  ChangedBytes changed{};
  for (std::size_t byte = 0; byte < changed.size(); ++byte) {
    const std::int16_t code = table.codeFor[byte];
    changed[byte] = code >= 0 && static_cast<std::size_t>(code) != byte ? 1 : 0;
  }
  return changed;
}

// Whether table.txt leaves every byte of `text` as it is.
bool leavesAsIs(const ChangedBytes& changed, std::string_view text) {
  const auto at = [&](std::size_t i) { return changed[static_cast<std::uint8_t>(text[i])]; };
  std::size_t i = 0;
  // Four at a time, with one test: most texts hold none of them.
  for (; i + 4 <= text.size(); i += 4) {
    if ((at(i) | at(i + 1) | at(i + 2) | at(i + 3)) != 0) return false;
  }
  for (; i < text.size(); ++i) {
    if (at(i) != 0) return false;
  }
  return true;
}

// What export reads once and each class looks up.
struct ExportTables {
  const GameTables& tables;
  const ExportedText& exported;
  const ChangedBytes& changed;
};

// The messages of one class of index.txt, and what reading it printed.
struct ExportedClass {
  std::string report;
  std::string po;    // its messages
  std::string part;  // its file in a split export: "0044.po"
  std::size_t messages = 0;
  bool counted = false;  // a class whose texts were exported
  bool refused = false;
};

// Reads the class `item` names and writes its messages. Pure but for the
// reading: the caller prints the report and writes the messages.
ExportedClass exportClass(const z4::IndexName& item, const ExportTables& with) {
  ExportedClass done;
  if (const auto report = z4::skippedLineReport(item)) {
    done.report = *report;
    return done;
  }
  const CharMap& map = with.tables.map;
  std::string& po = done.po;
  const z4::Outcome<ClassTexts> read = readClass(item.name, ListingDetail::kLines);
  done.report = read.report();
  if (!read.ok()) {
    done.refused = !read.valueEvenIfRefused().missing;
    return done;
  }
  const ClassTexts* texts = &read.value();
  const std::optional<std::int32_t> number = z4::classNumberOfClassName(item.name);
  if (!number) {
    done.report += "Error: no class number can be taken from the class file name " + item.name +
                   "; its texts are not exported.\n";
    done.refused = true;
    return done;
  }
  done.counted = true;
  done.part = z4::hex(*number) + ".po";
  // A class's messages take some 2.6 times the bytes of its listing on the
  // bench game: reserved at once, they grow no more, where 14,738
  // regrowths took 3.8% of an export's instructions (callgrind).
  po.reserve(texts->listingBytes.size() * 3);
  std::string description;
  decodeTextInto(item.description, map, description);
  // What each message of the class starts with: the class's description,
  // then the original length comes.
  std::string commentStart;
  if (!description.empty()) {
    commentStart += "\n#. class: ";
    commentStart += description;
  }
  commentStart += "\n#. original length ";
  // The class's part of each context, as contextOf writes it.
  const std::string classHex = z4::hex(*number);
  PoMessage message;  // each message in turn, and its texts
  message.hasContext = true;
  std::string quotedId;  // each msgid as it goes between its quotes
  std::string escapes;   // and the bytes of its escapes
  std::string str;
  std::string address;
  const ByAddress byAddress(texts->lines);
  std::vector<std::string_view> classTexts;
  classTexts.reserve(texts->strings.size());
  for (const z4::ScannedString& e : texts->strings) classTexts.push_back(e.text);
  const std::vector<TextIdentity> identities = identitiesOf(classTexts);
  std::string anchor;
  for (std::size_t n = 0; n < texts->strings.size(); ++n) {
    const z4::ScannedString& e = texts->strings[n];
    if (e.text.empty()) continue;
    const auto found = byAddress.find(e.address);
    std::optional<std::string_view> edited;  // the text of its line in the listing
    if (found && texts->lines[*found].type == z4::kString) {
      edited = texts->lines[*found].textIn(texts->listingBytes);
    }
    quotedId.clear();
    escapes.clear();
    with.exported.append(e.text, quotedId, escapes);
    address.assign(classHex);
    address += ':';
    z4::appendHex(address, e.address);
    appendExtractedComments(po, commentStart, e.statedLength, escapes, address);
    if (edited) {
      po += "\n#: ";
      po += texts->listingName;
      po += ':';
      appendDecimal(po, *found + 1);
    }
    po += '\n';
    // A listing edited by hand carries its translation over, as the game
    // will get it: through table.txt, or charmap.txt for a listing saved
    // as UTF-8.
    z4::Outcome<std::string> shipped;
    // A text the listing keeps as the class has it goes to the game as
    // it is when table.txt changes none of its bytes: nothing to carry.
    const bool unchanged = edited && *edited == e.text && leavesAsIs(with.changed, e.text);
    if (edited && !unchanged) {
      shipped = z4::gameBytesOfText(*edited, e.text, with.tables.table, with.tables.charmap());
      if (!shipped.ok()) {
        done.report += "Error: " + texts->listingName + " line " + std::to_string(*found + 1) +
                       ": " + shipped.refusal + "; its message is exported untranslated.\n";
        done.refused = true;
      }
    }
    const bool translated = edited && !unchanged && shipped.ok() && shipped.value() != e.text;
    if (translated) {
      decodeTextInto(shipped.value(), map, str);
    } else {
      str.clear();
    }
    message.context.assign(classHex);
    if (const TextIdentity& identity = identities[n]; identity.repeated) {
      anchor.clear();
      if (identity.anchor) decodeTextInto(texts->strings[*identity.anchor].text, map, anchor);
      appendIdentity(message.context, identity, anchor);
    }
    message.str = str;
    appendPoMessageWithQuotedId(po, message, quotedId);
    ++done.messages;
  }
  return done;
}

// Writes one PO file whole through a temporary; whether it was written.
bool writePart(const std::string& name, const std::string& header, std::string_view messages,
               std::ostream& out) {
  z4::StreamedFile file(name);
  file.write(header);
  file.write(messages);
  const z4::Check checked = z4::checkedWrite(file.finish(), name, {});
  out << checked.report();
  return checked.ok();
}

// Makes the folder of a split export when it is not there; whether it is.
bool makeFolder(const std::string& folder, std::ostream& out) {
  std::error_code error;
  if (std::filesystem::is_directory(folder, error)) return true;
  if (std::filesystem::exists(folder, error)) {
    out << "Error: " << folder << " is a file, not a folder; give --split the name of a folder "
        << "(it is made when it is not there). Nothing written.\n";
    return false;
  }
  std::filesystem::create_directories(folder, error);
  if (!error) return true;
  out << "Error: the folder " << folder << " cannot be made (" << error.message()
      << "); give --split a folder that can be written. Nothing written.\n";
  return false;
}

// The parts of a split export as they are written.
struct SplitParts {
  std::string folder;
  std::string header;
  std::set<std::string> written;  // by name, in lower case
  std::size_t files = 0;
  bool refused = false;

  // Writes the part `name` with `messages`.
  void write(const std::string& name, std::string_view messages, std::ostream& out) {
    const std::string path = (std::filesystem::path(folder) / name).string();
    // Two index lines of one class number would share a part.
    if (!written.insert(z4::lowerCase(name)).second) {
      out << "Error: " << path << " was written already in this run, for another line of "
          << "index.txt with the same class number; the messages of the second are not "
          << "exported. Give each class one line of index.txt.\n";
      refused = true;
      return;
    }
    if (writePart(path, header, messages, out)) {
      ++files;
    } else {
      refused = true;
    }
  }
};

// The PO files of the folder that a whole-game split export did not write:
// parts of an earlier export, of classes that have no texts now, which an
// import of the folder would still read.
void noteEarlierParts(const SplitParts& parts, std::ostream& out) {
  std::error_code error;
  std::vector<std::string> earlier;
  for (const auto& item : std::filesystem::directory_iterator(parts.folder, error)) {
    const std::string name = item.path().filename().string();
    if (name.size() > 3 && z4::lowerCase(name.substr(name.size() - 3)) == ".po" &&
        parts.written.count(z4::lowerCase(name)) == 0) {
      earlier.push_back((std::filesystem::path(parts.folder) / name).string());
    }
  }
  std::sort(earlier.begin(), earlier.end());
  for (const std::string& name : earlier) {
    out << "Note: " << name << " is no part of this export (it is left from an earlier one); "
        << "an import of the folder would read it: remove it.\n";
  }
}

}  // namespace

int exportGame(const ExportRequest& request, std::ostream& out) {
  const std::string& output = request.output;
  const std::optional<std::string> date = creationDate(out);
  if (!date) return z4::kStatusRefused;
  const std::optional<GameTables> tables = loadGameTables(out);
  if (!tables) return z4::kStatusRefused;
  const CharMap& map = tables->map;
  const ExportedText exported(map);
  const ChangedBytes changed = changedBytesOf(tables->table);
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
  const bool split = !request.splitFolder.empty();
  if (split && !makeFolder(request.splitFolder, out)) return z4::kStatusRefused;
  // The one file's name, or the folder of the parts.
  const std::string& written = split ? request.splitFolder : output;
  SplitParts parts{request.splitFolder, poHeader({*date, request.language}), {}, 0, false};
  std::optional<z4::StreamedFile> file;
  if (!split) file.emplace(output);
  std::string po = split ? std::string() : parts.header;
  std::size_t messages = 0;
  std::size_t classes = 0;
  bool refused = false;
  std::vector<std::string> leftOut;  // classes 0000 and 0001
  // Each class may be read on a worker thread, and its messages go into the
  // file in the order of index.txt. The file takes its name only at the
  // end, so the run writes nothing a class reads.
  const ExportTables with{*tables, exported, changed};
  z4::OrderedWork<const z4::IndexName*, ExportedClass> work(
      // From three cores threads pay: one worker on two cores gave 0.14 s
      // to 0.16 s against 0.14 s on one thread, two on three 0.07 s.
      z4::workerThreads(4, 3), z4::kClassesHeld,
      [&with](const z4::IndexName*& item) { return exportClass(*item, with); },
      [&](ExportedClass& done) {
        out << done.report;
        if (split) {
          if (done.messages > 0) parts.write(done.part, done.po, out);
        } else {
          po += done.po;
        }
        messages += done.messages;
        classes += done.counted ? 1 : 0;
        refused = refused || done.refused;
        // Written in pieces: a write for each class cost a sixth of the
        // run in system calls (2,000 of them, bench/run.sh 0.17 s against
        // 0.14 s on one core).
        if (po.size() >= kPieceSize) {
          file->write(po);
          po.clear();
        }
      });
  const z4::ReadOrder order;
  for (const z4::IndexName& item : index.names) {
    if (!wanted.empty() && wanted.count(z4::lowerCase(item.name)) == 0) continue;
    // The batch tools pass over classes 0000 and 0001: a translation of
    // them would never reach the game.
    if (!z4::skippedLineReport(item)) {
      if (const auto number = z4::classNumberOfClassName(item.name); number && *number < 2) {
        leftOut.push_back(item.name);
        continue;
      }
    }
    const std::optional<std::string> listingName = z4::listingNameOfClass(item.name);
    work.submit(&item, order.inTurn({item.name, listingName.value_or(item.name)}));
  }
  work.finish();
  // The texts of the quote files follow those of the classes.
  const QuoteExport quotes = appendQuoteMessages(po, request.classes, map, out);
  messages += quotes.messages;
  refused = refused || quotes.refused;
  if (split && quotes.messages > 0) parts.write(kQuotesPart, po, out);
  if (!leftOut.empty()) {
    const std::string example = z4::listingNameOfClass(leftOut[0]).value_or("0001.txt");
    out << "Note: " << leftOut[0];
    for (std::size_t i = 1; i < leftOut.size(); ++i) {
      out << (i + 1 == leftOut.size() ? " and " : ", ") << leftOut[i];
    }
    out << (leftOut.size() == 1 ? " is" : " are") << " left out of " << written
        << ": z4calc -a and z4comp -a do not rebuild classes 0000 and 0001; translate "
        << (leftOut.size() == 1 ? "it" : "them") << " by hand: edit the listing, then z4calc -c "
        << example << " -l and z4comp " << example << ".new.\n";
  }
  if (split) {
    if (parts.refused) return z4::kStatusRefused;
    if (request.classes.empty()) noteEarlierParts(parts, out);
  } else {
    file->write(po);
    const z4::Check checked = z4::checkedWrite(file->finish(), output, {});
    out << checked.report();
    if (!checked.ok()) return z4::kStatusRefused;
  }
  out << counted(messages, "message", "messages") << " of " << counted(classes, "class", "classes")
      << (quotes.files == 0 ? "" : " and " + counted(quotes.files, "quote file", "quote files"))
      << " written to " << written
      << (split ? " (" + counted(parts.files, "PO file", "PO files") + ")" : "") << ".\n";
  return refused ? z4::kStatusRefused : z4::kStatusDone;
}

}  // namespace z4po
