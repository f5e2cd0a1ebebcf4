/*
 * Expands the names given to an import into a list of PO files and finds the messages that two of
 * those files share. A message is known by its file's index and its line, so `files` and
 * `translated` must be in the same order. Repeats are found in two steps: equal 64-bit keys pick
 * the candidate pairs, then only the files concerned are read again, and context and id are
 * compared in full.
 */
#include "po_parts.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>

#include "po_lines.h"
#include "po_reader.h"

namespace z4po {

namespace {

// The *.po files of the folder `folder`, in name order.
std::vector<std::string> poFilesIn(const std::filesystem::path& folder, std::error_code& error) {
  std::vector<std::string> found;
  // An error ends the loop with `found` holding what came before it, so only `error` tells a
  // complete list from a partial one.
  for (std::filesystem::directory_iterator at(folder, error), end; !error && at != end;
       at.increment(error)) {
    const std::filesystem::path& path = at->path();
    std::error_code ignored;
    if (path.extension() == ".po" && !at->is_directory(ignored)) found.push_back(path.string());
  }
  // Directory iteration has no specified order; sorting gives the same file order on every run.
  std::sort(found.begin(), found.end());
  return found;
}

// The whole keys of the messages at `lines` of the PO file `name`, by line.
std::map<int, std::shared_ptr<StoredMessage>> messagesAt(const std::string& name,
                                                         const std::set<int>& lines) {
  std::map<int, std::shared_ptr<StoredMessage>> kept;
  // The reader empties its strings once this callback returns, so a message that is to be kept
  // must be copied here.
  PoReader reader(name, [&](const PoMessage& message, bool obsolete) {
    if (!obsolete && lines.count(message.line) != 0)
      kept.emplace(message.line, storedCopy(message));
  });
  reader.trustUtf8();
  if (readPoLines(name, [&reader](std::string_view text, int number) {
        return reader.line(text, number);
      }) == LinesRead::kRead) {
    // The reader hands on a message only when something after it ends it, so the last one needs
    // this call.
    reader.end();  // the last message
  }
  return kept;
}

}  // namespace

z4::Outcome<std::vector<std::string>> poFilesOf(const std::vector<std::string>& names) {
  z4::Outcome<std::vector<std::string>> outcome;
  outcome.emplace();
  std::set<std::string> taken;  // a file named twice is read once
  const auto take = [&](const std::string& name) {
    std::error_code error;
    const std::string same = std::filesystem::weakly_canonical(name, error).string();
    // "a.po" and "./a.po" resolve to one path, so the second is dropped and the first spelling
    // stays. A name that cannot be resolved stands for itself.
    if (taken.insert(error ? name : same).second) outcome.value().push_back(name);
  };
  for (const std::string& name : names) {
    std::error_code error;
    if (!std::filesystem::is_directory(name, error)) {
      // A file that cannot be read is refused as import refuses it.
      take(name);
      continue;
    }
    const std::vector<std::string> inFolder = poFilesIn(name, error);
    if (error) {
      outcome.refuse("Error opening the folder " + name + " for reading (" + error.message() +
                     "); nothing imported.\n");
    } else if (inFolder.empty()) {
      outcome.refuse("Error: the folder " + name +
                     " holds no .po file; name the folder z4po export --split wrote. Nothing "
                     "imported.\n");
    }
    for (const std::string& file : inFolder) take(file);
  }
  return outcome;
}

std::vector<RepeatAcross> repeatsAcross(
    const std::vector<std::string>& files,
    const std::vector<std::vector<std::pair<std::uint64_t, int>>>& translated) {
  // Each key's first message, and the pairs whose numbers meet.
  std::unordered_map<std::uint64_t, PartMessage> firstOf;
  std::vector<std::pair<PartMessage, PartMessage>> meeting;
  for (std::size_t file = 0; file < translated.size(); ++file) {
    for (const auto& [key, line] : translated[file]) {
      // The first message of a key stays in the map. With a key in files 0, 1 and 2, the pairs are
      // 0-1 and 0-2, not 1-2; a repeat inside file 0 makes none.
      const auto [at, fresh] = firstOf.try_emplace(key, PartMessage{file, line});
      if (!fresh && at->second.file != file)
        meeting.emplace_back(at->second, PartMessage{file, line});
    }
  }
  std::vector<std::set<int>> linesOf(files.size());
  for (const auto& [first, second] : meeting) {
    linesOf[first.file].insert(first.line);
    linesOf[second.file].insert(second.line);
  }
  std::vector<std::map<int, std::shared_ptr<StoredMessage>>> read(files.size());
  for (std::size_t file = 0; file < files.size(); ++file) {
    if (!linesOf[file].empty()) read[file] = messagesAt(files[file], linesOf[file]);
  }
  std::vector<RepeatAcross> repeats;
  for (const auto& [first, second] : meeting) {
    const auto a = read[first.file].find(first.line);
    const auto b = read[second.file].find(second.line);
    // The file may have been altered between the two reads, leaving no message at that line.
    if (a == read[first.file].end() || b == read[second.file].end()) continue;  // changed since
    const PoMessage& x = a->second->message;
    const PoMessage& y = b->second->message;
    // Equal keys may come from different texts. `hasContext` is compared too, as an empty msgctxt
    // is not the same as none.
    if (std::tie(x.hasContext, x.context, x.id) != std::tie(y.hasContext, y.context, y.id))
      continue;
    // Shared ownership lets one first message serve several repeats and outlive `read`.
    repeats.push_back({first, second, a->second, b->second});
  }
  return repeats;
}

}  // namespace z4po
