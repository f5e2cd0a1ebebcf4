// z4po import: the translations of a PO file into the listings, message by
// message; a listing is rewritten whole, or not at all. A message names its
// string by its class and msgid (msgctxt "0044", or "0044#2" for the second
// string with that text), by an older export's address ("0044:0085"), or,
// in a file a tool left without msgctxt, by its #: reference (0044.txt:5).
//
// A broken file must change nothing, so a first pass checks it all
// (po_survey), reading it a piece at a time, and keeps the messages of the
// classes while they fit in the memory import may take; a larger file is
// read a second time, each class imported as soon as its last message is
// read.
#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <set>
#include <unordered_map>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "apply_translations.h"
#include "class_texts.h"
#include "cli/command_line.h"
#include "cli/game_files.h"
#include "format/index_file.h"
#include "message_places.h"
#include "po_lines.h"
#include "po_parts.h"
#include "po_reader.h"
#include "po_survey.h"
#include "po_tool.h"
#include "quote_texts.h"
#include "support/file_io.h"
#include "support/file_places.h"
#include "support/names.h"
#include "support/numbers.h"
#include "support/ordered_work.h"
#include "support/read_order.h"

namespace z4po {

namespace {

struct ImportTally {
  std::array<std::size_t, 5> messages{};  // by Fate
  std::size_t listingsWritten = 0;
  std::size_t listingsUnchanged = 0;

  void count(Fate fate, std::size_t n = 1) { messages[static_cast<std::size_t>(fate)] += n; }
  std::size_t of(Fate fate) const { return messages[static_cast<std::size_t>(fate)]; }
};

// The messages of a class, gathered as the second pass reads them. Their
// texts go into one buffer, which moves as it grows: the messages take
// views of it once all of them are read.
struct PendingClass {
  std::int32_t number = 0;
  std::size_t expected = 0;  // as the first pass counted them
  std::vector<Placed> placed;
  // What `placed` points to once bound. A message its references give more
  // than one class has a copy in each.
  std::vector<PoMessage> held;
  std::string texts;                              // the id and str of each, one after the other
  std::vector<std::array<std::size_t, 3>> spans;  // where each id starts, its str starts and ends
  // The messages of the survey, when it held them: the class's are bound
  // from there.
  const HeldMessages* fromHeld = nullptr;

  bool complete() const { return placed.size() >= expected; }
  void hold(const PoMessage& message, const Placed& place) {
    if (placed.empty()) {
      placed.reserve(expected);
      held.reserve(expected);
      spans.reserve(expected);
    }
    const std::size_t idAt = texts.size();
    texts += message.id;
    const std::size_t strAt = texts.size();
    texts += message.str;
    spans.push_back({idAt, strAt, texts.size()});
    PoMessage& copy = held.emplace_back(message);
    copy.id = {};
    copy.str = {};
    placed.push_back(place);
  }
  // Points the messages to their texts and the places to their messages.
  void bind() {
    if (fromHeld != nullptr) {
      fromHeld->bind(number, held, placed);
      return;
    }
    const std::string_view all(texts);
    for (std::size_t i = 0; i < held.size(); ++i) {
      const auto& [idAt, strAt, end] = spans[i];
      held[i].id = all.substr(idAt, strAt - idAt);
      held[i].str = all.substr(strAt, end - strAt);
      placed[i].message = &held[i];
    }
  }
};

// A class once read and judged, all but the writing of its listing.
struct PreparedClass {
  std::int32_t number = 0;
  std::string report;  // what reading and judging it printed
  ImportTally tally;   // its messages but those of the listing to write
  std::string listingName;
  std::optional<std::string> listing;  // the new listing, when one is to be written
  std::string earlierListing;          // the bytes of the listing it replaces
  std::size_t toWrite = 0;             // the messages that the new listing carries
};

// Reads the class `className` and judges the messages of `pending` against
// it. Pure but for the reading: it prints nothing and writes nothing.
PreparedClass prepareClass(const PendingClass& pending, const std::string& className,
                           const std::string& poName, const GameTables& tables) {
  PreparedClass prepared;
  prepared.number = pending.number;
  prepared.listingName = z4::listingNameOfClass(className).value_or(className);
  const std::vector<Placed>& messages = pending.placed;
  const std::string number = z4::hex(pending.number);
  const auto notImported = [&](const std::string& why) {
    prepared.report += poPlaceOf(poName, messages, "error") + "class " + number + ": " + why + "\n";
    prepared.tally.count(Fate::kRefused, messages.size());
  };
  if (pending.number < 2) {
    notImported("z4calc -a and z4comp -a do not rebuild classes 0000 and 0001, so " +
                std::string(messages.size() == 1 ? "this message is" : "these messages are") +
                " not imported. To translate class " + number + ", edit " + number +
                ".txt by hand and build the class with z4calc -c " + number +
                ".txt -l and z4comp " + number + ".txt.new.");
    return prepared;
  }
  z4::Outcome<ClassTexts> texts = readClass(className);
  prepared.report += texts.report();
  if (!texts.ok()) {
    notImported(messages.size() == 1 ? "the message of class " + number + " was not imported."
                                     : "the " + withThousands(messages.size()) +
                                           " messages of class " + number + " were not imported.");
    return prepared;
  }
  z4::Outcome<TranslatedClass> applied =
      applyTranslations(texts.value(), pending.number, messages, tables, poName);
  prepared.report += applied.report();
  // The fates of the messages count whether the class was refused or not.
  const TranslatedClass& fates = applied.valueEvenIfRefused();
  for (std::size_t fate = 0; fate < fates.messages.size(); ++fate) {
    prepared.tally.messages[fate] += fates.messages[fate];
  }
  if (!applied.ok() || !applied.value().listing) {
    ++prepared.tally.listingsUnchanged;
    return prepared;
  }
  prepared.listing = std::move(applied.value().listing);
  prepared.earlierListing = std::move(texts.value().listingBytes);
  prepared.toWrite = applied.value().toWrite;
  return prepared;
}

// Prints what the class's reading and judging said, and writes its listing
// or (with ImportMode::kCheck) says it would.
void commitClass(const PreparedClass& prepared, ImportMode mode, std::ostream& out,
                 ImportTally& tally) {
  out << prepared.report;
  for (std::size_t fate = 0; fate < tally.messages.size(); ++fate) {
    tally.messages[fate] += prepared.tally.messages[fate];
  }
  tally.listingsUnchanged += prepared.tally.listingsUnchanged;
  if (!prepared.listing) return;
  const std::string& listingName = prepared.listingName;
  const std::size_t written = prepared.toWrite;
  // A check has done all an import does but the write, and asks whether
  // the write would be taken.
  const bool check = mode == ImportMode::kCheck;
  const z4::Check checked =
      check ? z4::checkedWrite(wouldWrite(listingName), listingName, z4::kListingFileNaming)
            : z4::checkedWrite(z4::replaceFileKeepingEarlier(listingName, *prepared.listing,
                                                             prepared.earlierListing),
                               listingName, z4::kListingFileNaming);
  out << checked.report();
  if (checked.ok()) {
    out << (check ? "Would write " : "Imported ") << listingName << ".\n";
    tally.count(Fate::kWritten, written);
    ++tally.listingsWritten;
    return;
  }
  tally.count(Fate::kRefused, written);
  ++tally.listingsUnchanged;
}

// Whether two names of one file still name one file once it is written
// through one of them: a symbolic link, or one name in two cases; the
// rename of the write leaves a hard link's other name with the earlier file.
bool staysOneFile(const std::string& a, const std::string& b) {
  std::error_code error;
  return std::filesystem::is_symlink(std::filesystem::symlink_status(a, error)) ||
         std::filesystem::is_symlink(std::filesystem::symlink_status(b, error)) ||
         z4::lowerCase(a) == z4::lowerCase(b);
}

// Commits the classes of one shared listing: the listing is written once
// when they all make the same one; else none is, naming the classes.
void commitShared(std::vector<PreparedClass>& classes, ImportMode mode, std::ostream& out,
                  ImportTally& tally) {
  std::vector<PreparedClass*> writers;
  for (PreparedClass& c : classes) {
    if (c.listing) writers.push_back(&c);
  }
  const bool alike = writers.size() == classes.size() &&
                     std::all_of(writers.begin(), writers.end(), [&](const PreparedClass* c) {
                       return *c->listing == *writers[0]->listing;
                     });
  if (writers.empty() || alike) {
    for (PreparedClass& c : classes) {
      if (!writers.empty() && &c != writers[0] &&
          staysOneFile(c.listingName, writers[0]->listingName)) {
        // Its translations are those the first one writes.
        c.tally.count(Fate::kWritten, c.toWrite);
        ++c.tally.listingsUnchanged;
        c.listing.reset();
      }
      commitClass(c, mode, out, tally);
    }
    return;
  }
  std::string named;
  for (std::size_t i = 0; i < classes.size(); ++i) {
    if (i > 0) named += i + 1 == classes.size() ? " and " : ", ";
    named += classes[i].listingName + " of class " + z4::hex(classes[i].number);
  }
  out << "Error: " << named
      << " are one file (a link, or one name in two cases), and the translations of the "
         "classes would make it differently: it was left as it was, and the translations that "
         "would have changed it were refused; translate the classes alike, or give each class "
         "a listing file of its own (z4dec).\n";
  for (PreparedClass& c : classes) {
    c.tally.count(Fate::kRefused, c.toWrite);
    if (c.listing) ++c.tally.listingsUnchanged;
    c.listing.reset();
    commitClass(c, mode, out, tally);
  }
}

// A class to import, with the name its class file has in the folder.
struct ClassJob {
  PendingClass pending;
  std::string className;
};

// The class file of each class as the batch runs read it: the name
// index.txt gives it, else the folder's name for NNNN.cls in any case.
class ClassFiles {
 public:
  ClassFiles() {
    for (const z4::IndexName& item : z4::readIndexFile().names) {
      if (z4::skippedLineReport(item)) continue;
      if (const auto number = z4::classNumberOfClassName(item.name)) {
        byNumber_.emplace(*number, item.name);
      }
    }
  }
  std::string of(std::int32_t number) {
    if (const auto listed = byNumber_.find(number); listed != byNumber_.end()) {
      return listed->second;
    }
    const std::string wanted = z4::z4poClassFileOfClassNumber(number);
    const std::vector<std::string> found = folders_.namedAnyCase(wanted);
    return found.empty() ? wanted : found[0];
  }

 private:
  std::unordered_map<std::int32_t, std::string> byNumber_;
  z4::FolderNames folders_;
};

// What tells one file from another whatever names it: a symbolic link, a
// hard link or a name in another case; nothing for a file not there.
std::optional<std::string> fileIdentity(const std::string& name) {
#ifdef _WIN32
  std::error_code error;
  const std::filesystem::path file = std::filesystem::canonical(name, error);
  if (error) return std::nullopt;
  return z4::lowerCase(file.string());
#else
  struct stat status {};
  if (stat(name.c_str(), &status) != 0) return std::nullopt;
  return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
#endif
}

// The classes of the PO file whose listings are one file: their listings
// are held back until the last of them is prepared, and written only when
// they all make the same one.
class SharedListings {
 public:
  // `classes` by their class files, in the order of the file.
  explicit SharedListings(const std::vector<std::pair<std::int32_t, std::string>>& classes);
  bool empty() const { return groupOf_.empty(); }
  // The group of a class, when its listing is shared.
  std::optional<std::size_t> groupOf(std::int32_t number) const {
    const auto found = groupOf_.find(number);
    if (found == groupOf_.end()) return std::nullopt;
    return found->second;
  }
  // Holds the prepared class; all of its group once the last is there.
  std::vector<PreparedClass> hold(std::size_t group, PreparedClass prepared);

 private:
  std::unordered_map<std::int32_t, std::size_t> groupOf_;
  std::vector<std::size_t> sizes_;
  std::vector<std::vector<PreparedClass>> held_;
};

SharedListings::SharedListings(const std::vector<std::pair<std::int32_t, std::string>>& classes) {
  std::map<std::string, std::vector<std::int32_t>> byFile;
  for (const auto& [number, className] : classes) {
    const std::optional<std::string> listing = z4::listingNameOfClass(className);
    if (!listing) continue;
    if (const std::optional<std::string> identity = fileIdentity(*listing)) {
      byFile[*identity].push_back(number);
    }
  }
  for (const auto& [identity, numbers] : byFile) {
    if (numbers.size() < 2) continue;
    for (const std::int32_t number : numbers) groupOf_.emplace(number, sizes_.size());
    sizes_.push_back(numbers.size());
  }
  held_.resize(sizes_.size());
}

std::vector<PreparedClass> SharedListings::hold(std::size_t group, PreparedClass prepared) {
  held_[group].push_back(std::move(prepared));
  if (held_[group].size() < sizes_[group]) return {};
  return std::move(held_[group]);
}

// The last line of an import: what became of the messages and listings.
void printTally(const ImportTally& tally, ImportMode mode, std::ostream& out) {
  std::size_t total = 0;
  for (const std::size_t n : tally.messages) total += n;
  // A check counts what it would write, and calls nothing written.
  const char* const written = mode == ImportMode::kCheck ? " to write, " : " written, ";
  out << counted(total, "message", "messages") << ": " << withThousands(tally.of(Fate::kWritten))
      << written << withThousands(tally.of(Fate::kUnchanged)) << " unchanged, "
      << withThousands(tally.of(Fate::kUntranslated)) << " untranslated, "
      << withThousands(tally.of(Fate::kFuzzy)) << " fuzzy, "
      << withThousands(tally.of(Fate::kRefused)) << " refused; "
      << counted(tally.listingsWritten + tally.listingsUnchanged, "listing", "listings") << ": "
      << withThousands(tally.listingsWritten) << written << withThousands(tally.listingsUnchanged)
      << " unchanged\n";
}

// What an import of one PO file is given: the file, its first pass, the
// lines of messages refused already, and how it goes.
struct SurveyedFile {
  const std::string& poName;
  const PoSurvey& survey;
  const std::set<int>& refused;
};

// What every file of one run is imported with: read or worked out once.
struct ImportRun {
  const GameTables& tables;
  ClassFiles& classFiles;
  ImportMode mode;
  std::size_t threads;  // that prepare classes
};

// The classes of one file, each in the order the file first names it,
// imported once the classes before it are and all its messages are read:
// a file whose classes come one after the other holds one class at a time.
// Each class is prepared on its own, and committed (its report printed,
// its listing written) in the order of the file.
class ClassesOfFile {
 public:
  ClassesOfFile(const SurveyedFile& file, const ImportRun& run, std::ostream& out,
                ImportTally& tally);
  // Reads the file again, importing each class in its turn.
  void importAll();

 private:
  PreparedClass prepare(ClassJob& job) const;
  void commit(PreparedClass& prepared);
  // Imports the next classes while they have all their messages, or all
  // of them.
  void importReady(bool all);
  void take(const PoMessage& message, bool obsolete);

  const SurveyedFile& file_;
  const ImportRun& run_;
  std::ostream& out_;
  ImportTally& tally_;
  std::vector<PendingClass> pending_;
  std::unordered_map<std::int32_t, std::size_t> pendingAt_;
  std::vector<std::pair<std::int32_t, std::string>> classNames_;
  std::size_t next_ = 0;  // the first class not imported yet
  SharedListings shared_;
  z4::ReadOrder order_;
  MessagePlaces places_;  // of the message being read
  z4::OrderedWork<ClassJob, PreparedClass> work_;
};

std::vector<std::pair<std::int32_t, std::string>> classNamesOf(const PoSurvey& survey,
                                                               ClassFiles& classFiles) {
  std::vector<std::pair<std::int32_t, std::string>> names;
  names.reserve(survey.classes.size());
  for (const auto& c : survey.classes) names.emplace_back(c.first, classFiles.of(c.first));
  return names;
}

ClassesOfFile::ClassesOfFile(const SurveyedFile& file, const ImportRun& run, std::ostream& out,
                             ImportTally& tally)
    : file_(file),
      run_(run),
      out_(out),
      tally_(tally),
      pending_(file.survey.classes.size()),
      classNames_(classNamesOf(file.survey, run.classFiles)),
      shared_(classNames_),
      // A file of one class has nothing to overlap: a part of a split export.
      work_(
          file.survey.classes.size() < 2 ? 0 : run.threads, z4::kClassesHeld,
          [this](ClassJob& job) { return prepare(job); },
          [this](PreparedClass& prepared) { commit(prepared); }) {
  for (std::size_t i = 0; i < pending_.size(); ++i) {
    pending_[i].number = file.survey.classes[i].first;
    pending_[i].expected = file.survey.classes[i].second;
    pendingAt_.emplace(pending_[i].number, i);
  }
}

PreparedClass ClassesOfFile::prepare(ClassJob& job) const {
  // Bound where the job stays: its texts may be short enough to move with
  // the job itself.
  job.pending.bind();
  return prepareClass(job.pending, job.className, file_.poName, run_.tables);
}

void ClassesOfFile::commit(PreparedClass& prepared) {
  const std::optional<std::size_t> group = shared_.groupOf(prepared.number);
  if (!group) {
    commitClass(prepared, run_.mode, out_, tally_);
    return;
  }
  // What each class says comes in its turn; its listing waits for the
  // others of its file.
  out_ << prepared.report;
  prepared.report.clear();
  std::vector<PreparedClass> all = shared_.hold(*group, std::move(prepared));
  if (!all.empty()) commitShared(all, run_.mode, out_, tally_);
}

void ClassesOfFile::importReady(bool all) {
  while (next_ < pending_.size() && (all || pending_[next_].complete())) {
    // Taken out, so that its memory goes once it is imported (a string
    // assigned an empty one keeps its room).
    ClassJob job{std::move(pending_[next_]), classNames_[next_].second};
    const std::string listingName = *z4::listingNameOfClass(job.className);
    const bool inTurn = order_.inTurn({job.className, listingName});
    // A check writes nothing.
    if (run_.mode != ImportMode::kCheck) order_.writes({listingName});
    work_.submit(std::move(job), inTurn);
    ++next_;
  }
}

void ClassesOfFile::take(const PoMessage& message, bool obsolete) {
  if (obsolete || file_.refused.count(message.line) != 0) return;
  placesInto(message, file_.poName, places_);
  if (places_.inClasses.empty()) return;  // a quote file's, or refused already
  for (auto [number, placed] : places_.inClasses) {
    const auto at = pendingAt_.find(number);
    if (at == pendingAt_.end() || at->second < next_) continue;  // the file changed since
    pending_[at->second].hold(message, placed);
  }
  importReady(false);
}

void ClassesOfFile::importAll() {
  if (file_.survey.held) {
    // Each class has all its messages already.
    for (PendingClass& p : pending_) p.fromHeld = &*file_.survey.held;
  } else {
    PoReader reader(file_.poName,
                    [this](const PoMessage& message, bool obsolete) { take(message, obsolete); });
    reader.trustUtf8();
    readPoLines(file_.poName,
                [&reader](std::string_view text, int number) { return reader.line(text, number); });
    reader.end();
  }
  importReady(true);
  work_.finish();
}

// Imports the quote texts of a file, counting into `tally`.
void importQuotes(const SurveyedFile& file, const ImportRun& run, std::ostream& out,
                  ImportTally& tally) {
  std::vector<const PoMessage*> quoteMessages;  // of QUOTES.DAT and ECREDITS.DAT
  for (const auto& stored : file.survey.quotes) {
    if (file.refused.count(stored->message.line) == 0) quoteMessages.push_back(&stored->message);
  }
  const QuoteTally quotes =
      importQuoteMessages(quoteMessages, file.poName, run.tables.map, run.mode, out);
  tally.count(Fate::kWritten, quotes.written);
  tally.count(Fate::kUnchanged, quotes.unchanged);
  tally.count(Fate::kUntranslated, quotes.untranslated);
  tally.count(Fate::kFuzzy, quotes.fuzzy);
  tally.count(Fate::kRefused, quotes.refused);
}

// Imports the classes and quote texts of a file its first pass checked,
// counting into `tally`.
void importSurveyed(const SurveyedFile& file, const ImportRun& run, std::ostream& out,
                    ImportTally& tally) {
  out << file.survey.unplaced;
  tally.count(Fate::kRefused, file.survey.unplacedCount);
  ClassesOfFile(file, run, out, tally).importAll();
  importQuotes(file, run, out, tally);
}

// Takes the messages of `message` out of the counts of `survey`, whose
// file is `poName`: a message refused before its file is imported.
void takeBack(const PoMessage& message, const std::string& poName, PoSurvey& survey) {
  const MessagePlaces places = placesOf(message, poName);
  for (const auto& place : places.inClasses) {
    for (auto& [number, count] : survey.classes) {
      if (number == place.first && count > 0) --count;
    }
  }
  // A class left with no message is not read at all.
  survey.classes.erase(std::remove_if(survey.classes.begin(), survey.classes.end(),
                                      [](const auto& c) { return c.second == 0; }),
                       survey.classes.end());
}

// Refuses both messages of each string two files translate, naming both;
// their lines go into `refused`, by file.
void refuseRepeats(const std::vector<std::string>& files, std::vector<PoSurvey>& surveys,
                   std::vector<std::set<int>>& refused, std::ostream& out, ImportTally& tally) {
  std::vector<std::vector<std::pair<std::uint64_t, int>>> translated;
  translated.reserve(surveys.size());
  for (PoSurvey& survey : surveys) translated.push_back(std::move(survey.translated));
  for (const RepeatAcross& repeat : repeatsAcross(files, translated)) {
    const std::string& a = files[repeat.first.file];
    const std::string& b = files[repeat.second.file];
    out << poPlace(b, repeat.second.line, "error") << messageName(repeat.secondMessage->message)
        << ": " << a << ":" << repeat.first.line
        << " translates the same string; neither translation is imported: keep one of the "
           "two.\n";
    const std::pair<const PartMessage*, const StoredMessage*> both[] = {
        {&repeat.first, repeat.firstMessage.get()}, {&repeat.second, repeat.secondMessage.get()}};
    for (const auto& [part, message] : both) {
      if (!refused[part->file].insert(part->line).second) continue;
      takeBack(message->message, files[part->file], surveys[part->file]);
      tally.count(Fate::kRefused);
    }
  }
}

}  // namespace

int importFile(const std::string& poName, std::ostream& out, ImportMode mode, ClassTurns turns) {
  z4::Outcome<PoSurvey> survey = surveyPoFile(poName, SurveyHolds::kClassMessages);
  out << survey.report();
  if (!survey.ok()) return z4::kStatusRefused;
  const std::optional<GameTables> tables = loadGameTables(out);
  if (!tables) return z4::kStatusRefused;
  ImportTally tally;
  const std::set<int> none;
  ClassFiles classFiles;
  // From two cores threads pay: 0.34 s against 0.54 s on one thread.
  const std::size_t threads = turns == ClassTurns::kInTurn ? 0 : z4::workerThreads(4, 2);
  importSurveyed({poName, survey.value(), none}, {*tables, classFiles, mode, threads}, out, tally);
  printTally(tally, mode, out);
  return tally.of(Fate::kRefused) > 0 ? z4::kStatusRefused : z4::kStatusDone;
}

int importFiles(const std::vector<std::string>& names, std::ostream& out, ImportMode mode) {
  const z4::Outcome<std::vector<std::string>> listed = poFilesOf(names);
  out << listed.report();
  if (!listed.ok()) return z4::kStatusRefused;
  // A file that is not PO is refused whole, as it would be alone; the
  // others are imported.
  std::vector<std::string> files;
  std::vector<PoSurvey> surveys;
  std::vector<std::string> refusedFiles;
  for (const std::string& name : listed.value()) {
    z4::Outcome<PoSurvey> survey = surveyPoFile(name);
    out << survey.report();
    if (!survey.ok()) {
      refusedFiles.push_back(name);
      continue;
    }
    files.push_back(name);
    surveys.push_back(std::move(survey.value()));
  }
  const std::optional<GameTables> tables = loadGameTables(out);
  if (!tables) return z4::kStatusRefused;
  ImportTally tally;
  std::vector<std::set<int>> refused(files.size());
  refuseRepeats(files, surveys, refused, out, tally);
  // The index and the folder are read once for all the files.
  ClassFiles classFiles;
  const ImportRun run{*tables, classFiles, mode, z4::workerThreads(4, 2)};
  for (std::size_t i = 0; i < files.size(); ++i) {
    importSurveyed({files[i], surveys[i], refused[i]}, run, out, tally);
  }
  printTally(tally, mode, out);
  if (!refusedFiles.empty()) {
    out << "Error: " << counted(refusedFiles.size(), "PO file", "PO files") << " of "
        << withThousands(listed.value().size()) << " refused whole (";
    for (std::size_t i = 0; i < refusedFiles.size(); ++i) {
      out << (i == 0 ? "" : i + 1 == refusedFiles.size() ? " and " : ", ") << refusedFiles[i];
    }
    out << "): none of " << (refusedFiles.size() == 1 ? "its" : "their")
        << " messages was imported; mend " << (refusedFiles.size() == 1 ? "it" : "them")
        << " and import again.\n";
  }
  return tally.of(Fate::kRefused) > 0 || !refusedFiles.empty() ? z4::kStatusRefused
                                                               : z4::kStatusDone;
}

}  // namespace z4po
