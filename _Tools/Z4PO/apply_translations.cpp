#include "apply_translations.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <iterator>
#include <sstream>
#include <utility>

#include "doubled_backslashes.h"
#include "format/game_text.h"
#include "format/listing.h"
#include "format/shown_text.h"
#include "support/numbers.h"
#include "text_codec.h"
#include "text_identity.h"

namespace z4po {

namespace {

// Whether `text` encodes to the game's `bytes`.
bool encodesTo(std::string_view text, std::string_view bytes, const CharMap& map) {
  const z4::Outcome<std::string> encoded = encodeText(text, map);
  return encoded.ok() && encoded.value() == bytes;
}

// The bytes that the map gives no character: those a PO text shows as
// {xNN}, but for a '{'.
using EscapedBytes = std::array<bool, 256>;
EscapedBytes escapedBytesOf(const CharMap& map) {
  EscapedBytes escaped{};
  for (std::size_t b = 0; b < escaped.size(); ++b) escaped[b] = map.characterOf[b].empty();
  return escaped;
}

// The escapes of a text of the game, in order.
void escapedBytesInto(std::string_view bytes, const EscapedBytes& isEscaped, std::string& escaped) {
  escaped.clear();
  for (const char c : bytes) {
    if (isEscaped[static_cast<unsigned char>(c)]) escaped += c;
  }
}

// Whether two texts of the game hold the same escapes in the same order,
// as most translations keep them.
bool sameEscapes(std::string_view a, std::string_view b, const EscapedBytes& isEscaped) {
  std::size_t i = 0;
  std::size_t j = 0;
  for (;;) {
    while (i < a.size() && !isEscaped[static_cast<unsigned char>(a[i])]) ++i;
    while (j < b.size() && !isEscaped[static_cast<unsigned char>(b[j])]) ++j;
    if (i == a.size() || j == b.size()) return i == a.size() && j == b.size();
    if (a[i] != b[j]) return false;
    ++i;
    ++j;
  }
}

// Whether no byte goes through table.txt: a listing text is then the
// game's bytes themselves.
bool substitutesNothing(const z4::CharacterTable& table) {
  return table.pairCount == 0 && std::all_of(table.codeFor.begin(), table.codeFor.end(),
                                             [](std::int16_t code) { return code < 0; });
}

std::string escapeText(char byte) {
  return "{x" + z4::hex(static_cast<unsigned char>(byte), 2) + "}";
}

// Imports the messages of one class into its listing.
class ClassImport {
 public:
  ClassImport(std::string_view poName, const GameTables& tables)
      : poName_(poName),
        tables_(tables),
        map_(tables.map),
        isEscaped_(escapedBytesOf(tables.map)),
        plainTable_(substitutesNothing(tables.table)) {}

  z4::Outcome<TranslatedClass> run(const ClassTexts& texts, std::int32_t classNumber,
                                   const std::vector<Placed>& messages);

 private:
  // "fr.po:12: error: 0044: ", the start of a message about `message`.
  std::string where(const PoMessage& message, std::string_view kind) const {
    return poPlace(poName_, message.line, kind) + messageName(message) + ": ";
  }
  // Finds and judges one message; a translation that changes its line
  // goes into changes_.
  void take(const Placed& placed, const ClassTexts& texts);
  // Whether the listing line a message names is still free, which it then
  // takes; false after the refusal of the message.
  bool claimLine(const Placed& placed, std::size_t inListing);
  // The string a message names, by its index in the class's strings and
  // in the listing; nothing after its refusal. A message found by its
  // reference whose msgid and msgstr a tool gave doubled backslashes goes
  // into `undoubled`, as the message to import.
  using Found = std::optional<std::pair<std::size_t, std::size_t>>;
  Found find(const Placed& placed, const ClassTexts& texts, PoMessage& undoubled);
  Found findByAddress(const Placed& placed, const ClassTexts& texts);
  Found findByText(const Placed& placed, const ClassTexts& texts);
  Found findByReference(const Placed& placed, const ClassTexts& texts, PoMessage& undoubled);
  // A message that kept its context, with csv2po -t's doubling of the
  // backslashes of its translation undone into `undoubled`, when it shows;
  // false after its refusal.
  bool undoTranslationDoubling(const PoMessage& message, PoMessage& undoubled) {
    const ContextTranslation read = readWithContext(message.id, message.str);
    if (read.kind == ContextTranslation::Kind::kRefused) {
      refuse(message, read.refusal);
      return false;
    }
    if (read.kind == ContextTranslation::Kind::kUndoubled) {
      undoubledStr_ = read.str;
      undoubled = message;
      undoubled.str = undoubledStr_;
    }
    return true;
  }
  void refuse(const PoMessage& message, const std::string& why) {
    out_ << where(message, "error") << why << "\n";
    tally_.count(Fate::kRefused);
    ++refusedHere_;
  }
  // What the message does to its line; the translation, when it is to be
  // written, goes into `wanted`.
  std::optional<Fate> judge(const PoMessage& message, std::string_view className,
                            std::string_view listingName, const z4::ScannedString& original,
                            const z4::ListingEntry& line, std::size_t lineIndex, bool idIsText,
                            std::string& wanted);
  // Whether the msgid and the translation hold UTF-8 alone, and the msgid
  // is the text of `original`; false after the refusal of the message.
  bool readsAsTheText(const PoMessage& message, std::string_view className,
                      const z4::ScannedString& original, bool idIsText);
  // What an untranslated or fuzzy message does, which leaves its line as
  // it is: `shipped` is what the line gives the game now.
  Fate leftAsItIs(const PoMessage& message, const z4::Outcome<std::string>& shipped,
                  bool handEdited, const std::string& lineName);
  // The game's bytes of the translation into encoded_; false after the
  // refusal of the message.
  bool encodeTranslation(const PoMessage& message);
  void warnOfTranslation(const PoMessage& message, std::string_view original,
                         std::string_view text);
  // The escapes a translation drops, adds or moves.
  void warnOfEscapes(const PoMessage& message, std::string_view original, std::string_view text);
  // The listing with changes_ made, judged whole; nothing after the
  // report of its refusal.
  std::optional<std::string> listingOf(const ClassTexts& texts);
  // Whether the translations move the end of the class past FFFF, which
  // is then reported.
  bool movesPastLastAddress(const ClassTexts& texts, const z4::EntryTable& listing);
  // Whether every line of `listing` would lose its last CR, which each
  // message of such a line then reports.
  bool losesItsCrs(const ClassTexts& texts, const z4::EntryTable& listing);
  // A listing-wide refusal: the messages that would have been written
  // count as refused, and the listing stays as it was.
  void leaveListing(const std::string& listingName, std::size_t classMessages) {
    tally_.count(Fate::kRefused, written_.size());
    refusedHere_ += written_.size();
    out_ << "Error: " << listingName << " was left as it was: " << refusedCount(classMessages)
         << ".\n";
  }
  std::string refusedCount(std::size_t classMessages) const {
    if (classMessages == 1) return "its one message was refused";
    return std::to_string(refusedHere_) + " of its " + std::to_string(classMessages) +
           " messages " + (refusedHere_ == 1 ? "was" : "were") + " refused";
  }
  // The tally and the messages said, split at refusalFrom_ when the
  // listing is refused.
  z4::Outcome<TranslatedClass> finish(bool refused);

  // The listing text that gives the game `bytes`, or nothing after the
  // refusal of the message.
  std::optional<std::string> listingTextOf(const PoMessage& message, const std::string& bytes,
                                           std::string_view classText);

  // The class's strings by their bytes, the copies of a text in listing
  // order; and each repeated one by the identity export gives it. Made
  // for the first message that names a string by its text.
  void indexTexts(const ClassTexts& texts);
  // The index in the class of the string a message names by its msgid
  // (kText, kIdentity); nothing after its refusal.
  std::optional<std::size_t> stringOfText(const Placed& placed, const ClassTexts& texts);
  // The game's bytes of a text of a message (its msgid, or the text its
  // context names) into `bytes`, a buffer kept from message to message;
  // false after its refusal.
  bool bytesOfId(const PoMessage& message, std::string_view text, const char* what,
                 std::string& bytes);
  std::vector<std::string_view> classTexts_;
  std::optional<TextIndex> index_;
  std::string idBytes_;      // the game's bytes of the msgid being looked up
  std::string anchorBytes_;  // and of the text its context names
  std::string undoubledId_;  // the texts of the message `find` gives back
  std::string undoubledStr_;
  std::string number_;                  // of the class being imported, "0044"
  std::optional<ByAddress> classAt_;    // its strings
  std::optional<ByAddress> listingAt_;  // and its listing's entries
  std::string poName_;
  const GameTables& tables_;
  const CharMap& map_;
  EscapedBytes isEscaped_;  // the bytes map_ gives no character
  bool plainTable_;         // table.txt changes no byte
  std::ostringstream out_;  // the messages of the class, in order
  TranslatedClass tally_;
  std::vector<const PoMessage*> written_;  // messages whose translation changes their line
  std::vector<std::pair<std::size_t, std::string>> changes_;      // line index, new text
  std::vector<const Placed*> lineTakenBy_;                        // listing line to its message
  std::vector<std::pair<const PoMessage*, std::size_t>> lineOf_;  // each message's listing line
  std::size_t refusedHere_ = 0;
  std::size_t refusalFrom_ = 0;  // where the listing's refusal starts in out_
  std::string decoded_;          // the class's text of the message being judged
  std::string encoded_;          // and the game's bytes of its translation
  std::string hadEscapes_;       // the escapes of the text and of its translation
  std::string hasEscapes_;
};

std::optional<Fate> ClassImport::judge(const PoMessage& message, std::string_view className,
                                       std::string_view listingName,
                                       const z4::ScannedString& original,
                                       const z4::ListingEntry& line, std::size_t lineIndex,
                                       bool idIsText, std::string& wanted) {
  if (!readsAsTheText(message, className, original, idIsText)) return std::nullopt;
  // What the line gives the game now; a line z4calc would refuse holds no
  // text of the class.
  const z4::Outcome<std::string> shipped =
      z4::gameBytesOfText(line.text, original.text, tables_.table, tables_.charmap());
  const bool handEdited = !shipped.ok() || shipped.value() != original.text;
  if (message.str.empty() || message.fuzzy) {
    return leftAsItIs(message, shipped, handEdited,
                      std::string(listingName) + " line " + std::to_string(lineIndex + 1));
  }
  if (!encodeTranslation(message)) return std::nullopt;
  warnOfTranslation(message, original.text, encoded_);
  if (shipped.ok() && shipped.value() == encoded_) return Fate::kUnchanged;
  std::optional<std::string> text = listingTextOf(message, encoded_, original.text);
  if (!text) return std::nullopt;
  wanted = std::move(*text);
  return Fate::kWritten;
}

bool ClassImport::readsAsTheText(const PoMessage& message, std::string_view className,
                                 const z4::ScannedString& original, bool idIsText) {
  // A PO string escape (\351) can put bytes in a string that no UTF-8 file
  // holds as they are.
  if (const std::size_t at = firstNonUtf8(message.id); at != 0) {
    refuse(message, nonUtf8Fault("the msgid", at));
    return false;
  }
  if (const std::size_t at = firstNonUtf8(message.str); at != 0) {
    refuse(message, nonUtf8Fault("the translation", at));
    return false;
  }
  // The msgid stands for the class's bytes: {x82} and the character that
  // charmap.txt gives byte 82 are the same msgid.
  // A text decodes to one msgid, which encodes back to it: the msgid as
  // export wrote it needs no encoding. A string found by its msgid has
  // that text already.
  if (idIsText) return true;
  decodeTextInto(original.text, map_, decoded_);
  if (decoded_ == message.id || encodesTo(message.id, original.text, map_)) return true;
  refuse(message, "the msgid is not the text of " + std::string(className) +
                      " (the PO file was made from another version of the game, or "
                      "charmap.txt lost a character the msgid holds); update it with msgmerge "
                      "and a fresh template from z4po export.");
  return false;
}

Fate ClassImport::leftAsItIs(const PoMessage& message, const z4::Outcome<std::string>& shipped,
                             bool handEdited, const std::string& lineName) {
  // Only a translation replaces a text: an untranslated or fuzzy message
  // leaves the line as it is, and says so where the line holds neither
  // the class's text nor this translation.
  const Fate fate = message.str.empty() ? Fate::kUntranslated : Fate::kFuzzy;
  if (!handEdited) return fate;
  if (fate == Fate::kUntranslated) {
    out_ << where(message, "warning") << "the message is untranslated, and " << lineName
         << " holds a text that is not the class's: that text stays; translate the message "
            "to replace it.\n";
    return fate;
  }
  const z4::Outcome<std::string> fuzzy = encodeText(message.str, map_);
  if (!fuzzy.ok() || !shipped.ok() || fuzzy.value() != shipped.value()) {
    out_ << where(message, "warning") << "the message is fuzzy, and " << lineName
         << " holds a text that is neither the class's nor the translation: that text "
            "stays; clear the fuzzy flag to import the translation.\n";
  }
  return fate;
}

bool ClassImport::encodeTranslation(const PoMessage& message) {
  if (const std::string refusal = encodeTextInto(message.str, map_, encoded_); !refusal.empty()) {
    refuse(message, "the translation cannot go into the game: " + refusal + ".");
    return false;
  }
  if (encoded_.size() > z4::kMaxTextLength) {
    refuse(message, "the translation takes " + std::to_string(encoded_.size()) +
                        " bytes, more than the " + std::to_string(z4::kMaxTextLength) +
                        " a text may hold.");
    return false;
  }
  return true;
}

std::optional<std::string> ClassImport::listingTextOf(const PoMessage& message,
                                                      const std::string& bytes,
                                                      std::string_view classText) {
  // The character of the translation that a byte stands for.
  const auto characterOf = [this](char byte) {
    const std::string& character = map_.characterOf[static_cast<unsigned char>(byte)];
    return character.empty() ? escapeText(byte) : shownText(character);
  };
  // With no byte through table.txt the listing text is the bytes, and it
  // gives them back to z4calc unless it reads as UTF-8 new to the class,
  // which the proof below names.
  if (plainTable_ && z4::savedAsUtf8(bytes, classText).empty()) return bytes;
  z4::ListingTextFor listing = z4::listingTextFor(bytes, tables_.table);
  if (!listing.unreachable.empty()) {
    std::string which;
    for (const char byte : listing.unreachable) {
      const auto b = static_cast<unsigned char>(byte);
      which += std::string(which.empty() ? "" : " or ") + characterOf(byte) + " (byte " +
               z4::hex(b, 2) + ", which table.txt turns into " +
               z4::hex(tables_.table.codeFor[b], 2) + ")";
    }
    refuse(message, "the translation cannot go into the game: no listing text gives " + which +
                        "; take the line for " +
                        (listing.unreachable.size() == 1 ? "that byte" : "those bytes") +
                        " out of table.txt (a game translated through PO files needs none), or "
                        "leave " +
                        (listing.unreachable.size() == 1 ? "the character" : "the characters") +
                        " out of the translation.");
    return std::nullopt;
  }
  // The line must give these very bytes to z4calc, which takes a text that
  // reads as UTF-8 for one saved by an editor.
  const z4::Outcome<std::string> back =
      z4::gameBytesOfText(listing.text, classText, tables_.table, tables_.charmap());
  if (back.ok() && back.value() == bytes) return std::move(listing.text);
  const std::vector<z4::Utf8Character> utf8 = z4::savedAsUtf8(listing.text, classText);
  std::string characters;
  std::string hexBytes;
  if (!utf8.empty()) {
    const z4::Utf8Character& first = utf8.front();
    for (std::size_t i = first.at; i < first.at + first.length; ++i) {
      characters += std::string(characters.empty() ? "" : " ") + characterOf(bytes[i]);
      hexBytes += std::string(hexBytes.empty() ? "" : " ") +
                  z4::hex(static_cast<unsigned char>(listing.text[i]), 2);
    }
    refuse(message,
           "the translation cannot go into the game: in the listing, the bytes " + hexBytes +
               " of " + characters + " would read as the UTF-8 character " +
               z4::namedCharacter(first.codePoint,
                                  std::string_view(listing.text).substr(first.at, first.length)) +
               ", which z4calc takes for one typed in an editor; put another character "
               "between them.");
  } else {
    refuse(message, "the translation cannot go into the game: no listing text gives its bytes.");
  }
  return std::nullopt;
}

void ClassImport::warnOfTranslation(const PoMessage& message, std::string_view original,
                                    std::string_view text) {
  // Escapes by the bytes they stand for, so that {x82} and a character
  // that charmap.txt now gives byte 82 do not differ. The bytes 00 and 0D
  // have a warning of their own. The same escapes in the same order, as
  // most translations keep them, drop and add none.
  if (!sameEscapes(original, text, isEscaped_)) warnOfEscapes(message, original, text);
  for (const char control : {'\0', '\r'}) {
    if (text.find(control) != std::string_view::npos &&
        original.find(control) == std::string_view::npos) {
      out_ << where(message, "warning") << "the translation brings in the byte "
           << z4::hex(static_cast<unsigned char>(control), 2)
           << ", which the original text does not hold.\n";
    }
  }
}

void ClassImport::warnOfEscapes(const PoMessage& message, std::string_view original,
                                std::string_view text) {
  std::string& had = hadEscapes_;
  std::string& has = hasEscapes_;
  escapedBytesInto(original, isEscaped_, had);
  escapedBytesInto(text, isEscaped_, has);
  std::string dropped;
  std::string added;
  if (had != has) {
    std::string a = had;
    std::string b = has;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(dropped));
    std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(added));
  }
  added.erase(
      std::remove_if(added.begin(), added.end(), [](char c) { return c == '\0' || c == '\r'; }),
      added.end());
  added.erase(std::unique(added.begin(), added.end()), added.end());
  dropped.erase(std::unique(dropped.begin(), dropped.end()), dropped.end());
  for (const char c : dropped) {
    out_ << where(message, "warning") << "the translation drops an escape " << escapeText(c)
         << " of its msgid; the byte it stands for is likely a control code of the game.\n";
  }
  for (const char c : added) {
    out_ << where(message, "warning") << "the translation adds an escape " << escapeText(c)
         << ", which its msgid does not hold; the byte it stands for is likely a control code "
            "of the game.\n";
  }
  if (dropped.empty() && added.empty() && had != has) {
    out_ << where(message, "warning")
         << "the translation holds the escapes of its msgid in another order; the bytes they "
            "stand for are likely control codes of the game.\n";
  }
}

void ClassImport::indexTexts(const ClassTexts& texts) {
  if (index_) return;
  classTexts_.clear();
  for (const z4::ScannedString& string : texts.strings) classTexts_.push_back(string.text);
  index_.emplace(classTexts_);
}

bool ClassImport::bytesOfId(const PoMessage& message, std::string_view text, const char* what,
                            std::string& bytes) {
  // The same text as export wrote it, or with a letter charmap.txt has
  // given its byte since: a text is its bytes. One buffer for every
  // message, where a fresh string each took 2% of an import's instructions.
  const std::string refusal = encodeTextInto(text, map_, bytes);
  if (refusal.empty()) return true;
  refuse(message, noTextOfTheGameFault(what, refusal));
  return false;
}

std::optional<std::size_t> ClassImport::stringOfText(const Placed& placed,
                                                     const ClassTexts& texts) {
  const PoMessage& message = *placed.message;
  static constexpr const char* update =
      "; update the PO file with msgmerge and a fresh template from z4po export.";
  indexTexts(texts);
  if (!bytesOfId(message, message.id, "the msgid", idBytes_)) return std::nullopt;
  const std::string& id = idBytes_;
  const std::span<const std::size_t> copies = index_->withBytes(id);
  if (copies.empty()) {
    refuse(message, "no string of class " + number_ +
                        " has this msgid (the PO file was made from another version of the "
                        "game)" +
                        update);
    return std::nullopt;
  }
  if (placed.lookup == Lookup::kIdentity) {
    const std::optional<IdentityTail> tail =
        parseIdentity(std::string_view(message.context).substr(4));
    std::optional<std::string_view> anchor;
    if (tail->anchor) {
      if (!bytesOfId(message, *tail->anchor, "the text the context names", anchorBytes_)) {
        return std::nullopt;
      }
      anchor = anchorBytes_;
    }
    const std::optional<std::size_t> found = index_->withIdentity(anchor, tail->count, id);
    if (!found) {
      refuse(message, "no string of class " + number_ +
                          " with this msgid is the one its context names (the PO file was made "
                          "from another version of the game)" +
                          update);
      return std::nullopt;
    }
    return *found;
  }
  if (copies.size() < placed.copy) {
    refuse(message, "class " + number_ + " has " + counted(copies.size(), "string", "strings") +
                        " with this msgid, not " + std::to_string(placed.copy) + update);
    return std::nullopt;
  }
  return copies[placed.copy - 1];
}

ClassImport::Found ClassImport::find(const Placed& placed, const ClassTexts& texts,
                                     PoMessage& undoubled) {
  switch (placed.lookup) {
    case Lookup::kAddress:
      return findByAddress(placed, texts);
    case Lookup::kText:
    case Lookup::kIdentity:
      return findByText(placed, texts);
    case Lookup::kReference:
      break;
  }
  return findByReference(placed, texts, undoubled);
}

ClassImport::Found ClassImport::findByAddress(const Placed& placed, const ClassTexts& texts) {
  const std::optional<std::size_t> inClass = classAt_->find(placed.address);
  const std::optional<std::size_t> inListing = listingAt_->find(placed.address);
  if (!inClass || !inListing || texts.listing[*inListing].type != z4::kString) {
    refuse(*placed.message, "class " + number_ + " has no string line at [" +
                                z4::hex(placed.address) + "] in " + texts.className + " and " +
                                texts.listingName + ".");
    return std::nullopt;
  }
  return std::make_pair(*inClass, *inListing);
}

ClassImport::Found ClassImport::findByText(const Placed& placed, const ClassTexts& texts) {
  const std::optional<std::size_t> inClass = stringOfText(placed, texts);
  if (!inClass) return std::nullopt;
  // The listing line of the string, which a listing of another version
  // of the class may not have.
  const std::int32_t address = texts.strings[*inClass].address;
  const std::optional<std::size_t> inListing = listingAt_->find(address);
  if (!inListing || texts.listing[*inListing].type != z4::kString) {
    refuse(*placed.message, texts.listingName + " has no string line at [" + z4::hex(address) +
                                "], where the string with this msgid lies; decompile " +
                                texts.className + " again (z4dec).");
    return std::nullopt;
  }
  return std::make_pair(*inClass, *inListing);
}

ClassImport::Found ClassImport::findByReference(const Placed& placed, const ClassTexts& texts,
                                                PoMessage& undoubled) {
  const PoMessage& message = *placed.message;
  const std::string lineName = texts.listingName + " line " + std::to_string(placed.line);
  const std::string noContext =
      "; the message has no msgctxt, so its #: reference names the string: translate in a PO "
      "file of z4po export, or export again and msgmerge the translations into it.";
  std::optional<std::size_t> inClass;
  std::optional<std::size_t> inListing;
  if (placed.line <= texts.listing.size() && texts.listing[placed.line - 1].type == z4::kString) {
    inListing = placed.line - 1;
    inClass = classAt_->find(texts.listing[*inListing].address);
  }
  if (!inClass) {
    refuse(message, lineName + " holds no string of class " + number_ + noContext);
    return std::nullopt;
  }
  // The msgid must be the text on that line, maybe with every backslash
  // doubled by a tool.
  const ReferencedMessage read =
      readByReference(decodeText(texts.strings[*inClass].text, map_), message.id, message.str);
  switch (read.kind) {
    case ReferencedMessage::Kind::kAsItIs:
      return std::make_pair(*inClass, *inListing);
    case ReferencedMessage::Kind::kOtherText:
      refuse(message,
             lineName + " holds another text of class " + number_ + " than the msgid" + noContext);
      return std::nullopt;
    case ReferencedMessage::Kind::kRefused:
      refuse(message, read.refusal);
      return std::nullopt;
    case ReferencedMessage::Kind::kUndoubled:
      break;
  }
  undoubledId_ = read.id;
  undoubledStr_ = read.str;
  undoubled = message;
  undoubled.id = undoubledId_;
  undoubled.str = undoubledStr_;
  return std::make_pair(*inClass, *inListing);
}

// The sum of the string growths of a listing, as z4calc moves addresses.
std::int64_t growthOfListing(const z4::EntryTable& listing) {
  std::int64_t growth = 0;
  for (const z4::ListingEntry& e : listing) growth += z4::growthOf(e);
  return growth;
}

bool ClassImport::claimLine(const Placed& placed, std::size_t inListing) {
  // Two messages whose msgids differ only as text ({x82} and the letter
  // of byte 82) name the same string.
  const Placed* const taken = lineTakenBy_[inListing];
  if (taken == nullptr) {
    lineTakenBy_[inListing] = &placed;
    return true;
  }
  refuse(*placed.message, "the message of line " + std::to_string(taken->message->line) +
                              (taken->lookup == placed.lookup
                                   ? " has the same context and the same text of the class"
                                   : " names the same string of the class") +
                              "; keep one of the two.");
  return false;
}

void ClassImport::take(const Placed& placed, const ClassTexts& texts) {
  const PoMessage* const message = placed.message;
  PoMessage undoubled;
  const Found found = find(placed, texts, undoubled);
  if (!found) return;
  const auto [inClass, inListing] = *found;
  if (!claimLine(placed, inListing)) return;
  lineOf_.emplace_back(message, inListing);
  // A fuzzy translation goes nowhere: its backslashes do not matter.
  if (placed.lookup != Lookup::kReference && !message->fuzzy &&
      !undoTranslationDoubling(*message, undoubled)) {
    return;
  }
  std::string wanted;
  const std::optional<Fate> fate =
      judge(undoubled.line != 0 ? undoubled : *message, texts.className, texts.listingName,
            texts.strings[inClass], texts.listing[inListing], inListing,
            placed.lookup == Lookup::kText || placed.lookup == Lookup::kIdentity, wanted);
  if (!fate) return;
  if (*fate == Fate::kWritten) {
    written_.push_back(message);
    changes_.emplace_back(inListing, std::move(wanted));
  } else {
    tally_.count(*fate);
  }
}

bool ClassImport::movesPastLastAddress(const ClassTexts& texts, const z4::EntryTable& listing) {
  // A class reaches addresses up to FFFF: the end of its code, which jumps
  // and spans may reach, must lie there too, unless it lay past it before.
  const std::int64_t codeEnd = static_cast<std::int64_t>(texts.bytes.size()) - z4::kAddressBase;
  const std::int64_t newEnd = codeEnd + growthOfListing(listing);
  if (newEnd <= z4::kLastAddress || newEnd <= codeEnd + growthOfListing(texts.listing)) {
    return false;
  }
  const std::int64_t over = newEnd - z4::kLastAddress;
  out_ << poPlaceOf(poName_, written_, "error") << "class " << number_ << ": "
       << (written_.size() == 1 ? "the translation" : "these translations")
       << " would move the end of class " << number_ << " to " << z4::hex(newEnd) << ", " << over
       << (over == 1 ? " byte" : " bytes") << " past FFFF, the last address of a class; shorten "
       << (written_.size() == 1 ? "it" : "them") << " by " << over
       << (over == 1 ? " byte.\n" : " bytes.\n");
  return true;
}

bool ClassImport::losesItsCrs(const ClassTexts& texts, const z4::EntryTable& listing) {
  // Lines that all end in CR read back as CR LF line ends, which take the
  // CRs: the class would get every text short of its last byte. Every
  // message of such a class ends in CR, and each is named.
  if (!z4::linesWouldLoseTheirCrs(listing)) return false;
  for (const auto& [message, at] : lineOf_) {
    if (!z4::lineEndsInCr(listing[at])) continue;
    out_ << where(*message, "error") << "the text ends in {x0D}, as would every line of "
         << texts.listingName
         << ", which then reads back as CR LF line ends and loses those CRs; at least one "
            "text of class "
         << number_ << " must not end in {x0D}.\n";
  }
  return true;
}

std::optional<std::string> ClassImport::listingOf(const ClassTexts& texts) {
  z4::EntryTable listing = texts.listing;
  for (auto& [index, text] : changes_) listing[index].text = std::move(text);
  if (movesPastLastAddress(texts, listing) || losesItsCrs(texts, listing)) return std::nullopt;
  std::string lines = z4::formatListing(listing);
  // Written only when a reader takes these very entries from it.
  if (const std::string fault = z4::readBackFault(listing, lines); !fault.empty()) {
    out_ << "Error: " << texts.listingName << " would not read back as written (" << fault
         << "): the translations of " << poName_ << " " << linesOf(written_)
         << " are not written.\n";
    return std::nullopt;
  }
  return lines;
}

z4::Outcome<TranslatedClass> ClassImport::finish(bool refused) {
  z4::Outcome<TranslatedClass> outcome;
  const std::string said = out_.str();
  if (refused) {
    outcome.messages = said.substr(0, refusalFrom_);
    outcome.refusal = said.substr(refusalFrom_);
  } else {
    outcome.messages = said;
  }
  outcome.give(std::move(tally_));
  return outcome;
}

z4::Outcome<TranslatedClass> ClassImport::run(const ClassTexts& texts, std::int32_t classNumber,
                                              const std::vector<Placed>& messages) {
  number_ = z4::hex(classNumber);
  classAt_.emplace(texts.strings);
  listingAt_.emplace(texts.listing);
  lineTakenBy_.assign(texts.listing.size(), nullptr);
  for (const Placed& placed : messages) take(placed, texts);
  if (changes_.empty()) return finish(false);
  // What is said from here on is the refusal of the listing as a whole.
  refusalFrom_ = out_.str().size();
  std::optional<std::string> lines = listingOf(texts);
  if (!lines) {
    leaveListing(texts.listingName, messages.size());
    return finish(true);
  }
  tally_.toWrite = written_.size();
  tally_.listing = std::move(*lines);
  return finish(false);
}

}  // namespace

z4::Outcome<TranslatedClass> applyTranslations(const ClassTexts& texts, std::int32_t classNumber,
                                               const std::vector<Placed>& messages,
                                               const GameTables& tables, std::string_view poName) {
  return ClassImport(poName, tables).run(texts, classNumber, messages);
}

std::string poPlaceOf(std::string_view poName, const std::vector<Placed>& placed,
                      std::string_view kind) {
  std::vector<const PoMessage*> messages;
  messages.reserve(placed.size());
  for (const Placed& p : placed) messages.push_back(p.message);
  return poPlaceOf(poName, messages, kind);
}

}  // namespace z4po
