/*
 * Loads the tables that turn the game's bytes into PO text, reads a class together with its
 * listing, and words the counts and contexts of messages. Export loads the tables once, before any
 * class, and shares them between the classes. It then calls readClass for each one, perhaps on a
 * worker thread, so readClass prints nothing: refusals and messages travel in the Outcome for the
 * caller to print in order.
 */
#include "game_texts.h"

#include "file_io.h"
#include "names.h"
#include "numbers.h"

namespace z4po {

// A file that cannot be read is no refusal: the map falls back to ASCII and the table stays as
// GameTables makes it. A file that is read but refused ends the load, after its report.
std::optional<GameTables> loadGameTables(std::ostream& out) {
  GameTables tables;
  if (const std::optional<std::string> data = z4::readWholeFile(kCharMapName)) {
    z4::Outcome<CharMap> read = parseCharMap(*data, kCharMapName);
    out << read.report();
    if (!read.ok()) return std::nullopt;
    tables.map = std::move(read.value);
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
    tables.table = read.value;
  }
  return tables;
}

// A comma goes before each digit that has a multiple of three digits left from it on, except the
// first: 14738 has three left at i = 2, which gives 14,738.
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

// Class 0x44 and address 0x85 give "0044:0085", the form placesOf looks up by address.
std::string contextOf(std::int32_t classNumber, std::int32_t address) {
  return z4::hex(classNumber) + ":" + z4::hex(address);
}

// `missing` tells an absent class file or listing from the other refusals: exportClass reads it
// through valueEvenIfRefused and does not count such a class as refused.
z4::Outcome<ClassTexts> readClass(const std::string& className, ListingDetail detail) {
  z4::Outcome<ClassTexts> read;
  ClassTexts& texts = read.value;
  texts.className = className;
  const std::optional<std::string> listingName = z4::listingNameOfClass(className);
  if (!listingName) {
    read.refuse(z4::nameWithoutPieceMessage("class file", className, ".cls"));
    return read;
  }
  texts.listingName = *listingName;
  if (!z4::fileExists(className)) {
    read.refuse("Class " + className + "... No exists.\n");
    texts.missing = true;
    return read;
  }
  if (!z4::fileExists(texts.listingName)) {
    read.refuse("Class " + className + "... No listing " + texts.listingName +
                "; decompile it first (z4dec -a).\n");
    texts.missing = true;
    return read;
  }
  z4::Outcome<std::string> bytes = z4::readFile(className, {".cls file ", ""});
  if (!bytes.ok()) {
    read.refuse(bytes.refusal);
    return read;
  }
  texts.bytes = std::move(bytes.value);
  // Only the strings matter here. A class whose strings no listing can
  // carry is refused as z4dec refuses it.
  texts.strings = z4::scanStrings(texts.bytes);
  // The first string that fails ends the read; the full scan runs only then, for the wording of
  // its refusal.
  for (const z4::ScannedString& string : texts.strings) {
    if (z4::listingLineCanCarry(string.text) && string.text.size() <= z4::kMaxTextLength) {
      continue;
    }
    read.refuse(z4::scanClass(texts.bytes, className).refusal);
    return read;
  }
  // The listing's bytes stay for the import, which compares them with the
  // listing it would write instead of reading the file again.
  std::optional<std::string> listingBytes = z4::readWholeFile(texts.listingName);
  if (!listingBytes) {
    read.refuse(z4::listingOpenForReadingMessage(texts.listingName));
    return read;
  }
  texts.listingBytes = std::move(*listingBytes);
  // The two parsers return different types, hence the auto parameters. The messages are moved
  // before the check, so that a refused listing still hands over its own.
  const auto keep = [&read](auto& listing, auto& into) {
    read.messages = std::move(listing.messages);
    if (!listing.ok()) {
      read.refuse(listing.refusal);
      return;
    }
    into = std::move(listing.value);
  };
  // A listed line gives its text only from the listing's bytes (textIn), so listingBytes must stay
  // unchanged beside `lines`.
  if (detail == ListingDetail::kLines) {
    auto lines = z4::parseListingLines(texts.listingBytes, texts.listingName);
    keep(lines, texts.lines);
  } else {
    auto listing = z4::parseListing(texts.listingBytes, texts.listingName);
    keep(listing, texts.listing);
  }
  return read;
}

}  // namespace z4po
