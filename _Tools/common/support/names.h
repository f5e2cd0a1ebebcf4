// File-name rules shared by the tools. A derived name (nnnn.txt from
// nnnn.cls, nnnn.cls.new from nnnn.txt.new, ...) is decided by a piece of
// text looked for in the file-name part only, after the last '/' or '\', so a
// dot or "txt" in a folder name never sends output to another folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace z4 {

// Index of the first character after the last '/' or '\' (0 without one).
std::size_t fileNamePartStart(std::string_view name);

// The file-name part of a name: what follows its last '/' or '\' (0044.txt
// of wf/0044.txt).
std::string fileNamePartOf(std::string_view name);

// Position in `name` of the first `piece` inside its file-name part, or npos.
std::size_t findInFileNamePart(std::string_view name, std::string_view piece);

// The class number of a class file name: the four hexadecimal digits right
// before the ".cls" of its file-name part (0044.cls is class 0x44).
std::optional<std::int32_t> classNumberOfClassName(std::string_view name);

// ASCII letters in lower case, every other byte as it is.
std::string lowerCase(std::string_view text);

// Position of the first `piece` (given in lower case) inside the file-name
// part, whatever the case of its letters (.cls, .CLS, .Cls), or npos. Games
// of this age ship upper-case names, and Windows users type either case.
std::size_t findInFileNamePartAnyCase(std::string_view name, std::string_view piece);

// `piece` in the case of `replaced`, which it stands in for: upper case when
// every letter of `replaced` is upper case, lower case otherwise (CLS gives
// TXT, Cls and cls give txt).
std::string inCaseOf(std::string_view piece, std::string_view replaced);

// The listing name of a class file name: the "cls" of the first ".cls" of
// its file-name part, in any case, becomes "txt" in its case (0044.cls
// gives 0044.txt, 0044.CLS gives 0044.TXT). Nothing without a ".cls".
std::optional<std::string> listingNameOfClass(std::string_view className);

// The class file name of a listing name: the name up to the first ".txt" of
// its file-name part, in any case, with "cls" in the case of its "txt"
// (0044.txt and 0044.txt.new give 0044.cls, 0044.TXT.new gives 0044.CLS).
// Nothing without a ".txt".
std::optional<std::string> classNameOfListing(std::string_view listingName);

// The name of the file a step makes from the file `name`, beside it:
// 0044.cls gives the new class 0044.cls.new, 0044.txt the recalculated
// listing 0044.txt.new.
std::string newFileNameOf(std::string_view name);

// The folder a file of that name is in: the name before its file-name
// part, without the last '/' or '\' ("game" of game/0044.cls, "" for a name
// without one, "/" or "C:\\" for a name right under a root). Every tool takes a
// name's folder by this rule, the one its derived names follow.
std::string folderOf(std::string_view name);

// A name the game reads as a class file: one that ends in ".cls", in any
// case, after at least one character.
bool endsAsClassFileName(std::string_view name);

// z4calc's names for a listing it recalculates: the output is the name cut
// right after the first "txt" of its file-name part (in any case: 0044.TXT
// gives 0044.TXT.new), with ".new" appended; the class number is the four
// characters before the one in front of that "txt", in hexadecimal. Nothing
// when the file-name part has no "txt" or fewer than five characters
// before it.
struct Z4calcNames {
  std::string output;
  std::int32_t classNumber = 0;
};
std::optional<Z4calcNames> z4calcNamesOfListing(std::string_view listingName);

// The listing z4calc -a recalculates for a name of index.txt: its last
// three characters made "txt" in their case (0044.cls gives 0044.txt,
// 0044.CLS gives 0044.TXT). Nothing for a name of fewer than three.
std::optional<std::string> z4calcListingOfIndexName(std::string_view indexName);

// The listing z4calc leaves for class `classNumber`, which other classes'
// recalculations look up: 0x44 gives 0044.txt.new.
std::string z4calcListingOfClassNumber(std::int32_t classNumber);

// The class file z4po import reads for class `classNumber` when index.txt
// names none: 0x44 gives 0044.cls (which the folder may hold in any case).
std::string z4poClassFileOfClassNumber(std::int32_t classNumber);

// The listing z4calc makes for the class file `className`, which the advice
// names: 0044.cls gives 0044.txt.new (a name without ".cls" gets ".new").
std::string z4calcListingOfClass(std::string_view className);

// The listing a recalculated listing was made from, which z4comp compares
// it against: 0044.txt.new gives 0044.txt. Nothing for a name that does not
// end in ".new" after at least one character.
std::optional<std::string> z4compEditedListingOf(std::string_view listingName);

// z4comp's names for a listing it compiles: the class the name stands for
// (classNameOfListing: 0044.txt.new gives 0044.cls, 0044.TXT.new 0044.CLS)
// and its new class (0044.cls.new). Nothing without a ".txt".
struct Z4compNames {
  std::string className;
  std::string newClassName;
};
std::optional<Z4compNames> z4compNamesOfListing(std::string_view listingName);

// The class z4comp -a compiles for a name index.txt gives: the name cut
// right after the first ".cls" of its file-name part, in any case
// (0044.cls.bak gives 0044.cls), as a single run names it from its listing.
// Nothing without a ".cls".
std::optional<std::string> z4compClassOfIndexName(std::string_view name);

// What a file's name takes to name its numbered backup: 3 gives ".~3~".
std::string backupSuffixOf(unsigned long number);
// The numbered backup of a file: 0044.txt and 3 give 0044.txt.~3~.
std::string backupNameOf(std::string_view name, unsigned long number);

// The file a backup's name keeps and its number: 0044.txt.~3~ gives
// 0044.txt and 3; nothing for a name that is no backup's (more than nine
// digits included).
struct BackupOfName {
  std::string name;
  unsigned long number = 0;
};
std::optional<BackupOfName> backupOfName(std::string_view fileName);

// A name with a folder or drive part ('/', '\' or ':').
bool hasFolderOrDrivePart(std::string_view name);

// The refusal of a name whose file-name part lacks the piece that decides
// the derived names, such as "class file" 0044.CLS without ".cls".
std::string nameWithoutPieceMessage(std::string_view kind, std::string_view name,
                                    std::string_view piece);

}  // namespace z4
