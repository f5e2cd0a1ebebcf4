#include "generator.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "class_builder.h"
#include "format/class_layout.h"
#include "format/game_text.h"
#include "format/listing.h"
#include "format/quote_file.h"
#include "opcode_forms.h"
#include "support/numbers.h"

namespace z4gen {

std::uint64_t Rng::next() {
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::int64_t Rng::between(std::int64_t lo, std::int64_t hi) {
  return lo + static_cast<std::int64_t>(next() % static_cast<std::uint64_t>(hi - lo + 1));
}

namespace {

using z4test::ClassBuilder;

// Text of the game's 8-bit characters, never a line feed, a zero byte or a
// character of the table.
std::string randomText(Rng& rng, std::size_t length) {
  std::string text;
  text.reserve(length);
  while (text.size() < length) {
    auto c = static_cast<char>(rng.chance(90) ? rng.between(0x20, 0x7E) : rng.between(0x80, 0xFF));
    if (kTableCharacters.find(c) == std::string_view::npos) text += c;
  }
  return text;
}

// What a class offers as targets of calls from other classes, as far as it
// is known: its routine starts, ending with the address after its last
// instruction, and the starts of its strings and calls, which are no
// routine starts.
struct Targets {
  std::vector<std::int32_t> routines;
  std::vector<std::int32_t> others;
};
// The targets of every class, by index.
using RoutineStarts = std::vector<Targets>;

struct ClassPlan {
  std::uint64_t seed;
  std::size_t codeSize;
  int index;        // in the game
  int classNumber;  // the class's own number
  int firstClass;
  int classes;
  int callsIntoInstructions;  // percent, as in GameOptions
};

// Lays out one class. The layout draws only from `layout`, so it does not
// depend on the call targets, which `targets` draws: a first run with no
// known routine starts gives the same layout as the final one.
std::string makeClass(const ClassPlan& plan, const RoutineStarts& known, Targets* offered) {
  Rng layout(plan.seed);
  Rng targets(plan.seed ^ 0xC0FFEEull);
  // Which reading a 0x75 jump is aimed under, and whether a 0x58 spawn goes
  // to another class: drawn apart from the layout, which stays as it was.
  Rng aims(plan.seed ^ 0x7575ull);
  // Where the first routine starts and which routine each slot names: drawn
  // apart too, so that the rest of the layout is as it was.
  Rng shape(plan.seed ^ 0x5107ull);
  // Which calls into other classes aim at an instruction that is no
  // routine start.
  Rng inside(plan.seed ^ 0x1257ull);
  ClassBuilder b;
  std::vector<std::int32_t> starts;  // instruction starts so far
  std::vector<std::int32_t> routines;
  std::vector<std::int32_t> others;  // strings and calls
  // Each string's first byte after its opcode and its end, in address order.
  std::vector<std::pair<std::int32_t, std::int32_t>> stringBodies;
  auto addString = [&](const std::string& text) {
    const std::int32_t at = b.here();
    others.push_back(at);
    b.string(text);
    stringBodies.push_back({at + 1, b.here()});
  };
  auto insideString = [&](std::int32_t address) {
    const auto it = std::upper_bound(stringBodies.begin(), stringBodies.end(),
                                     std::make_pair(address, std::int32_t{0x7FFFFFFF}));
    return it != stringBodies.begin() && address < std::prev(it)->second;
  };
  struct PendingJump {
    std::int32_t at;
    int length;
    std::size_t targetInstruction;  // index in `starts`
    // The offset counts from the jump's own address (a 0x75 read as its
    // offset is recalculated) rather than from the address after it.
    bool fromOwnAddress = false;
  };
  // A 0x75 offset counted from the address after the jump lands that much
  // before the target; never inside a string (its length word or its text,
  // which an edit may change), where it would be refused.
  auto offsetTo = [&](PendingJump& jump, std::int32_t target) {
    if (jump.length == 5 && !jump.fromOwnAddress && insideString(target - jump.length)) {
      jump.fromOwnAddress = true;
    }
    return static_cast<std::uint16_t>(target - jump.at - (jump.fromOwnAddress ? 0 : jump.length));
  };
  std::vector<PendingJump> pending;
  std::vector<std::int32_t> outOfRangeForward;
  // A routine of this or another class, and its length as a spawn's span.
  auto pickTarget = [&](bool ownClass, std::uint16_t& cls, std::uint16_t& routine,
                        std::uint16_t& span) {
    int index = plan.index;
    if (!ownClass && plan.classes > 1) {
      index = static_cast<int>(targets.between(0, plan.classes - 1));
    }
    cls = static_cast<std::uint16_t>(plan.firstClass + index);
    const auto& list = known[static_cast<std::size_t>(index)].routines;
    const auto& list2 = known[static_cast<std::size_t>(index)].others;
    routine = 0x80;
    span = 0;
    if (list.size() < 2) return;
    if (plan.callsIntoInstructions > 0 && !list2.empty() &&
        inside.chance(plan.callsIntoInstructions)) {
      // The span ends at the next routine start, or at the end of the code.
      routine = static_cast<std::uint16_t>(list2[static_cast<std::size_t>(
          inside.between(0, static_cast<std::int64_t>(list2.size()) - 1))]);
      span = static_cast<std::uint16_t>(*std::upper_bound(list.begin(), list.end(), routine) -
                                        routine);
      return;
    }
    const auto pick =
        static_cast<std::size_t>(targets.between(0, static_cast<std::int64_t>(list.size()) - 2));
    routine = static_cast<std::uint16_t>(list[pick]);
    span = static_cast<std::uint16_t>(list[pick + 1] - list[pick]);
  };
  // Now and then strings before the first routine, which then moves.
  if (shape.chance(35)) {
    for (auto n = shape.between(1, 2); n > 0; --n) {
      starts.push_back(b.here());
      addString(randomText(shape, static_cast<std::size_t>(shape.between(3, 30))));
    }
  }
  const std::size_t end = plan.codeSize;
  while (static_cast<std::size_t>(b.here() - z4::kFirstAddress) < end) {
    const std::int32_t here = b.here();
    starts.push_back(here);
    // Forward jumps whose target instruction has come.
    for (auto it = pending.begin(); it != pending.end();) {
      if (it->targetInstruction == starts.size() - 1) {
        b.patchU16(it->at + (it->length == 5 ? 3 : 1), offsetTo(*it, here));
        it = pending.erase(it);
      } else {
        ++it;
      }
    }
    const std::int64_t roll = layout.between(1, 1000);
    if (routines.empty() || roll <= 25) {
      routines.push_back(here);
      b.routineStart(static_cast<std::uint8_t>(layout.between(0, 255)));
    } else if (roll <= 75) {
      std::size_t length = static_cast<std::size_t>(layout.between(3, 45));
      if (layout.chance(4)) length = 0;
      if (layout.chance(3)) length = static_cast<std::size_t>(layout.between(100, 400));
      addString(randomText(layout, length));
    } else if (roll <= 125) {
      // A jump forward by some instructions, or back to an earlier one.
      const auto kind = layout.between(0, 2);
      const int length = kind == 2 ? 5 : 3;
      // 0x75 has no backward reading: it always jumps forward.
      if (kind == 2 || layout.chance(55) || starts.size() < 3) {
        const auto ahead = static_cast<std::size_t>(layout.chance(80) ? layout.between(1, 25)
                                                                      : layout.between(26, 400));
        pending.push_back({here, length, starts.size() - 1 + ahead, kind == 2 && aims.chance(50)});
        if (kind == 0) b.jump52(0);
        if (kind == 1) b.jump51(0);
        if (kind == 2) b.jump75(0, 0x10, 0x20);
      } else {
        const auto back = static_cast<std::size_t>(layout.between(
            1, std::min<std::int64_t>(300, static_cast<std::int64_t>(starts.size()) - 1)));
        const std::int32_t target = starts[starts.size() - 1 - back];
        const auto offset = static_cast<std::uint16_t>(0x10000 + target - here - length);
        kind == 0 ? b.jump52(offset) : b.jump51(offset);
      }
    } else if (roll <= 130) {
      // A jump that leaves the class: past its end, or before its start.
      if (here < 0x4000 && layout.chance(40)) {
        const std::int64_t target = -layout.between(0x2000, 0x3000);
        const auto offset = static_cast<std::uint16_t>(0xFFFF + target - here);
        layout.chance(50) ? b.jump52(offset) : b.jump51(offset);
      } else {
        outOfRangeForward.push_back(here);
        layout.chance(50) ? b.jump52(0) : b.jump51(0);
      }
    } else if (roll <= 175) {
      std::uint16_t cls = 0;
      std::uint16_t routine = 0;
      std::uint16_t span = 0;
      const auto kind = layout.between(0, 2);
      // A 0x58 spawn's span is measured in the code of the class it names,
      // its own or another.
      pickTarget(kind == 2 ? aims.chance(60) : layout.chance(60), cls, routine, span);
      others.push_back(here);
      if (kind == 0) b.call(cls, routine);
      if (kind == 1) b.spawn57(cls, routine, 0x01, 0x02);
      if (kind == 2) b.spawn58(cls, routine, span);
    } else {
      const auto& opcodes = z4test::plainOpcodes();
      const std::uint8_t op = opcodes[static_cast<std::size_t>(
          layout.between(0, static_cast<std::int64_t>(opcodes.size()) - 1))];
      b.raw({op});
      for (int i = 1; i < z4test::formOf(op).length; ++i) {
        b.raw({static_cast<int>(layout.between(0, 255))});
      }
    }
  }
  // Forward jumps whose target never came go to the last instruction start.
  for (PendingJump& jump : pending) {
    const std::int32_t target = std::max(starts.back(), jump.at + jump.length);
    b.patchU16(jump.at + (jump.length == 5 ? 3 : 1), offsetTo(jump, target));
  }
  const auto size = static_cast<std::int32_t>(z4::kHeaderSize) + b.here() - z4::kFirstAddress;
  for (std::int32_t at : outOfRangeForward) {
    const std::int64_t offset = size - at + 0x100;
    b.patchU16(at + 1, static_cast<std::uint16_t>(offset <= 32000 ? offset : 0));
  }
  // The routine table names routine starts, now and then from a later one
  // on (slot 0 naming another than the first); now and then two slots the
  // same.
  const auto slots = std::min<std::size_t>(routines.size(), z4::kRoutineSlots);
  const auto turn = static_cast<std::size_t>(
      shape.chance(50) ? shape.between(0, static_cast<std::int64_t>(routines.size()) - 1) : 0);
  for (std::size_t slot = 0; slot < slots; ++slot) {
    b.slot(static_cast<int>(slot),
           static_cast<std::uint32_t>(routines[(slot + turn) % routines.size()]));
  }
  if (routines.size() > 1 && routines.size() < z4::kRoutineSlots) {
    b.slot(static_cast<int>(routines.size()), static_cast<std::uint32_t>(routines[1]));
  }
  const auto code = static_cast<std::uint32_t>(b.here() - z4::kFirstAddress);
  b.lengthWords(code + 0x10, code + 0x40);
  if (offered != nullptr) {
    offered->routines = routines;
    offered->routines.push_back(b.here());
    offered->others = others;
  }
  return b.build();
}

std::size_t codeSizeOf(Rng& rng, const GameOptions& options) {
  const double lo = std::log(static_cast<double>(options.minCode));
  const double hi = std::log(static_cast<double>(options.maxCode));
  const double t = static_cast<double>(rng.next() % 1000001) / 1000000.0;
  return static_cast<std::size_t>(std::exp(lo + (hi - lo) * t));
}

std::string quoteText(Rng& rng, int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) {
    text += randomText(rng, static_cast<std::size_t>(rng.between(5, 70)));
    text += '\n';
  }
  return text;
}

}  // namespace

std::string generatedCharacterTable() { return "E9 #\nF1 ~\nE1 ^\n"; }

void generateGame(const GameOptions& options, const EmitFile& emit) {
  Rng sizes(options.seed);
  std::vector<ClassPlan> plans;
  for (int i = 0; i < options.classes; ++i) {
    plans.push_back({options.seed * 1000003ull + static_cast<std::uint64_t>(i),
                     codeSizeOf(sizes, options), i, options.firstClass + i, options.firstClass,
                     options.classes, options.callsIntoInstructions});
  }
  // First the routine starts of every class, then the classes with calls
  // aimed at them.
  RoutineStarts none(plans.size());
  RoutineStarts known(plans.size());
  for (const ClassPlan& plan : plans) {
    makeClass(plan, none, &known[static_cast<std::size_t>(plan.index)]);
  }
  std::string index = "Generated Zyndra 4 game\n-----------------------\n";
  for (const ClassPlan& plan : plans) {
    const std::string name = z4::hex(plan.classNumber) + ".cls";
    emit(name, makeClass(plan, known, nullptr));
    index += name + ";generated class\n";
  }
  emit("index.txt", index);
  emit("table.txt", generatedCharacterTable());
  Rng quotes(options.seed ^ 0x51ull);
  emit("ECREDITS.DAT", z4::scrambleQuotes(quoteText(quotes, 40)));
  emit("QUOTES.DAT", z4::scrambleQuotes(quoteText(quotes, 120)));
}

std::string generateClass(std::uint64_t seed, std::size_t codeSize, int classNumber) {
  const ClassPlan plan{seed, codeSize, 0, classNumber, classNumber, 1, 0};
  RoutineStarts known(1);
  makeClass(plan, RoutineStarts(1), &known[0]);
  return makeClass(plan, known, nullptr);
}

std::string editListingRandomly(std::string_view listing, std::uint64_t seed) {
  Rng rng(seed);
  z4::Outcome<z4::EntryTable> read = z4::parseListing(listing, "listing");
  if (!read.ok()) return std::string(listing);  // not a listing: nothing to edit
  std::string edited;
  edited.reserve(listing.size() + listing.size() / 4);
  for (z4::ListingEntry& entry : read.value()) {
    if (entry.type == z4::kString && entry.length > 0 && !entry.text.empty()) {
      const std::int64_t roll = rng.between(1, 100);
      if (roll <= 25) {
        std::string more = randomText(rng, static_cast<std::size_t>(rng.between(1, 20)));
        if (rng.chance(30)) more[0] = kTableCharacters[static_cast<std::size_t>(rng.between(0, 2))];
        const std::string before = entry.text;
        entry.text += more;
        // The game's 8-bit characters that happen to read as UTF-8 new to
        // the class would be taken for a text an editor saved as UTF-8.
        if (!z4::savedAsUtf8(entry.text, before).empty()) entry.text += '\xFF';
      } else if (roll <= 50) {
        entry.text.resize(static_cast<std::size_t>(rng.between(
            1, std::max<std::int64_t>(1, static_cast<std::int64_t>(entry.text.size()) - 1))));
      } else if (roll <= 58) {
        entry.text.clear();
      }
    }
    edited += z4::formatListingLine(entry);
  }
  return edited;
}

void scalingProbe(std::string_view kind, int n, const EmitFile& emit) {
  Rng rng(static_cast<std::uint64_t>(n));
  if (kind == "jumps") {
    ClassBuilder b;
    b.routineStart();
    std::vector<std::int32_t> starts;
    std::vector<std::pair<std::int32_t, int>> forward;  // jump, instruction it reaches
    for (int i = 0; i < n; ++i) {
      starts.push_back(b.here());
      if (i % 400 == 0) {
        b.string("a few strings");
      } else if (i % 2 == 0) {
        forward.push_back({b.here(), std::min(n - 1, i + n / 3)});
        b.jump52(0);
      } else {
        const std::int32_t target = starts[static_cast<std::size_t>(std::max(0, i - n / 3))];
        b.jump51(static_cast<std::uint16_t>(0x10000 + target - b.here() - 3));
      }
    }
    for (const auto& [at, instruction] : forward) {
      b.patchU16(at + 1, static_cast<std::uint16_t>(starts[static_cast<std::size_t>(instruction)] -
                                                    at - 3));
    }
    emit("0200.cls", b.slot(0, 0x80).build());
  } else if (kind == "calls") {
    ClassBuilder callee;
    std::vector<std::int32_t> routines;
    for (int i = 0; i < n; ++i) {
      routines.push_back(callee.here());
      callee.routineStart();
      if (i % 10 == 0) callee.string(randomText(rng, 1));
    }
    ClassBuilder caller;
    caller.routineStart();
    for (int i = 0; i < n; ++i) {
      caller.call(0x0201, static_cast<std::uint16_t>(
                              routines[static_cast<std::size_t>(rng.between(0, n - 1))]));
    }
    emit("0200.cls", caller.slot(0, 0x80).build());
    emit("0201.cls", callee.slot(0, 0x80).build());
  } else if (kind == "spawns") {
    ClassBuilder b;
    std::vector<std::int32_t> routines;
    for (int i = 0; i < n / 4; ++i) {
      routines.push_back(b.here());
      b.routineStart();
      b.string(randomText(rng, 1));
    }
    for (int i = 0; i < n; ++i) {
      const auto pick = static_cast<std::size_t>(rng.between(0, n / 4 - 1));
      b.spawn58(0x0200, static_cast<std::uint16_t>(routines[pick]), 8);
    }
    emit("0200.cls", b.slot(0, 0x80).build());
  }
}

}  // namespace z4gen
