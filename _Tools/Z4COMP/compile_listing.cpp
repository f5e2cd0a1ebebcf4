/*
 * Compiles a single class from its recalculated listing, and supplies the rebuild, clash and
 * write-failure steps that the batch run shares. compileClass reads the inputs, passes their bytes
 * to rebuildFromFiles, turns down name clashes, replaces the new class file and then proves the
 * game around it. Refusals travel as text in an Outcome, beside the messages gathered so far, and
 * compileClass turns them into the exit status.
 */
#include "compile_listing.h"

#include <utility>

#include "cli/command_line.h"
#include "cli/folder_lock.h"
#include "cli/game_loading.h"
#include "format/listing.h"
#include "support/names.h"

namespace z4comp {

// A name without a class number gives -1, which BatchRun::join turns away, as it does every
// negative number.
std::int32_t numberOf(const std::string& className) {
  return z4::classNumberOfClassName(className).value_or(-1);
}

z4::Outcome<RebuiltClass> rebuildFromFiles(const std::string& listingName,
                                           const std::string& className,
                                           const std::string& listingBytes,
                                           const std::optional<std::string>& original,
                                           const ListingTextFiles& table) {
  z4::Outcome<z4::EntryTable> listing = z4::parseListing(listingBytes, listingName);
  if (!listing.ok()) return z4::Outcome<RebuiltClass>::carrying(std::move(listing));
  z4::Outcome<RebuiltClass> result;
  result.messages = std::move(listing.messages);
  // Comes before the test for an absent original, so when both apply the stale listing is the
  // refusal reported.
  const std::string stale = staleListingRefusal(listingName, listing.value(), original, table);
  if (!stale.empty()) {
    result.refuse(stale);
    return result;
  }
  if (!original) {
    result.refuse("Error opening " + className + " class file for reading.\n");
    return result;
  }
  z4::Outcome<RebuiltClass> rebuilt =
      rebuildAndProve(*original, listing.value(), listingName, className);
  // The rebuild's messages go after those of the parse, and its value is handed over only on
  // success.
  result.refuseAsIn(rebuilt);
  result.messages += rebuilt.messages;
  if (rebuilt.ok()) result.give(std::move(rebuilt.value()));
  return result;
}

std::string caseClashOf(const std::vector<z4::CaseClash>& clashes, std::int32_t number) {
  for (const z4::CaseClash& clash : clashes) {
    // A kept name without a number yields an empty optional, which equals no number, not even the
    // -1 of numberOf.
    if (z4::classNumberOfClassName(clash.kept) == number) {
      return z4::withNote(z4::caseClashRefusal(clash), "no class file written");
    }
  }
  return {};
}

// Turns the result of a write already tried into its refusal text; callers come here only when
// that result is not kWritten.
std::string writeFailure(const std::string& newClassName, z4::WriteResult result) {
  constexpr z4::FileNaming kNewClassFile{"", " class file"};
  return z4::checkedWrite(result, newClassName, kNewClassFile).refusal;
}

int compileClass(const std::string& listingName, const std::string& className,
                 const std::string& newClassName, std::ostream& out) {
  const z4::Input listing = z4::readInput(listingName);
  // A listing that is not there removes nothing: there is no run to refuse.
  if (listing.missing) {
    out << z4::listingOpenForReadingMessage(listingName);
    return z4::kStatusRefused;
  }
  // A refused class leaves the game as it ships: its earlier nnnn.cls.new,
  // proven with the game it was built in, stays.
  auto refuse = [&](const std::string& messages) {
    out << z4::withNote(messages, z4::stillShipsNote(className));
    return z4::kStatusRefused;
  };
  // Here the listing exists but could not be read, so unlike a missing one its refusal carries the
  // note on what still ships.
  if (!listing.bytes) return refuse(z4::listingOpenForReadingMessage(listingName));
  const ListingTextFiles table = loadListingTextFiles();
  z4::Outcome<RebuiltClass> rebuilt =
      rebuildFromFiles(listingName, className, *listing.bytes, z4::readWholeFile(className), table);
  if (!rebuilt.ok()) return refuse(rebuilt.report());
  const std::string clash =
      caseClashOf(z4::classesOfFolder(z4::folderOf(className)).clashes, numberOf(className));
  // Must stay ahead of replaceFile, so that a clash leaves the earlier new class file untouched.
  if (!clash.empty()) return refuse(rebuilt.messages + clash);
  out << rebuilt.messages;
  const z4::WriteResult written = z4::replaceFile(newClassName, rebuilt.value().bytes);
  if (written != z4::WriteResult::kWritten) return refuse(writeFailure(newClassName, written));
  out << "Compiled " << newClassName << " new class file... Done!\n";
  // The new file is already in place, unlike in a batch run, which proves first; a game that fails
  // here changes the exit status, but nothing in this function takes the file back.
  const z4::GameReport game = z4::proveGameAround(
      {numberOf(className), className, newClassName, std::move(rebuilt.value().proof)});
  out << game.said;
  return game.proven ? z4::kStatusDone : z4::kStatusRefused;
}

}  // namespace z4comp
