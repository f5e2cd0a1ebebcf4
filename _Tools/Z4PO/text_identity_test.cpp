#include "text_identity.h"

#include <gtest/gtest.h>

namespace z4po {
namespace {

// The tail of each text's context, as export writes it.
std::vector<std::string> tailsOf(const std::vector<std::string_view>& texts) {
  const std::vector<TextIdentity> identities = identitiesOf(texts);
  std::vector<std::string> tails;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    std::string tail;
    const TextIdentity& identity = identities[i];
    appendIdentity(tail, identity, identity.anchor ? texts[*identity.anchor] : "");
    tails.push_back(tail);
  }
  return tails;
}

TEST(TextIdentity, ARepeatedTextIsNamedByTheUnrepeatedTextBeforeIt) {
  struct Case {
    std::vector<std::string_view> texts;
    std::vector<std::string> tails;
  };
  const Case cases[] = {
      {{"Yes.", "No.", "Maybe.", "Yes."}, {" #1", "", "", " after \"Maybe.\" #1"}},
      {{"Yes.", "Yes.", "Maybe.", "Yes."}, {" #1", " #2", "", " after \"Maybe.\" #1"}},
      // The count starts again after each unrepeated text; empty texts,
      // which have no message, count as none.
      {{"A", "Go", "", "Go", "B", "Go", "Stop", "Stop"},
       {"", " after \"A\" #1", "", " after \"A\" #2", "", " after \"B\" #1", " after \"B\" #1",
        " after \"B\" #2"}},
      {{"Once."}, {""}},
  };
  for (const Case& c : cases) EXPECT_EQ(tailsOf(c.texts), c.tails) << c.texts[0];
}

// Texts of one length and of several, repeated apart, a prefix of another,
// a byte past 7F and an empty text: each is found by its bytes alone, every
// copy in order.
TEST(TextIdentity, TheIndexFindsEveryCopyOfATextInOrder) {
  const std::vector<std::string_view> texts = {"Go", "Gone", "",   "No", "Go",
                                               "G",  "Gone", "Go", "Ok", "\xE9t"};
  const TextIndex index(texts);
  const std::pair<std::string_view, std::vector<std::size_t>> cases[] = {
      {"Go", {0, 4, 7}}, {"Gone", {1, 6}}, {"No", {3}}, {"G", {5}}, {"Ok", {8}},
      {"\xE9t", {9}},    {"", {}},         {"Gon", {}}, {"Np", {}}, {"Goo", {}},
  };
  for (const auto& [text, copies] : cases) {
    const std::span<const std::size_t> found = index.withBytes(text);
    EXPECT_EQ(std::vector<std::size_t>(found.begin(), found.end()), copies) << text;
  }
  EXPECT_EQ(index.withIdentity(std::nullopt, 2, "Gone"), std::nullopt);
  EXPECT_EQ(index.withIdentity(std::string_view("No"), 1, "Go"), 4U);
  EXPECT_EQ(index.withIdentity(std::string_view("G"), 1, "Go"), 7U);
  EXPECT_EQ(index.withIdentity(std::string_view("G"), 2, "Go"), std::nullopt);
}

TEST(TextIdentity, ATailReadsBackWhateverItsTextHolds) {
  struct Case {
    std::string_view tail;
    bool read;
    std::optional<std::string_view> anchor;
    std::size_t count;
  };
  const Case cases[] = {
      {" #2", true, std::nullopt, 2},
      {" after \"Maybe.\" #1", true, "Maybe.", 1},
      {" after \"Say \"hi\" #3 now\" #12", true, "Say \"hi\" #3 now", 12},
      {" #0", false, std::nullopt, 0},
      {" #01", false, std::nullopt, 0},
      {" after \"x #1", false, std::nullopt, 0},
      {" after x\" #1", false, std::nullopt, 0},
      {" before \"x\" #1", false, std::nullopt, 0},
      {" #", false, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    const std::optional<IdentityTail> read = parseIdentity(c.tail);
    ASSERT_EQ(read.has_value(), c.read) << c.tail;
    if (!read) continue;
    EXPECT_EQ(read->anchor, c.anchor) << c.tail;
    EXPECT_EQ(read->count, c.count) << c.tail;
  }
}

}  // namespace
}  // namespace z4po
