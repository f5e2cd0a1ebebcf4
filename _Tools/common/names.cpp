/*
 * Works on names as text, without touching the disk. The searches start at fileNamePartStart but
 * return positions in the whole name, so a caller can cut the name with them directly.
 */
#include "names.h"

namespace z4 {

std::size_t fileNamePartStart(std::string_view name) {
  const std::size_t slash = name.find_last_of("/\\");
  return slash == std::string_view::npos ? 0 : slash + 1;
}

std::size_t findInFileNamePart(std::string_view name, std::string_view piece) {
  return name.find(piece, fileNamePartStart(name));
}

std::optional<std::int32_t> classNumberOfClassName(std::string_view name) {
  const std::size_t start = fileNamePartStart(name);
  const std::size_t dot = findInFileNamePartAnyCase(name, ".cls");
  // The search starts at start, so the subtraction cannot wrap. 44.cls is refused for having two
  // characters before the dot.
  if (dot == std::string_view::npos || dot - start < 4) return std::nullopt;
  std::int32_t number = 0;
  // 0044.cls runs 0, 0, 4, then 4 * 16 + 4 = 0x44. In ab0044.cls only the last four characters
  // count.
  for (std::size_t i = dot - 4; i < dot; ++i) {
    const char c = name[i];
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return std::nullopt;
    number = number * 16 + digit;
  }
  return number;
}

std::string lowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

std::size_t findInFileNamePartAnyCase(std::string_view name, std::string_view piece) {
  // Positions in the lower-case copy fit the original because lowerCase keeps the length.
  return lowerCase(name).find(piece, fileNamePartStart(name));
}

std::string inCaseOf(std::string_view piece, std::string_view replaced) {
  // Without this flag a text with no letters, such as 123, would pass as all upper case.
  bool anyLetter = false;
  bool allUpper = true;
  for (char c : replaced) {
    const bool lower = c >= 'a' && c <= 'z';
    const bool upper = c >= 'A' && c <= 'Z';
    anyLetter = anyLetter || lower || upper;
    allUpper = allUpper && !lower;
  }
  std::string result = lowerCase(piece);
  if (anyLetter && allUpper) {
    for (char& c : result) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return result;
}

bool hasFolderOrDrivePart(std::string_view name) {
  // The ':' catches C:0044.cls, which has no slash.
  return name.find_first_of("/\\:") != std::string_view::npos;
}

std::string nameWithoutPieceMessage(std::string_view kind, std::string_view name,
                                    std::string_view piece) {
  return "Error: " + std::string(kind) + " name " + std::string(name) + " has no " +
         std::string(piece) + " in it; nothing written.\n";
}

}  // namespace z4
