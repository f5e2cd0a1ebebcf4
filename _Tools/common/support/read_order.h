// Which lines of a batch run may be read ahead of their turn. A batch run
// reads a class on a worker thread while it writes the files of earlier
// ones; a line reads what it would read in turn unless one of its inputs is
// a name an earlier line writes (its outputs, their numbered backups
// NAME.~N~ and the temporaries beside them), or a link, which may lead to
// any of them. Names are compared as the most lenient file system compares
// them (letters in any case, trailing dots and blanks dropped), as the
// tools also find files whatever the case of their names.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace z4 {

class ReadOrder {
 public:
  // Of a run in the current folder, whose links are known by one listing
  // of it: a look-up of each file would cost a search of the folder each.
  ReadOrder();

  // Whether a line reading `inputs` must wait until every earlier line is
  // written. Asked for each line in the order of the run, before
  // `writes` for the same line.
  bool inTurn(const std::vector<std::string>& inputs) const;

  // Records the names a line writes in place.
  void writes(const std::vector<std::string>& outputs);

 private:
  std::set<std::string> links_;    // of the folder, in their compared forms
  std::set<std::string> written_;  // in their compared forms
  // After a write through a link, which may land anywhere.
  bool allInTurn_ = false;
};

}  // namespace z4
