// The patch file: every changed file of a game as a VCDIFF delta
// (vcdiff.h) with the size and SHA-256 of the original it applies to and
// of the result it gives. All integers are in the VCDIFF integer form
// (seven bits a byte, most significant first, the high bit set on every
// byte but the last); texts are an integer length and UTF-8 bytes.
//
//   magic      7 bytes "Z4PATCH", then the version, one byte, 1
//   title      text
//   count      integer: the number of file records
//   each file  name (text), original size (integer), original SHA-256
//              (32 bytes), result size (integer), result SHA-256 (32
//              bytes), delta size (integer), delta (VCDIFF bytes)
//   checksum   SHA-256 of every byte before it (32 bytes)
//
// A name is a plain file name of the game folder: 1 to 64 of A-Z a-z 0-9
// . _ -, not starting with a dot, no two alike but for case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/outcome.h"
#include "support/sha256.h"

namespace z4patch {

inline constexpr std::string_view kPatchMagic = "Z4PATCH";
inline constexpr std::uint8_t kPatchVersion = 1;
// No file of the game comes near this; a larger size is a damaged record.
inline constexpr std::uint64_t kLargestFile = std::uint64_t{1} << 26;  // 64 MiB
inline constexpr std::size_t kLongestTitle = 4096;                     // bytes

struct FileChange {
  std::string name;
  std::uint64_t originalSize = 0;
  z4::Digest originalDigest{};
  std::uint64_t resultSize = 0;
  z4::Digest resultDigest{};
  std::string delta;
};

struct Patch {
  std::string title;
  std::vector<FileChange> files;
  z4::Digest checksum{};  // the file's last 32 bytes
};

// The change of `original` into `result` under `name`.
FileChange changeOf(const std::string& name, std::string_view original, std::string_view result);

// The bytes of the patch file, its checksum at the end.
std::string patchBytes(const std::string& title, const std::vector<FileChange>& files);

// The patch the bytes hold, or a refusal saying what is wrong with them
// ("it is cut short", "its checksum does not match its bytes: the file is
// damaged").
z4::Outcome<Patch> readPatch(std::string_view bytes);

// Whether `name` may be a file of a patch.
bool isPatchFileName(std::string_view name);

// The result of one change applied to `original`, refused when the
// original is not the one the change was made for or the delta does not
// give the result it names.
z4::Outcome<std::string> applyChange(const FileChange& change, std::string_view original);

}  // namespace z4patch
