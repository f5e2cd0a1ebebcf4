// z4po import of a PO file into a scratch folder holding two small classes
// (strings with backslashes among them) with their listings, charmap.txt and
// one class named in no file. The PO file is made from the fuzzer's bytes
// and written apart from z4po (po_oracle.h), its messages' contexts and
// msgids chosen among the classes' own; the outcome is worked out here,
// message by message, with the codec's definition of po_oracle.h: a message
// names a string by its context NNNN:AAAA, by NNNN or NNNN#n and its msgid
// (the n-th string of the class whose bytes the msgid encodes to; these
// classes repeat no text, so "NNNN after ..." and "NNNN #n" name none), or,
// without a context, by each #: reference NNNN.txt:L whose line's decoded
// text is the msgid (or is it with every backslash doubled, as csv2po
// leaves it: the msgstr's backslashes are then halved). A message with a
// context whose msgstr alone has every backslash doubled, as csv2po -t
// leaves it, is taken halved where that gives the msgid's, else refused.
// It is taken when it
// names a string of a class in the folder that no earlier message named,
// its msgid encodes into that string's bytes, and it is fuzzy, untranslated
// or its msgstr encodes into at most 8191 bytes. The listing of each class
// must hold the translation of each taken, translated message and be
// otherwise unchanged (a fuzzy, untranslated or refused message leaves its
// line as it was); a PO file the reader must refuse changes no listing. The
// exit status is 0 exactly when every message was taken.
//
// The fuzzer's bytes are also imported as a PO file themselves: one without
// a msgstr translates nothing, so it must leave every listing as it was.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "class_builder.h"
#include "format/class_listing.h"
#include "format/class_scan.h"
#include "format/listing.h"
#include "po_oracle.h"
#include "po_tool.h"
#include "scratch_folder.h"
#include "support/file_io.h"
#include "support/names.h"
#include "support/numbers.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kCharMap = z4fuzz::kFuzzCharMap;

struct GameClass {
  std::int32_t number = 0;
  std::string bytes;
  std::string listing;                          // as z4dec writes it
  z4::EntryTable entries;                       // the listing as read
  std::map<std::int32_t, std::string> strings;  // the class's strings by address
};

GameClass makeClass(std::int32_t number, const z4test::ClassBuilder& builder) {
  GameClass c;
  c.number = number;
  c.bytes = builder.build();
  const std::string name = z4::hex(number) + ".cls";
  const auto scan = z4::scanClass(c.bytes, name);
  const auto listing =
      z4::formatDecompiledListing(scan.value().entries, scan.value().classSize, name);
  if (!scan.refusal.empty() || !listing.refusal.empty()) std::abort();
  c.listing = listing.value();
  c.entries = z4::parseListing(c.listing, "fixture").value();
  for (const z4::ListingEntry& e : c.entries) {
    if (e.type == z4::kString) c.strings[e.address] = e.text;
  }
  return c;
}

const std::vector<GameClass>& game() {
  static const std::vector<GameClass> classes = [] {
    std::vector<GameClass> made;
    z4test::ClassBuilder door;
    door.routineStart().string("The door is locked.").jump52(0x0C).string("Caf\xE9");
    door.string("x{y").string("").call(0x44, 0x80).string("C:\\game\\save");
    made.push_back(makeClass(0x44, door));
    z4test::ClassBuilder coins;
    coins.string("Hello").string("\x80uro").routineStart().string("{x41}").string("a\\\\b \\n");
    made.push_back(makeClass(0x45, coins));
    return made;
  }();
  return classes;
}

// The class and address of a context "0044:0085": four hexadecimal digits,
// a colon, four more.
std::optional<std::pair<std::int32_t, std::int32_t>> contextOf(
    const z4fuzz::PoFixtureMessage& message) {
  const std::string& c = message.context;
  if (!message.hasContext || c.size() != 9 || c[4] != ':') return std::nullopt;
  std::int32_t parts[2] = {0, 0};
  for (std::size_t i = 0; i < 9; ++i) {
    if (i == 4) continue;
    const char d = c[i];
    int digit = -1;
    if (d >= '0' && d <= '9') digit = d - '0';
    if (d >= 'A' && d <= 'F') digit = d - 'A' + 10;
    if (d >= 'a' && d <= 'f') digit = d - 'a' + 10;
    if (digit < 0) return std::nullopt;
    parts[i / 5] = parts[i / 5] * 16 + digit;
  }
  return std::make_pair(parts[0], parts[1]);
}

// The class and listing line of a reference "0044.txt:5".
std::optional<std::pair<std::int32_t, std::size_t>> referenceOf(std::string_view r) {
  if (r.size() < 10 || r.size() > 15 || z4::lowerCase(r.substr(4, 5)) != ".txt:" || r[9] == '0') {
    return std::nullopt;
  }
  std::size_t line = 0;
  for (const char d : r.substr(9)) {
    if (d < '0' || d > '9') return std::nullopt;
    line = line * 10 + static_cast<std::size_t>(d - '0');
  }
  std::int32_t number = 0;
  for (const char d : r.substr(0, 4)) {
    const int digit = z4::hexDigitValue(d);
    if (digit < 0) return std::nullopt;
    number = number * 16 + digit;
  }
  return std::make_pair(number, line);
}

// A text with each pair of backslashes made one; nothing for a lone one.
std::optional<std::string> halved(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    if (text[i] != '\\') continue;
    if (i + 1 >= text.size() || text[i + 1] != '\\') return std::nullopt;
    ++i;
  }
  return out;
}

// The lengths of the runs of backslashes of a text, smallest first.
std::vector<std::size_t> backslashRuns(std::string_view text) {
  std::vector<std::size_t> runs;
  std::size_t run = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] == '\\') {
      ++run;
    } else if (run > 0) {
      runs.push_back(run);
      run = 0;
    }
  }
  std::sort(runs.begin(), runs.end());
  return runs;
}

// The msgstr import takes of a message that kept its context: csv2po -t
// doubles every backslash of it, which is undone where that gives the
// msgid's backslashes; nothing where doubled and undone they are neither.
std::optional<std::string> contextTranslation(const std::string& id, const std::string& str) {
  const std::optional<std::string> once = halved(str);
  if (!once || *once == str || backslashRuns(str) == backslashRuns(id)) return str;
  if (backslashRuns(*once) == backslashRuns(id)) return once;
  return std::nullopt;
}

// A message placed on a string: its class, the string's address, and the
// msgid and msgstr to take for it; refused there for its backslashes.
struct Placement {
  std::int32_t number;
  std::int32_t address;
  std::string id;
  std::string str;
  bool refused = false;
};

// A placement by context, with the msgstr import takes.
Placement byContext(std::int32_t number, std::int32_t address,
                    const z4fuzz::PoFixtureMessage& message) {
  Placement placed{number, address, std::string(message.id), std::string(message.str)};
  if (message.fuzzy) return placed;
  const std::optional<std::string> str = contextTranslation(placed.id, placed.str);
  placed.refused = !str;
  if (str) placed.str = *str;
  return placed;
}

// Where a message goes, by the three ways import finds a string; a
// placement with no address for a message that names none.
std::vector<Placement> placementsOf(const z4fuzz::PoFixtureMessage& message) {
  const std::string id(message.id);
  const std::string str(message.str);
  if (const auto context = contextOf(message)) {
    return {byContext(context->first, context->second, message)};
  }
  const std::string& c = message.context;
  const std::string& refs = message.references;
  bool echo = !refs.empty() && refs.find(' ') == std::string::npos && !c.empty() &&
              c.size() % refs.size() == 0;
  for (std::size_t at = 0; echo && at < c.size(); at += refs.size()) {
    echo = c.compare(at, refs.size(), refs) == 0;
  }
  if (message.hasContext && !echo) {
    // NNNN or NNNN#n: the n-th string of the class with the msgid as text.
    std::int32_t number = 0;
    bool good = c.size() >= 4;
    for (std::size_t i = 0; good && i < 4; ++i) {
      good = z4::hexDigitValue(c[i]) >= 0;
      if (good) number = number * 16 + z4::hexDigitValue(c[i]);
    }
    // "NNNN after \"TEXT\" #n" and "NNNN #n" name the copies of a text the
    // class holds more than once, and these classes hold none twice.
    if (good && c.size() > 4 && c[4] == ' ') return {{number, -1, id, str}};
    std::size_t copy = 1;
    if (good && c.size() > 4) {
      good = c[4] == '#' && c.size() > 5 && c.size() <= 11 && c[5] != '0';
      copy = 0;
      for (std::size_t i = 5; good && i < c.size(); ++i) {
        good = c[i] >= '0' && c[i] <= '9';
        copy = copy * 10 + static_cast<std::size_t>(c[i] - '0');
      }
      good = good && copy >= 2;
    }
    if (!good) return {{0, -1, id, str}};
    for (const GameClass& g : game()) {
      if (g.number != number) continue;
      for (const auto& [address, text] : g.strings) {
        // The msgid stands for the bytes it encodes to.
        const auto bytes = z4fuzz::encodedByTheMap(id);
        if (!text.empty() && bytes && *bytes == text && --copy == 0) {
          return {byContext(number, address, message)};
        }
      }
    }
    return {{number, -1, id, str}};
  }
  std::vector<Placement> placements;
  std::string_view rest = refs;
  if (rest.empty()) return {{0, -1, id, str}};
  while (!rest.empty()) {
    const std::size_t space = rest.find(' ');
    const auto reference = referenceOf(rest.substr(0, space));
    rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    if (!reference) return {{0, -1, id, str}};
    Placement placed{reference->first, -1, id, str};
    for (const GameClass& g : game()) {
      const std::size_t line = reference->second;
      if (g.number != placed.number || line > g.entries.size()) continue;
      const z4::ListingEntry& e = g.entries[line - 1];
      if (e.type != z4::kString) continue;
      const std::string decoded = z4fuzz::decodedByTheMap(e.text);
      const bool backslash = decoded.find('\\') != std::string::npos;
      if (decoded == id) {
        if (backslash || str.find("\\\\") == std::string::npos) placed.address = e.address;
      } else if (const auto once = halved(id); backslash && once && *once == decoded) {
        if (const auto strOnce = halved(str)) {
          placed = {placed.number, e.address, *once, *strOnce};
        }
      }
    }
    placements.push_back(placed);
  }
  return placements;
}

// The listing each class must have after the import, and whether every
// message is taken.
std::pair<std::map<std::int32_t, std::string>, bool> expectedOutcome(const z4fuzz::PoFixture& po) {
  bool everyTaken = true;
  std::map<std::int32_t, std::map<std::int32_t, std::string>> textsOf;
  std::map<std::int32_t, std::map<std::int32_t, bool>> named;  // strings a message named
  for (const z4fuzz::PoFixtureMessage& message : po.messages) {
    for (const Placement& placed : placementsOf(message)) {
      const std::int32_t number = placed.number;
      const std::int32_t address = placed.address;
      const std::string* original = nullptr;
      for (const GameClass& c : game()) {
        const auto found = c.strings.find(address);
        if (c.number == number && found != c.strings.end()) original = &found->second;
      }
      // A second message naming the same string is refused.
      bool taken = original != nullptr && !named[number][address] && !placed.refused;
      if (original != nullptr) named[number][address] = true;
      if (taken) {
        // The fixture's texts are all UTF-8.
        const auto id = z4fuzz::encodedByTheMap(placed.id);
        taken = id && *id == *original;
      }
      if (taken && !message.fuzzy && !placed.str.empty()) {
        const auto encoded = z4fuzz::encodedByTheMap(placed.str);
        taken = encoded && encoded->size() <= 8191;
        if (taken) textsOf[number][address] = *encoded;
      }
      if (!taken) everyTaken = false;
    }
  }
  std::map<std::int32_t, std::string> listings;
  for (const GameClass& c : game()) {
    z4::EntryTable entries = c.entries;
    for (z4::ListingEntry& e : entries) {
      const auto text = textsOf[c.number].find(e.address);
      if (e.type != z4::kString || text == textsOf[c.number].end()) continue;
      e.text = text->second;
    }
    listings[c.number] = z4::formatListing(entries);
  }
  return {listings, everyTaken};
}

void writeFile(const std::string& name, std::string_view bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

std::string doubled(std::string_view text) {
  std::string out;
  for (const char c : text) out += c == '\\' ? "\\\\" : std::string(1, c);
  return out;
}

// What a fixture's messages are made of: the contexts and msgids they
// choose among (every string's NNNN:AAAA, the classes' NNNN and NNNN#n,
// the strings' decoded texts and these with their backslashes doubled),
// and a message for each way of naming each string (by its context, by its
// class and text, by its reference, and by its reference with the
// backslashes doubled as csv2po leaves them), and for a string with
// backslashes, its context with the msgstr's doubled as csv2po -t leaves
// them: once where undone they are the msgid's, once where they are not).
struct GameNames {
  std::vector<std::string> contexts{"0046:0080", "0045#2", "0044#3"};
  std::vector<std::string> ids;
  std::vector<z4fuzz::PoFixtureMessage> cases;
};

GameNames namesOfTheGame() {
  GameNames names;
  for (const GameClass& g : game()) {
    const std::string number = z4::hex(g.number);
    names.contexts.push_back(number);
    for (std::size_t line = 1; line <= g.entries.size(); ++line) {
      const z4::ListingEntry& e = g.entries[line - 1];
      if (e.type != z4::kString) continue;
      const std::string text = z4fuzz::decodedByTheMap(e.text);
      const std::string context = number + ":" + z4::hex(e.address);
      const std::string reference = number + ".txt:" + std::to_string(line);
      names.contexts.push_back(context);
      if (text.empty()) continue;
      names.ids.push_back(text);
      names.cases.push_back({true, context, text, "T\\ " + text, "", false});
      names.cases.push_back({true, number, text, text + " \xC3\xA9", "", false});
      names.cases.push_back({false, "", text, "R " + text, reference, false});
      if (text.find('\\') == std::string::npos) continue;
      names.ids.push_back(doubled(text));
      names.cases.push_back({false, "", doubled(text), doubled("D\\" + text), reference, false});
      names.cases.push_back({true, context, text, doubled(text + " T"), "", false});
      names.cases.push_back({true, number, text, doubled("T\\ " + text), "", false});
    }
  }
  return names;
}

// Imports `po` in a fresh folder with the game; the exit status.
int imported(std::string_view po) {
  for (const GameClass& c : game()) {
    writeFile(z4::hex(c.number) + ".cls", c.bytes);
    writeFile(z4::hex(c.number) + ".txt", c.listing);
  }
  writeFile("charmap.txt", kCharMap);
  writeFile("fuzz.po", po);
  std::ostringstream out;
  return z4po::runCommandLine({"import", "fuzz.po"}, out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const GameNames names = namesOfTheGame();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  {
    const z4fuzz::InScratchFolder folder("z4-fuzz-po-import");
    imported(input);
    for (const GameClass& c : game()) {
      if (input.find("msgstr") == std::string_view::npos &&
          z4::readWholeFile(z4::hex(c.number) + ".txt") != c.listing) {
        std::abort();
      }
    }
  }
  z4fuzz::FuzzBytes in(data, size);
  const z4fuzz::PoFixture po = z4fuzz::fuzzPoFile(in, names.contexts, names.ids, names.cases);
  const z4fuzz::InScratchFolder folder("z4-fuzz-po-import");
  const int status = imported(po.file);
  std::map<std::int32_t, std::string> expected;
  bool everyTaken = false;
  if (po.refused) {
    for (const GameClass& c : game()) expected[c.number] = c.listing;
  } else {
    std::tie(expected, everyTaken) = expectedOutcome(po);
  }
  if ((status == 0) != everyTaken) std::abort();
  for (const GameClass& c : game()) {
    if (z4::readWholeFile(z4::hex(c.number) + ".txt") != expected[c.number]) std::abort();
  }
  return 0;
}
