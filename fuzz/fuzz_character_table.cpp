// The character table on any table.txt, applied to a text of every byte
// value: the text keeps its length and gets no byte that a listing line
// cannot carry (00, 0A, 0D) that it did not hold. Where the file is plain
// (no byte-order mark, LF or CR LF line ends throughout, lines of one read
// each, every line long enough to hold a character starting with two
// hexadecimal digits), the table is worked out here from the format: a line
// "CC x" makes x stand for the byte CC, the earlier line for a character
// wins, a line of three characters or fewer and a code 00, 0A or 0D are
// skipped. Every byte of the text must then be what that table gives.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "format/character_table.h"

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The byte each character stands for (-1: itself), or nothing where the
// file is not plain.
std::optional<std::array<int, 256>> tableByTheFormat(std::string_view data) {
  if (data.substr(0, 3) == "\xEF\xBB\xBF") return std::nullopt;
  const bool crLf = data.find('\r') != std::string_view::npos;
  std::array<int, 256> codeOf;
  codeOf.fill(-1);
  while (!data.empty()) {
    const std::size_t end = data.find('\n');
    std::string_view line = data.substr(0, end);
    data = end == std::string_view::npos ? std::string_view() : data.substr(end + 1);
    if (crLf) {
      // Every line ends in CR LF, and no other CR is held.
      if (end == std::string_view::npos || line.empty() || line.back() != '\r') return std::nullopt;
      line.remove_suffix(1);
    }
    if (line.find('\r') != std::string_view::npos || line.size() > 254) return std::nullopt;
    if (line.size() <= 3) continue;
    const int high = hexValue(line[0]);
    const int low = hexValue(line[1]);
    if (high < 0 || low < 0) return std::nullopt;
    const int code = high * 16 + low;
    int& slot = codeOf[static_cast<std::uint8_t>(line[3])];
    if (code != 0x00 && code != 0x0A && code != 0x0D && slot < 0) slot = code;
  }
  return codeOf;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  const auto load = z4::parseCharacterTable(file);
  z4::ListingEntry entry;
  entry.type = z4::kString;
  for (int c = 1; c < 256; ++c) {
    if (c != '\n' && c != '\r') entry.text += static_cast<char>(c);
  }
  z4::EntryTable entries{entry};
  // Whatever of a refused table was read applies too: no run may put a
  // forbidden byte in a text.
  entries = z4::applyCharacterTable(entries, load.valueEvenIfRefused());
  const std::string& text = entries[0].text;
  if (text.size() != entry.text.size() ||
      text.find_first_of(std::string_view("\0\n\r", 3)) != std::string::npos) {
    std::abort();
  }
  const auto expected = tableByTheFormat(file);
  if (!expected) return 0;
  if (!load.ok()) std::abort();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<std::uint8_t>(entry.text[i]);
    const int want = (*expected)[c] < 0 ? c : (*expected)[c];
    if (static_cast<std::uint8_t>(text[i]) != want) std::abort();
  }
  return 0;
}
