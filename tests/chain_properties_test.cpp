// Properties of the whole chain (decompile, edit, recalculate, compile) over
// thousands of generated classes, and of the quote conversion. Every failure
// names its seed, so that a case can be replayed alone.
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <set>

#include "character_table.h"
#include "class_layout.h"
#include "decompile.h"
#include "files.h"
#include "generator.h"
#include "listing.h"
#include "numbers.h"
#include "quote.h"
#include "rebuild_class.h"
#include "recalculate.h"
#include "scan_class.h"

namespace {

constexpr std::int32_t kClassNumber = 0x0123;

struct ChainResult {
  // Phase 4 measures a span from the routine's new address over the
  // listing's original addresses, so a span near shrunk strings can leave
  // 0 to FFFF; the class is then refused, and this holds the reason.
  std::string refusal;
  std::string listing;       // as z4dec wrote it
  std::string recalculated;  // as z4calc wrote it
  std::string rebuilt;       // as z4comp wrote it
};

// The chain of one class in memory, as the three tools run it.
ChainResult runChain(const std::string& original, bool edit, std::uint64_t seed) {
  ChainResult result;
  z4dec::ScanResult scan = z4dec::scanClass(original, "0123.cls");
  EXPECT_EQ(scan.refusal, "");
  const auto listing = z4dec::formatDecompiledListing(scan.entries, scan.classSize, "0123.cls");
  EXPECT_EQ(listing.refusal, "");
  result.listing = listing.lines;
  const std::string edited = edit ? z4gen::editListingRandomly(listing.lines, seed) : listing.lines;
  z4::ListingReadResult read = z4::parseListing(edited, "0123.txt");
  EXPECT_TRUE(read.ok) << read.messages;
  const auto report = z4calc::recalculateAddresses(read.entries, kClassNumber);
  if (!report.ok) {
    result.refusal = report.messages;
    return result;
  }
  const auto table = z4calc::parseCharacterTable(z4gen::generatedCharacterTable());
  z4calc::applyCharacterTable(read.entries, table.table);
  for (const auto& e : read.entries) result.recalculated += z4::formatListingLine(e);
  const auto reread = z4::parseListing(result.recalculated, "0123.txt.new");
  const auto rebuilt = z4comp::rebuildClass(original, reread.entries, "0123.txt.new", "0123.cls");
  EXPECT_EQ(rebuilt.refusal, "");
  result.rebuilt = rebuilt.classBytes;
  return result;
}

// Instruction starts of a class, with each instruction's opcode.
std::map<std::int32_t, std::uint8_t> instructionStarts(std::string_view bytes) {
  std::map<std::int32_t, std::uint8_t> starts;
  std::size_t pos = z4::kHeaderSize;
  while (pos < bytes.size()) {
    const auto op = static_cast<std::uint8_t>(bytes[pos]);
    starts[static_cast<std::int32_t>(pos) - z4::kAddressBase] = op;
    const z4::OpcodeInfo& info = z4::opcodeInfo(op);
    std::size_t length = 1;
    if (info.kind == z4::OpcodeKind::kPlain) length += static_cast<std::size_t>(info.operandBytes);
    if (info.kind == z4::OpcodeKind::kEntry) {
      length = static_cast<std::size_t>(info.entry.length);
      if (op == z4::kStringOpcode) length += z4::readU16(bytes, pos + 1);
    }
    pos += length;
  }
  return starts;
}

std::uint32_t at(std::string_view bytes, std::int64_t address, int operand) {
  return z4::readU16(bytes, static_cast<std::size_t>(address + z4::kAddressBase + operand));
}

std::int64_t signedOffset(std::uint32_t offset) {
  return offset < 0x8000 ? offset : static_cast<std::int64_t>(offset) - 0x10000;
}

// Where each original address went: strings before it moved it by their
// growth.
class AddressMap {
 public:
  explicit AddressMap(const z4::EntryTable& recalculated) {
    std::int64_t sum = 0;
    for (const auto& e : recalculated) {
      if (e.type != z4::kString) continue;
      sum += e.textLength - e.length;
      growthAfter_[e.address] = sum;
    }
    total_ = sum;
  }
  std::int64_t operator()(std::int64_t address) const {
    auto it = growthAfter_.lower_bound(static_cast<std::int32_t>(address));
    return address + (it == growthAfter_.begin() ? 0 : std::prev(it)->second);
  }
  std::int64_t total() const { return total_; }

 private:
  std::map<std::int32_t, std::int64_t> growthAfter_;
  std::int64_t total_ = 0;
};

bool isJump(int type) { return type == 3 || type == 4 || type == 10; }

void checkEditedChain(const std::string& original, const ChainResult& chain) {
  const auto recalculated = z4::parseListing(chain.recalculated, "x").entries;
  const AddressMap moved(recalculated);
  const std::string& rebuilt = chain.rebuilt;

  // Length words and file length.
  EXPECT_EQ(z4::readU32(rebuilt, 0), z4::readU32(original, 0) + static_cast<std::uint32_t>(moved.total()));
  EXPECT_EQ(z4::readU32(rebuilt, 8), z4::readU32(original, 8) + static_cast<std::uint32_t>(moved.total()));
  EXPECT_EQ(z4::readU32(rebuilt, 4), rebuilt.size());
  EXPECT_EQ(static_cast<std::int64_t>(rebuilt.size()),
            static_cast<std::int64_t>(original.size()) + moved.total());

  // The rebuilt class decompiles to the same entries with the edited texts.
  auto scan = z4dec::scanClass(rebuilt, "new.cls");
  const auto again = z4dec::formatDecompiledListing(scan.entries, scan.classSize, "new.cls");
  const auto decompiled = z4::parseListing(again.lines, "y").entries;
  std::vector<const z4::ListingEntry*> before;
  std::vector<const z4::ListingEntry*> after;
  for (const auto& e : recalculated) if (!isJump(e.type)) before.push_back(&e);
  for (const auto& e : decompiled) if (!isJump(e.type)) after.push_back(&e);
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
  bool anyEmptied = false;
  for (const auto& e : recalculated) {
    if (isJump(e.type)) listedJumps.insert({static_cast<std::int32_t>(moved(e.address)), e.type});
    anyEmptied = anyEmptied || (e.type == z4::kString && e.length > 0 && e.textLength == 0);
  }
  std::size_t jumpsAfter = 0;
  for (const auto& e : decompiled) {
    if (!isJump(e.type)) continue;
    ++jumpsAfter;
    EXPECT_TRUE(listedJumps.count({e.address, e.type})) << "new jump at " << z4::hex(e.address);
  }
  if (!anyEmptied) {
    EXPECT_EQ(jumpsAfter, listedJumps.size());
  }

  // Calls and spawns into the class, the routine table, and every jump of
  // 0x51 or 0x52 whose target is an instruction, still reach what they did.
  const auto starts = instructionStarts(original);
  std::set<std::int32_t> routineStarts;
  for (const auto& [address, op] : starts) if (op == 0x5A) routineStarts.insert(address);
  for (const auto& [address, op] : starts) {
    const std::int64_t now = moved(address);
    if (op == 0x11 || op == 0x57 || op == 0x58) {
      const int classAt = op == 0x57 ? 3 : 1;
      const auto routine = static_cast<std::int32_t>(at(original, address, classAt + 2));
      if (at(original, address, classAt) == kClassNumber && routineStarts.count(routine)) {
        EXPECT_EQ(at(rebuilt, now, classAt + 2), moved(routine)) << "call at " << z4::hex(address);
      }
    }
    if (op == 0x51 || op == 0x52) {
      const std::int64_t target = address + 3 + signedOffset(at(original, address, 1));
      if (!starts.count(static_cast<std::int32_t>(target))) continue;
      const std::int64_t reached = now + 3 + signedOffset(at(rebuilt, now, 1));
      EXPECT_EQ(reached, moved(target)) << "jump at " << z4::hex(address);
    }
  }
  std::set<std::uint32_t> seen;
  for (int slot = 0; slot < z4::kRoutineSlots; ++slot) {
    const std::uint32_t value = z4::readU32(original, 12 + 4 * static_cast<std::size_t>(slot));
    if (!routineStarts.count(static_cast<std::int32_t>(value)) || !seen.insert(value).second) continue;
    EXPECT_EQ(z4::readU32(rebuilt, 12 + 4 * static_cast<std::size_t>(slot)),
              static_cast<std::uint32_t>(moved(value)))
        << "slot " << slot;
  }
}

std::size_t codeSizeFor(std::uint64_t seed) {
  // Mostly small classes, now and then one of up to 60,000 bytes.
  z4gen::Rng rng(seed);
  return static_cast<std::size_t>(rng.chance(5) ? rng.between(20000, 60000) : rng.between(300, 6000));
}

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

bool onlySpansRefused(const std::string& messages) {
  std::size_t start = 0;
  while (start < messages.size()) {
    const std::size_t end = messages.find('\n', start);
    const std::string_view line(messages.data() + start, end - start);
    if (line.substr(0, 8) != "Warning:" && line.find(": new span ") == std::string_view::npos) {
      return false;
    }
    start = end + 1;
  }
  return true;
}

TEST(ChainProperties, EditedChainKeepsEveryReference) {
  int refused = 0;
  for (std::uint64_t seed = 1; seed <= kCases; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::string original = z4gen::generateClass(seed, codeSizeFor(seed), kClassNumber);
    const ChainResult chain = runChain(original, true, seed * 7919);
    if (!chain.refusal.empty()) {
      ASSERT_TRUE(onlySpansRefused(chain.refusal)) << chain.refusal;
      ++refused;
      continue;
    }
    ASSERT_FALSE(chain.rebuilt.empty());
    checkEditedChain(original, chain);
    if (HasFailure()) return;
  }
  EXPECT_LT(refused, kCases / 5) << "too few cases reached the compile tool";
  std::cout << refused << " of " << kCases << " edited classes refused for a span\n";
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
    const auto run = [&](const char* program, const std::vector<std::string>& args) {
      const auto result = z4test::runProgram(dir, program, args);
      EXPECT_EQ(result.exitStatus, 0);
      return result.output;
    };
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
      dir.write(name, z4gen::editListingRandomly(dir.read(name), seed * 31 + static_cast<std::uint64_t>(i)));
    }
    const std::string calc = run(Z4CALC_PATH, {"-a"});
    run(Z4COMP_PATH, {"-a"});
    std::map<std::int32_t, std::map<std::int32_t, std::int64_t>> newRoutine;  // class, old, new
    std::map<std::int32_t, bool> rebuilt;
    for (int i = 0; i < options.classes; ++i) {
      const std::int32_t cls = options.firstClass + i;
      rebuilt[cls] = dir.exists(z4::hex(cls) + ".cls.new") &&
                     calc.find("class " + z4::hex(cls) + ",") == std::string::npos;
      for (const auto& e : z4::parseListing(dir.read(z4::hex(cls) + ".txt.new"), "x").entries) {
        if (e.type == z4::kRoutineStart) newRoutine[cls][e.address] = e.routine;
      }
    }
    int checked = 0;
    for (const auto& [cls, ok] : rebuilt) {
      if (!ok) continue;
      const std::string original = dir.read(z4::hex(cls) + ".cls");
      const std::string rebuiltClass = dir.read(z4::hex(cls) + ".cls.new");
      const auto recalculated = z4::parseListing(dir.read(z4::hex(cls) + ".txt.new"), "x").entries;
      const AddressMap moved(recalculated);
      for (const auto& [address, op] : instructionStarts(original)) {
        if (op != 0x11 && op != 0x57 && op != 0x58) continue;
        const int classAt = op == 0x57 ? 3 : 1;
        const auto target = static_cast<std::int32_t>(at(original, address, classAt));
        const auto routine = static_cast<std::int32_t>(at(original, address, classAt + 2));
        if (!newRoutine.count(target) || !newRoutine[target].count(routine)) continue;
        EXPECT_EQ(at(rebuiltClass, moved(address), classAt + 2), newRoutine[target][routine])
            << "class " << z4::hex(cls) << " call at " << z4::hex(address);
        ++checked;
      }
    }
    EXPECT_GT(checked, 50);
  }
}

TEST(ChainProperties, QuoteFilesComeBackWithoutLineFeeds) {
  z4gen::Rng rng(99);
  for (int round = 0; round < 3000; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::string quote(static_cast<std::size_t>(rng.between(0, 400)), '\0');
    for (char& c : quote) c = static_cast<char>(rng.between(0, 255));
    const std::string text = z4q::descramble(quote);
    if (text.find('\n') != std::string::npos) continue;
    ASSERT_EQ(z4q::scramble(text), quote);
  }
}

}  // namespace
