#include "exported_text.h"

#include <gtest/gtest.h>

#include <random>

#include "po_file.h"

namespace z4po {
namespace {

// What export wrote before it took the bytes in one pass: the text decoded,
// then quoted, then its escapes looked for.
void twoSteps(std::string_view bytes, const CharMap& map, std::string& quoted,
              std::string& escapes) {
  const std::string text = decodeText(bytes, map);
  appendQuotedPoBody(quoted, text);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (const auto byte = escapeByteAt(text, i)) {
      if (*byte != '{') escapes += static_cast<char>(*byte);
      i += 4;
    }
  }
}

// A map no charmap.txt gives: characters that are pieces of UTF-8, which
// make a character only together.
CharMap mapOfPieces() {
  CharMap map = asciiCharMap();
  map.characterOf[0x90] = "\xC3";
  map.characterOf[0x91] = "\xA9";
  return map;
}

TEST(ExportedText, IsTheQuotedDecodedTextAndItsEscapes) {
  const CharMap maps[] = {
      mapOfPieces(),
      asciiCharMap(),
      // Accented letters, a '{' and an 'x' on other bytes, ASCII letters
      // moved, characters that quoting escapes ('"', '\\', a control
      // character, a tab).
      parseCharMap("E9=\xC3\xA9\nF1=\xC3\xB1\n90={\n91=x\n41=B\n42=A\n92=\"\n93=\\\n94=\x01\n"
                   "95=\t\n96=\xF0\x9F\x98\x80\n7B=\xC3\xA7\n",
                   "m")
          .value(),
  };
  std::mt19937 random(11);
  for (const CharMap& map : maps) {
    const ExportedText exported(map);
    for (int round = 0; round < 3000; ++round) {
      std::string bytes(random() % 30, '\0');
      for (char& c : bytes) {
        // Often the bytes that make braces, x's and escapes.
        c = random() % 3 == 0 ? "{x\x90\x91\x7B\x41}"[random() % 7]
                              : static_cast<char>(random() % 256);
      }
      std::string quoted = "kept ";
      std::string escapes = "e";
      exported.append(bytes, quoted, escapes);
      std::string wantQuoted = "kept ";
      std::string wantEscapes = "e";
      twoSteps(bytes, map, wantQuoted, wantEscapes);
      ASSERT_EQ(quoted, wantQuoted) << decodeText(bytes, map);
      ASSERT_EQ(escapes, wantEscapes) << decodeText(bytes, map);
    }
  }
}

TEST(ExportedText, ShowsTheFormsOfTheGame) {
  const CharMap map = parseCharMap("E9=\xC3\xA9\n", "m").value();
  const ExportedText exported(map);
  const std::pair<std::string, std::pair<std::string, std::string>> cases[] = {
      {"Caf\xE9 \"ok\"", {"Caf\xC3\xA9 \\\"ok\\\"", ""}},
      {"a\\b", {"a\\\\b", ""}},
      {std::string("\x0D\x00\x82", 3), {"{x0D}{x00}{x82}", std::string("\x0D\x00\x82", 3)}},
      // A '{' before an 'x' is escaped, and is no control byte.
      {"{x41} {y", {"{x7B}x41} {y", ""}},
  };
  for (const auto& [bytes, want] : cases) {
    std::string quoted;
    std::string escapes;
    exported.append(bytes, quoted, escapes);
    EXPECT_EQ(quoted, want.first) << bytes;
    EXPECT_EQ(escapes, want.second) << bytes;
  }
}

}  // namespace
}  // namespace z4po
