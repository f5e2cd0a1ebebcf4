#include "doubled_backslashes.h"

#include <algorithm>
#include <vector>

namespace z4po {

namespace {

// The lengths of the runs of backslashes of a text, in order of size: a
// translation may move them.
std::vector<std::size_t> backslashRuns(std::string_view text) {
  std::vector<std::size_t> runs;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') continue;
    std::size_t end = i;
    while (end < text.size() && text[end] == '\\') ++end;
    runs.push_back(end - i);
    i = end - 1;
  }
  std::sort(runs.begin(), runs.end());
  return runs;
}

}  // namespace

std::optional<std::string> undoubledBackslashes(std::string_view text) {
  // From one pair to the next: a text with a backslash once, the most that
  // hold one, is told before anything is copied (a copy made byte by byte
  // took 63 M of an import's 4,104 M instructions; callgrind).
  std::string undoubled;
  std::size_t from = 0;
  for (std::size_t at = text.find('\\'); at != std::string_view::npos; at = text.find('\\', from)) {
    if (at + 1 >= text.size() || text[at + 1] != '\\') return std::nullopt;
    undoubled.append(text, from, at + 1 - from);
    from = at + 2;
  }
  undoubled.append(text, from);
  return undoubled;
}

ReferencedMessage readByReference(std::string_view text, std::string_view id,
                                  std::string_view str) {
  using Kind = ReferencedMessage::Kind;
  const bool hasBackslash = text.find('\\') != std::string_view::npos;
  if (text == id) {
    // A tool that doubled backslashes would have doubled those of the
    // msgid too; without one there, a doubled pair in the translation may
    // be the tool's or the translator's.
    if (!hasBackslash && str.find("\\\\") != std::string_view::npos) {
      return {Kind::kRefused,
              {},
              {},
              "the translation holds a doubled backslash (\\\\), and the msgid holds none to "
              "tell whether a tool doubled it, as csv2po does every backslash of a PO file of "
              "po2csv; write the backslashes of the translation in a PO file of z4po export."};
    }
    return {Kind::kAsItIs, {}, {}, {}};
  }
  if (!hasBackslash) return {Kind::kOtherText, {}, {}, {}};
  const std::optional<std::string> undoubledId = undoubledBackslashes(id);
  if (!undoubledId || *undoubledId != text) return {Kind::kOtherText, {}, {}, {}};
  // The msgid is the text with every backslash doubled: the translation
  // went through po2csv and csv2po, which double them all.
  std::optional<std::string> undoubledStr = undoubledBackslashes(str);
  if (!undoubledStr) {
    return {Kind::kRefused,
            {},
            {},
            "the msgid holds every backslash of the string twice, as csv2po leaves a PO file of "
            "po2csv, but the translation holds a backslash once; write each backslash of the "
            "translation twice, as csv2po left the others."};
  }
  return {Kind::kUndoubled, *undoubledId, std::move(*undoubledStr), {}};
}

ContextTranslation readWithContext(std::string_view id, std::string_view str) {
  using Kind = ContextTranslation::Kind;
  // Most translations hold no backslash: nothing to undouble, and no copy
  // of each (a copy a message was 4% of an import's instructions, callgrind).
  if (str.find('\\') == std::string_view::npos) return {};
  const std::optional<std::string> undoubled = undoubledBackslashes(str);
  // A backslash once, or the msgid's own backslashes: no tool doubled them.
  if (!undoubled || *undoubled == str || backslashRuns(str) == backslashRuns(id)) return {};
  if (backslashRuns(*undoubled) == backslashRuns(id)) return {Kind::kUndoubled, *undoubled, {}};
  return {Kind::kRefused,
          {},
          "every backslash of the translation is doubled, as csv2po -t writes those of a "
          "translation that went through po2csv, but undone they are not the backslashes of the "
          "msgid either, so a translator could have meant them; write each backslash of the "
          "translation as the game is to show it, in a PO file of z4po export rather than "
          "through po2csv and csv2po -t."};
}

}  // namespace z4po
