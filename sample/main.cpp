// z4sample: makes the bundled sample game in a folder ("game"), the scripted
// edit of the listings nnnn.txt in a folder ("edit"), a generated game
// ("generate") or the input of a benchmark scaling probe ("probe"), and does
// the file work of a batch step alone, for the benchmark ("floor").
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "format/index_file.h"
#include "generator.h"
#include "sample_game.h"
#include "support/file_io.h"
#include "support/names.h"

namespace {

bool writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) std::cout << "Error writing " << path.string() << "\n";
  return static_cast<bool>(out);
}

int makeGame(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  for (const auto& [name, bytes] : z4sample::sampleGame()) {
    if (!writeFile(folder / name, bytes)) return 1;
  }
  return 0;
}

int editListings(const std::filesystem::path& folder) {
  const std::regex listingName("[0-9A-Fa-f]{4}\\.txt");
  std::set<std::filesystem::path> listings;
  for (const auto& item : std::filesystem::directory_iterator(folder)) {
    if (std::regex_match(item.path().filename().string(), listingName)) listings.insert(item);
  }
  for (const std::filesystem::path& path : listings) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream listing;
    listing << in.rdbuf();
    if (!writeFile(path, z4sample::editListing(listing.str()))) return 1;
    std::cout << "Edited " << path.filename().string() << "\n";
  }
  return 0;
}

int generate(const std::filesystem::path& folder, int classes, std::uint64_t seed) {
  std::filesystem::create_directories(folder);
  z4gen::GameOptions options;
  options.classes = classes;
  options.seed = seed;
  bool ok = true;
  z4gen::generateGame(options, [&](const std::string& name, const std::string& bytes) {
    ok = ok && writeFile(folder / name, bytes);
  });
  return ok ? 0 : 1;
}

int probe(const std::string& kind, int n, const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  bool ok = true;
  z4gen::scalingProbe(kind, n, [&](const std::string& name, const std::string& bytes) {
    ok = ok && writeFile(folder / name, bytes);
  });
  return ok ? 0 : 1;
}

// The floor of a batch step, for the benchmark: the file work the step
// must do and nothing else. It reads each input of the step once, writes
// each output the real step writes, at the size the real step writes it,
// under a temporary name, and renames it into place at the end, as the
// batch runs put their outputs in place; an output that replaces a file the
// step keeps (a listing, a PO file) first renames that file to its numbered
// backup NAME.~N~. No byte is looked at.
//
// What the real step writes is taken from a reference folder where it
// already ran on the same files (the benchmark keeps one per step): an
// output is written when the reference holds it, at the size it has there,
// and a kept file is replaced when the reference holds its next backup.
// That costs one look-up of the reference per output, a small part of the
// work of writing the output, which makes the floor a little higher, never
// lower, than the file work alone.
namespace fs = std::filesystem;

// The inputs and outputs of a step: per class of index.txt (by the suffix
// put after its number: ".cls", ".txt", ".txt.new"), and files of the
// folder read or written once per run (index.txt, table.txt, the PO file,
// the quote files and their text forms).
struct FloorStep {
  std::vector<std::string> folderInputs;
  std::vector<std::string> classInputs;
  std::vector<std::string> classOutputs;
  std::vector<std::string> folderOutputs;  // after the classes' outputs
  bool keepsEarlier = false;               // an output replaces a file the step keeps
};

std::optional<FloorStep> floorStep(const std::string& step, const std::vector<std::string>& args) {
  if (step == "dec" && args.empty()) return FloorStep{{"index.txt"}, {".cls"}, {".txt"}, {}, true};
  if (step == "calc" && args.empty()) {
    // z4calc.sums: the record of the listings z4calc wrote, read and written once a run.
    return FloorStep{{"index.txt", "table.txt", "z4calc.sums"},
                     {".txt", ".cls"},
                     {".txt.new"},
                     {"z4calc.sums"},
                     false};
  }
  if (step == "comp" && args.empty()) {
    return FloorStep{
        {"index.txt", "table.txt"}, {".cls", ".txt.new", ".txt"}, {".cls.new"}, {}, false};
  }
  if (step == "po-export" && args.size() == 1) {
    return FloorStep{{"index.txt", "charmap.txt", "QUOTES.DAT", "ECREDITS.DAT"},
                     {".cls", ".txt"},
                     {},
                     {args[0]},
                     true};
  }
  if (step == "po-import" && args.size() == 1) {
    // The text forms of the quote files are read to tell whether they change.
    return FloorStep{{args[0], "index.txt", "charmap.txt", "table.txt", "QUOTES.DAT",
                      "ECREDITS.DAT", "QUOTES.txt", "ECREDITS.txt"},
                     {".cls", ".txt"},
                     {".txt"},
                     {"QUOTES.txt", "ECREDITS.txt"},
                     true};
  }
  return std::nullopt;
}

// The highest backup number of each file of the folder ("0044.txt.~3~"
// gives 3 for 0044.txt), the folder read once, on the first file kept.
class Backups {
 public:
  explicit Backups(fs::path folder) : folder_(std::move(folder)) {}
  std::string nextName(const std::string& name) {
    if (!read_) readFolder();
    return z4::backupNameOf(name, highest_[name] + 1);
  }
  void taken(const std::string& name) { ++highest_[name]; }

 private:
  void readFolder() {
    read_ = true;
    for (const auto& item : fs::directory_iterator(folder_)) {
      const std::string name = item.path().filename().string();
      if (const std::optional<z4::BackupOfName> backup = z4::backupOfName(name)) {
        unsigned long& value = highest_[backup->name];
        value = std::max(value, backup->number);
      }
    }
  }
  fs::path folder_;
  bool read_ = false;
  std::unordered_map<std::string, unsigned long> highest_;
};

struct FloorRun {
  fs::path folder;
  fs::path reference;
  std::string bytes;   // each input in turn
  std::string filler;  // the bytes of every output: their size is what counts
  Backups backups;
  // The outputs written under temporary names, and the names they take.
  std::vector<std::pair<fs::path, fs::path>> staged;
  std::vector<std::pair<fs::path, fs::path>> kept;  // earlier file, its backup
  std::uintmax_t read = 0;
  std::uintmax_t written = 0;
  std::set<std::string> readNames;
};

// Reads the input when it is there; false only when it is there but cannot
// be read.
bool readInput(FloorRun& run, const std::string& name) {
  z4::Input input = z4::readInput((run.folder / name).string());
  if (input.bytes) {
    run.bytes = std::move(*input.bytes);
    run.read += run.bytes.size();
    run.readNames.insert(name);
    return true;
  }
  if (input.missing) return true;
  std::cout << "Error reading " << (run.folder / name).string() << "\n";
  return false;
}

// Writes the output `name` under a temporary name when the reference holds
// it, and notes the earlier file to keep when the reference kept one.
bool stageOutput(FloorRun& run, const std::string& name, bool keepsEarlier) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(run.reference / name, error);
  if (error) return true;  // the real step did not write it
  const fs::path target = run.folder / name;
  if (keepsEarlier &&
      (run.readNames.count(name) != 0 || fs::exists(fs::symlink_status(target, error)))) {
    const std::string backup = run.backups.nextName(name);
    if (!fs::exists(run.reference / backup, error)) return true;  // left as it was
    run.backups.taken(name);
    run.kept.emplace_back(target, run.folder / backup);
  }
  if (run.filler.size() < size) run.filler.resize(size, 'x');
  const fs::path temporary = run.folder / (".z4floor" + std::to_string(run.staged.size()));
  std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
  out.write(run.filler.data(), static_cast<std::streamsize>(size));
  out.close();
  if (!out) {
    std::cout << "Error writing " << temporary.string() << "\n";
    return false;
  }
  run.written += size;
  run.staged.emplace_back(temporary, target);
  return true;
}

int floor(const std::string& step, const fs::path& folder, const fs::path& reference,
          const std::vector<std::string>& args) {
  const std::optional<FloorStep> files = floorStep(step, args);
  if (!files) return 2;
  FloorRun run{folder, reference, {}, {}, Backups(folder), {}, {}, 0, 0, {}};
  std::string index;
  for (const std::string& name : files->folderInputs) {
    if (!readInput(run, name)) return 1;
    if (name == z4::kIndexFileName && run.readNames.count(name) != 0) index = run.bytes;
  }
  if (run.readNames.count(z4::kIndexFileName) == 0) {
    std::cout << "Error opening " << (folder / z4::kIndexFileName).string() << " for reading\n";
    return 1;
  }
  const std::vector<z4::IndexName> classes = z4::indexClassNames(index);
  for (const z4::IndexName& item : classes) {
    const std::optional<std::string> listing = z4::listingNameOfClass(item.name);
    if (item.hasFolderPart || item.repeated || !listing) continue;
    const std::string number = listing->substr(0, listing->size() - 4);
    for (const std::string& suffix : files->classInputs) {
      if (!readInput(run, suffix == ".cls" ? item.name : number + suffix)) return 1;
    }
    for (const std::string& suffix : files->classOutputs) {
      if (!stageOutput(run, number + suffix, files->keepsEarlier)) return 1;
    }
  }
  for (const std::string& name : files->folderOutputs) {
    if (!stageOutput(run, name, files->keepsEarlier)) return 1;
  }
  std::error_code error;
  for (const auto& [earlier, backup] : run.kept) {
    fs::rename(earlier, backup, error);
    if (error) {
      std::cout << "Error renaming " << earlier.string() << " to " << backup.string() << "\n";
      return 1;
    }
  }
  for (const auto& [temporary, target] : run.staged) {
    fs::rename(temporary, target, error);
    if (error) {
      std::cout << "Error renaming " << temporary.string() << " to " << target.string() << "\n";
      return 1;
    }
  }
  std::cout << "Floor of " << step << ": read " << run.readNames.size() << " files (" << run.read
            << " bytes), wrote " << run.staged.size() << " (" << run.written << " bytes), kept "
            << run.kept.size() << " earlier files.\n";
  return 0;
}

// The floor of z4patch apply: the patch read once, each file the real
// apply kept in the reference (its folder z4patch-originals-*) read, kept
// under a temporary name in the same folder here, its result written at the
// reference's size under a temporary name, then every kept file and every
// result renamed into place.
int floorPatchApply(const fs::path& folder, const fs::path& reference, const std::string& patch) {
  FloorRun run{folder, reference, {}, {}, Backups(folder), {}, {}, 0, 0, {}};
  if (!readInput(run, patch)) return 1;
  std::error_code error;
  for (const auto& kept : fs::directory_iterator(reference, error)) {
    const std::string keptFolder = kept.path().filename().string();
    if (!kept.is_directory() || keptFolder.rfind("z4patch-originals-", 0) != 0) continue;
    fs::create_directory(folder / keptFolder, error);
    for (const auto& original : fs::directory_iterator(kept.path(), error)) {
      const std::string name = original.path().filename().string();
      if (!readInput(run, name)) return 1;
      const fs::path temporary = folder / keptFolder / (".z4floor" + name);
      std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
      out.write(run.bytes.data(), static_cast<std::streamsize>(run.bytes.size()));
      out.close();
      run.kept.emplace_back(temporary, folder / keptFolder / name);
      if (!out || !stageOutput(run, name, false)) return 1;
    }
  }
  for (const auto& moves : {run.kept, run.staged}) {
    for (const auto& [temporary, target] : moves) {
      fs::rename(temporary, target, error);
      if (error) return 1;
    }
  }
  std::cout << "Floor of patch-apply: kept and wrote " << run.staged.size() << " files.\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc >= 3 ? argv[1] : "";
  if (command == "game" && argc == 3) return makeGame(argv[2]);
  if (command == "edit" && argc == 3) return editListings(argv[2]);
  if (command == "generate" && argc == 5) {
    return generate(argv[2], std::stoi(argv[3]), std::stoull(argv[4]));
  }
  if (command == "probe" && argc == 5) return probe(argv[2], std::stoi(argv[3]), argv[4]);
  if (command == "floor" && argc == 6 && std::string(argv[2]) == "patch-apply") {
    return floorPatchApply(argv[3], argv[4], argv[5]);
  }
  if (command == "floor" && argc >= 5) {
    const int status =
        floor(argv[2], argv[3], argv[4], std::vector<std::string>(argv + 5, argv + argc));
    if (status != 2) return status;
  }
  std::cout << "Usage: z4sample game <folder>               the bundled sample game\n"
               "       z4sample edit <folder>               the scripted edit of nnnn.txt\n"
               "       z4sample generate <folder> <classes> <seed>\n"
               "       z4sample probe jumps|calls|spawns <n> <folder>\n"
               "       z4sample floor dec|calc|comp <folder> <reference folder>\n"
               "       z4sample floor po-export|po-import <folder> <reference folder> <file.po>\n"
               "       z4sample floor patch-apply <folder> <reference folder> <file.z4p>\n";
  return 2;
}
