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
  return std::none_of(text.begin(), text.end(),
                      [&](char c) { return changed[static_cast<std::uint8_t>(c)] != 0; });
}

// The listing line of each string of a class, the strings asked for in
// the order they come, by address. A listing mostly keeps its lines in that
// order too, and then one walk along them finds every string: a search for
// each took 6% of an export's time (perf). A listing whose lines a person
// moved is searched.
class LineOfString {
 public:
  explicit LineOfString(const std::vector<z4::ListedLine>& lines) : lines_(lines) {
    const auto byAddress = [](const z4::ListedLine& a, const z4::ListedLine& b) {
      return a.address < b.address;
    };
    if (!std::is_sorted(lines.begin(), lines.end(), byAddress)) searched_.emplace(lines);
  }

  // The index of the first line of the address, as ByAddress gives it.
  std::optional<std::size_t> find(std::int32_t address) {
    if (searched_) return searched_->find(address);
    // The lines before `at_` come before the address asked last.
    if (at_ > 0 && lines_[at_ - 1].address >= address) at_ = 0;
    while (at_ < lines_.size() && lines_[at_].address < address) ++at_;
    if (at_ < lines_.size() && lines_[at_].address == address) return at_;
    return std::nullopt;
  }

 private:
  const std::vector<z4::ListedLine>& lines_;
  std::optional<ByAddress> searched_;
  std::size_t at_ = 0;
};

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

// The messages of one class, made one string at a time in buffers kept
// from one message to the next.
class ClassMessages {
 public:
  ClassMessages(const ClassTexts& texts, std::int32_t number, std::string_view description,
                const ExportTables& with);

  // Appends the message of the string `n` (which has a text) to `done`.
  void append(std::size_t n, ExportedClass& done);

 private:
  // The #. comments of a message and its #: reference (when its listing
  // line is a string's): the class's description in index.txt, the
  // original length, the escapes of the msgid (bytes with no character are
  // the game's control codes, which a translation keeps), the class and
  // address of the string.
  void appendComments(const z4::ScannedString& string, std::optional<std::size_t> line,
                      std::string& po) const;
  // The msgstr: the text of its listing line as the game will get it, when
  // that differs from the class's; empty otherwise.
  std::string_view translationOf(const z4::ScannedString& string, std::optional<std::size_t> line,
                                 ExportedClass& done);
  // Makes the msgctxt of the string `n`: the class, and for a repeated
  // text its identity.
  void setContext(std::size_t n);

  const ClassTexts& texts_;
  const ExportTables& with_;
  const std::string classHex_;  // the class's part of each context and address
  std::string commentStart_;    // what each message starts with, up to the length
  LineOfString lineOf_;
  std::vector<TextIdentity> identities_;
  PoMessage message_;     // each message in turn
  std::string quotedId_;  // its msgid as it goes between its quotes
  std::string escapes_;   // the bytes of the msgid's escapes
  std::string str_;
  std::string anchor_;
};

ClassMessages::ClassMessages(const ClassTexts& texts, std::int32_t number,
                             std::string_view description, const ExportTables& with)
    : texts_(texts), with_(with), classHex_(z4::hex(number)), lineOf_(texts.lines) {
  if (!description.empty()) {
    commentStart_ += "\n#. class: ";
    commentStart_ += description;
  }
  commentStart_ += "\n#. original length ";
  std::vector<std::string_view> classTexts;
  classTexts.reserve(texts.strings.size());
  for (const z4::ScannedString& e : texts.strings) classTexts.push_back(e.text);
  identities_ = identitiesOf(classTexts);
  message_.hasContext = true;
}

void ClassMessages::append(std::size_t n, ExportedClass& done) {
  const z4::ScannedString& string = texts_.strings[n];
  std::optional<std::size_t> line = lineOf_.find(string.address);
  if (line && texts_.lines[*line].type != z4::kString) line.reset();
  quotedId_.clear();
  escapes_.clear();
  with_.exported.append(string.text, quotedId_, escapes_);
  appendComments(string, line, done.po);
  message_.str = translationOf(string, line, done);
  setContext(n);
  appendPoMessageWithQuotedId(done.po, message_, quotedId_);
  ++done.messages;
}

void ClassMessages::appendComments(const z4::ScannedString& string, std::optional<std::size_t> line,
                                   std::string& po) const {
  po += commentStart_;
  appendDecimal(po, static_cast<std::size_t>(string.statedLength));
  static constexpr char kDigits[] = "0123456789ABCDEF";
  bool first = true;
  for (const char c : escapes_) {
    const auto byte = static_cast<std::uint8_t>(c);
    po += first ? "\n#. escapes (control bytes of the game): {x" : " {x";
    po += kDigits[byte >> 4];
    po += kDigits[byte & 15];
    po += '}';
    first = false;
  }
  po += "\n#. ";
  po += classHex_;
  po += ':';
  z4::appendHex(po, string.address);
  if (line) {
    po += "\n#: ";
    po += texts_.listingName;
    po += ':';
    appendDecimal(po, *line + 1);
  }
  po += '\n';
}

std::string_view ClassMessages::translationOf(const z4::ScannedString& string,
                                              std::optional<std::size_t> line,
                                              ExportedClass& done) {
  // A listing edited by hand carries its translation over, as the game
  // will get it: through table.txt, or charmap.txt for a listing saved as
  // UTF-8. A text the listing keeps as the class has it goes to the game
  // as it is when table.txt changes none of its bytes: nothing to carry.
  if (!line) return {};
  const std::string_view edited = texts_.lines[*line].textIn(texts_.listingBytes);
  if (edited == string.text && leavesAsIs(with_.changed, string.text)) return {};
  const z4::Outcome<std::string> shipped =
      z4::gameBytesOfText(edited, string.text, with_.tables.table, with_.tables.charmap());
  if (!shipped.ok()) {
    done.report += "Error: " + texts_.listingName + " line " + std::to_string(*line + 1) + ": " +
                   shipped.refusal + "; its message is exported untranslated.\n";
    done.refused = true;
    return {};
  }
  if (shipped.value() == string.text) return {};
  decodeTextInto(shipped.value(), with_.tables.map, str_);
  return str_;
}

void ClassMessages::setContext(std::size_t n) {
  message_.context.assign(classHex_);
  const TextIdentity& identity = identities_[n];
  if (!identity.repeated) return;
  anchor_.clear();
  if (identity.anchor) {
    decodeTextInto(texts_.strings[*identity.anchor].text, with_.tables.map, anchor_);
  }
  appendIdentity(message_.context, identity, anchor_);
}

// Reads the class `item` names and writes its messages. Pure but for the
// reading: the caller prints the report and writes the messages.
ExportedClass exportClass(const z4::IndexName& item, const ExportTables& with) {
  ExportedClass done;
  if (const auto report = z4::skippedLineReport(item)) {
    done.report = *report;
    return done;
  }
  const z4::Outcome<ClassTexts> read = readClass(item.name, ListingDetail::kLines);
  done.report = read.report();
  if (!read.ok()) {
    done.refused = !read.valueEvenIfRefused().missing;
    return done;
  }
  const ClassTexts& texts = read.value();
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
  done.po.reserve(texts.listingBytes.size() * 3);
  std::string description;
  decodeTextInto(item.description, with.tables.map, description);
  ClassMessages messages(texts, *number, description, with);
  for (std::size_t n = 0; n < texts.strings.size(); ++n) {
    if (!texts.strings[n].text.empty()) messages.append(n, done);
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

// Whether every class named is one of index.txt (by its name in any case)
// or a quote file; each that is not is named, and nothing is written.
bool namedAreListed(const std::vector<std::string>& named, const z4::IndexFile& index,
                    std::ostream& out) {
  if (named.empty()) return true;
  std::set<std::string> listed;
  std::string example = "0044.cls";
  for (const z4::IndexName& item : index.names) {
    if (item.hasFolderPart) continue;
    if (listed.empty()) example = item.name;
    listed.insert(z4::lowerCase(item.name));
  }
  bool unknown = false;
  for (const std::string& name : named) {
    if (listed.count(z4::lowerCase(name)) != 0 || quoteFileOfName(name)) continue;
    out << "Error: " << name << " is not a class of index.txt; name the classes as index.txt "
        << "lists them, such as " << example << ". Nothing written.\n";
    unknown = true;
  }
  return !unknown;
}

// Where the messages go as the classes come in the order of index.txt: the
// one PO file, written a piece at a time, or the parts of a split export;
// and the counts of the summary.
struct ExportOutput {
  SplitParts parts;
  std::optional<z4::StreamedFile> file;  // none in a split export
  std::string po;                        // the messages not written yet
  std::size_t messages = 0;
  std::size_t classes = 0;
  bool refused = false;

  // Takes the messages of the next class, and prints what reading it said.
  void take(const ExportedClass& done, std::ostream& out) {
    out << done.report;
    if (!file) {
      if (done.messages > 0) parts.write(done.part, done.po, out);
    } else {
      po += done.po;
    }
    messages += done.messages;
    classes += done.counted ? 1 : 0;
    refused = refused || done.refused;
    // Written in pieces: a write for each class cost a sixth of the run in
    // system calls (2,000 of them, bench/run.sh 0.17 s against 0.14 s on
    // one core).
    if (po.size() >= kPieceSize) {
      file->write(po);
      po.clear();
    }
  }
};

// Exports the classes of index.txt (those of `wanted` alone, by their names
// in lower case, when it is not empty) into `output`; the classes 0000 and
// 0001 it left out.
std::vector<std::string> exportClasses(const z4::IndexFile& index,
                                       const std::set<std::string>& wanted,
                                       const ExportTables& with, ExportOutput& output,
                                       std::ostream& out) {
  std::vector<std::string> leftOut;
  // Each class may be read on a worker thread, and its messages go into the
  // file in the order of index.txt. The file takes its name only at the
  // end, so the run writes nothing a class reads.
  z4::OrderedWork<const z4::IndexName*, ExportedClass> work(
      // From three cores threads pay: one worker on two cores gave 0.14 s
      // to 0.16 s against 0.14 s on one thread, two on three 0.07 s.
      z4::workerThreads(4, 3), z4::kClassesHeld,
      [&with](const z4::IndexName*& item) { return exportClass(*item, with); },
      [&](ExportedClass& done) { output.take(done, out); });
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
  return leftOut;
}

// Says that the classes 0000 and 0001 are left out of `written`, and how to
// translate them.
void noteLeftOut(const std::vector<std::string>& leftOut, const std::string& written,
                 std::ostream& out) {
  if (leftOut.empty()) return;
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

}  // namespace

int exportGame(const ExportRequest& request, std::ostream& out) {
  const std::optional<std::string> date = creationDate(out);
  if (!date) return z4::kStatusRefused;
  const std::optional<GameTables> tables = loadGameTables(out);
  if (!tables) return z4::kStatusRefused;
  const ExportedText exported(tables->map);
  const ChangedBytes changed = changedBytesOf(tables->table);
  const z4::BatchIndex batch = z4::openBatchIndex("Error opening index.txt for reading.\n", out);
  if (batch.status) return *batch.status;
  if (!namedAreListed(request.classes, batch.index, out)) return z4::kStatusRefused;
  std::set<std::string> wanted;
  for (const std::string& name : request.classes) wanted.insert(z4::lowerCase(name));
  const bool split = !request.splitFolder.empty();
  if (split && !makeFolder(request.splitFolder, out)) return z4::kStatusRefused;
  // The one file's name, or the folder of the parts.
  const std::string& written = split ? request.splitFolder : request.output;
  ExportOutput output{{request.splitFolder, poHeader({*date, request.language}), {}, 0, false},
                      std::nullopt,
                      {},
                      0,
                      0,
                      false};
  if (!split) {
    output.file.emplace(request.output);
    output.po = output.parts.header;
  }
  const std::vector<std::string> leftOut =
      exportClasses(batch.index, wanted, {*tables, exported, changed}, output, out);
  // The texts of the quote files follow those of the classes.
  const QuoteExport quotes = appendQuoteMessages(output.po, request.classes, tables->map, out);
  const std::size_t messages = output.messages + quotes.messages;
  const bool refused = output.refused || quotes.refused;
  SplitParts& parts = output.parts;
  if (split && quotes.messages > 0) parts.write(kQuotesPart, output.po, out);
  noteLeftOut(leftOut, written, out);
  if (split) {
    if (parts.refused) return z4::kStatusRefused;
    if (request.classes.empty()) noteEarlierParts(parts, out);
  } else {
    output.file->write(output.po);
    const z4::Check checked = z4::checkedWrite(output.file->finish(), request.output, {});
    out << checked.report();
    if (!checked.ok()) return z4::kStatusRefused;
  }
  out << counted(messages, "message", "messages") << " of "
      << counted(output.classes, "class", "classes")
      << (quotes.files == 0 ? "" : " and " + counted(quotes.files, "quote file", "quote files"))
      << " written to " << written
      << (split ? " (" + counted(parts.files, "PO file", "PO files") + ")" : "") << ".\n";
  return refused ? z4::kStatusRefused : z4::kStatusDone;
}

}  // namespace z4po
