#include "support/read_order.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files.h"

namespace z4 {
namespace {

// A line waits when it reads what an earlier line writes, in any case and
// with the forms a file system gives the same file, or a backup or a
// temporary; not when it reads another name, or what a later line writes.
TEST(ReadOrder, ALineReadingAnEarlierOutputWaits) {
  const struct {
    const char* written;
    const char* read;
    bool waits;
  } cases[] = {
      {"a.txt.cls", "a.txt.cls", true},       {"a.txt.cls", "A.TXT.CLS", true},
      {"0044.txt", "0044.txt.", true},        {"0044.txt", "0044.txt ", true},
      {"0044.txt", "0044.txt.~1~", true},     {"0044.txt", "0044.cls", false},
      {"0044.txt", "0044.txt.new", false},    {"0044.txt", ".Z4TMP123-4", true},
      {"0044.txt", "sub/0044.txt", true},     {"0044.txt", "0044~1.txt", true},
      {"0044.txt", "0044\xc3\xa9.txt", true},
  };
  const z4test::TempDir dir;
  const z4test::InFolder in(dir.path());
  for (const auto& c : cases) {
    ReadOrder order;
    EXPECT_FALSE(order.inTurn({c.written})) << c.written;
    order.writes({c.written});
    EXPECT_EQ(order.inTurn({"other.cls", c.read}), c.waits) << c.written << " / " << c.read;
  }
}

// A link may lead to any name, read or written.
TEST(ReadOrder, LinksWait) {
  const z4test::TempDir dir;
  const z4test::InFolder in(dir.path());
  dir.write("0045.txt", "x");
  std::filesystem::create_symlink("0045.txt", "0044.cls");
  std::filesystem::create_symlink("0045.cls", "0046.txt");
  ReadOrder order;
  EXPECT_TRUE(order.inTurn({"0044.cls"}));
  EXPECT_FALSE(order.inTurn({"0045.txt"}));
  order.writes({"0046.txt"});  // lands in 0045.cls
  EXPECT_TRUE(order.inTurn({"0047.cls"}));
}

}  // namespace
}  // namespace z4
