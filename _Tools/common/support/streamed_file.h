// A file written a piece at a time that replaces a person's file as
// replaceFileKeepingEarlier does: the pieces go to a temporary file beside
// the target, and only `finish` puts it in place, the earlier file kept as
// NAME.~N~ when its bytes differ, left untouched when they are the same.
// A run that fails or stops before `finish` leaves the earlier file as it
// was (and at most a temporary that removeLeftoverTemporaries takes). For
// outputs too large to hold whole, such as a game's PO file.
#pragma once

#include <fstream>
#include <string>
#include <string_view>

#include "support/file_io.h"

namespace z4 {

class StreamedFile {
 public:
  explicit StreamedFile(const std::string& name);
  ~StreamedFile();
  StreamedFile(const StreamedFile&) = delete;
  StreamedFile& operator=(const StreamedFile&) = delete;

  // The next bytes of the file.
  void write(std::string_view data);
  // Puts the file in place, as replaceFileKeepingEarlier would with all
  // the bytes written.
  KeptWrite finish();

 private:
  std::string target_;     // the file replaced (a link followed)
  std::string temporary_;  // where the bytes go until then; empty when none could be made
  std::ofstream out_;
  std::ifstream earlier_;  // the target as it is, compared as the bytes come
  bool same_ = false;      // every byte so far is the earlier file's
  bool exists_ = false;
  std::string held_;  // the bytes, when no temporary could be made
  std::string compared_;
};

}  // namespace z4
