// The key-name list of QIVO60.DAT: what the builder writes is what loading
// reads, with "Wait" taking the place the list keeps for it.
#include "formats/qivo60.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace formats {
namespace {

using Names = std::vector<std::string>;

TEST(KeyNamesTest, WaitBecomesTheLastName) {
  const std::vector<uint8_t> list = encode_key_names({"Up", "Down", "Enter"});
  ASSERT_EQ(list.size(), 2u + 15u);
  EXPECT_EQ(list[0], 15);
  EXPECT_EQ(list[1], 0);
  const std::span<const uint8_t> table(list.begin() + 2, list.end());
  EXPECT_EQ(parse_key_names(table), (Names{"Up", "Down", "Enter", ""}));
  EXPECT_EQ(load_key_names(table), (Names{"Up", "Down", "Enter", "Wait"}));
}

TEST(KeyNamesTest, ListsOfOtherMakers) {
  const struct {
    const char* what;
    std::string table;
    Names loaded;
  } cases[] = {
      // Without the spare byte, "Wait" is written over the last name's end.
      {"no spare byte", std::string("Up\0Down\0", 8), {"Up", "DownWait"}},
      {"a last name without its NUL", std::string("Up\0Do", 5), {"Up", "DWait"}},
      {"one byte", std::string("\0", 1), {"Wait"}},
      {"nothing", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> table(c.table.begin(), c.table.end());
    EXPECT_EQ(load_key_names(table), c.loaded);
  }
}

TEST(Qivo60Test, RecordPositions) {
  EXPECT_EQ(qivo60_position(DISPLAY_SETTINGS_RECORD, SETTING_TEXT_ROWS), 80);
  EXPECT_EQ(qivo60_position(DISPLAY_SETTINGS_RECORD, SETTING_ADAPTER), 137);
  EXPECT_EQ(qivo60_position(DISPLAY_SETTINGS_RECORD, SETTING_CHARACTER_CARD), 143);
}

}  // namespace
}  // namespace formats
