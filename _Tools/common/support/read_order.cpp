#include "support/read_order.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "support/file_places.h"
#include "support/names.h"

namespace z4 {
namespace {

// A name as a case-blind file system compares it: letters in lower case,
// trailing dots and blanks dropped (Windows opens "a.txt." as "a.txt").
std::string comparedForm(std::string_view name) {
  std::string form = lowerCase(name);
  while (!form.empty() && (form.back() == '.' || form.back() == ' ')) form.pop_back();
  return form;
}

// A name whose meaning to the file system this rule cannot tell: one in
// another folder, one holding a '~' (a backup, or a Windows short name that
// may stand for any other), a temporary, or one with bytes outside ASCII,
// which a file system may fold in ways of its own.
bool mayNameAnything(std::string_view name) {
  if (hasFolderOrDrivePart(name) || name.find('~') != std::string_view::npos) return true;
  if (isTemporaryName(name)) return true;
  return std::any_of(name.begin(), name.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

}  // namespace

ReadOrder::ReadOrder() {
  std::error_code error;
  std::filesystem::directory_iterator item(".", error);
  // A folder that cannot be listed may hold links to anything.
  if (error) allInTurn_ = true;
  for (; !error && item != std::filesystem::directory_iterator(); item.increment(error)) {
    if (item->is_symlink(error) || error) {
      links_.insert(comparedForm(item->path().filename().string()));
    }
  }
  if (error) allInTurn_ = true;
}

bool ReadOrder::inTurn(const std::vector<std::string>& inputs) const {
  if (allInTurn_) return true;
  for (const std::string& input : inputs) {
    if (mayNameAnything(input) || links_.count(comparedForm(input)) != 0) return true;
    if (written_.count(comparedForm(input)) != 0) return true;
  }
  return false;
}

void ReadOrder::writes(const std::vector<std::string>& outputs) {
  for (const std::string& output : outputs) {
    // A write through a link lands where it leads, which may be anywhere.
    if (links_.count(comparedForm(output)) != 0) allInTurn_ = true;
    written_.insert(comparedForm(output));
  }
}

}  // namespace z4
