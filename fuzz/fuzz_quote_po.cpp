// A text form of a quote file, of any size from 0 bytes, through the whole
// quote path: scrambled by the format's definition (quote_key.h, apart from
// the product), then z4q -x, z4q -c, z4po export of its texts and z4po
// import of their translations, each result predicted here:
// - z4q -x gives back the text form, and the texts are its pieces ended by
//   zero bytes (the last perhaps without its zero);
// - z4q -c of a text form without CR gives the quote file of its bytes with
//   each line feed a zero byte, an editor's final line feed after the last
//   zero left out;
// - export writes a message for each text that is not empty, referring to
//   its line; a text of plain words has its very words as the msgid;
// - with those translated to upper case, import writes the text form with
//   them in upper case, the other texts as they were (when no line feed of
//   the game's own texts would make z4q -c give other texts).
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "format/quote_file.h"
#include "po_tool.h"
#include "quote_key.h"
#include "quote_tool.h"
#include "scratch_folder.h"
#include "support/file_io.h"

namespace {

void require(bool holds) {
  if (!holds) std::abort();
}

std::vector<std::string> piecesEndedByZeros(std::string_view plain) {
  std::vector<std::string> texts(1);
  for (const char c : plain) {
    if (c == '\0') {
      texts.emplace_back();
    } else {
      texts.back() += c;
    }
  }
  if (texts.back().empty()) texts.pop_back();
  return texts;
}

// Letters, digits, spaces and a few marks, short enough for one PO line.
bool plainWords(const std::string& text) {
  if (text.empty() || text.size() > 60) return false;
  for (const char c : text) {
    if (!std::isalnum(static_cast<unsigned char>(c)) &&
        std::string_view(" .,!?").find(c) == std::string_view::npos) {
      return false;
    }
  }
  return true;
}

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string quoteOfTextWithoutCr(std::string plain) {
  if (plain.size() >= 2 && plain.substr(plain.size() - 2) == std::string("\0\n", 2)) {
    plain.pop_back();
  }
  for (char& c : plain) {
    if (c == '\n') c = '\0';
  }
  return z4test::xorWithQuoteKey(plain);
}

std::string read(const std::string& name) { return z4::readWholeFile(name).value_or("(none)"); }

void write(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

// The export's msgid of text `number` (from 1), as written on its line.
std::string msgidOf(const std::string& po, std::size_t number) {
  const std::string reference = "\n#: QUOTES.txt:" + std::to_string(number) + "\n";
  const std::size_t at = po.find(reference);
  require(at != std::string::npos);
  const std::size_t id = po.find("\nmsgid ", at);
  require(id != std::string::npos);
  return po.substr(id + 7, po.find('\n', id + 1) - id - 7);
}

// Every msgstr after a msgid of plain words set to that msgid in upper case.
std::string translated(const std::string& po) {
  std::istringstream lines(po);
  std::string out;
  std::string id;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("msgid \"", 0) == 0) id = line.substr(7, line.size() - 8);
    if (line == "msgstr \"\"" && plainWords(id)) line = "msgstr \"" + upper(id) + "\"";
    out += line + '\n';
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string plain(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> texts = piecesEndedByZeros(plain);
  require(z4::quoteTexts(plain) == texts);
  z4fuzz::InScratchFolder folder("fuzz_quote_po");
  std::ostringstream out;
  write("QUOTES.DAT", z4test::xorWithQuoteKey(plain));
  write("index.txt", "");
  require(z4q::runCommandLine({"-x", "QUOTES.DAT"}, out) == 0);
  require(read("QUOTES.txt") == plain);
  const bool noCr = plain.find('\r') == std::string::npos;
  require(z4q::runCommandLine({"-c", "QUOTES.txt"}, out) == 0);
  if (noCr) require(read("QUOTES.DAT.new") == quoteOfTextWithoutCr(plain));

  require(z4po::runCommandLine({"export", "-o", "fr.po"}, out) == 0);
  const std::string po = read("fr.po");
  std::size_t messages = 0;
  std::string intended;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) intended += '\0';
    intended += texts[i];
    if (texts[i].empty()) continue;
    ++messages;
    const std::string id = msgidOf(po, i + 1);
    if (plainWords(texts[i])) {
      require(id == "\"" + texts[i] + "\"");
      intended.replace(intended.size() - texts[i].size(), texts[i].size(), upper(texts[i]));
    }
  }
  if (!plain.empty() && plain.back() == '\0') intended += '\0';
  std::size_t references = 0;
  for (std::size_t at = po.find("\n#: QUOTES.txt:"); at != std::string::npos;
       at = po.find("\n#: QUOTES.txt:", at + 1)) {
    ++references;
  }
  require(references == messages);

  write("fr.po", translated(po));
  const int imported = z4po::runCommandLine({"import", "fr.po"}, out);
  if (plain.find('\n') == std::string::npos && noCr) {
    require(imported == 0);
    require(read("QUOTES.txt") == intended);
  }
  return 0;
}
