/*
 * Loads a folder of numbered classes, each as original bytes paired with shipped bytes, and looks
 * for the first transfer that no longer lands where it should. gameFault first builds a ClassMove
 * for each class, because a call from one class has to be judged by how another class moved. It
 * then takes the classes in number order, running the in-class check before the cross-class one,
 * and stops at the first fault. The counters only grow, so one GameCounts can gather the results
 * of several games.
 */
#include "game_check.h"

#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <vector>

#include "opcode_forms.h"
#include "support/numbers.h"

namespace z4test {

namespace {

// Binary mode keeps offsets equal to those on disk. A file that cannot be opened gives an empty
// string, which ClassMove then reports as shorter than its header.
std::string readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool isCallOrSpawn(std::uint8_t opcode) {
  return opcode == 0x11 || opcode == 0x57 || opcode == 0x58;
}

// The first fault of the calls and spawns of class `number` into the other
// classes of the game.
std::string crossClassFault(std::int32_t number, const ClassMove& move,
                            const std::map<std::int32_t, std::unique_ptr<ClassMove>>& moves,
                            GameCounts& counts) {
  // Needs a `move` without a shape fault: the loop uses one index for both instruction lists.
  // gameFault ensures this by running classFault first.
  const std::string_view original = move.original();
  const std::string_view shipped = move.rebuilt();
  for (std::size_t i = 0; i < move.before().size(); ++i) {
    const std::uint8_t op = move.before()[i].opcode;
    if (!isCallOrSpawn(op)) continue;
    const std::int64_t address = move.before()[i].start;
    const std::int64_t now = move.after()[i].start;
    const OpcodeForm& encoding = formOf(op);
    // The original's class operand is enough, since classFault has already refused a shipped class
    // in which that operand changed.
    const auto target = static_cast<std::int32_t>(at(original, address, encoding.classAt));
    if (target == number) continue;  // in the class: the class check's
    const auto there = moves.find(target);
    if (there == moves.end()) {
      ++counts.outsideFolder;
      continue;
    }
    const ClassMove& callee = *there->second;
    const std::string what = std::string(op == 0x11 ? "the call" : "the spawn") + " at " +
                             z4::hex(address) + " into class " + z4::hex(target);
    // The wanted address belongs to the callee, so it is the callee's move that translates it.
    // `aim` is empty for the routine itself and names the span end otherwise.
    auto landing = [&](const std::string& aim, std::int64_t wanted, std::int64_t got) {
      const std::optional<std::int64_t> want = callee.moved(wanted);
      if (!want)
        return what + aim + " aims at " + z4::hex(wanted) + ", inside a string text that changed";
      if (got != *want) {
        return what + aim + " names " + z4::hex(got) + " where " + z4::hex(*want) + " was expected";
      }
      return std::string();
    };
    const std::int64_t routine = at(original, address, encoding.routineAt);
    if (!callee.inCode(routine)) continue;
    const std::int64_t newRoutine = at(shipped, now, encoding.routineAt);
    if (std::string fault = landing("", routine, newRoutine); !fault.empty()) return fault;
    (op == 0x11 ? counts.crossCalls : counts.crossSpawns)++;
    // A routine equal to the callee's end is no instruction start, yet lies inside none either, so
    // it adds to neither of the two finer counts.
    if (!callee.isInstructionStart(routine)) {
      if (routine != callee.end()) ++counts.crossInsideInstructions;
    } else if (!callee.isRoutineStart(routine)) {
      ++counts.crossAtInstructions;
    }
    if (op != 0x58) continue;
    // The span is a distance from the routine, so both must be right for the end to land. In the
    // test 008A + 5 gives the old end 008F, and 008F + 5 the new end 0094; a shipped span of 0
    // would stop at 008F.
    const std::int64_t end = routine + at(original, address, encoding.spanAt);
    if (!callee.inCode(end)) continue;
    const std::int64_t newEnd = newRoutine + at(shipped, now, encoding.spanAt);
    if (std::string fault = landing("'s span end", end, newEnd); !fault.empty()) return fault;
    ++counts.crossSpanEnds;
  }
  return {};
}

}  // namespace

// Zero in crossInsideInstructions or outsideFolder is not reported as missing.
std::string GameCounts::missingKinds() const {
  std::string missing = inClass.missingKinds(true);
  const std::pair<const char*, int> kinds[] = {
      {"cross-class calls", crossCalls},
      {"cross-class spawns", crossSpawns},
      {"cross-class span ends", crossSpanEnds},
      {"cross-class calls at other instructions", crossAtInstructions}};
  for (const auto& [name, count] : kinds) {
    if (count == 0) missing += std::string(missing.empty() ? "" : ", ") + name;
  }
  return missing;
}

std::string GameCounts::summary() const {
  const LandingCounts& c = inClass;
  return "proved: " + std::to_string(c.jumps34) + " jumps 3/4, " + std::to_string(c.jumps10) +
         " jumps 10, " + std::to_string(c.calls) + " calls, " + std::to_string(c.spawns) +
         " spawns, " + std::to_string(c.spanEnds) + " span ends, " + std::to_string(c.slots) +
         " slots, " + std::to_string(c.unlistedJumps) + " unlisted jumps, " +
         std::to_string(c.insideInstructions) + " targets inside instructions, " +
         std::to_string(c.callsAtInstructions) + " calls at other instructions, " +
         std::to_string(crossCalls) + " cross-class calls, " + std::to_string(crossSpawns) +
         " cross-class spawns, " + std::to_string(crossSpanEnds) + " cross-class span ends, " +
         std::to_string(crossAtInstructions) + " cross-class calls at other instructions, " +
         std::to_string(crossInsideInstructions) + " cross-class calls inside instructions; " +
         std::to_string(outsideFolder) + " calls into classes not in the folder\n";
}

std::string gameFault(const Game& game, GameCounts& counts) {
  std::map<std::int32_t, std::unique_ptr<ClassMove>> moves;
  for (const auto& [number, cls] : game) {
    // ClassMove keeps views of these strings, so `game` has to stay unchanged while `moves` is in
    // use.
    moves[number] = std::make_unique<ClassMove>(cls.original, cls.shipped);
  }
  for (const auto& [number, cls] : game) {
    const ClassMove& move = *moves[number];
    const TextsByAddress* texts = cls.texts ? &*cls.texts : nullptr;
    // A class without a listing has no jump that a listing left out.
    std::set<std::int32_t> everyAddress;
    // With every instruction address standing in as listed, such a class adds nothing to
    // unlistedJumps.
    if (cls.listed.empty()) {
      for (const ClassMove::Instruction& i : move.before()) {
        everyAddress.insert(static_cast<std::int32_t>(i.start));
      }
    }
    std::string fault = classFault(move, number, cls.listed.empty() ? everyAddress : cls.listed,
                                   counts.inClass, texts);
    if (fault.empty()) fault = crossClassFault(number, move, moves, counts);
    if (!fault.empty()) return "class " + z4::hex(number) + ": " + fault;
  }
  return {};
}

Game readGame(const std::filesystem::path& folder,
              const std::map<std::int32_t, z4::EntryTable>& builtFrom) {
  // The whole name must match, so 0044.cls.new is not taken for a class of its own.
  static const std::regex className("[0-9A-Fa-f]{4}\\.cls");
  Game game;
  for (const auto& item : std::filesystem::directory_iterator(folder)) {
    const std::string name = item.path().filename().string();
    if (!std::regex_match(name, className)) continue;
    const auto number = static_cast<std::int32_t>(std::stol(name.substr(0, 4), nullptr, 16));
    GameClass& cls = game[number];
    cls.original = readBytes(item.path());
    const std::filesystem::path built = item.path().string() + ".new";
    // Without a .new file both sides are the same bytes, yet calls into classes that did move are
    // still checked and can fail.
    cls.shipped = std::filesystem::exists(built) ? readBytes(built) : cls.original;
    if (const auto it = builtFrom.find(number); it != builtFrom.end()) {
      cls.texts = textsOf(it->second);
      cls.listed = listedAddresses(it->second);
    }
  }
  return game;
}

}  // namespace z4test
