#include "read_back.h"

namespace z4calc {

std::string readBackRefusal(const std::string& outputName, const z4::EntryTable& entries,
                            std::string_view lines) {
  // Such a listing would lose the last character of every text when read
  // back: the message a user meets most, kept in the words users know.
  if (z4::linesWouldLoseTheirCrs(entries)) {
    return "Error: every line of " + outputName + " would end in CR; no .txt.new written.\n";
  }
  const std::string fault = z4::readBackFault(entries, lines);
  if (fault.empty()) return {};
  return "Error: " + outputName + " would not read back as written (" + fault +
         "); no .txt.new written.\n";
}

}  // namespace z4calc
