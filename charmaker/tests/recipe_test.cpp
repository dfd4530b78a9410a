// Recipes: components read, kept in range and written back canonically,
// whole recipes normalized, and the made-code neighbours.
#include "charmaker/recipe.h"

#include <gtest/gtest.h>

#include "tests/harness/harness.h"

namespace charmaker {
namespace {

using qivo_test::gb;

struct NormalizeCase {
  const char* utf8_in;
  const char* utf8_out;
  bool usable;
};

class NormalizeTest : public ::testing::TestWithParam<NormalizeCase> {};

// The new-character code D7FE has no character to write it with: '@' stands
// for it in the cases.
std::string with_code(const std::string& rest) {
  return std::string("\xD7\xFE") + rest;
}

TEST_P(NormalizeTest, GivesTheCanonicalText) {
  const NormalizeCase& c = GetParam();
  std::string text = gb(c.utf8_in);
  if (text.starts_with("@")) text = with_code(text.substr(1));
  std::string expected = gb(c.utf8_out);
  if (expected.starts_with("@")) expected = with_code(expected.substr(1));
  EXPECT_EQ(normalize_recipe(text), c.usable ? 1 : 0) << c.utf8_in;
  EXPECT_EQ(qivo_test::ScreenText(text), qivo_test::ScreenText(expected)) << c.utf8_in;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NormalizeTest,
    ::testing::Values(
        NormalizeCase{"@:口U40木D50", "@:口U40木D50", true},
        NormalizeCase{"@:口u40木d50", "@:口U40木D50", true},
        // A part size keeps to 57 like every other part size.
        NormalizeCase{"@:口U40木D60", "@:口U40木D57", true},
        NormalizeCase{"@:口X-5Y99W5H200", "@:口X-5Y57W12", true},
        NormalizeCase{"@:口U3", "@:口U5", true}, NormalizeCase{"@:口U-80", "@:口U-57", true},
        NormalizeCase{"@:木", "@:木", false}, NormalizeCase{"@:木林", "@:木林", true},
        // Blanks around, the first part letter alone counts, parameters in
        // any order and unknown bytes between them.
        NormalizeCase{"   @:  口L20U30 Y3 ?X2   ", "@:口L20X2Y3", true},
        // A recipe without a made code gets the new-character code.
        NormalizeCase{":口U40", "@:口U40", true},
        // No colon: the list is empty.
        NormalizeCase{"@口U40", "@:", false},
        // A code of another made character stays.
        NormalizeCase{"啊:口W64H64X0", "啊:口", false}, NormalizeCase{"啊:口W63", "啊:口W63", true},
        // Negative sizes are large ones, kept at the top of the range.
        NormalizeCase{"@:口W-5", "@:口", false},
        // Bytes before the first component are not a component.
        NormalizeCase{"@:xyz口U40", "@:口U40", true}, NormalizeCase{"", "@:", false}));

TEST(Normalize, KeepsTheListWithinItsLimit) {
  // Twenty components of 12 bytes each: only what fits into 160 bytes
  // stays, and the last one that goes in loses its parameters first.
  std::string text = "\xD7\xFE:";
  for (int i = 0; i < 20; ++i) text += gb("口") + "U-40X-5Y-6";
  ASSERT_EQ(normalize_recipe(text), 1);
  EXPECT_LE(component_list(text).size(), static_cast<std::size_t>(COMPONENT_LIST_LIMIT));
  EXPECT_GE(component_list(text).size(), static_cast<std::size_t>(COMPONENT_LIST_LIMIT - 4));
  std::string again = text;
  normalize_recipe(again);
  EXPECT_EQ(again, text) << "a normalized recipe stays as it is";
}

TEST(FormatComponent, FollowsTheBudget) {
  RecipeComponent comp;
  comp.source = gb("口");
  comp.part = 'U';
  comp.part_size = 40;
  comp.x = 3;
  comp.width = 50;
  std::string out;
  ASSERT_EQ(format_component(out, comp, 160), 0);
  EXPECT_EQ(out, gb("口") + "U40X3W50");
  ASSERT_EQ(format_component(out, comp, 7), 0);  // 5 left after the character: one parameter
  EXPECT_EQ(out, gb("口") + "U40");
  ASSERT_EQ(format_component(out, comp, 5), 0);  // 3 left: none
  EXPECT_EQ(out, gb("口"));
  EXPECT_EQ(format_component(out, comp, 1), -1);
  EXPECT_TRUE(out.empty());
  comp.source = "AB";
  EXPECT_EQ(format_component(out, comp, 160), -1);
  EXPECT_TRUE(out.empty());
}

TEST(FindComponent, CountsAtSourceCharacters) {
  std::string list = gb("口") + "U40" + gb("木") + "D60X1" + gb("人");
  struct Case {
    int n;
    std::size_t offset, length;
  };
  for (Case c : {Case{1, 0, 5}, Case{2, 5, 7}, Case{3, 12, 2}}) {
    std::optional<ComponentSpan> span = find_component(list, c.n);
    ASSERT_TRUE(span) << c.n;
    EXPECT_EQ(span->offset, c.offset) << c.n;
    EXPECT_EQ(span->length, c.length) << c.n;
  }
  EXPECT_FALSE(find_component(list, 0));
  EXPECT_FALSE(find_component(list, -1));
  EXPECT_FALSE(find_component(list, 4));
  EXPECT_EQ(count_components(list), 3);
  // A lone high byte ends a component but starts none.
  EXPECT_EQ(count_components("\xB0"
                             "A" +
                             gb("口")),
            1);
}

TEST(MadeCode, StepsWithinTheCodeRange) {
  struct Case {
    uint16_t code, previous, next;
  };
  for (Case c : {Case{0xB0A1, 0xAFFE, 0xB0A2}, Case{0xA1A1, 0xA1A1, 0xA1A2},
                 Case{0xFEFE, 0xFEFD, 0xFEFE}, Case{0xD7FE, 0xD7FD, 0xD8A1}}) {
    EXPECT_EQ(previous_made_code(c.code), c.previous) << std::hex << c.code;
    EXPECT_EQ(next_made_code(c.code), c.next) << std::hex << c.code;
  }
}

}  // namespace
}  // namespace charmaker
