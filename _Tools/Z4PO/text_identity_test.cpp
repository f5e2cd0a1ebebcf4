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
