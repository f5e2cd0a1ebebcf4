#include "staged_listing.h"

#include <algorithm>
#include <fstream>
#include <string_view>

#include "format/class_layout.h"

namespace z4calc {

namespace {

z4::ListingEntry entryOf(const ExternalCall& call) {
  z4::ListingEntry entry;
  entry.type = call.type;
  entry.address = call.address;
  entry.classNumber = call.classNumber;
  entry.routine = call.routine;
  entry.span = call.span;
  return entry;
}

bool moved(const ExternalCall& before, const ExternalCall& after) {
  return before.routine != after.routine || before.span != after.span;
}

}  // namespace

LocatedLines formatLocatingCalls(const z4::EntryTable& entries, std::int32_t classNumber) {
  LocatedLines located;
  located.lines.reserve(z4::formattedSizeBound(entries));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const z4::ListingEntry& e = entries[i];
    if (z4::isCallOrSpawnEntry(e.type) && e.classNumber != classNumber) {
      located.externalCalls.push_back(
          {externalCall(i, e), static_cast<std::uint32_t>(located.lines.size())});
    }
    z4::appendListingLine(located.lines, e);
  }
  return located;
}

std::string readingMessages(const z4::EntryTable& entries, const std::string& lines,
                            const std::string& name) {
  // Most listings say nothing when read: they are not read back at all.
  for (const z4::ListingEntry& e : entries) {
    if (z4::readingCanSayOf(e)) return z4::parseListingNumbers(lines, name).messages;
  }
  return {};
}

bool patchCalls(std::string& lines, const std::vector<LocatedCall>& located,
                const std::vector<ExternalCall>& resolved, std::size_t linesStart) {
  if (located.size() != resolved.size()) return false;
  // Both forms of a line are made in buffers kept across the calls: a
  // listing may hold thousands of calls.
  std::string before;
  std::string after;
  for (std::size_t i = 0; i < located.size(); ++i) {
    if (!moved(located[i].call, resolved[i])) continue;
    before.clear();
    after.clear();
    z4::appendListingLine(before, entryOf(located[i].call));
    z4::appendListingLine(after, entryOf(resolved[i]));
    if (after.size() != before.size() || located[i].lineStart < linesStart) return false;
    const std::size_t at = located[i].lineStart - linesStart;
    if (at > lines.size() || std::string_view(lines).substr(at, before.size()) != before) {
      return false;
    }
    lines.replace(at, after.size(), after);
  }
  return true;
}

PatchResult patchStaged(const z4::StagedWrite& staged, const std::vector<LocatedCall>& located,
                        const std::vector<ExternalCall>& resolved, std::size_t from,
                        std::string& tail) {
  tail.clear();
  std::fstream file(staged.temporary, std::ios::in | std::ios::out | std::ios::binary);
  if (!file) return PatchResult::kCannotRead;
  // The digest of the file needs its bytes from `from` on: they are read
  // whole, and only those from the first moved call's line to the end of the
  // last one's are written back.
  if (!file.seekg(0, std::ios::end)) return PatchResult::kCannotRead;
  const auto size = static_cast<std::size_t>(std::max<std::streamoff>(file.tellg(), 0));
  tail.resize(size > from ? size - from : 0);
  if (!file.seekg(static_cast<std::streamoff>(from))) return PatchResult::kCannotRead;
  file.read(tail.data(), static_cast<std::streamsize>(tail.size()));
  if (file.bad()) return PatchResult::kCannotRead;
  tail.resize(static_cast<std::size_t>(file.gcount()));
  file.clear();
  std::size_t first = located.size();
  std::size_t last = 0;
  for (std::size_t i = 0; i < located.size() && i < resolved.size(); ++i) {
    if (!moved(located[i].call, resolved[i])) continue;
    if (first == located.size()) first = i;
    last = i;
  }
  if (first == located.size()) {
    return located.size() == resolved.size() ? PatchResult::kPatched : PatchResult::kCannotWrite;
  }
  if (!patchCalls(tail, located, resolved, from)) return PatchResult::kCannotWrite;
  std::string lastLine;
  z4::appendListingLine(lastLine, entryOf(resolved[last]));
  // Both are within the tail: patchCalls found every moved line there.
  const std::size_t start = located[first].lineStart;
  const std::size_t end = located[last].lineStart + lastLine.size();
  file.seekp(static_cast<std::streamoff>(start));
  file.write(tail.data() + (start - from), static_cast<std::streamsize>(end - start));
  file.close();
  return file ? PatchResult::kPatched : PatchResult::kCannotWrite;
}

}  // namespace z4calc
