/*
 * Checks shownText on plain, control, invisible and malformed input.
 */
#include "format/shown_text.h"

#include <gtest/gtest.h>

namespace z4 {
namespace {

TEST(ShownText, NamesWhatAConsoleWouldNotShow) {
  // Inputs are written as UTF-8 bytes: in the third case seven bytes make four characters, hence
  // four names.
  const std::pair<std::string, std::string> cases[] = {
      {"Caf\xC3\xA9 {x01}", "Caf\xC3\xA9 {x01}"},
      {"a\tb\rc", "aU+0009bU+000Dc"},
      {"\x7F\xC2\x85\xC2\xA0\xC2\xAD", "U+007FU+0085U+00A0U+00AD"},
      {"\xE2\x80\x8B\xE2\x80\xAE\xEF\xBB\xBF", "U+200BU+202EU+FEFF"},
      {"bad \xE9 byte", "bad \\xE9 byte"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(shownText(text), shown) << text;
}

}  // namespace
}  // namespace z4
