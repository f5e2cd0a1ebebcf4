#include "quote_texts.h"

#include <algorithm>
#include <array>
#include <map>
#include <unordered_map>
#include <utility>

#include "class_texts.h"
#include "doubled_backslashes.h"
#include "format/quote_file.h"
#include "format/shown_text.h"
#include "support/file_io.h"
#include "support/names.h"
#include "support/numbers.h"
#include "text_identity.h"

namespace z4po {

namespace {

// The quote files in the order an export writes them.
constexpr std::array<const char*, 2> kQuoteFiles = {"QUOTES.DAT", "ECREDITS.DAT"};

// A quote file of the current folder, descrambled.
struct QuoteFile {
  std::string name;                // as the folder has it (QUOTES.DAT, quotes.dat)
  std::string textForm;            // the name of its text form (QUOTES.txt)
  std::string plain;               // its bytes descrambled, as z4q -x writes them
  std::vector<std::string> texts;  // of `plain`
};

// The quote file `gameName` of the current folder, in whatever case its
// name has there; nothing when it is not there. `missing` tells a file that
// is not there from one that cannot be read (after its report).
std::optional<QuoteFile> readQuoteFile(const std::string& gameName, z4::FolderNames& folders,
                                       std::ostream& out, bool& missing) {
  missing = false;
  const std::vector<std::string> found = folders.namedAnyCase(gameName);
  if (found.empty()) {
    missing = true;
    return std::nullopt;
  }
  QuoteFile file;
  file.name = found[0];
  const z4::Outcome<std::string> bytes = z4::readFile(file.name, {});
  if (!bytes.ok()) {
    out << bytes.refusal;
    return std::nullopt;
  }
  file.textForm = z4::quoteOutputNameFor(file.name, "txt").value_or(file.name + ".txt");
  file.plain = z4::descrambleQuotes(bytes.value());
  file.texts = z4::quoteTexts(file.plain);
  return file;
}

// The context of the text `i` of a quote file: the file, and for a
// repeated text its identity (text_identity.h).
std::string contextOf(const std::string& gameName, const std::vector<std::string_view>& texts,
                      const std::vector<TextIdentity>& identities, std::size_t i,
                      const CharMap& map) {
  std::string context = gameName;
  const TextIdentity& identity = identities[i];
  appendIdentity(context, identity,
                 identity.anchor ? decodeText(texts[*identity.anchor], map) : std::string());
  return context;
}

// The #. comments of a message: its text's number, then the escapes of its
// msgid other than a literal brace, as for the strings of a class.
void appendComments(std::string& po, const std::string& gameName, std::size_t number,
                    std::string_view id) {
  po += "\n#. ";
  po += gameName;
  po += ':';
  po += std::to_string(number);
  bool first = true;
  for (const std::uint8_t byte : escapesOf(id)) {
    if (byte == '{') continue;
    po += first ? "\n#. escapes (control bytes of the game): {x" : " {x";
    po += z4::hex(byte, 2);
    po += '}';
    first = false;
  }
}

}  // namespace

std::optional<std::string> quoteFileOfName(std::string_view name) {
  for (const char* file : kQuoteFiles) {
    if (z4::lowerCase(name) == z4::lowerCase(file)) return std::string(file);
  }
  return std::nullopt;
}

QuoteExport appendQuoteMessages(std::string& po, const std::vector<std::string>& names,
                                const CharMap& map, std::ostream& out) {
  std::vector<std::string> named;
  for (const std::string& name : names) {
    if (const auto file = quoteFileOfName(name)) named.push_back(*file);
  }
  QuoteExport exported;
  z4::FolderNames folders;
  PoMessage message;
  message.hasContext = true;
  std::string id;
  for (const char* gameName : kQuoteFiles) {
    const bool wanted = std::find(named.begin(), named.end(), gameName) != named.end();
    // Named classes alone leave the quote files out.
    if (!wanted && !names.empty()) continue;
    bool missing = false;
    const std::optional<QuoteFile> file = readQuoteFile(gameName, folders, out, missing);
    if (!file) {
      if (missing && wanted) {
        out << "Error: " << gameName << " is not in this folder; export in the game's folder, "
            << "or leave the name out.\n";
      }
      exported.refused = exported.refused || !missing || wanted;
      continue;
    }
    ++exported.files;
    const std::vector<std::string_view> views(file->texts.begin(), file->texts.end());
    const std::vector<TextIdentity> identities = identitiesOf(views);
    for (std::size_t i = 0; i < file->texts.size(); ++i) {
      if (file->texts[i].empty()) continue;
      decodeTextInto(file->texts[i], map, id);
      appendComments(po, gameName, i + 1, id);
      po += "\n#: ";
      po += file->textForm;
      po += ':';
      po += std::to_string(i + 1);
      po += '\n';
      message.context = contextOf(gameName, views, identities, i, map);
      message.id = id;
      appendPoMessage(po, message);
      ++exported.messages;
    }
  }
  return exported;
}

bool isQuoteContext(std::string_view context) {
  for (const std::string_view file : kQuoteFiles) {
    if (context.substr(0, file.size()) != file) continue;
    if (context.size() == file.size() || context[file.size()] == '#' ||
        context[file.size()] == ' ') {
      return true;
    }
  }
  return false;
}

std::optional<QuoteReference> quoteReferenceOf(std::string_view reference) {
  for (const std::string_view file : kQuoteFiles) {
    // QUOTES.DAT is referred to by its text form, QUOTES.txt.
    const std::string_view stem = file.substr(0, file.size() - 4);
    const std::size_t prefix = stem.size() + 5;  // "QUOTES" ".txt:"
    if (reference.size() <= prefix ||
        z4::lowerCase(reference.substr(0, prefix)) != z4::lowerCase(std::string(stem) + ".txt:")) {
      continue;
    }
    const std::string_view digits = reference.substr(prefix);
    if (digits.size() > 9 || digits[0] == '0') return std::nullopt;
    std::size_t n = 0;
    for (const char c : digits) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + static_cast<std::size_t>(c - '0');
    }
    return QuoteReference{std::string(file), n};
  }
  return std::nullopt;
}

namespace {

// The copy number of a quote context: 1 without "#n", else n, which is
// 2 or more, written without leading zeros. Nothing when it is not so.
std::optional<std::size_t> copyOfContext(std::string_view context, std::string_view file) {
  if (context.size() == file.size()) return 1;
  const std::string_view digits = context.substr(file.size() + 1);
  if (digits.empty() || digits.size() > 9 || digits[0] == '0') return std::nullopt;
  std::size_t n = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  if (n < 2) return std::nullopt;
  return n;
}

// The game's bytes of a msgid of a quote file, whose texts may hold a line
// feed ({x0A}), which no listing line carries, unlike every other byte.
z4::Outcome<std::string> quoteBytesOf(std::string_view text, const CharMap& map) {
  static constexpr std::string_view kLineFeed = "{x0A}";
  z4::Outcome<std::string> bytes;
  bytes.emplace();
  for (std::size_t from = 0;;) {
    const std::size_t at = text.find(kLineFeed, from);
    z4::Outcome<std::string> piece = encodeText(text.substr(from, at - from), map);
    if (!piece.ok()) {
      bytes.refuse(piece.refusal);
      return bytes;
    }
    bytes.value() += piece.value();
    if (at == std::string_view::npos) return bytes;
    bytes.value() += '\n';
    from = at + kLineFeed.size();
  }
}

// The translations of a quote file that replace a text, and their messages.
struct Replacements {
  std::vector<std::optional<std::string>> bytes;  // by text of the file: its new bytes
  std::vector<const PoMessage*> written;

  void put(std::size_t text, std::string newBytes, const PoMessage* message) {
    bytes[text] = std::move(newBytes);
    written.push_back(message);
  }
};

// The messages of one quote file into its text form.
class QuoteImport {
 public:
  QuoteImport(const std::string& poName, const CharMap& map, ImportMode mode, std::ostream& out,
              QuoteTally& tally)
      : poName_(poName), map_(map), mode_(mode), out_(out), tally_(tally) {}

  void run(const std::string& gameName, const std::vector<const PoMessage*>& messages,
           z4::FolderNames& folders);

 private:
  // A message without msgctxt, judged for each text of `file` its #:
  // references name.
  void takeByReferences(const PoMessage& message, const std::string& gameName,
                        const QuoteFile& file, Replacements& replaced);
  // A message whose context names a text of `file`.
  void takeByContext(const PoMessage& message, const std::string& gameName, const QuoteFile& file,
                     const TextIndex& texts, Replacements& replaced);
  // Whether z4q -c gives back `textForm` from the quote file it makes of
  // it; false after the refusal of the messages `written`.
  bool givesBackItsTexts(const QuoteFile& file, const std::string& textForm,
                         const std::vector<const PoMessage*>& written);
  // Writes `textForm` for the translations of `messages` messages, or
  // with ImportMode::kCheck says whether it would.
  void writeTextForm(const QuoteFile& file, const std::string& textForm, std::size_t messages);
  void refuse(const PoMessage& message, const std::string& why) {
    out_ << poPlace(poName_, message.line, "error")
         << shownText(isQuoteContext(message.context) ? message.context : message.references)
         << ": " << why << "\n";
    ++tally_.refused;
  }
  // The text a message with a context of the file names, by its msgid's
  // bytes and its copy number or identity; nothing after its refusal.
  std::optional<std::size_t> find(const PoMessage& message, const std::string& gameName,
                                  const QuoteFile& file, const TextIndex& texts);
  // The game's bytes of the message's translation, when it is to replace
  // the text; nothing when it leaves the text as it is or is refused.
  std::optional<std::string> judge(const PoMessage& message, std::string_view gameName,
                                   std::string_view text);
  // Every message of a file that cannot be imported, counted as refused.
  void notImported(const std::string& gameName, const std::vector<const PoMessage*>& messages,
                   const std::string& why) {
    out_ << poPlaceOf(poName_, messages, "error") << gameName << ": " << why << "\n";
    tally_.refused += messages.size();
  }

  const std::string& poName_;
  const CharMap& map_;
  ImportMode mode_;
  std::ostream& out_;
  QuoteTally& tally_;
};

std::optional<std::string> QuoteImport::judge(const PoMessage& message, std::string_view gameName,
                                              std::string_view text) {
  if (message.str.empty()) {
    ++tally_.untranslated;
    return std::nullopt;
  }
  if (message.fuzzy) {
    ++tally_.fuzzy;
    return std::nullopt;
  }
  if (const std::size_t at = firstNonUtf8(message.str); at != 0) {
    refuse(message, nonUtf8Fault("the translation", at));
    return std::nullopt;
  }
  // A zero byte ends a text of a quote file, and z4q -c makes one of a line
  // feed: either would split the text in two.
  const std::vector<std::uint8_t> escapes = escapesOf(message.str);
  const auto escaped = [&](std::uint8_t byte) {
    return std::find(escapes.begin(), escapes.end(), byte) != escapes.end();
  };
  if (message.str.find('\n') != std::string_view::npos || escaped(0x0A)) {
    refuse(message,
           "the translation holds a line feed, which would end the text there and "
           "split it in two in " +
               std::string(gameName) + "; write it as one line.");
    return std::nullopt;
  }
  if (escaped(0x00)) {
    refuse(message, "the translation holds the byte 00 ({x00}), which ends a text in " +
                        std::string(gameName) + " and would split it in two; leave it out.");
    return std::nullopt;
  }
  z4::Outcome<std::string> encoded = encodeText(message.str, map_);
  if (!encoded.ok()) {
    refuse(message, "the translation cannot go into the game: " + encoded.refusal + ".");
    return std::nullopt;
  }
  if (encoded.value() == text) {
    ++tally_.unchanged;
    return std::nullopt;
  }
  return std::move(encoded.value());
}

std::optional<std::size_t> QuoteImport::find(const PoMessage& message, const std::string& gameName,
                                             const QuoteFile& file, const TextIndex& texts) {
  const std::string_view tail = std::string_view(message.context).substr(gameName.size());
  const std::optional<IdentityTail> identity =
      tail.empty() || tail[0] == '#' ? std::nullopt : parseIdentity(tail);
  const std::optional<std::size_t> copy =
      identity ? identity->count : copyOfContext(message.context, gameName);
  if (!copy) {
    refuse(message, "no copy number (" + gameName + "#2, " + gameName +
                        "#3, ...) of a text; the message is not z4po's.");
    return std::nullopt;
  }
  // A text is its bytes, through the charmap.txt of now.
  const auto bytesOf = [&](std::string_view text, const char* what) -> std::optional<std::string> {
    z4::Outcome<std::string> bytes = quoteBytesOf(text, map_);
    if (bytes.ok()) return std::move(bytes.value());
    refuse(message, noTextOfTheGameFault(what, bytes.refusal));
    return std::nullopt;
  };
  const std::optional<std::string> id = bytesOf(message.id, "the msgid");
  if (!id) return std::nullopt;
  const std::span<const std::size_t> copies = texts.withBytes(*id);
  std::optional<std::size_t> found;
  if (identity && !copies.empty()) {
    std::optional<std::string> anchorBytes;
    if (identity->anchor) {
      anchorBytes = bytesOf(*identity->anchor, "the text the context names");
      if (!anchorBytes) return std::nullopt;
    }
    found = texts.withIdentity(
        anchorBytes ? std::optional<std::string_view>(*anchorBytes) : std::nullopt, *copy, *id);
  } else if (!copies.empty() && copies.size() >= *copy) {
    found = copies[*copy - 1];
  }
  if (!found) {
    refuse(message, "the msgid is not a text of " + file.name +
                        (copies.empty() ? ""
                         : identity     ? " where its context names it"
                                        : " that often") +
                        " (the PO file was made from another version of the game, or "
                        "charmap.txt changed); update it with msgmerge and a fresh template "
                        "from z4po export.");
  }
  return found;
}

void QuoteImport::takeByReferences(const PoMessage& message, const std::string& gameName,
                                   const QuoteFile& file, Replacements& replaced) {
  // No msgctxt: each #: reference names a text, which must be the msgid.
  for (const std::string_view reference : referencesOf(message)) {
    const std::optional<QuoteReference> named = quoteReferenceOf(reference);
    if (!named || named->file != gameName) continue;
    const std::size_t index = named->text - 1;
    const ReferencedMessage read =
        index < file.texts.size() && !file.texts[index].empty()
            ? readByReference(decodeText(file.texts[index], map_), message.id, message.str)
            : ReferencedMessage{ReferencedMessage::Kind::kOtherText, {}, {}, {}};
    if (read.kind == ReferencedMessage::Kind::kOtherText) {
      refuse(message, file.textForm + " line " + std::to_string(named->text) +
                          " holds another text than the msgid; the message has no "
                          "msgctxt, so its #: reference names the text: translate in a PO "
                          "file of z4po export, or export again and msgmerge the "
                          "translations into it.");
      continue;
    }
    if (read.kind == ReferencedMessage::Kind::kRefused) {
      refuse(message, read.refusal);
      continue;
    }
    PoMessage undoubled = message;
    if (read.kind == ReferencedMessage::Kind::kUndoubled) {
      undoubled.id = read.id;
      undoubled.str = read.str;
    }
    if (std::optional<std::string> bytes = judge(undoubled, gameName, file.texts[index])) {
      replaced.put(index, std::move(*bytes), &message);
    }
  }
}

void QuoteImport::takeByContext(const PoMessage& message, const std::string& gameName,
                                const QuoteFile& file, const TextIndex& texts,
                                Replacements& replaced) {
  const std::optional<std::size_t> found = find(message, gameName, file, texts);
  if (!found) return;
  // csv2po -t doubles the backslashes of the translation alone.
  const ContextTranslation read =
      message.fuzzy ? ContextTranslation{} : readWithContext(message.id, message.str);
  if (read.kind == ContextTranslation::Kind::kRefused) {
    refuse(message, read.refusal);
    return;
  }
  PoMessage undoubled = message;
  if (read.kind == ContextTranslation::Kind::kUndoubled) undoubled.str = read.str;
  if (std::optional<std::string> bytes = judge(undoubled, gameName, file.texts[*found])) {
    replaced.put(*found, std::move(*bytes), &message);
  }
}

// The text form as z4q -x writes it, each translated text in its place.
std::string textFormOf(const QuoteFile& file, const Replacements& replaced) {
  std::string textForm;
  textForm.reserve(file.plain.size());
  const bool lastEnds = !file.plain.empty() && file.plain.back() == '\0';
  for (std::size_t i = 0; i < file.texts.size(); ++i) {
    textForm += replaced.bytes[i] ? std::string_view(*replaced.bytes[i]) : file.texts[i];
    if (i + 1 < file.texts.size() || lastEnds) textForm += '\0';
  }
  return textForm;
}

bool QuoteImport::givesBackItsTexts(const QuoteFile& file, const std::string& textForm,
                                    const std::vector<const PoMessage*>& written) {
  // Written only when z4q -c makes of it a quote file that holds these very
  // texts: a line feed of the game's own text would become a zero byte.
  const std::string made = z4::descrambleQuotes(z4::quoteFileOfText(textForm).quote);
  if (made == textForm) return true;
  std::size_t at = 0;
  while (at < made.size() && at < textForm.size() && made[at] == textForm[at]) ++at;
  out_ << "Error: " << file.textForm << " would not give back the texts of " << file.name
       << " through z4q -c (from byte " << at + 1
       << " on: z4q -c keeps no line feed or CR LF of the game's own texts): the translations of "
       << poName_ << " " << linesOf(written) << " are not written.\n";
  tally_.refused += written.size();
  return false;
}

void QuoteImport::writeTextForm(const QuoteFile& file, const std::string& textForm,
                                std::size_t messages) {
  // A text form that holds these texts already is left as it is.
  if (z4::readWholeFile(file.textForm) == textForm) {
    tally_.unchanged += messages;
    return;
  }
  const bool check = mode_ == ImportMode::kCheck;
  const z4::Check checked =
      check ? z4::checkedWrite(wouldWrite(file.textForm), file.textForm, {})
            : z4::checkedWrite(z4::replaceFileKeepingEarlier(file.textForm, textForm),
                               file.textForm, {});
  out_ << checked.report();
  if (!checked.ok()) {
    tally_.refused += messages;
    return;
  }
  if (check) {
    out_ << "Would write " << file.textForm << ".\n";
  } else {
    out_ << "Imported " << file.textForm << "; make the quote file of it with z4q -c "
         << file.textForm << ".\n";
  }
  tally_.written += messages;
}

void QuoteImport::run(const std::string& gameName, const std::vector<const PoMessage*>& messages,
                      z4::FolderNames& folders) {
  bool missing = false;
  const std::optional<QuoteFile> file = readQuoteFile(gameName, folders, out_, missing);
  if (!file) {
    notImported(gameName, messages,
                missing
                    ? "there is no " + gameName +
                          " in this folder; import in the game's folder, where z4po export "
                          "found it."
                    : std::string(messages.size() == 1 ? "the message was" : "the messages were") +
                          " not imported.");
    return;
  }
  const TextIndex texts(std::vector<std::string_view>(file->texts.begin(), file->texts.end()));
  Replacements replaced;
  replaced.bytes.resize(file->texts.size());
  for (const PoMessage* message : messages) {
    if (message->plural) {
      refuse(*message,
             "a plural message (msgid_plural), which no text of a quote file has; the "
             "message is not z4po's.");
    } else if (!isQuoteContext(message->context)) {
      takeByReferences(*message, gameName, *file, replaced);
    } else {
      takeByContext(*message, gameName, *file, texts, replaced);
    }
  }
  if (replaced.written.empty()) return;
  const std::string textForm = textFormOf(*file, replaced);
  if (givesBackItsTexts(*file, textForm, replaced.written)) {
    writeTextForm(*file, textForm, replaced.written.size());
  }
}

}  // namespace

QuoteTally importQuoteMessages(const std::vector<const PoMessage*>& messages,
                               const std::string& poName, const CharMap& map, ImportMode mode,
                               std::ostream& out) {
  QuoteTally tally;
  z4::FolderNames folders;
  QuoteImport import(poName, map, mode, out, tally);
  for (const char* name : kQuoteFiles) {
    const std::string gameName(name);
    std::vector<const PoMessage*> mine;
    for (const PoMessage* message : messages) {
      const std::string_view context = message->context;
      if (isQuoteContext(context)) {
        if (context.substr(0, gameName.size()) == gameName) mine.push_back(message);
        continue;
      }
      const std::vector<std::string_view> references = referencesOf(*message);
      if (std::any_of(references.begin(), references.end(), [&](std::string_view reference) {
            const auto named = quoteReferenceOf(reference);
            return named && named->file == gameName;
          })) {
        mine.push_back(message);
      }
    }
    if (!mine.empty()) import.run(gameName, mine, folders);
  }
  return tally;
}

}  // namespace z4po
