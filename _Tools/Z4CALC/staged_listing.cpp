/*
 * Formats a listing while noting at which byte each call or spawn into another class starts, so
 * that calls resolved later can be written over those bytes. Located and resolved calls are
 * matched by index, so both lists must keep the same order. A line is replaced only if its old
 * form is still found there and the new form is as long, which keeps the other noted positions
 * valid.
 */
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

// Looks at routine and span only; a difference in another field would not count as a move.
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
      // The size before the line is appended is the line's first byte.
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
    // One such entry is enough, as the whole listing is then parsed and all its messages are
    // returned.
    if (z4::readingCanSayOf(e)) return z4::parseListingNumbers(lines, name).messages;
  }
  return {};
}

bool anyCallMoved(const std::vector<LocatedCall>& located,
                  const std::vector<ExternalCall>& resolved) {
  for (std::size_t i = 0; i < located.size() && i < resolved.size(); ++i) {
    if (moved(located[i].call, resolved[i])) return true;
  }
  return false;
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
    // The start is checked before the subtraction below, which is unsigned and would wrap.
    if (after.size() != before.size() || located[i].lineStart < linesStart) return false;
    const std::size_t at = located[i].lineStart - linesStart;
    // substr throws for a position past the end, so that is tested first; a line cut short gives a
    // shorter piece and compares unequal.
    if (at > lines.size() || std::string_view(lines).substr(at, before.size()) != before) {
      return false;
    }
    lines.replace(at, after.size(), after);
  }
  return true;
}

PatchResult patchStaged(const z4::StagedWrite& staged, const std::vector<LocatedCall>& located,
                        const std::vector<ExternalCall>& resolved) {
  // Opening for both in and out neither creates a missing file nor empties an existing one.
  std::fstream file(staged.temporary, std::ios::in | std::ios::out | std::ios::binary);
  if (!file) return PatchResult::kCannotRead;
  // Only the bytes from the first moved call's line to the end of the last
  // one's are read and written back: the rest of the file stays as staged.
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
  std::string lastLine;
  z4::appendListingLine(lastLine, entryOf(located[last].call));
  const std::size_t from = located[first].lineStart;
  // The maximum keeps the unsigned length below from wrapping if the last moved call lies before
  // the first.
  const std::size_t to = std::max<std::size_t>(from, located[last].lineStart + lastLine.size());
  std::string lines(to - from, '\0');
  if (!file.seekg(static_cast<std::streamoff>(from))) return PatchResult::kCannotRead;
  // A file shorter than the region holds no line as located.
  file.read(lines.data(), static_cast<std::streamsize>(lines.size()));
  if (file.bad()) return PatchResult::kCannotRead;
  lines.resize(static_cast<std::size_t>(file.gcount()));
  // A short read leaves the eof and fail bits set, and the write below would then fail.
  file.clear();
  if (!patchCalls(lines, located, resolved, from)) return PatchResult::kCannotWrite;
  file.seekp(static_cast<std::streamoff>(from));
  file.write(lines.data(), static_cast<std::streamsize>(lines.size()));
  // Closing flushes the buffer, so a late write error shows in the state tested next.
  file.close();
  return file ? PatchResult::kPatched : PatchResult::kCannotWrite;
}

}  // namespace z4calc
