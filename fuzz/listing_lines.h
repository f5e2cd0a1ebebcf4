// Listings and table.txt as the class-tool targets judge them, read from
// the line form the man pages give, apart from the product's reader and
// writer: each line by its columns (type, address, then the fields of its
// type), the texts of table.txt's "CC x" lines, and the rules that follow
// from them: which listing z4calc must take (z4dec's lines with only the
// texts of string lines changed), what its nnnn.txt.new then holds (the
// texts through table.txt, every other field the listing's type and
// address), and whether z4comp must take a nnnn.txt.new (its texts those
// z4calc makes of nnnn.txt as it is now).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/listing.h"

namespace z4fuzz {

inline constexpr int kStringType = 2;
inline constexpr std::size_t kLongestText = 8191;

// The lines of a text file without their line ends (LF, or CR LF when every
// line has one); nothing when the last line has no line end.
inline std::optional<std::vector<std::string_view>> linesOf(std::string_view text) {
  if (!text.empty() && text.back() != '\n') return std::nullopt;
  std::vector<std::string_view> lines;
  bool everyCr = true;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    everyCr = everyCr && !lines.back().empty() && lines.back().back() == '\r';
    at = end + 1;
  }
  if (everyCr) {
    for (auto& line : lines) line.remove_suffix(1);
  }
  return lines;
}

// Four hexadecimal digits at `at`, upper case as the tools write them.
inline std::optional<std::int32_t> hexField(std::string_view line, std::size_t at) {
  if (line.size() < at + 4) return std::nullopt;
  std::int32_t value = 0;
  for (const char c : line.substr(at, 4)) {
    const bool digit = c >= '0' && c <= '9';
    if (!digit && !(c >= 'A' && c <= 'F')) return std::nullopt;
    value = value * 16 + (digit ? c - '0' : c - 'A' + 10);
  }
  return value;
}

// One line in the form of its type, or nothing:
//   01|AAAA|RRRR  02|AAAA|LLLL|text  03|AAAA|OOOO (04, 08, 09, 10 alike)
//   05|AAAA|CCCC:RRRR (06 alike)     07|AAAA|CCCC:RRRR|SSSS
inline std::optional<z4::ListingEntry> readListingLine(std::string_view line) {
  if (line.size() < 12 || line[2] != '|' || line[7] != '|' || line[0] < '0' || line[0] > '1' ||
      line[1] < '0' || line[1] > '9') {
    return std::nullopt;
  }
  z4::ListingEntry e;
  e.type = (line[0] - '0') * 10 + (line[1] - '0');
  const auto address = hexField(line, 3);
  const auto first = hexField(line, 8);
  if (!address || !first) return std::nullopt;
  e.address = *address;
  const auto second = [&](std::size_t size) {
    const auto value = hexField(line, 13);
    if (line.size() != size || line[12] != ':' || !value) return false;
    e.classNumber = *first;
    e.routine = *value;
    return true;
  };
  switch (e.type) {
    case 1:
      e.routine = *first;
      return line.size() == 12 ? std::optional(e) : std::nullopt;
    case kStringType:
      if (line.size() < 13 || line[12] != '|') return std::nullopt;
      e.length = *first;
      e.text = std::string(line.substr(13));
      return e;
    case 3:
    case 4:
    case 8:
    case 9:
    case 10:
      e.offset = *first;
      return line.size() == 12 ? std::optional(e) : std::nullopt;
    case 5:
    case 6:
      return second(17) ? std::optional(e) : std::nullopt;
    case 7: {
      const auto span = hexField(line, 18);
      if (!second(22) || line[17] != '|' || !span) return std::nullopt;
      e.span = *span;
      return e;
    }
    default:
      return std::nullopt;
  }
}

// The whole listing, or nothing when a line is not in its form.
inline std::optional<z4::EntryTable> readListingLines(std::string_view text) {
  const auto lines = linesOf(text);
  if (!lines) return std::nullopt;
  z4::EntryTable entries;
  for (const std::string_view line : *lines) {
    auto entry = readListingLine(line);
    if (!entry) return std::nullopt;
    entries.push_back(std::move(*entry));
  }
  return entries;
}

// table.txt: a line "CC x" makes the character x typed in a text stand for
// the byte CC; the first line for a character wins, and a line that would
// put 00, 0A or 0D into a text is skipped.
using CharacterTable = std::map<char, char>;

inline CharacterTable readTable(std::string_view text) {
  CharacterTable table;
  const auto hexDigit = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') return (c | 0x20) - 'a' + 10;
    return -1;
  };
  for (const std::string_view line : linesOf(text).value_or(std::vector<std::string_view>{})) {
    if (line.size() < 4 || hexDigit(line[0]) < 0 || hexDigit(line[1]) < 0) continue;
    const int byte = hexDigit(line[0]) * 16 + hexDigit(line[1]);
    if (byte == 0 || byte == 0x0A || byte == 0x0D) continue;
    table.emplace(line[3], static_cast<char>(byte));
  }
  return table;
}

inline std::string throughTable(std::string text, const CharacterTable& table) {
  for (char& c : text) {
    if (const auto it = table.find(c); it != table.end()) c = it->second;
  }
  return text;
}

// Whether a text reads as UTF-8 with a character of two to four bytes that
// the class's own text of the string does not hold: one z4calc takes for a
// text an editor saved as UTF-8, and may refuse without a charmap.txt.
inline bool mayReadAsUtf8(std::string_view text, std::string_view own) {
  bool newCharacter = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) continue;
    const std::size_t more = lead > 0xF4    ? 0
                             : lead >= 0xF0 ? 3
                             : lead >= 0xE0 ? 2
                             : lead >= 0xC2 ? 1
                                            : 0;
    if (more == 0 || i + more >= text.size()) return false;
    for (std::size_t k = 1; k <= more; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    newCharacter = newCharacter || own.find(text.substr(i, more + 1)) == std::string_view::npos;
    i += more;
  }
  return newCharacter;
}

// Whether z4calc must take the listing: it reads, and each of its lines is
// the line z4dec wrote, or a string line of the same type, address and
// stated length whose new text a listing can carry and that does not read
// as UTF-8. Nothing when it may refuse it.
inline bool listingIsClean(std::string_view listing, std::string_view decompiled) {
  const auto lines = linesOf(listing);
  const auto original = linesOf(decompiled);
  if (!lines || !original || lines->size() != original->size()) return false;
  for (std::size_t i = 0; i < lines->size(); ++i) {
    const std::string_view line = (*lines)[i];
    const std::string_view was = (*original)[i];
    if (line == was) continue;
    const bool stringLine = was.substr(0, 3) == "02|" && was.size() >= 13;
    if (!stringLine || line.substr(0, 13) != was.substr(0, 13)) return false;
    const std::string_view text = line.substr(13);
    if (text.size() > kLongestText || text.find('\r') != std::string_view::npos ||
        mayReadAsUtf8(text, was.substr(13))) {
      return false;
    }
  }
  return true;
}

// The texts of the string lines by address.
inline std::map<std::int32_t, std::string> stringTexts(const z4::EntryTable& entries) {
  std::map<std::int32_t, std::string> texts;
  for (const z4::ListingEntry& e : entries) {
    if (e.type == kStringType) texts[e.address] = e.text;
  }
  return texts;
}

// Whether `recalculated` holds what z4calc makes of `listing`: the same
// lines by type and address, each string with its stated length and its
// text through the table. Why not, empty when it does.
inline std::string recalculatedFault(std::string_view listing, std::string_view recalculated,
                                     const CharacterTable& table) {
  const auto from = readListingLines(listing);
  const auto made = readListingLines(recalculated);
  if (!from || !made) return "a listing does not read by its line form";
  if (from->size() != made->size()) return "the recalculated listing has other lines";
  for (std::size_t i = 0; i < from->size(); ++i) {
    const z4::ListingEntry& a = (*from)[i];
    const z4::ListingEntry& b = (*made)[i];
    if (a.type != b.type || a.address != b.address) return "line " + std::to_string(i + 1);
    if (a.type == kStringType && (a.length != b.length || throughTable(a.text, table) != b.text)) {
      return "the string of line " + std::to_string(i + 1);
    }
  }
  return "";
}

// Whether z4comp must take the recalculated listing: it reads, and its
// texts are those z4calc makes of the listing beside it as it is now.
inline bool recalculationIsCurrent(std::string_view listing, std::string_view recalculated,
                                   const CharacterTable& table) {
  const auto from = readListingLines(listing);
  const auto made = readListingLines(recalculated);
  if (!from || !made) return false;
  auto texts = stringTexts(*from);
  for (auto& [address, text] : texts) text = throughTable(text, table);
  return texts == stringTexts(*made);
}

}  // namespace z4fuzz
