#include "staged_listing.h"

#include <fstream>
#include <string_view>

#include "class_layout.h"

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

// Entry types 1 to 10 have forms of their own; a line of any other type
// reads with a note.
bool hasFormOfItsOwn(std::int32_t type) { return type >= z4::kRoutineStart && type <= z4::kJump75; }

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
  // Only a CR can make line ends mixed, and only a text can hold one.
  for (const z4::ListingEntry& e : entries) {
    const bool holdsCr = e.type == z4::kString && e.text.find('\r') != std::string::npos;
    if (holdsCr || !hasFormOfItsOwn(e.type)) return z4::parseListingNumbers(lines, name).messages;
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
                const std::vector<ExternalCall>& resolved) {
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
    const std::size_t at = located[i].lineStart;
    if (after.size() != before.size() || at > lines.size() ||
        std::string_view(lines).substr(at, before.size()) != before) {
      return false;
    }
    lines.replace(at, after.size(), after);
  }
  return true;
}

PatchResult patchStaged(const z4::StagedWrite& staged, const std::vector<LocatedCall>& located,
                        const std::vector<ExternalCall>& resolved) {
  std::fstream file(staged.temporary, std::ios::in | std::ios::out | std::ios::binary);
  if (!file.seekg(0, std::ios::end)) return PatchResult::kCannotRead;
  const std::streamoff size = file.tellg();
  if (size < 0 || !file.seekg(0)) return PatchResult::kCannotRead;
  std::string lines(static_cast<std::size_t>(size), '\0');
  if (!file.read(lines.data(), size)) return PatchResult::kCannotRead;
  if (!patchCalls(lines, located, resolved)) return PatchResult::kCannotWrite;
  file.seekp(0);
  file.write(lines.data(), size);
  file.close();
  return file ? PatchResult::kPatched : PatchResult::kCannotWrite;
}

}  // namespace z4calc
