// z4patch end to end: a translation made through PO, patched into a
// player's folder of the originals and reverted, the refusals that write
// nothing, and the patch file read by its format alone, each delta decoded
// by xdelta3.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>

#include "files.h"
#include "game_check.h"
#include "generator.h"
#include "sample_game.h"

namespace {

using z4test::TempDir;
using Files = std::map<std::string, std::string>;

// The tools run with dir as their folder, so file names in args are relative to it.
z4test::RunResult run(const TempDir& dir, const char* program,
                      const std::vector<std::string>& args) {
  return z4test::runProgram(dir, program, args);
}

// Every `step`th message of the PO template translated, as a translator's
// editor saves it.
const char* const kTranslate = R"(
import sys, polib
po = polib.pofile('game.pot')
for n, entry in enumerate(po):
    if n % int(sys.argv[1]) == 0:
        entry.msgstr = '[fr] ' + entry.msgid
po.save('fr.po')
)";

// The game's originals in `dir`, translated through z4po, z4calc, z4comp
// and z4q, and the patch of it made there as fr.z4p.
void translateAndMake(const TempDir& dir, const Files& originals, int step) {
  for (const auto& [name, bytes] : originals) dir.write(name, bytes);
  // ASSERT_* returns from the function it stands in, which is why this helper is void; a failure
  // here ends the helper, not the test that called it.
  ASSERT_EQ(run(dir, Z4DEC_PATH, {"-a"}).exitStatus, 0);
  for (const char* quotes : {"QUOTES.DAT", "ECREDITS.DAT"}) {
    ASSERT_EQ(run(dir, Z4Q_PATH, {"-x", quotes}).exitStatus, 0);
  }
  ASSERT_EQ(run(dir, Z4PO_PATH, {"export", "-o", "game.pot"}).exitStatus, 0);
  dir.write("translate.py", kTranslate);
  // The step reaches the script as sys.argv[1]: with 3, messages 0, 3, 6 and so on are translated
  // and the others keep an empty msgstr.
  const auto saved =
      z4test::runHostProgram(dir, "/usr/bin/python3", {"translate.py", std::to_string(step)});
  ASSERT_EQ(saved.exitStatus, 0) << saved.output;
  // The order from here on counts: import needs the fr.po just saved, and make comes last because
  // it takes the shipped .new files the steps before it leave.
  const auto imported = run(dir, Z4PO_PATH, {"import", "fr.po"});
  ASSERT_EQ(imported.exitStatus, 0) << imported.output;
  ASSERT_EQ(run(dir, Z4CALC_PATH, {"-a"}).exitStatus, 0);
  ASSERT_EQ(run(dir, Z4COMP_PATH, {"-a"}).exitStatus, 0);
  for (const char* quotes : {"QUOTES.txt", "ECREDITS.txt"}) {
    ASSERT_EQ(run(dir, Z4Q_PATH, {"-c", quotes}).exitStatus, 0);
  }
  const auto made = run(dir, Z4PATCH_PATH, {"make", "-o", "fr.z4p", "--title", "French"});
  ASSERT_EQ(made.exitStatus, 0) << made.output;
}

Files generatedGame(int classes, std::uint64_t seed) {
  Files files;
  z4gen::GameOptions options;
  options.seed = seed;
  options.classes = classes;
  options.maxCode = 4000;
  z4gen::generateGame(options, [&](const std::string& name, const std::string& bytes) {
    // table.txt is dropped, so it is neither written to a test folder nor expected in one.
    if (name != "table.txt") files[name] = bytes;
  });
  return files;
}

// The originals with every file the translator changed in its shipped form.
Files patchedGame(const Files& originals, const TempDir& translator) {
  Files patched = originals;
  // Goes through the names of the originals alone, so the texts, templates and other work files in
  // the translator's folder do not enter the result. A file without a .new form keeps its original
  // bytes.
  for (auto& [name, bytes] : patched) {
    if (translator.exists(name + ".new")) bytes = translator.read(name + ".new");
  }
  return patched;
}

// The game files of a folder, without the originals apply keeps and the patch.
Files gameFiles(const TempDir& dir) {
  Files files;
  for (const auto& [name, bytes] : dir.files()) {
    // rfind with position 0 matches at the start of the name only, so it tests for the prefix.
    // Files in a subfolder are listed with the folder in front, which is how the kept originals
    // are recognised.
    if (name.rfind("z4patch-originals-", 0) != 0 && name != "fr.z4p") files[name] = bytes;
  }
  return files;
}

// The name is there to tell in a failure message which game was being run.
struct Game {
  const char* name;
  Files originals;
};

TEST(PatchProgram, ThePlayersFolderShipsTheTranslationAndRevertGivesTheOriginalsBack) {
  for (const Game& game :
       {Game{"sample", z4sample::sampleGame()}, Game{"generated", generatedGame(12, 7)}}) {
    // Two folders, as for two people: the player's gets the originals and fr.z4p and nothing else
    // the translator made.
    TempDir translator, player;
    translateAndMake(translator, game.originals, 3);
    for (const auto& [name, bytes] : game.originals) player.write(name, bytes);
    player.write("fr.z4p", translator.read("fr.z4p"));
    const Files patched = patchedGame(game.originals, translator);
    // Without a difference, the comparisons below would hold even if apply did nothing.
    ASSERT_NE(patched, game.originals) << game.name;

    const auto applied = run(player, Z4PATCH_PATH, {"apply", "fr.z4p"});
    EXPECT_EQ(applied.exitStatus, 0) << game.name << ": " << applied.output;
    // Compared with == inside EXPECT_TRUE, so a failure prints the game's name and not the bytes
    // of all its files.
    EXPECT_TRUE(gameFiles(player) == patched) << game.name;
    // The game check, apart from the tools' own proof, on the player's
    // classes as the shipped forms of the originals.
    TempDir check;
    for (const auto& [name, bytes] : game.originals) {
      check.write(name, bytes);
      // Only changed classes get a .new beside their original; the quote files go in as originals.
      if (name.find(".cls") != std::string::npos && bytes != patched.at(name)) {
        check.write(name + ".new", patched.at(name));
      }
    }
    z4test::GameCounts counts;
    // An empty text means that no fault was found.
    EXPECT_EQ(z4test::gameFault(z4test::readGame(check.path(), {}), counts), "") << game.name;

    const auto reverted = run(player, Z4PATCH_PATH, {"revert", "fr.z4p"});
    EXPECT_EQ(reverted.exitStatus, 0) << game.name << ": " << reverted.output;
    // The whole folder is compared this time, without gameFiles: a kept original left behind by
    // revert would fail it, and the patch itself has to be still there.
    Files back = game.originals;
    back["fr.z4p"] = translator.read("fr.z4p");
    EXPECT_TRUE(player.files() == back) << game.name;
  }
}

TEST(PatchProgram, RefusalsAndASecondApplyWriteNothing) {
  const Files originals = generatedGame(6, 3);
  TempDir translator;
  translateAndMake(translator, originals, 2);
  const std::string patch = translator.read("fr.z4p");
  const Files patched = patchedGame(originals, translator);
  std::string changedClass;
  for (const auto& [name, bytes] : patched) {
    // Takes the first class, in name order, that the translation changed. An unchanged one would
    // not do, as the patch need not hold it and the refusals below would not come.
    if (changedClass.empty() && name.find(".cls") != std::string::npos &&
        bytes != originals.at(name)) {
      changedClass = name;
    }
  }
  std::string otherVersion = originals.at(changedClass);
  // One bit in the middle is flipped and the size stays, so the file can be told from the original
  // by its digest alone.
  otherVersion[otherVersion.size() / 2] ^= 1;
  std::string flipped = patch;
  // The expected message is that of the checksum, which is tested last: the byte hit must leave
  // the layout readable. If a change to the sample moves it into a size or a name, another refusal
  // may come first.
  flipped[patch.size() / 2] ^= 0x40;
  struct Case {
    const char* name;
    Files folder;
    std::string patch;
    int status;
    std::string output;
  };
  // Three folders built around the same class: wrong has it altered among originals, mixed has it
  // altered among patched files, and without lacks it.
  Files wrong = originals;
  wrong[changedClass] = otherVersion;
  Files mixed = patched;
  mixed[changedClass] = otherVersion;
  Files without = originals;
  without.erase(changedClass);
  const std::string damaged = "; nothing written.\n";
  // Outputs are compared whole, so the wording and line breaks are part of the test. The last case
  // exits with 0: a folder that already holds the patch is no error.
  const Case cases[] = {
      {"another version", wrong, patch, 1,
       "Error: " + changedClass +
           " is not the file this patch was made for: another version of the game, or changed by "
           "hand.\nNothing written.\n"},
      {"an original missing", without, patch, 1,
       "Error: " + changedClass + " is missing: the patch needs the game's own " + changedClass +
           ".\nNothing written.\n"},
      {"cut short", originals, patch.substr(0, patch.size() - 1), 1,
       "Error: fr.z4p: it is cut short" + damaged},
      {"a byte flipped", originals, flipped, 1,
       "Error: fr.z4p: its checksum does not match its bytes: the file is damaged" + damaged},
      {"not a patch", originals, "PK\x03\x04", 1,
       "Error: fr.z4p: it is not a patch of z4patch" + damaged},
      {"applied twice", patched, patch, 0,
       "The folder already holds this patch; nothing changed.\n"},
  };
  for (const Case& c : cases) {
    TempDir player;
    for (const auto& [name, bytes] : c.folder) player.write(name, bytes);
    player.write("fr.z4p", c.patch);
    // Taken after the patch is written, so the comparison after the run shows any file added,
    // removed or altered by it.
    const Files before = player.files();
    const auto applied = run(player, Z4PATCH_PATH, {"apply", "fr.z4p"});
    EXPECT_EQ(applied.exitStatus, c.status) << c.name;
    EXPECT_EQ(applied.output, c.output) << c.name;
    EXPECT_TRUE(player.files() == before) << c.name;
  }
  // A folder with one file patched and another not the original: the
  // refusal says which already holds the patch.
  TempDir player;
  for (const auto& [name, bytes] : mixed) player.write(name, bytes);
  player.write("fr.z4p", patch);
  const Files before = player.files();
  const auto applied = run(player, Z4PATCH_PATH, {"apply", "fr.z4p"});
  EXPECT_EQ(applied.exitStatus, 1);
  // Searched for in parts, not compared whole, because what stands between the two texts depends
  // on which files the patch changed.
  EXPECT_NE(applied.output.find(changedClass + " is not the file this patch was made for"),
            std::string::npos)
      << applied.output;
  EXPECT_NE(applied.output.find("already holds the patched bytes.\nNothing written.\n"),
            std::string::npos)
      << applied.output;
  EXPECT_TRUE(player.files() == before);
}

TEST(PatchProgram, RevertKeepsAndNamesAFileChangedByHand) {
  const Files originals = generatedGame(6, 5);
  TempDir translator, player;
  translateAndMake(translator, originals, 2);
  for (const auto& [name, bytes] : originals) player.write(name, bytes);
  player.write("fr.z4p", translator.read("fr.z4p"));
  ASSERT_EQ(run(player, Z4PATCH_PATH, {"apply", "fr.z4p"}).exitStatus, 0);
  // Read from the player's folder after apply, so these are the bytes the tool wrote there.
  const Files patched = gameFiles(player);
  std::string edited;
  for (const auto& [name, bytes] : patched) {
    // Has to be a class that the patch changed, since revert has nothing to give back for any
    // other.
    if (edited.empty() && name.find(".cls") != std::string::npos && bytes != originals.at(name))
      edited = name;
  }
  player.write(edited, "changed by hand");
  const auto reverted = run(player, Z4PATCH_PATH, {"revert", "fr.z4p"});
  // The status is 1 although the other files are given back, which the comparison of the folder
  // below shows.
  EXPECT_EQ(reverted.exitStatus, 1);
  EXPECT_NE(reverted.output.find("Error: " + edited +
                                 " was changed since the patch was applied; it is kept as it is, "
                                 "and its original stays in z4patch-originals-"),
            std::string::npos)
      << reverted.output;
  // Every file is the original again except the edited one, which keeps the player's bytes.
  Files expected = originals;
  expected[edited] = "changed by hand";
  EXPECT_TRUE(gameFiles(player) == expected);
  // Its original is still there for the player to take.
  std::size_t kept = 0;
  for (const auto& [name, bytes] : player.files()) {
    if (name.rfind("z4patch-originals-", 0) == 0) {
      // What follows the slash is the file's name inside the folder of kept originals; the edited
      // file must be the one left there.
      EXPECT_EQ(name.substr(name.find('/') + 1), edited);
      EXPECT_TRUE(bytes == originals.at(edited));
      ++kept;
    }
  }
  // Also guards the loop: with no kept file at all, the checks inside it would never have run.
  EXPECT_EQ(kept, 1u);
  // The patched bytes back, but the kept originals gone: nothing to give back.
  player.write(edited, patched.at(edited));
  // The folder's name is looked up because the part after the prefix is not known here; the
  // expected message below needs it whole.
  std::string keptFolder;
  for (const auto& entry : std::filesystem::directory_iterator(player.path())) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("z4patch-originals-", 0) == 0) keptFolder = name;
  }
  std::filesystem::remove_all(player.path() / keptFolder);
  const auto lost = run(player, Z4PATCH_PATH, {"revert", "fr.z4p"});
  EXPECT_EQ(lost.exitStatus, 1);
  // The count is 0 because the first revert already gave back the other files and this one has no
  // original to take.
  EXPECT_EQ(lost.output, "Error: no original of " + edited + " is kept in " + keptFolder +
                             "; it cannot be given back.\nGave back 0 original files.\n");
  // The patched bytes stay: a file that cannot be given back is not removed or emptied.
  EXPECT_TRUE(player.read(edited) == patched.at(edited));
}

// The patch file read by the layout its manual page gives, with nothing of
// z4patch's own: the integers, the records, the checksums (sha256sum) and
// each delta (xdelta3).
struct FormatReader {
  std::string bytes;
  std::size_t at = 0;
  // Takes seven bits a byte, highest first, until a byte below 0x80 ends the number: 0x82 0x31
  // gives 2 * 128 + 49 = 305. at() throws at the end of the bytes, so a cut patch fails the test
  // instead of being read past its end.
  std::uint64_t integer() {
    std::uint64_t value = 0;
    for (;;) {
      const auto byte = static_cast<unsigned char>(bytes.at(at++));
      value = value * 128 + (byte & 0x7F);
      if (byte < 0x80) return value;
    }
  }
  std::string take(std::size_t size) {
    const std::string taken = bytes.substr(at, size);
    // substr returns fewer bytes near the end without complaint, so the size is checked here.
    EXPECT_EQ(taken.size(), size);
    at += size;
    return taken;
  }
};

std::string hexOf(const std::string& bytes) {
  std::string text;
  // Taken as unsigned char so that the shift gives 0 to 15 for bytes of 0x80 and more: 0xAF
  // becomes "af". Lower case is what sha256sum prints.
  for (const unsigned char c : bytes) {
    text += "0123456789abcdef"[c >> 4];
    text += "0123456789abcdef"[c & 15];
  }
  return text;
}

// Leaves a file named hashed in dir, so a folder whose listing is compared later should not be
// passed here.
std::string sha256sum(const TempDir& dir, const std::string& bytes) {
  dir.write("hashed", bytes);
  const auto summed = z4test::runHostProgram(dir, "sha256sum", {"hashed"});
  // The digest is the first 64 characters, two for each of its 32 bytes; the file's name follows
  // it.
  return summed.output.substr(0, 64);
}

TEST(PatchProgram, ThePatchReadsByItsManualAndXdelta3DecodesEachDelta) {
  const Files originals = z4sample::sampleGame();
  TempDir translator, work;
  translateAndMake(translator, originals, 2);
  FormatReader patch{translator.read("fr.z4p")};
  // Seven bytes of magic and the version byte, 1.
  EXPECT_EQ(patch.take(8), std::string("Z4PATCH\x01"));
  EXPECT_EQ(patch.take(patch.integer()), "French");
  const std::uint64_t count = patch.integer();
  std::size_t decoded = 0;
  // Each field is read in a statement of its own because the reads move the position: they must
  // run in the order of the layout.
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::string name = patch.take(patch.integer());
    const std::uint64_t originalSize = patch.integer();
    const std::string originalDigest = hexOf(patch.take(32));
    const std::uint64_t resultSize = patch.integer();
    const std::string resultDigest = hexOf(patch.take(32));
    const std::string delta = patch.take(patch.integer());
    // at() throws for a name that is not among the originals, so a record for an unknown file
    // fails the test.
    const std::string& original = originals.at(name);
    const std::string result = translator.read(name + ".new");
    EXPECT_EQ(originalSize, original.size()) << name;
    EXPECT_EQ(originalDigest, sha256sum(work, original)) << name;
    EXPECT_EQ(resultSize, result.size()) << name;
    EXPECT_EQ(resultDigest, sha256sum(work, result)) << name;
    // No whole file: what a delta adds is at most the changed file and
    // the delta's own few bytes of header and window.
    EXPECT_LE(delta.size(), result.size() + 16) << name;
    work.write("source", original);
    work.write("delta", delta);
    // -d decodes against the file given with -s, and -f lets target be written again for each
    // record. The result hides the helper run until the end of the loop body.
    const auto run =
        z4test::runHostProgram(work, "xdelta3", {"-d", "-f", "-s", "source", "delta", "target"});
    EXPECT_EQ(run.exitStatus, 0) << name << ": " << run.output;
    EXPECT_TRUE(work.read("target") == result) << name;
    ++decoded;
  }
  // The checksum covers everything but its own 32 bytes, the version and title included.
  EXPECT_EQ(hexOf(patch.take(32)), sha256sum(work, patch.bytes.substr(0, patch.bytes.size() - 32)));
  EXPECT_EQ(patch.at, patch.bytes.size());
  // Every class and quote file the translation changed is in it.
  std::size_t changed = 0;
  // Counts the shipped files that really differ: a .new equal to its original is not expected in
  // the patch.
  for (const auto& [name, bytes] : originals) {
    if (translator.exists(name + ".new") && translator.read(name + ".new") != bytes) ++changed;
  }
  EXPECT_EQ(decoded, changed);
  // Keeps the test from passing on a patch with no or few records.
  EXPECT_GE(changed, 3u);
}

TEST(PatchProgram, InfoShowsTheTitleTheChangesAndTheFilesNeeded) {
  TempDir translator;
  translateAndMake(translator, z4sample::sampleGame(), 2);
  const auto shown = run(translator, Z4PATCH_PATH, {"info", "fr.z4p"});
  EXPECT_EQ(shown.exitStatus, 0);
  // Position 0 makes this a test of how the output begins; what follows "Changes " is left open.
  EXPECT_EQ(shown.output.rfind("Title: French\nChanges ", 0), 0u) << shown.output;
  const std::string quotes = translator.read("QUOTES.DAT");
  // The line gives the size and digest of the original, not of the patched file, as that is what a
  // player's folder needs to have.
  EXPECT_NE(shown.output.find("  QUOTES.DAT: " + std::to_string(quotes.size()) +
                              " bytes, SHA-256 " + sha256sum(translator, quotes) + "\n"),
            std::string::npos)
      << shown.output;
}

TEST(PatchProgram, MakeRefusesAGameWhoseShippedClassesAreNotProvenAndAnOverlongTitle) {
  TempDir translator;
  translateAndMake(translator, z4sample::sampleGame(), 2);
  // Holds the proper 0045.cls.new too, from which the file is restored after each part.
  const Files before = translator.files();
  // A shipped class that is no rebuild of its original.
  translator.write("0045.cls.new", translator.read("0046.cls"));
  const auto made = run(translator, Z4PATCH_PATH, {"make", "-o", "other.z4p"});
  EXPECT_EQ(made.exitStatus, 1);
  // The output has to name the file at fault as well as refuse the whole.
  EXPECT_NE(made.output.find("0045.cls.new"), std::string::npos) << made.output;
  EXPECT_NE(made.output.find("Error: the game as shipped is not proven; no patch written.\n"),
            std::string::npos)
      << made.output;
  EXPECT_FALSE(translator.exists("other.z4p"));
  // A title no patch can carry.
  translator.write("0045.cls.new", before.at("0045.cls.new"));
  // One byte over the limit of 4096. The class was put back first, so the title is the one thing
  // wrong. No -o is given, and the comparison of the folder below would show a patch written under
  // a default name.
  const auto titled = run(translator, Z4PATCH_PATH, {"make", "--title", std::string(4097, 't')});
  EXPECT_EQ(titled.output, "Error: the title is longer than 4096 bytes; no patch written.\n");
  EXPECT_EQ(titled.exitStatus, 1);
  // Nothing of the translator's changed.
  translator.write("0045.cls.new", before.at("0045.cls.new"));
  EXPECT_TRUE(translator.files() == before);
}

// A patch named over a file of the game would lose that file: make
// refuses every name that is there and is not a patch, and writes nothing.
TEST(PatchProgram, MakeWritesOverNoFileThatIsNotAPatch) {
  TempDir translator;
  translateAndMake(translator, z4sample::sampleGame(), 2);
  const Files before = translator.files();
  // An original class, a shipped class, a quote file and two texts: the rule goes by what the file
  // is, not by its ending.
  for (const char* name : {"0044.cls", "0044.cls.new", "QUOTES.DAT", "index.txt", "0044.txt"}) {
    const auto made = run(translator, Z4PATCH_PATH, {"make", "-o", name});
    EXPECT_EQ(made.output, std::string("Error: ") + name +
                               " is there and is not a patch; name a new file with -o. No patch "
                               "written.\n")
        << name;
    EXPECT_EQ(made.exitStatus, 1) << name;
    // Compared after each name, so a file lost or changed is reported with the name that caused
    // it.
    EXPECT_TRUE(translator.files() == before) << name;
  }
  // An earlier patch is replaced.
  EXPECT_EQ(run(translator, Z4PATCH_PATH, {"make", "-o", "fr.z4p"}).exitStatus, 0);
}

// Quote files named in lower case, as some extractions leave them, are in
// the patch as z4q and z4po find them.
TEST(PatchProgram, QuoteFilesInAnyCaseAreInThePatch) {
  Files originals = z4sample::sampleGame();
  // Moves the entry to its lower-case name; the bytes stay the same.
  originals["quotes.dat"] = originals.at("QUOTES.DAT");
  originals.erase("QUOTES.DAT");
  TempDir translator;
  // Does its own short round instead of translateAndMake, which passes QUOTES.DAT in upper case to
  // z4q. One changed quote is enough for a patch.
  for (const auto& [name, bytes] : originals) translator.write(name, bytes);
  ASSERT_EQ(run(translator, Z4Q_PATH, {"-x", "quotes.dat"}).exitStatus, 0);
  const std::string text = translator.read("quotes.txt");
  // Replaces the text up to the first NUL and keeps the NUL with all that follows, so the rest of
  // the file is as z4q wrote it.
  translator.write("quotes.txt", "Bonjour" + text.substr(text.find('\0')));
  ASSERT_EQ(run(translator, Z4Q_PATH, {"-c", "quotes.txt"}).exitStatus, 0);
  const auto made = run(translator, Z4PATCH_PATH, {"make", "-o", "fr.z4p"});
  ASSERT_EQ(made.exitStatus, 0) << made.output;
  const auto info = run(translator, Z4PATCH_PATH, {"info", "fr.z4p"});
  // The name is expected as it is in the folder, not in upper case.
  EXPECT_NE(info.output.find("quotes.dat"), std::string::npos) << info.output;
}

#ifndef _WIN32
// The names of the files that differ between two folders' files.
std::string differences(const Files& left, const Files& right) {
  std::string names;
  for (const auto& [name, bytes] : left) {
    if (!right.count(name) || right.at(name) != bytes) names += " " + name;
  }
  for (const auto& [name, bytes] : right) {
    if (!left.count(name)) names += " " + name;
  }
  return names;
}

// Runs z4patch with `command` in `dir`, killed with SIGKILL after `delay`
// unless it ended first. Processes of the host: not for the Windows build.
void runKilledAfter(const TempDir& dir, const char* command, std::chrono::microseconds delay) {
  const pid_t pid = fork();
  if (pid == 0) {
    // In the child, _exit ends the process without running the exit handlers or flushing the
    // buffers copied from the test program.
    if (chdir(dir.path().c_str()) != 0) _exit(127);
    const int devNull = open("/dev/null", O_WRONLY);
    // Sends standard output away; standard error stays that of the test.
    dup2(devNull, 1);
    // Replaces the child by z4patch and returns only on failure, which the _exit below ends. The
    // cast is needed because a variadic call has to get a null of pointer type to end the list.
    execl(Z4PATCH_PATH, Z4PATCH_PATH, command, "fr.z4p", static_cast<char*>(nullptr));
    _exit(127);
  }
  // The delay runs from the fork, so a very short one can end the child before z4patch has begun.
  std::this_thread::sleep_for(delay);
  // WNOHANG returns at once: the pid means that the run had ended by itself and is now reaped, so
  // there is nothing to kill.
  if (waitpid(pid, nullptr, WNOHANG) == pid) return;
  kill(pid, SIGKILL);
  // Waits until the killed process is gone, so that the next run does not share the folder with
  // it.
  waitpid(pid, nullptr, 0);
}

// Runs the command for real, so the folder is changed by the measuring; the calls below apply
// first and then revert.
std::chrono::microseconds timed(const TempDir& dir, const char* command) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(run(dir, Z4PATCH_PATH, {command, "fr.z4p"}).exitStatus, 0) << command;
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                               start);
}

TEST(PatchKilledRun, ApplyOrRevertAfterAKillEndsInThePatchedOrTheOriginalGame) {
  // Many classes make the runs longer, which gives the random kills more points of the work to
  // hit.
  const Files originals = generatedGame(2000, 1);
  TempDir translator, player;
  translateAndMake(translator, originals, 20);
  for (const auto& [name, bytes] : originals) player.write(name, bytes);
  player.write("fr.z4p", translator.read("fr.z4p"));
  // Taken with fr.z4p already in place, so it can be compared with the whole folder after a
  // revert.
  const Files original = player.files();
  const Files patched = patchedGame(originals, translator);
  const std::chrono::microseconds applyTime = timed(player, "apply");
  ASSERT_TRUE(gameFiles(player) == patched);
  const std::chrono::microseconds revertTime = timed(player, "revert");
  // Both commands work when left alone, and the attempts start from the original game.
  ASSERT_TRUE(player.files() == original);

  // A fixed seed repeats the sequence of random numbers, but where in the work a kill lands still
  // varies with the machine's speed.
  std::mt19937 random(20270104);
  // The folder is not reset between attempts: each starts from the state that the run before it
  // left, patched or original, so a killed command may also find its work already done.
  for (int attempt = 0; attempt < 30; ++attempt) {
    const bool applyKilled = random() % 2 == 0;
    const long longest = (applyKilled ? applyTime : revertTime).count();
    // The delay is drawn from 0 to the time of a full run, so kills can come early, in the middle,
    // or after the end.
    runKilledAfter(
        player, applyKilled ? "apply" : "revert",
        std::chrono::microseconds(std::uniform_int_distribution<long>(0, longest)(random)));
    // Drawn apart from the killed command, so a broken apply is followed by an apply or by a
    // revert, and a broken revert likewise.
    const bool applyNext = random() % 2 == 0;
    const auto next = run(player, Z4PATCH_PATH, {applyNext ? "apply" : "revert", "fr.z4p"});
    EXPECT_EQ(next.exitStatus, 0) << "attempt " << attempt << ": " << next.output;
    if (applyNext) {
      // After an apply the kept originals are rightly there, so gameFiles leaves them out. After a
      // revert the whole folder is compared, and anything a killed run left behind would show.
      EXPECT_EQ(differences(gameFiles(player), patched), "") << "attempt " << attempt;
    } else {
      EXPECT_EQ(differences(player.files(), original), "") << "attempt " << attempt;
    }
  }
  // The last state given back whole.
  EXPECT_EQ(run(player, Z4PATCH_PATH, {"revert", "fr.z4p"}).exitStatus, 0);
  // Ends with a revert whatever the last attempt was, so the test closes on the full original
  // folder.
  EXPECT_TRUE(player.files() == original);
}
#endif

}  // namespace
