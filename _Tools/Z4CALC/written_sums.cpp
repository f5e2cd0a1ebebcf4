/*
 * Keeps a map from file name to SHA-256 digest: read() fills it from z4calc.sums, wroteThese()
 * looks a listing up, wrote() enters a new digest and save() puts the map back. Folders are cut
 * off the names on lookup and entry, so one object serves the listings of a single folder. save()
 * rewrites the whole file from the map once wrote() has changed it, which drops the lines read()
 * left out.
 */
#include "written_sums.h"

#include "support/file_io.h"
#include "support/names.h"

namespace z4calc {

namespace {

constexpr std::size_t kDigestDigits = 64;

bool isLowerHex(std::string_view digits) {
  for (const char c : digits) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// A name the record can hold on one line, as a file of its own folder.
bool fitsOnALine(std::string_view name) {
  return !name.empty() && name.find_first_of("\n\r") == std::string_view::npos &&
         z4::fileNamePartStart(name) == 0;
}

std::string fileNameOf(const std::string& name) { return name.substr(z4::fileNamePartStart(name)); }

}  // namespace

WrittenSums WrittenSums::read(const std::string& folder) {
  WrittenSums sums;
  sums.folder_ = folder;
  const std::optional<std::string> bytes =
      z4::readWholeFile(folder + std::string(kWrittenSumsName));
  if (!bytes) return sums;
  std::string_view rest = *bytes;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    // 64 digits, two spaces and at least one character of name make 67 characters; the size test
    // also keeps the substr calls in range.
    if (line.size() <= kDigestDigits + 2 || line.substr(kDigestDigits, 2) != "  ") continue;
    const std::string_view digest = line.substr(0, kDigestDigits);
    const std::string_view name = line.substr(kDigestDigits + 2);
    if (!isLowerHex(digest) || !fitsOnALine(name)) continue;
    // A name listed twice keeps its last digest.
    sums.digestOf_.insert_or_assign(std::string(name), std::string(digest));
  }
  return sums;
}

std::optional<bool> WrittenSums::wroteThese(const std::string& name, std::string_view bytes) const {
  const auto found = digestOf_.find(fileNameOf(name));
  if (found == digestOf_.end()) return std::nullopt;
  return found->second == z4::hexDigest(z4::sha256(bytes));
}

void WrittenSums::wrote(const std::string& name, const z4::Digest& digest) {
  const std::string file = fileNameOf(name);
  // A line break in the name would split its record line in two when read again, so such a listing
  // stays unknown.
  if (!fitsOnALine(file)) return;
  digestOf_.insert_or_assign(file, z4::hexDigest(digest));
  changed_ = true;
}

bool WrittenSums::save() const {
  if (!changed_) return true;
  std::string lines;
  for (const auto& [name, digest] : digestOf_) lines += digest + "  " + name + "\n";
  return z4::replaceFile(folder_ + std::string(kWrittenSumsName), lines) ==
         z4::WriteResult::kWritten;
}

std::string unsavedSumsWarning(const std::string& folder) {
  return "Warning: " + folder + std::string(kWrittenSumsName) +
         " could not be written; the next run may keep a backup of a listing z4calc wrote "
         "itself.\n";
}

}  // namespace z4calc
