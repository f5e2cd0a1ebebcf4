// A translation in several PO files, as export --split writes it (a file
// per class and one for the quote files): which files an import of them
// takes, and the strings that two of them translate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "po_file.h"
#include "po_survey.h"
#include "support/outcome.h"

namespace z4po {

// The PO files of `names`: each file named, and in place of each folder
// every *.po file in it, in name order. Refused when a name is neither,
// or a folder holds no PO file.
z4::Outcome<std::vector<std::string>> poFilesOf(const std::vector<std::string>& names);

// A message of one of the files.
struct PartMessage {
  std::size_t file = 0;  // into the files
  int line = 0;
};

// Two messages of different files with the same msgctxt and msgid, both
// translated, and the messages themselves, so that their places can be
// taken back.
struct RepeatAcross {
  PartMessage first;
  PartMessage second;
  std::shared_ptr<StoredMessage> firstMessage;
  std::shared_ptr<StoredMessage> secondMessage;
};

// The repeats among `files`, whose messages `translated` gives by key and
// line, file by file (PoSurvey::translated); each key's first file is
// paired with each later one. The files are read again for the whole keys
// of the messages whose numbers meet.
std::vector<RepeatAcross> repeatsAcross(
    const std::vector<std::string>& files,
    const std::vector<std::vector<std::pair<std::uint64_t, int>>>& translated);

}  // namespace z4po
