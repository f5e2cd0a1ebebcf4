// Properties of the whole chain (decompile, edit, recalculate, compile) over
// thousands of generated classes, and of the quote conversion. Every failure
// names its seed, so that a case can be replayed alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <set>

#include "files.h"
#include "format/character_table.h"
#include "format/class_layout.h"
#include "format/class_listing.h"
#include "format/class_scan.h"
#include "format/listing.h"
#include "format/quote_file.h"
#include "format_build.h"
#include "generator.h"
#include "landing_check.h"
#include "number_check.h"
#include "rebuild_class.h"
#include "recalculate.h"
#include "support/numbers.h"

namespace {

using z4test::at;
using z4test::instructionStarts;
using z4test::LandingCounts;
using z4test::landingFault;
using z4test::listedAddresses;
using z4test::signedOffset;

// Goes both to the generator and to recalculation. The generated calls and spawns name this class,
// so with a different number in one place they would count as calls into another class and keep
// their old targets.
constexpr std::int32_t kClassNumber = 0x0123;

// The stages fill in order. When `refusal` is set, runChain has stopped early and `recalculated`
// and `rebuilt` are still empty, so callers must test `refusal` before they use either.
struct ChainResult {
  // Why z4calc refused the class (or warned in its number check): never,
  // for listings that z4dec made and a translator edited.
  std::string refusal;
  std::string listing;       // as z4dec wrote it
  std::string recalculated;  // as z4calc wrote it
  std::string rebuilt;       // as z4comp wrote it
};

// The chain of one class in memory, as the three tools run it.
ChainResult runChain(const std::string& original, bool edit, std::uint64_t seed) {
  // The EXPECT checks in here do not stop the chain; only a refusal by the number check or by the
  // recalculation ends it early, and it is handed to the caller to judge.
  ChainResult result;
  const auto scan = z4::scanClass(original, "0123.cls");
  EXPECT_EQ(scan.refusal, "");
  const auto listing =
      z4::formatDecompiledListing(scan.value().entries, scan.value().classSize, "0123.cls");
  EXPECT_EQ(listing.refusal, "");
  result.listing = listing.value();
  const std::string edited =
      edit ? z4gen::editListingRandomly(listing.value(), seed) : listing.value();
  const auto read = z4::parseListing(edited, "0123.txt");
  EXPECT_TRUE(read.ok()) << read.report();
  // The number check z4calc makes against the class beside the listing.
  const auto fromClass = z4calc::listClass(original, "0123.cls");
  EXPECT_TRUE(fromClass.ok()) << fromClass.refusal;
  // The checked table, not the parsed one, goes on to the recalculation. A mere message counts as
  // a refusal here even when the check is ok, since a listing edited only in its texts gives no
  // cause for a warning.
  const auto check = z4calc::checkNumbers(read.value(), fromClass.value(), "0123.txt", "0123.cls");
  if (!check.ok() || !check.messages.empty()) {
    result.refusal = check.report();
    return result;
  }
  const auto report = z4calc::recalculateAddresses(check.value(), kClassNumber);
  if (!report.ok()) {
    result.refusal = report.report();
    return result;
  }
  // An edit may have added characters of the table, which are turned into game letters before the
  // lines are formatted. Unedited texts hold none of them, so for those this step changes nothing.
  const auto table = z4::parseCharacterTable(z4gen::generatedCharacterTable());
  for (const auto& e : z4::applyCharacterTable(report.value(), table.value())) {
    result.recalculated += z4::formatListingLine(e);
  }
  // The listing is parsed again from its text instead of being passed on as a table, so the
  // written lines themselves have to carry everything the rebuild needs.
  const auto reread = z4::parseListing(result.recalculated, "0123.txt.new");
  const auto rebuilt = z4comp::rebuildClass(original, reread.value(), "0123.txt.new", "0123.cls");
  EXPECT_EQ(rebuilt.refusal, "");
  // The class the listing describes, built by the format alone, is the one
  // z4comp wrote: the fuzz targets judge refusals by it.
  EXPECT_EQ(z4test::buildByTheFormat(original, reread.value()), rebuilt.value()) << seed;
  result.rebuilt = rebuilt.value();
  return result;
}

// Where each original address went: strings before it moved it by their
// growth.
class AddressMap {
 public:
  // In a recalculated listing `address` and `length` are still the original ones while the text is
  // the new one. The running sum is right only when strings come in rising address order. A string
  // at 0x82 going from 4 to 14 bytes and one at 0x8D going from 6 to 3 give the entries 0x82: 10
  // and 0x8D: 7, and a total of 7.
  explicit AddressMap(const z4::EntryTable& recalculated) {
    std::int64_t sum = 0;
    for (const auto& e : recalculated) {
      if (e.type != z4::kString) continue;
      sum += e.textLength() - e.length;
      growthAfter_[e.address] = sum;
    }
    total_ = sum;
  }
  std::int64_t operator()(std::int64_t address) const {
    // lower_bound leaves out a string at the address itself, because its growth moves only what
    // follows it. With the sums 0x82: 10 and 0x8D: 7, address 0x82 stays, 0x8D becomes 0x97 and
    // 0x97 becomes 0x9E. With no strings the iterator equals begin and nothing moves.
    auto it = growthAfter_.lower_bound(static_cast<std::int32_t>(address));
    return address + (it == growthAfter_.begin() ? 0 : std::prev(it)->second);
  }
  std::int64_t total() const { return total_; }

 private:
  std::map<std::int32_t, std::int64_t> growthAfter_;
  std::int64_t total_ = 0;
};

// Jumps are kept apart from the other entries because whether one is listed depends on the strings
// it crosses, so an edit can change their number. Entries of the other types must match one to
// one.
bool isJump(int type) { return type == 3 || type == 4 || type == 10; }

// The ASSERT checks return from this function only, so the caller has to look for a failure
// itself. `counts` is added to across calls and judged once after the last class.
void checkEditedChain(const std::string& original, const ChainResult& chain,
                      LandingCounts& counts) {
  const auto recalculated = z4::parseListing(chain.recalculated, "x").value();
  const AddressMap moved(recalculated);
  const std::string& rebuilt = chain.rebuilt;

  // Length words and file length.
  EXPECT_EQ(z4::readU32(rebuilt, 0),
            z4::readU32(original, 0) + static_cast<std::uint32_t>(moved.total()));
  // A shrinking class has a negative total. Its cast to 32 bits wraps, and so does the addition,
  // so the sum still comes out right: 100 plus the cast of -3 is 97.
  EXPECT_EQ(z4::readU32(rebuilt, 8),
            z4::readU32(original, 8) + static_cast<std::uint32_t>(moved.total()));
  EXPECT_EQ(z4::readU32(rebuilt, 4), rebuilt.size());
  EXPECT_EQ(static_cast<std::int64_t>(rebuilt.size()),
            static_cast<std::int64_t>(original.size()) + moved.total());

  // The rebuilt class decompiles to the same entries with the edited texts.
  const auto scan = z4::scanClass(rebuilt, "new.cls");
  const auto again =
      z4::formatDecompiledListing(scan.value().entries, scan.value().classSize, "new.cls");
  const auto decompiled = z4::parseListing(again.value(), "y").value();
  std::vector<const z4::ListingEntry*> before;
  std::vector<const z4::ListingEntry*> after;
  for (const auto& e : recalculated)
    if (!isJump(e.type)) before.push_back(&e);
  for (const auto& e : decompiled)
    if (!isJump(e.type)) after.push_back(&e);
  // Has to stop here on a mismatch, as the loop below uses one index for both lists and would run
  // past the end of the shorter one.
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    ASSERT_EQ(after[i]->type, before[i]->type) << "entry at " << z4::hex(before[i]->address);
    EXPECT_EQ(after[i]->address, moved(before[i]->address));
    if (before[i]->type == z4::kString) {
      EXPECT_EQ(after[i]->text, before[i]->text);
    }
  }
  // A listed jump stays listed unless every string it crosses was emptied;
  // no jump is listed that was not.
  std::set<std::pair<std::int32_t, int>> listedJumps;
  // Set only by a string that had text and lost it; one that was empty from the start could not
  // have made a jump drop out of the listing.
  bool anyEmptied = false;
  for (const auto& e : recalculated) {
    // Stored under the new address, so that the jumps of the rebuilt class can be looked up
    // directly. The type is part of the key, so a jump that changed its type counts as new.
    if (isJump(e.type)) listedJumps.insert({static_cast<std::int32_t>(moved(e.address)), e.type});
    anyEmptied = anyEmptied || (e.type == z4::kString && e.length > 0 && e.textLength() == 0);
  }
  std::size_t jumpsAfter = 0;
  for (const auto& e : decompiled) {
    if (!isJump(e.type)) continue;
    ++jumpsAfter;
    EXPECT_TRUE(listedJumps.count({e.address, e.type})) << "new jump at " << z4::hex(e.address);
  }
  // With an emptied string fewer jumps may be listed, and only the test for new ones holds.
  // Otherwise equal counts, together with that test, show that none was lost.
  if (!anyEmptied) {
    EXPECT_EQ(jumpsAfter, listedJumps.size());
  }

  // Every transfer still reaches what it reached.
  EXPECT_EQ(landingFault(original, rebuilt, kClassNumber, listedAddresses(recalculated), counts),
            "");
}

// Draws from a generator of its own, so the size depends on the seed alone and a single case can
// be replayed without running those before it.
std::size_t codeSizeFor(std::uint64_t seed) {
  // Mostly small classes, now and then one of up to 60,000 bytes.
  z4gen::Rng rng(seed);
  return static_cast<std::size_t>(rng.chance(5) ? rng.between(20000, 60000)
                                                : rng.between(300, 6000));
}

// Both tests below use the same seeds and sizes, so the edited chain runs over the very classes
// that the unedited chain gives back.
constexpr int kCases = 2000;

TEST(ChainProperties, UneditedChainGivesBackEveryClass) {
  for (std::uint64_t seed = 1; seed <= kCases; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::string original = z4gen::generateClass(seed, codeSizeFor(seed), kClassNumber);
    const ChainResult chain = runChain(original, false, seed);
    ASSERT_EQ(chain.refusal, "");
    ASSERT_EQ(chain.rebuilt, original);
  }
}

TEST(ChainProperties, EditedChainKeepsEveryReference) {
  LandingCounts counts;
  for (std::uint64_t seed = 1; seed <= kCases; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::string original = z4gen::generateClass(seed, codeSizeFor(seed), kClassNumber);
    // The multiplied seed keeps the random choices of the edit apart from those that made the
    // class.
    const ChainResult chain = runChain(original, true, seed * 7919);
    ASSERT_EQ(chain.refusal, "");
    ASSERT_FALSE(chain.rebuilt.empty());
    checkEditedChain(original, chain, counts);
    // Needed because an ASSERT in checkEditedChain ends only that function; without this line the
    // loop would go on and bury the first failing seed under later ones.
    if (HasFailure()) return;
  }
  EXPECT_EQ(counts.missingKinds(), "");
  std::cout << "proved: " << counts.jumps34 << " jumps 3/4, " << counts.jumps10 << " jumps 10, "
            << counts.calls << " calls, " << counts.spawns << " spawns, " << counts.spanEnds
            << " span ends, " << counts.slots << " slots, " << counts.unlistedJumps
            << " unlisted jumps\n";
}

// One number of a listing changed at random, as a slip of a hand edit
// would: an offset, a routine, a call target, a span, a type, a line
// dropped or repeated.
std::string changeOneNumber(const std::string& listing, z4gen::Rng& rng) {
  z4::EntryTable entries = z4::parseListing(listing, "x").value();
  // An empty table would make the range below run from 0 to -1.
  if (entries.empty()) return listing;
  const auto i =
      static_cast<std::size_t>(rng.between(0, static_cast<std::int64_t>(entries.size()) - 1));
  z4::ListingEntry& e = entries[i];
  // Moves a value by 1 to 16 either way and keeps it within 16 bits. At a limit it can stay as it
  // was: 0 less 5 is 0 again. Callers must therefore accept a listing that did not change.
  const auto nudge = [&](std::int32_t value) {
    const auto by = static_cast<std::int32_t>(rng.between(1, 16));
    return std::clamp(rng.chance(50) ? value + by : value - by, 0, 0xFFFF);
  };
  // Seven equally likely cases, 6 being the default. The field is picked without regard to the
  // entry's type, so the change may fall on one that means nothing for that entry.
  switch (rng.between(0, 6)) {
    case 0:
      e.offset = nudge(e.offset);
      break;
    case 1:
      e.routine = nudge(e.routine);
      break;
    case 2:
      e.classNumber = nudge(e.classNumber);
      break;
    case 3:
      e.span = nudge(e.span);
      break;
    case 4: {
      // Indexed by the old type: 3 and 8 change places, as do 4 and 9, 10 becomes 3, and the rest
      // stay. The test on the next line keeps the index inside the eleven elements.
      static constexpr int kRetype[] = {0, 1, 2, 8, 9, 5, 6, 7, 3, 4, 3};
      if (e.type >= 1 && e.type <= 10) e.type = kRetype[e.type];
      break;
    }
    case 5:
      entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    default:
      // The copy goes in right before its entry, so the same line stands twice in a row.
      entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(i), e);
      break;
  }
  std::string out;
  for (const auto& entry : entries) out += z4::formatListingLine(entry);
  return out;
}

TEST(ChainProperties, AChangedNumberIsRefusedOrStillLands) {
  LandingCounts counts;
  int refusedByCalc = 0;
  int refusedByComp = 0;
  int written = 0;
  for (std::uint64_t seed = 1; seed <= 1500; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // One generator serves both changes of a seed, so the second change depends on how many
    // numbers the first one drew.
    z4gen::Rng rng(seed * 104729);
    const std::string original = z4gen::generateClass(seed, 300 + seed % 3000, kClassNumber);
    const auto scan = z4::scanClass(original, "0123.cls");
    const auto listing =
        z4::formatDecompiledListing(scan.value().entries, scan.value().classSize, "0123.cls");
    const std::string edited = z4gen::editListingRandomly(listing.value(), seed);
    const auto fromClass = z4calc::listClass(original, "0123.cls");
    // Changed before z4calc, which checks the numbers against the class.
    const auto read = z4::parseListing(changeOneNumber(edited, rng), "0123.txt");
    const auto check =
        z4calc::checkNumbers(read.value(), fromClass.value(), "0123.txt", "0123.cls");
    // A failed check is passed on as the result, so the one test below covers a refusal by either
    // step. Unlike in runChain, a warning alone does not count as a refusal here.
    const auto recalculatedHere =
        check.ok() ? z4calc::recalculateAddresses(check.value(), kClassNumber) : check;
    if (!recalculatedHere.ok()) {
      ++refusedByCalc;
    } else {
      const auto rebuilt =
          z4comp::rebuildClass(original, recalculatedHere.value(), "0123.txt.new", "0123.cls");
      // A refusal is a good outcome for a wrong number. What must not happen is a class that is
      // written and whose transfers land elsewhere.
      if (!rebuilt.refusal.empty()) {
        ++refusedByComp;
      } else {
        ++written;
        ASSERT_EQ(landingFault(original, rebuilt.value(), kClassNumber,
                               listedAddresses(recalculatedHere.value()), counts),
                  "");
      }
    }
    // Changed after z4calc, in the listing z4comp reads.
    const auto good = z4::parseListing(edited, "0123.txt");
    const auto goodCheck =
        z4calc::checkNumbers(good.value(), fromClass.value(), "0123.txt", "0123.cls");
    const auto goodRecalculated = z4calc::recalculateAddresses(goodCheck.value(), kClassNumber);
    // Only texts were edited up to here, so a refusal would be wrong; the slip comes afterwards.
    ASSERT_TRUE(goodRecalculated.ok());
    std::string recalculated;
    for (const auto& e : goodRecalculated.value()) recalculated += z4::formatListingLine(e);
    const auto changed = z4::parseListing(changeOneNumber(recalculated, rng), "0123.txt.new");
    const auto rebuilt =
        z4comp::rebuildClass(original, changed.value(), "0123.txt.new", "0123.cls");
    if (!rebuilt.refusal.empty()) {
      ++refusedByComp;
    } else {
      ++written;
      ASSERT_EQ(landingFault(original, rebuilt.value(), kClassNumber,
                             listedAddresses(changed.value()), counts),
                "");
    }
  }
  // Each seed adds one outcome before and one after the recalculation, 3000 in all. Every kind has
  // to occur, or the test would pass without having tried that path.
  EXPECT_GT(refusedByCalc, 0);
  EXPECT_GT(refusedByComp, 0);
  EXPECT_GT(written, 0);
  std::cout << refusedByCalc << " refused by z4calc, " << refusedByComp << " by z4comp, " << written
            << " written and landing\n";
}

// Whole generated games through the real programs, with calls and spawns
// between their classes.
TEST(ChainProperties, BatchRunsOverGeneratedGames) {
  for (std::uint64_t seed = 1; seed <= 3; ++seed) {
    SCOPED_TRACE("game seed " + std::to_string(seed));
    z4test::TempDir dir;
    z4gen::GameOptions options;
    options.seed = seed;
    options.classes = 12;
    options.maxCode = 8000;
    z4gen::generateGame(options, [&](const std::string& name, const std::string& bytes) {
      dir.write(name, bytes);
    });
    // Uses EXPECT because the lambda returns the output, and an ASSERT can only leave a function
    // that returns nothing.
    const auto run = [&](const char* program, const std::vector<std::string>& args) {
      const auto result = z4test::runProgram(dir, program, args);
      EXPECT_EQ(result.exitStatus, 0);
      return result.output;
    };
    // The order matters: each program reads what the one before it wrote, from .txt to .txt.new to
    // .cls.new.
    run(Z4DEC_PATH, {"-a"});
    run(Z4CALC_PATH, {"-a"});
    EXPECT_EQ(run(Z4COMP_PATH, {"-a"}).find("Error"), std::string::npos);
    for (int i = 0; i < options.classes; ++i) {
      const std::string name = z4::hex(options.firstClass + i);
      ASSERT_EQ(dir.read(name + ".cls.new"), dir.read(name + ".cls")) << name;
    }
    // Edited: every call or spawn names its routine's new address, also
    // into the other classes.
    for (int i = 0; i < options.classes; ++i) {
      const std::string name = z4::hex(options.firstClass + i) + ".txt";
      // Twelve classes per game and steps of 31 keep the edit seeds apart: game 1 uses 31 to 42,
      // game 2 uses 62 to 73.
      dir.write(name, z4gen::editListingRandomly(dir.read(name),
                                                 seed * 31 + static_cast<std::uint64_t>(i)));
    }
    const std::string calc = run(Z4CALC_PATH, {"-a"});
    run(Z4COMP_PATH, {"-a"});
    std::map<std::int32_t, std::map<std::int32_t, std::int64_t>> newRoutine;  // class, old, new
    std::map<std::int32_t, bool> rebuilt;
    for (int i = 0; i < options.classes; ++i) {
      const std::int32_t cls = options.firstClass + i;
      // The unedited run already left a .cls.new in the folder, so the file alone does not settle
      // it; a class that z4calc's output names in this form is left out as well.
      rebuilt[cls] = dir.exists(z4::hex(cls) + ".cls.new") &&
                     calc.find("class " + z4::hex(cls) + ",") == std::string::npos;
      for (const auto& e : z4::parseListing(dir.read(z4::hex(cls) + ".txt.new"), "x").value()) {
        // On a routine start, `address` is the old place and `routine` the recalculated one. The
        // map must be filled for all classes before the next loop, since a call may aim at a class
        // later in the order.
        if (e.type == z4::kRoutineStart) newRoutine[cls][e.address] = e.routine;
      }
    }
    int checked = 0;
    int spansChecked = 0;
    LandingCounts counts;
    for (const auto& [cls, ok] : rebuilt) {
      if (!ok) continue;
      const std::string original = dir.read(z4::hex(cls) + ".cls");
      const std::string rebuiltClass = dir.read(z4::hex(cls) + ".cls.new");
      const auto recalculated = z4::parseListing(dir.read(z4::hex(cls) + ".txt.new"), "x").value();
      EXPECT_EQ(landingFault(original, rebuiltClass, cls, listedAddresses(recalculated), counts),
                "")
          << "class " << z4::hex(cls);
      const AddressMap moved(recalculated);
      for (const auto& [address, op] : instructionStarts(original)) {
        if (op != 0x11 && op != 0x57 && op != 0x58) continue;
        // Opcode 0x57 has its class number 3 bytes in, the other two 1 byte in. The routine
        // follows 2 bytes later, and for 0x58 the span comes after that, at 5.
        const int classAt = op == 0x57 ? 3 : 1;
        const auto target = static_cast<std::int32_t>(at(original, address, classAt));
        const auto routine = static_cast<std::int32_t>(at(original, address, classAt + 2));
        // Targets that are not a listed routine start have no new address to compare with. The
        // count comes first, so the lookup never adds an empty class to the map.
        if (!newRoutine.count(target) || !newRoutine[target].count(routine)) continue;
        EXPECT_EQ(at(rebuiltClass, moved(address), classAt + 2), newRoutine[target][routine])
            << "class " << z4::hex(cls) << " call at " << z4::hex(address);
        ++checked;
        if (op != 0x58 || target == cls) continue;
        // A span into another class ends where the same instruction of that
        // class now starts.
        const AddressMap there(
            z4::parseListing(dir.read(z4::hex(target) + ".txt.new"), "y").value());
        // For a routine at 0x80 with span 0x1B the old end is 0x9B. If a string in between grew by
        // 10, the end moves to 0xA5, and with the routine still at 0x80 the new span has to be
        // 0x25.
        const std::int64_t end = routine + at(original, address, 5);
        EXPECT_EQ(at(rebuiltClass, moved(address), 3) + at(rebuiltClass, moved(address), 5),
                  there(end))
            << "class " << z4::hex(cls) << " spawn at " << z4::hex(address);
        ++spansChecked;
      }
    }
    // Guards against a game in which nearly everything was skipped by the `continue` lines above
    // and the comparisons hardly ran.
    EXPECT_GT(checked, 50);
    EXPECT_GT(spansChecked, 0);
  }
}

TEST(ChainProperties, QuoteFilesComeBackWithoutLineFeeds) {
  z4gen::Rng rng(99);
  for (int round = 0; round < 3000; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Length 0 is included, so the empty quote file makes the round trip too.
    std::string quote(static_cast<std::size_t>(rng.between(0, 400)), '\0');
    for (char& c : quote) c = static_cast<char>(rng.between(0, 255));
    const std::string text = z4::descrambleQuotes(quote);
    // Random bytes can descramble to a line feed, for which the round trip is not claimed; such
    // rounds are passed over, and long quotes are hit more often than short ones.
    if (text.find('\n') != std::string::npos) continue;
    ASSERT_EQ(z4::scrambleQuotes(text), quote);
  }
}

}  // namespace
