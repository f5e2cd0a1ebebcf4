/*
 * Writes a set of file changes as the bytes of one patch, reads such bytes back with a refusal for
 * what is wrong, and applies one change to an original. changeOf makes each record and patchBytes
 * joins the records, ending with a SHA-256 of all that came before. readPatch walks the same
 * layout with one Reader, whose position and first fault are shared by every field read, so the
 * order of reads must match the order of writes. applyChange then checks the original before
 * decoding and the result after it, so neither a wrong file nor a wrong delta gives output.
 */
#include "patch_file.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "support/names.h"
#include "vcdiff.h"

namespace z4patch {

namespace {

// Bounds the count before the loop in readPatch starts; a count within it that promises more
// records than the bytes hold ends as a cut patch.
constexpr std::uint64_t kMostFiles = 100000;

// The length goes first so that a reader knows where the text ends: 300 bytes of text are preceded
// by 0x82 0x2C, as 2 * 128 + 44 = 300.
void appendText(std::string& out, std::string_view text) {
  appendInteger(out, text.size());
  out += text;
}

// No length is written, since a digest has a fixed size that the reader knows too.
void appendDigest(std::string& out, const z4::Digest& digest) {
  out.append(reinterpret_cast<const char*>(digest.data()), digest.size());
}

// Reads the fields of the patch in turn; the first fault stops it.
struct Reader {
  std::string_view bytes;
  // Must never pass bytes.size(): text and digest subtract it from the size unsigned, and a larger
  // value would wrap to a huge remainder.
  std::size_t at = 0;
  std::string fault;

  // Once a fault is set this and the other reads do nothing, so calls can follow each other
  // unchecked and the first fault is the one reported. An out-of-range number may already be in
  // value, so use it only when the call returns true.
  bool integer(std::uint64_t& value, std::uint64_t largest, const char* what) {
    if (!fault.empty()) return false;
    if (!readInteger(bytes, at, value)) {
      fault = "it is cut short";
    } else if (value > largest) {
      fault = std::string("its ") + what + " is out of range";
    }
    return fault.empty();
  }
  bool text(std::string& value, std::uint64_t longest, const char* what) {
    std::uint64_t size = 0;
    if (!integer(size, longest, what)) return false;
    // Compares with what is left instead of adding size to at, so the sum cannot overflow.
    if (size > bytes.size() - at) {
      fault = "it is cut short";
      return false;
    }
    value = bytes.substr(at, size);
    at += size;
    return true;
  }
  bool digest(z4::Digest& value) {
    if (!fault.empty()) return false;
    if (bytes.size() - at < value.size()) {
      fault = "it is cut short";
      return false;
    }
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), value.size(), value.begin());
    at += value.size();
    return true;
  }
};

bool readChange(Reader& reader, FileChange& change) {
  if (!reader.text(change.name, 64, "file name")) return false;
  // Checked before the name goes into any message or is used further; the later faults can
  // therefore quote it.
  if (!isPatchFileName(change.name)) {
    reader.fault = "it names a file that is not a plain file of the game folder";
    return false;
  }
  const std::string of = " of " + change.name;
  // && runs the reads from left to right and stops at the first that fails, so this order is the
  // record layout and has to stay that of patchBytes.
  return reader.integer(change.originalSize, kLargestFile, ("original size" + of).c_str()) &&
         reader.digest(change.originalDigest) &&
         reader.integer(change.resultSize, kLargestFile, ("result size" + of).c_str()) &&
         reader.digest(change.resultDigest) &&
         reader.text(change.delta, kLargestFile, ("delta size" + of).c_str());
}

}  // namespace

bool isPatchFileName(std::string_view name) {
  if (name.empty() || name.size() > 64 || name[0] == '.') return false;
  // With no slash, backslash or colon allowed and no leading dot, a name cannot hold a path, a
  // drive or "..". The cast is needed because isalnum is undefined for negative char values.
  return std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-';
  });
}

FileChange changeOf(const std::string& name, std::string_view original, std::string_view result) {
  return {name,          original.size(),    z4::sha256(original),
          result.size(), z4::sha256(result), encodeDelta(original, result)};
}

// Checks neither names nor limits: a title over kLongestTitle or a name given twice is written as
// it is, and readPatch refuses the result.
std::string patchBytes(const std::string& title, const std::vector<FileChange>& files) {
  std::string bytes(kPatchMagic);
  bytes += static_cast<char>(kPatchVersion);
  appendText(bytes, title);
  appendInteger(bytes, files.size());
  for (const FileChange& file : files) {
    appendText(bytes, file.name);
    appendInteger(bytes, file.originalSize);
    appendDigest(bytes, file.originalDigest);
    appendInteger(bytes, file.resultSize);
    appendDigest(bytes, file.resultDigest);
    appendText(bytes, file.delta);
  }
  // The digest is computed before appendDigest adds to bytes, so it covers everything but itself.
  appendDigest(bytes, z4::sha256(bytes));
  return bytes;
}

z4::Outcome<Patch> readPatch(std::string_view bytes) {
  z4::Outcome<Patch> read;
  read.emplace();
  // substr clips to what is there, so bytes cut inside the magic, or none at all, are refused here
  // as no patch.
  if (bytes.substr(0, kPatchMagic.size()) != kPatchMagic) {
    read.refuse("it is not a patch of z4patch");
    return read;
  }
  if (bytes.size() == kPatchMagic.size()) {
    read.refuse("it is cut short");
    return read;
  }
  // Read as unsigned so that a version byte of 0x80 or more is shown as 128 to 255, not as a
  // negative number.
  const auto version = static_cast<std::uint8_t>(bytes[kPatchMagic.size()]);
  if (version != kPatchVersion) {
    read.refuse("it is of version " + std::to_string(version) +
                ", which this z4patch does not read");
    return read;
  }
  Reader reader{bytes, kPatchMagic.size() + 1, {}};
  std::uint64_t count = 0;
  reader.text(read.value().title, kLongestTitle, "title size");
  reader.integer(count, kMostFiles, "number of files");
  std::set<std::string> names;
  for (std::uint64_t i = 0; i < count && reader.fault.empty(); ++i) {
    FileChange change;
    if (!readChange(reader, change)) break;
    // Names are compared in lower case because 0044.cls and 0044.CLS are one file where the file
    // system ignores case.
    if (!names.insert(z4::lowerCase(change.name)).second) {
      reader.fault = "it names " + change.name + " twice";
      break;
    }
    read.value().files.push_back(std::move(change));
  }
  // Where the checksum starts, noted before it is read: the hash below covers the bytes up to
  // here.
  const std::size_t body = reader.at;
  if (reader.fault.empty() && !reader.digest(read.value().checksum))
    reader.fault = "it is cut short";
  if (reader.fault.empty() && reader.at != bytes.size()) {
    reader.fault = "it has bytes past its checksum";
  }
  // Comes last, so damage that also breaks the layout is reported by its more exact fault.
  if (reader.fault.empty() && z4::sha256(bytes.substr(0, body)) != read.value().checksum) {
    reader.fault = "its checksum does not match its bytes: the file is damaged";
  }
  if (!reader.fault.empty()) read.refuse(reader.fault);
  return read;
}

z4::Outcome<std::string> applyChange(const FileChange& change, std::string_view original) {
  z4::Outcome<std::string> applied;
  // The size is compared first, which spares hashing a file of another length.
  if (original.size() != change.originalSize || z4::sha256(original) != change.originalDigest) {
    applied.refuse(change.name + " is not the file this patch was made for");
    return applied;
  }
  applied = decodeDelta(change.delta, original, change.resultSize);
  if (!applied.ok()) {
    // Puts the file's name before the decoder's own reason, which is kept.
    applied.refusal = "the delta of " + change.name + " is damaged: " + applied.refusal;
  } else if (applied.value().size() != change.resultSize ||
             z4::sha256(applied.value()) != change.resultDigest) {
    applied.refuse("the delta of " + change.name + " does not give the result the patch names");
  }
  return applied;
}

}  // namespace z4patch
