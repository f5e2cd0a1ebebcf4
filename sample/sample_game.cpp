#include "sample_game.h"

#include <cstdint>
#include <string_view>

#include "class_builder.h"
#include "format/class_layout.h"
#include "format/listing.h"
#include "format/quote_file.h"
#include "generator.h"

namespace z4sample {

namespace {

using z4test::ClassBuilder;

// Offset of a forward jump at `from` to `to`.
std::uint16_t forward(std::int32_t from, std::int32_t to) {
  return static_cast<std::uint16_t>(to - from);
}

// Offset of a backward jump at `from` to `to` (counted from 0xFFFF).
std::uint16_t backward(std::int32_t from, std::int32_t to) {
  return static_cast<std::uint16_t>(0xFFFF - (from - to));
}

// The door class: routines, strings, jumps over strings and jumps that leave
// the class, calls and spawns into itself and into the guard class 0045.
std::string doorClass() {
  ClassBuilder b;
  const std::int32_t open = b.here();
  b.routineStart();
  const std::int32_t skipLocked = b.here();
  b.jump52(0);
  b.string("The door is locked.");
  b.raw({0x08, 0x00, 0x01});
  b.patchU16(skipLocked + 1, forward(skipLocked, b.here()));
  const std::int32_t unlock = b.here();
  b.routineStart(1);
  b.string("You open the door.");
  b.call(0x44, static_cast<std::uint16_t>(open));
  b.call(0x45, 0x0080);
  b.spawn57(0x45, 0x009B);  // the guard's patrol routine
  b.spawn58(0x44, static_cast<std::uint16_t>(unlock), 0x0018);
  const std::int32_t loop = b.here();
  b.jump51(backward(loop, unlock));
  const std::int32_t choice = b.here();
  b.jump75(0);
  b.string("Knock?");
  b.raw({0x12, 0x14});
  b.patchU16(choice + 3, forward(choice, b.here()));
  const std::int32_t near = b.here();
  b.jump52(forward(near, near + 5));  // crosses no string: left out
  b.raw({0x03, 0x10, 0x20});
  b.jump52(0x7000);  // past the end of the class
  b.jump51(0xFE00);  // before the start of the class
  b.routineStart(2);
  b.string("");
  b.string("Bye.");
  b.raw({0x61});
  b.slot(0, static_cast<std::uint32_t>(open));
  b.slot(1, static_cast<std::uint32_t>(unlock));
  return b.build();
}

// The guard class, called and spawned by the door class and calling back.
std::string guardClass() {
  ClassBuilder b;
  const std::int32_t talk = b.here();  // 0080
  b.routineStart();
  b.string("Halt! Who goes there?");
  const std::int32_t patrol = b.here();  // 009B
  b.routineStart(3);
  b.string("The guard walks away.");
  b.call(0x44, 0x0080);
  b.call(0x45, static_cast<std::uint16_t>(talk));
  // The window of the talk routine: up to the patrol routine.
  b.spawn58(0x45, static_cast<std::uint16_t>(talk), static_cast<std::uint16_t>(patrol - talk));
  const std::int32_t back = b.here();
  b.jump52(backward(back, patrol));
  b.raw({0x0E, 0x01, 0x02, 0x77});
  b.slot(0, static_cast<std::uint32_t>(talk));
  b.slot(1, static_cast<std::uint32_t>(patrol));
  b.slot(2, static_cast<std::uint32_t>(patrol));
  return b.build();
}

// A class made of every instruction that makes no entry, with one string.
std::string plainClass() {
  ClassBuilder b;
  b.routineStart();
  b.string("Plain words.");
  for (int opcode = 0; opcode < 256; ++opcode) {
    const z4::OpcodeInfo& info = z4::opcodeInfo(static_cast<std::uint8_t>(opcode));
    if (info.kind != z4::OpcodeKind::kPlain) continue;
    b.raw({opcode});
    b.raw(std::string(static_cast<std::size_t>(info.operandBytes), '\x07'));
  }
  b.slot(0, 0x80);
  return b.build();
}

// Class 0001, which the recalculate tool's batch run leaves alone.
std::string systemClass() {
  ClassBuilder b;
  b.routineStart();
  b.string("System");
  b.raw({0x08});
  b.slot(0, 0x80);
  return b.build();
}

// A seed whose classes go through the scripted edit without a refusal.
constexpr std::uint64_t kGeneratedSeed = 5;

}  // namespace

std::map<std::string, std::string> sampleGame() {
  std::map<std::string, std::string> game = {
      {"0001.cls", systemClass()},
      {"0044.cls", doorClass()},
      {"0045.cls", guardClass()},
      {"0046.cls", plainClass()},
      {"index.txt",
       "Zyndra 4 sample game classes\n"
       "----------------------------\n"
       "0001.cls;system\n"
       "0044.cls;door\n"
       "0045.cls;guard\n"
       "0046.cls;plain\n"},
      // The quote files hold their lines with a zero byte after each.
      {"ECREDITS.DAT", z4::scrambleQuotes("ZYNDRA 4 (sample)\nA synthetic game for the tools\n"
                                          "Made by the tool chain itself\n")},
      {"QUOTES.DAT", z4::scrambleQuotes("The door is locked.\nNo one passes the guard.\n"
                                        "Knock twice, then wait.\n")},
      // Characters a translator types for letters of the game's character set.
      {"table.txt", "E9 #  e acute\nF1 ~  n tilde\nE1 ^  a acute\n"},
      // The same letters for PO files: which byte z4po shows as which
      // character (UTF-8).
      {"charmap.txt",
       "# Letters of the game's character set that are not ASCII.\n"
       "E9=\xC3\xA9\nF1=\xC3\xB1\nE1=\xC3\xA1\n"},
  };
  // Three generated classes of realistic make, calling one another.
  z4gen::GameOptions options;
  options.seed = kGeneratedSeed;
  options.classes = 3;
  options.minCode = 400;
  options.maxCode = 3000;
  z4gen::generateGame(options, [&](const std::string& name, const std::string& bytes) {
    if (name.size() == 8 && name.substr(4) == ".cls") {
      game[name] = bytes;
      game["index.txt"] += name + ";generated\n";
    }
  });
  return game;
}

std::string editListing(std::string_view listing) {
  z4::Outcome<z4::EntryTable> read = z4::parseListing(listing, "listing");
  if (!read.ok()) return std::string(listing);  // not a listing: nothing to edit
  std::string edited;
  int strings = 0;
  for (z4::ListingEntry& entry : read.value()) {
    if (entry.type == z4::kString && !entry.text.empty()) {
      if (strings++ % 2 == 0) {
        entry.text += " Caf# ~ ^!";
      } else {
        entry.text.resize(std::max<std::size_t>(1, entry.text.size() / 2));
      }
    }
    edited += z4::formatListingLine(entry);
  }
  return edited;
}

}  // namespace z4sample
