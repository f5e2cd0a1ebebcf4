// The index walk on any index.txt, against a walk written here from the
// format: lines end in LF, a CR right before it belonging to the line end;
// a line is read in pieces of 255 characters as a 256-character buffer
// reads it (the line end counting as one character of the line), each a
// line of its own; the first two pieces are the header; a blank piece
// (spaces, tabs, CRs) is skipped. The name is what stands before the first
// ';' without its trailing CRs, the description what follows without its
// blanks and CRs at either end. A name holding '/', '\' or ':' is no file
// of the folder; another is a repeat when an earlier one names the same
// class (by the four hexadecimal digits before its first ".cls", in any
// case, else by the name in lower case).
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "format/index_file.h"

namespace {

struct Piece {
  std::string_view text;
  int line;
};

std::vector<Piece> piecesOf(std::string_view data) {
  std::vector<Piece> pieces;
  int number = 0;
  while (!data.empty()) {
    const std::size_t end = data.find('\n');
    std::string_view line = data.substr(0, end);
    data = end == std::string_view::npos ? std::string_view() : data.substr(end + 1);
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    ++number;
    const std::size_t withEnd = line.size() + 1;
    for (std::size_t at = 0; at < withEnd; at += 255) {
      const std::size_t count = std::min<std::size_t>(255, withEnd - at);
      pieces.push_back({line.substr(at, at + count == withEnd ? count - 1 : count), number});
    }
  }
  return pieces;
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string classKey(std::string_view name) {
  const std::string low = lower(name);
  const std::size_t dot = low.find(".cls");
  if (dot != std::string::npos && dot >= 4 &&
      low.substr(dot - 4, 4).find_first_not_of("0123456789abcdef") == std::string::npos) {
    return "#" + std::to_string(std::stoi(low.substr(dot - 4, 4), nullptr, 16));
  }
  return low;
}

std::vector<z4::IndexName> namesByTheFormat(std::string_view data) {
  std::vector<z4::IndexName> names;
  std::set<std::string> taken;
  const std::vector<Piece> pieces = piecesOf(data);
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  for (std::size_t i = 2; i < pieces.size(); ++i) {
    const std::string_view text = pieces[i].text;
    std::size_t n = 0;
    while (n < text.size() && blank(text[n])) ++n;
    if (n == text.size()) continue;
    const std::size_t semicolon = text.find(';');
    std::string_view name = text.substr(0, semicolon);
    while (!name.empty() && name.back() == '\r') name.remove_suffix(1);
    std::string_view about;
    if (semicolon != std::string_view::npos) about = text.substr(semicolon + 1);
    while (!about.empty() && blank(about.front())) about.remove_prefix(1);
    while (!about.empty() && blank(about.back())) about.remove_suffix(1);
    z4::IndexName item{std::string(name), pieces[i].line,
                       name.find_first_of("/\\:") != std::string_view::npos, false,
                       std::string(about)};
    if (!item.hasFolderPart) item.repeated = !taken.insert(classKey(name)).second;
    names.push_back(item);
  }
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view index(reinterpret_cast<const char*>(data), size);
  const std::vector<z4::IndexName> names = z4::indexClassNames(index);
  // A byte-order mark is the reader's to take, which the walk here leaves.
  if (index.substr(0, 3) == "\xEF\xBB\xBF") return 0;
  const std::vector<z4::IndexName> expected = namesByTheFormat(index);
  if (names.size() != expected.size()) std::abort();
  for (std::size_t i = 0; i < names.size(); ++i) {
    const z4::IndexName& a = names[i];
    const z4::IndexName& b = expected[i];
    if (a.name != b.name || a.lineNumber != b.lineNumber || a.hasFolderPart != b.hasFolderPart ||
        a.repeated != b.repeated || a.description != b.description) {
      std::abort();
    }
  }
  return 0;
}
