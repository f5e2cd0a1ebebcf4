#include "class_texts.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "support/file_io.h"
#include "support/names.h"
#include "support/numbers.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace z4po {

namespace {

// Whether a new file can be made in `folder`; a read-only file system
// refuses it even to root, whom permission bits do not bind.
bool folderTakesFiles(const std::filesystem::path& folder) {
#ifdef _WIN32
  return _waccess(folder.c_str(), 2) == 0;
#else
  return access(folder.c_str(), W_OK) == 0;
#endif
}

// Whether a listing line can carry each of `strings`.
bool listingsCarry(const std::vector<z4::ScannedString>& strings) {
  return std::all_of(strings.begin(), strings.end(), [](const z4::ScannedString& string) {
    return z4::listingLineCanCarry(string.text) && string.text.size() <= z4::kMaxTextLength;
  });
}

// The listing of the class `read` holds, parsed from `listingBytes` as
// `detail` says; its messages and its refusal go into `read`.
void parseListingInto(z4::Outcome<ClassTexts>& read, std::string listingBytes,
                      ListingDetail detail) {
  ClassTexts& texts = read.value();
  // The listing's bytes stay for the import, which compares them with the
  // listing it would write instead of reading the file again.
  texts.listingBytes = std::move(listingBytes);
  const auto keep = [&read](auto& listing, auto& into) {
    read.messages = std::move(listing.messages);
    if (!listing.ok()) {
      read.refuse(listing.refusal);
      return;
    }
    into = std::move(listing.value());
  };
  if (detail == ListingDetail::kLines) {
    auto lines = z4::parseListingLines(texts.listingBytes, texts.listingName);
    keep(lines, texts.lines);
  } else {
    auto listing = z4::parseListing(texts.listingBytes, texts.listingName);
    keep(listing, texts.listing);
  }
}

}  // namespace

z4::WriteResult wouldWrite(const std::string& name) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path target = name;
  if (fs::is_symlink(fs::symlink_status(target, error))) {
    const fs::path followed = fs::weakly_canonical(target, error);
    if (!error) target = followed;
  }
  const fs::file_status status = fs::status(target, error);
  if (fs::is_directory(status)) return z4::WriteResult::kCannotOpen;
  if (fs::exists(status)) {
    // Opening for appending tests the right to write without touching a byte.
    std::ofstream probe(target, std::ios::binary | std::ios::app);
    if (!probe) return z4::WriteResult::kCannotOpen;
  }
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  return folderTakesFiles(folder) ? z4::WriteResult::kWritten : z4::WriteResult::kCannotOpen;
}

std::optional<GameTables> loadGameTables(std::ostream& out) {
  GameTables tables;
  if (const std::optional<std::string> data = z4::readWholeFile(kCharMapName)) {
    z4::Outcome<CharMap> read = parseCharMap(*data, kCharMapName);
    out << read.report();
    if (!read.ok()) return std::nullopt;
    tables.map = std::move(read.value());
    tables.mapFromFile = true;
  } else {
    tables.map = asciiCharMap();
  }
  // z4calc applies table.txt to every text: the texts read and written here
  // are what it makes of them.
  if (const std::optional<std::string> data = z4::readWholeFile(z4::kCharacterTableName)) {
    z4::Outcome<z4::CharacterTable> read = z4::parseCharacterTable(*data);
    out << read.report();
    if (!read.ok()) return std::nullopt;
    tables.table = read.value();
  }
  return tables;
}

std::string noTextOfTheGameFault(std::string_view what, const std::string& refusal) {
  return std::string(what) + " is no text of the game through charmap.txt now: " + refusal +
         " (charmap.txt lost it since the export); put the line for that character back into "
         "charmap.txt, or update the PO file with msgmerge and a fresh template from z4po "
         "export.";
}

std::string withThousands(std::size_t value) {
  const std::string digits = std::to_string(value);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

std::string counted(std::size_t n, const char* one, const char* many) {
  return withThousands(n) + " " + (n == 1 ? one : many);
}

std::string contextOf(std::int32_t classNumber, std::int32_t address) {
  return z4::hex(classNumber) + ":" + z4::hex(address);
}

z4::Outcome<ClassTexts> readClass(const std::string& className, ListingDetail detail) {
  z4::Outcome<ClassTexts> read;
  ClassTexts& texts = read.emplace();
  texts.className = className;
  const std::optional<std::string> listingName = z4::listingNameOfClass(className);
  if (!listingName) {
    read.refuse(z4::nameWithoutPieceMessage("class file", className, ".cls"));
    return read;
  }
  texts.listingName = *listingName;
  // Both files are read first, and whether one is there is asked only when
  // it could not be read: a look for each before took 4,000 system calls
  // of a game's export. The verdicts come in the same order as before: a
  // missing class, a missing listing, an unreadable class, a string no
  // listing can carry, an unreadable listing.
  z4::Outcome<std::string> bytes = z4::readFile(className, {".cls file ", ""});
  // A file that is not there passes the class over.
  const auto missing = [&](const std::string& refusal) {
    read.refuse(refusal);
    texts.missing = true;
  };
  if (!bytes.ok() && !z4::fileExists(className)) {
    missing("Class " + className + "... No exists.\n");
    return read;
  }
  std::optional<std::string> listingBytes;
  if (bytes.ok()) listingBytes = z4::readWholeFile(texts.listingName);
  if (!listingBytes && !z4::fileExists(texts.listingName)) {
    missing("Class " + className + "... No listing " + texts.listingName +
            "; decompile it first (z4dec -a).\n");
    return read;
  }
  if (!bytes.ok()) {
    read.refuse(bytes.refusal);
    return read;
  }
  texts.bytes = std::move(bytes.value());
  // Only the strings matter here. A class whose strings no listing can
  // carry is refused as z4dec refuses it.
  texts.strings = z4::scanStrings(texts.bytes);
  if (!listingsCarry(texts.strings)) {
    read.refuse(z4::scanClass(texts.bytes, className).refusal);
    return read;
  }
  if (!listingBytes) {
    read.refuse(z4::listingOpenForReadingMessage(texts.listingName));
    return read;
  }
  parseListingInto(read, std::move(*listingBytes), detail);
  return read;
}

}  // namespace z4po
