/*
 * Derives one file name from another by pure text work, without touching the disk. Most rules find
 * the start of the file-name part, look there for a piece such as ".cls" in any case, and cut or
 * replace at that position, giving nullopt or a fallback when the piece is absent. The per-tool
 * functions at the end of each chain are built from the general ones, so a change to the search or
 * to the case rule reaches them too. Backup names are built and taken apart here as a pair that
 * must stay in step.
 */
#include "support/names.h"

#include <utility>

#include "support/numbers.h"

namespace z4 {

std::size_t fileNamePartStart(std::string_view name) {
  const std::size_t slash = name.find_last_of("/\\");
  // A name ending in a separator gives name.size(), which substr still accepts, so its file-name
  // part is empty.
  return slash == std::string_view::npos ? 0 : slash + 1;
}

std::string fileNamePartOf(std::string_view name) {
  return std::string(name.substr(fileNamePartStart(name)));
}

std::size_t findInFileNamePart(std::string_view name, std::string_view piece) {
  // The position counts from the start of the whole name, not of the file-name part, so callers
  // can cut `name` with it directly.
  return name.find(piece, fileNamePartStart(name));
}

std::optional<std::int32_t> classNumberOfClassName(std::string_view name) {
  const std::size_t start = fileNamePartStart(name);
  const std::size_t dot = findInFileNamePartAnyCase(name, ".cls");
  // The search began at `start`, so `dot` is never below it and the unsigned difference cannot
  // wrap.
  if (dot == std::string_view::npos || dot - start < 4) return std::nullopt;
  std::int32_t number = 0;
  // Only the four characters right before the dot count, whatever precedes them. For "0044" the
  // value runs 0, 0, 4, then 4 * 16 + 4 = 68, which is 0x44; four digits give at most 0xFFFF.
  for (std::size_t i = dot - 4; i < dot; ++i) {
    const int digit = hexDigitValue(name[i]);
    if (digit < 0) return std::nullopt;
    number = number * 16 + digit;
  }
  return number;
}

std::string lowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    // Testing the ASCII range keeps the result independent of the locale. The length never
    // changes, so a position found in the lowered copy is valid in the original.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

std::size_t findInFileNamePartAnyCase(std::string_view name, std::string_view piece) {
  return lowerCase(name).find(piece, fileNamePartStart(name));
}

std::string inCaseOf(std::string_view piece, std::string_view replaced) {
  bool anyLetter = false;
  bool allUpper = true;
  for (char c : replaced) {
    const bool lower = c >= 'a' && c <= 'z';
    const bool upper = c >= 'A' && c <= 'Z';
    anyLetter = anyLetter || lower || upper;
    allUpper = allUpper && !lower;
  }
  std::string result = lowerCase(piece);
  // Both flags are needed: `allUpper` stays true for text without letters, such as "123", and that
  // must give lower case.
  if (anyLetter && allUpper) {
    for (char& c : result) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return result;
}

std::optional<std::string> listingNameOfClass(std::string_view className) {
  const std::size_t dot = findInFileNamePartAnyCase(className, ".cls");
  if (dot == std::string_view::npos) return std::nullopt;
  std::string name(className);
  // Only the three letters after the dot change, and what follows stays: 0044.cls.bak becomes
  // 0044.txt.bak. classNameOfListing, by contrast, drops what follows.
  name.replace(dot + 1, 3, inCaseOf("txt", className.substr(dot + 1, 3)));
  return name;
}

std::optional<std::string> classNameOfListing(std::string_view listingName) {
  const std::size_t dot = findInFileNamePartAnyCase(listingName, ".txt");
  if (dot == std::string_view::npos) return std::nullopt;
  return std::string(listingName.substr(0, dot + 1)) +
         inCaseOf("cls", listingName.substr(dot + 1, 3));
}

std::string newFileNameOf(std::string_view name) { return std::string(name) + ".new"; }

std::string folderOf(std::string_view name) {
  const std::size_t start = fileNamePartStart(name);
  // A root ("/", "C:\\") keeps its separator: without it, it names no folder.
  const bool root = start == 1 || (start >= 2 && name[start - 2] == ':');
  return std::string(name.substr(0, root || start == 0 ? start : start - 1));
}

bool endsAsClassFileName(std::string_view name) {
  return name.size() > 4 && lowerCase(name.substr(name.size() - 4)) == ".cls";
}

std::optional<Z4calcNames> z4calcNamesOfListing(std::string_view listingName) {
  constexpr std::size_t kCharactersBeforeTxt = 5;  // four digits and the dot
  const std::size_t start = fileNamePartStart(listingName);
  const std::size_t txt = findInFileNamePartAnyCase(listingName, "txt");
  if (txt == std::string_view::npos || txt - start < kCharactersBeforeTxt) return std::nullopt;
  // In "0044.txt.new" the "txt" is at 5: the output is the first 8 characters plus ".new", and the
  // number comes from the 4 characters at 0. The character before "txt" is skipped without being
  // looked at.
  return Z4calcNames{newFileNameOf(listingName.substr(0, txt + 3)),
                     parseNumber(listingName.substr(txt - kCharactersBeforeTxt, 4), 16)};
}

std::optional<std::string> z4calcListingOfIndexName(std::string_view indexName) {
  if (indexName.size() < 3) return std::nullopt;
  const std::size_t cut = indexName.size() - 3;
  // The last three characters are replaced whatever they are; no ".cls" is looked for.
  return std::string(indexName.substr(0, cut)) + inCaseOf("txt", indexName.substr(cut));
}

std::string z4calcListingOfClassNumber(std::int32_t classNumber) {
  return newFileNameOf(hex(classNumber) + ".txt");
}

std::string z4poClassFileOfClassNumber(std::int32_t classNumber) {
  return hex(classNumber) + ".cls";
}

std::string z4calcListingOfClass(std::string_view className) {
  return newFileNameOf(listingNameOfClass(className).value_or(std::string(className)));
}

std::optional<std::string> z4compEditedListingOf(std::string_view listingName) {
  constexpr std::string_view kNew = ".new";
  // This comparison respects case, unlike the searches for ".cls" and ".txt", and a bare ".new" is
  // refused because nothing would be left of it.
  if (listingName.size() <= kNew.size() ||
      listingName.substr(listingName.size() - kNew.size()) != kNew) {
    return std::nullopt;
  }
  return std::string(listingName.substr(0, listingName.size() - kNew.size()));
}

std::optional<Z4compNames> z4compNamesOfListing(std::string_view listingName) {
  std::optional<std::string> className = classNameOfListing(listingName);
  if (!className) return std::nullopt;
  // The new name must be built before the next line moves `className` away.
  std::string newClassName = newFileNameOf(*className);
  return Z4compNames{std::move(*className), std::move(newClassName)};
}

std::optional<std::string> z4compClassOfIndexName(std::string_view name) {
  constexpr std::string_view kCls = ".cls";
  const std::size_t dot = findInFileNamePartAnyCase(name, kCls);
  if (dot == std::string_view::npos) return std::nullopt;
  return std::string(name.substr(0, dot + kCls.size()));
}

bool hasFolderOrDrivePart(std::string_view name) {
  return name.find_first_of("/\\:") != std::string_view::npos;
}

std::string nameWithoutPieceMessage(std::string_view kind, std::string_view name,
                                    std::string_view piece) {
  return "Error: " + std::string(kind) + " name " + std::string(name) + " has no " +
         std::string(piece) + " in it; nothing written.\n";
}

std::string backupSuffixOf(unsigned long number) { return ".~" + std::to_string(number) + "~"; }

std::string backupNameOf(std::string_view name, unsigned long number) {
  return std::string(name) + backupSuffixOf(number);
}

std::optional<BackupOfName> backupOfName(std::string_view fileName) {
  if (fileName.size() < 5 || fileName.back() != '~') return std::nullopt;
  // The last mark counts, so a.~1~.~2~ is backup 2 of a.~1~. In "0044.txt.~3~" the mark is at 8
  // and 12 - 8 - 3 = 1 digit follows. For a name ending in ".~" that length wraps around, but
  // substr then starts at the end and gives an empty text, refused below.
  const std::size_t mark = fileName.rfind(".~", fileName.size() - 2);
  if (mark == std::string_view::npos || mark == 0) return std::nullopt;
  const std::string_view digits = fileName.substr(mark + 2, fileName.size() - mark - 3);
  // Nine digits reach at most 999999999, which fits an unsigned long of 32 bits, so std::stoul
  // below cannot throw.
  if (digits.empty() || digits.size() > 9 ||
      digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  return BackupOfName{std::string(fileName.substr(0, mark)), std::stoul(std::string(digits))};
}

}  // namespace z4
