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

// A name with a folder or drive part ('/', '\' or ':').
bool hasFolderOrDrivePart(std::string_view name);

// The refusal of a name whose file-name part lacks the piece that decides
// the derived names, such as "class file" 0044.CLS without ".cls".
std::string nameWithoutPieceMessage(std::string_view kind, std::string_view name,
                                    std::string_view piece);

}  // namespace z4
