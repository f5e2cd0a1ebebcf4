// z4po export of two classes whose strings the fuzzer's bytes give (every
// byte but a line feed: backslashes, quotes, braces, control bytes, the
// charmap's letters, zeros, before which a listing carries the text), with
// their listings, index.txt and charmap.txt, in a
// scratch folder. The PO file is read back by a reader written from
// gettext's form (po_oracle.h) and must hold, after its header, one message
// for each string that has text, in index and address order: its context
// the class (NNNN, NNNN#2 for the second string with the same text, and so
// on), its msgid the text decoded by the codec's definition, its msgstr
// empty or, where the listing's text was edited, that text decoded, its
// reference the listing's line and an extracted comment NNNN:AAAA with the
// string's address, worked out here from the strings' lengths.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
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
#include "support/numbers.h"

namespace {

struct FuzzString {
  std::string bytes;   // in the class
  std::string listed;  // in the listing: its text, or a hand edit
  // What a listing carries of the string: the bytes before its first zero.
  std::string text() const { return bytes.substr(0, bytes.find('\0')); }
};

void writeFile(const std::string& name, std::string_view bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

// The class of a routine start and `strings`, and its listing, edited where
// a string's listed text differs.
std::pair<std::string, std::string> classAndListing(std::int32_t number,
                                                    const std::vector<FuzzString>& strings) {
  z4test::ClassBuilder builder;
  builder.routineStart();
  for (const FuzzString& s : strings) builder.string(s.bytes);
  const std::string bytes = builder.build();
  const std::string name = z4::hex(number) + ".cls";
  const auto scan = z4::scanClass(bytes, name);
  if (!scan.refusal.empty()) std::abort();
  z4::EntryTable entries = scan.value().entries;
  if (entries.size() != strings.size() + 1) std::abort();  // the fixture's own shape
  for (std::size_t i = 0; i < strings.size(); ++i) entries[i + 1].text = strings[i].listed;
  const auto listing = z4::formatDecompiledListing(entries, scan.value().classSize, name);
  if (!listing.refusal.empty()) std::abort();
  return {bytes, listing.value()};
}

std::string stringOf(z4fuzz::FuzzBytes& in) {
  std::string text;
  for (std::size_t n = in.next() % 12; n > 0; --n) {
    const std::uint8_t b = in.next();
    text += static_cast<char>(b == '\n' ? '\\' : b);
  }
  return text;
}

// The context of each string of a class, counted afresh from its texts;
// empty for a string without text.
std::vector<std::string> contextsOf(std::int32_t number, const std::vector<FuzzString>& strings) {
  const auto times = [&](const std::string& text) {
    std::size_t n = 0;
    for (const FuzzString& s : strings) n += s.text() == text ? 1 : 0;
    return n;
  };
  std::vector<std::string> contexts;
  for (std::size_t i = 0; i < strings.size(); ++i) {
    const std::string text = strings[i].text();
    std::string context = text.empty() ? "" : z4::hex(number);
    if (!text.empty() && times(text) > 1) {
      std::size_t from = 0;  // just past the text held once before it
      for (std::size_t k = i; k > 0 && from == 0; --k) {
        const std::string before = strings[k - 1].text();
        if (!before.empty() && times(before) == 1) {
          from = k;
          context += " after \"" + z4fuzz::decodedByTheMap(before) + "\"";
        }
      }
      std::size_t copy = 0;
      for (std::size_t j = from; j <= i; ++j) copy += strings[j].text() == text ? 1 : 0;
      context += " #" + std::to_string(copy);
    }
    contexts.push_back(context);
  }
  return contexts;
}

// The messages export must write for the classes, in order.
std::vector<z4fuzz::ReadPoMessage> expectedMessages(
    const std::vector<std::pair<std::int32_t, std::vector<FuzzString>>>& classes) {
  std::vector<z4fuzz::ReadPoMessage> messages;
  for (const auto& [number, strings] : classes) {
    const std::vector<std::string> contexts = contextsOf(number, strings);
    std::int64_t address = 0x82;  // after the routine start
    for (std::size_t i = 0; i < strings.size(); ++i) {
      const FuzzString& s = strings[i];
      const std::int64_t at = address;
      address += 4 + static_cast<std::int64_t>(s.bytes.size());
      const std::string text = s.text();
      if (text.empty()) continue;
      z4fuzz::ReadPoMessage m;
      m.hasContext = true;
      m.context = contexts[i];
      m.id = z4fuzz::decodedByTheMap(text);
      m.str = s.listed == text ? "" : z4fuzz::decodedByTheMap(s.listed);
      m.references = {z4::hex(number) + ".txt:" + std::to_string(i + 2)};
      m.extracted = {z4::hex(number) + ":" + z4::hex(at)};
      messages.push_back(m);
    }
  }
  return messages;
}

bool holds(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& l : lines) {
    if (l == line) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  z4fuzz::FuzzBytes in(data, size);
  std::vector<std::pair<std::int32_t, std::vector<FuzzString>>> classes{{0x44, {}}, {0x45, {}}};
  for (auto& [number, strings] : classes) {
    for (std::size_t n = 1 + in.next() % 8; n > 0; --n) {
      FuzzString s;
      s.bytes = stringOf(in);
      // A hand edit, in printable ASCII, which reads the same however the
      // listing is taken.
      s.listed = s.text();
      if (const std::uint8_t edit = in.next(); edit % 4 == 0) {
        s.listed = "Edit " + std::to_string(edit) + " \\ \"" + std::to_string(n) + "\"";
      }
      // A string again, for the contexts of repeated texts.
      if (!strings.empty() && in.next() % 4 == 0) s = strings[in.next() % strings.size()];
      strings.push_back(s);
    }
  }
  const z4fuzz::InScratchFolder folder("z4-fuzz-po-export");
  std::string index = "Texts\n-----\n";
  for (const auto& [number, strings] : classes) {
    const auto [bytes, listing] = classAndListing(number, strings);
    writeFile(z4::hex(number) + ".cls", bytes);
    writeFile(z4::hex(number) + ".txt", listing);
    index += z4::hex(number) + ".cls\n";
  }
  writeFile("index.txt", index);
  writeFile("charmap.txt", z4fuzz::kFuzzCharMap);
  std::ostringstream out;
  if (z4po::runCommandLine({"export", "-o", "fuzz.pot"}, out) != 0) {
    std::fputs(out.str().c_str(), stderr);  // what the export said, for the report
    std::abort();
  }
  const auto file = z4::readWholeFile("fuzz.pot");
  if (!file) std::abort();
  const auto read = z4fuzz::readPoByTheForm(*file);
  const std::vector<z4fuzz::ReadPoMessage> expected = expectedMessages(classes);
  if (!read || read->size() != expected.size() + 1 || !read->front().id.empty() ||
      read->front().hasContext) {
    std::abort();
  }
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const z4fuzz::ReadPoMessage& got = (*read)[i + 1];
    const z4fuzz::ReadPoMessage& want = expected[i];
    if (!got.hasContext || got.context != want.context || got.id != want.id ||
        got.str != want.str || got.references != want.references ||
        !holds(got.extracted, want.extracted[0]) || got.flags.find("fuzzy") != std::string::npos) {
      std::abort();
    }
  }
  return 0;
}
