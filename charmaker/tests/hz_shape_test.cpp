// The shape lookups on a small file: leaves of a record through pseudo-
// components and variant partners, the grouped search for characters
// containing a component, the combination of two components, and rings of
// pseudo-components that a damaged file may hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "charmaker/hz_data_file.h"
#include "charmaker/tests/hz_fixture.h"

namespace charmaker_test {
namespace {

using charmaker::CandidateList;
using charmaker::DecompositionRecord;
using charmaker::HzData;

std::string name(int k) {
  return charmaker::index_to_code(charmaker::PSEUDO_COMPONENT_BASE + k);
}

std::string codes(const std::vector<int>& indices) {
  std::string out;
  for (const int i : indices) out += ch(i);
  return out;
}

// Characters by index:
//   300 a component form, 301 its whole character (a variant pair);
//   200 = 300 + nothing, 201 = 300 + 400, 202 = pseudo 0 + 401 with
//   pseudo 0 = 300 + 402, 203 = 301 + 403;
//   204 = pseudo 1 + 404, pseudo 1 = pseudo 2 + 405, pseudo 2 = 406;
//   205 = pseudo 3 + nothing, pseudo 3 a variant of 407;
//   500 and 501 a variant pair; pseudo 4 = 500 + 502; 1000-1049 are made of
//   pseudo 4, 1100-1149 of 500 directly;
//   600 = 601 + 602 (marked), 610 the same parts unmarked;
//   pseudo 5 and 6 name each other, 700 = pseudo 5 + 603; pseudo 7 is made
//   of itself twice, 710 = pseudo 7 + 604.
formats::QivohzContent shape_content() {
  formats::QivohzContent content = empty_content();
  auto set = [&](int index, std::string first, std::string second, bool marked = true) {
    if (static_cast<size_t>(index) >= content.records.size()) content.records.resize(index + 1);
    content.records[static_cast<size_t>(index)] = {std::move(first), std::move(second), marked};
  };
  const int p = charmaker::PSEUDO_COMPONENT_BASE;
  set(200, ch(300), "  ");
  set(201, ch(300), ch(400));
  set(202, name(0), ch(401));
  set(203, ch(301), ch(403));
  set(204, name(1), ch(404));
  set(205, name(3), "  ");
  for (int c = 1000; c < 1050; ++c) set(c, name(4), ch(503));
  for (int c = 1100; c < 1150; ++c) set(c, ch(500), ch(504));
  set(600, ch(601), ch(602));
  set(610, ch(601), ch(602), false);
  set(700, name(5), ch(603));
  set(710, name(7), ch(604));
  set(p + 0, ch(300), ch(402));
  set(p + 1, name(2), ch(405));
  set(p + 2, ch(406), "  ");
  set(p + 3, "  ", "  ");
  set(p + 4, ch(500), ch(502));
  set(p + 5, name(6), "  ");
  set(p + 6, name(5), "  ");
  set(p + 7, name(7), name(7));
  content.variants = {{ch(300), ch(301)}, {name(3), ch(407)}, {ch(500), ch(501)}};
  return content;
}

TEST(ShapeLookupTest, RecordsDecodeTheirMark) {
  with_hz_data(shape_content(), [&](HzData& hz) {
    const auto marked = hz.read_record(600);
    ASSERT_TRUE(marked);
    EXPECT_EQ(marked->first, ch(601));
    EXPECT_EQ(marked->second, ch(602));
    EXPECT_TRUE(marked->marked);
    const auto plain = hz.read_record(610);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->first + plain->second, ch(601) + ch(602));
    EXPECT_FALSE(plain->marked);
    EXPECT_TRUE(hz.read_record(charmaker::PSEUDO_COMPONENT_BASE + 6));
    EXPECT_FALSE(hz.read_record(charmaker::PSEUDO_COMPONENT_BASE + 8)) << "beyond the records";
    EXPECT_FALSE(hz.read_record(-1));
  });
}

TEST(ShapeLookupTest, VariantPartnersEitherWay) {
  with_hz_data(shape_content(), [&](HzData& hz) {
    EXPECT_EQ(hz.variant_of(ch(300)), ch(301));
    EXPECT_EQ(hz.variant_of(ch(301)), ch(300));
    EXPECT_EQ(hz.variant_of(name(3)), ch(407));
    EXPECT_FALSE(hz.variant_of(ch(302)));
    EXPECT_FALSE(hz.variant_of("  "));
  });
}

TEST(ShapeLookupTest, LeavesOfARecord) {
  const struct {
    int character;
    std::vector<int> leaves;
  } cases[] = {
      {204, {406, 405, 404}},  // through two pseudo-components
      {205, {407}},            // a pseudo-component's variant partner stands for it
      {200, {300}},           {201, {300, 400}}, {700, {603}},  // a ring of pseudo-components ends
  };
  with_hz_data(shape_content(), [&](HzData& hz) {
    for (const auto& c : cases) {
      CandidateList list{"", 100};
      hz.leaf_components(list, 0, *hz.read_record(c.character));
      EXPECT_EQ(describe(list.codes), describe(codes(c.leaves))) << c.character;
      EXPECT_EQ(list.budget, 100 - 2 * static_cast<int>(c.leaves.size()));
    }
  });
}

TEST(ShapeLookupTest, LeavesAreAddedOnceFromTheBase) {
  with_hz_data(shape_content(), [&](HzData& hz) {
    CandidateList list{ch(404) + ch(300), 100};
    hz.leaf_components(list, 2, *hz.read_record(201));
    EXPECT_EQ(describe(list.codes), describe(codes({404, 300, 400})));
    hz.leaf_components(list, 0, *hz.read_record(204));
    EXPECT_EQ(describe(list.codes), describe(codes({404, 300, 400, 406, 405})));
  });
}

TEST(ShapeLookupTest, SearchGroupsByTheTargetContained) {
  with_hz_data(shape_content(), [&](HzData& hz) {
    CandidateList list{"", 1480};
    hz.shape_search(list, 0, ch(300));
    // Targets: 300, its partner 301, then pseudo 0 (made of 300), which is
    // looked for behind the partner.
    EXPECT_EQ(describe(list.codes), describe(codes({200, 201, 203, 202})));
    EXPECT_EQ(list.budget, 1480 - 8);
  });
}

TEST(ShapeLookupTest, GroupsPastTheSecondHoldForty) {
  with_hz_data(shape_content(), [&](HzData& hz) {
    CandidateList list{"", 1480};
    hz.shape_search(list, 0, ch(500));
    std::vector<int> expected;
    for (int c = 1100; c < 1150; ++c) expected.push_back(c);  // group 0: no limit
    for (int c = 1000; c < 1040; ++c) expected.push_back(c);  // group 2 (pseudo 4): 40
    EXPECT_EQ(describe(list.codes), describe(codes(expected)));
  });
}

TEST(ShapeLookupTest, SearchStopsAtTheBudgetAndSkipsBlanks) {
  with_hz_data(shape_content(), [&](HzData& hz) {
    CandidateList list{"", 6};
    hz.shape_search(list, 0, ch(500));
    EXPECT_EQ(describe(list.codes), describe(codes({1000, 1001, 1002}))) << "index order";
    EXPECT_EQ(list.budget, 0);
    CandidateList none{"", 100};
    hz.shape_search(none, 0, "  ");
    hz.shape_search(none, 0, std::string(ch(300).substr(0, 1)) + " ");
    EXPECT_EQ(none.codes, "");
  });
}

TEST(ShapeLookupTest, CombinationNeedsOneOfEachSetInAMarkedRecord) {
  with_hz_data(shape_content(), [&](HzData& hz) {
    EXPECT_EQ(describe(hz.combine_search(ch(601), ch(602))), describe(ch(600)));
    EXPECT_EQ(describe(hz.combine_search(ch(602), ch(601))), describe(ch(600)));
    EXPECT_EQ(hz.combine_search(ch(601), ch(601)), "") << "one component cannot count twice";
    // 202 holds 300 through pseudo 0, and 301 as 300's partner.
    EXPECT_EQ(describe(hz.combine_search(ch(301), ch(401))), describe(ch(202)));
    EXPECT_EQ(describe(hz.combine_search(ch(603), ch(601))), "") << "a ring ends";
    EXPECT_EQ(describe(hz.combine_search(ch(604), ch(601))), "") << "a doubling shape ends";
  });
}

TEST(ShapeLookupTest, FullComponentsGoThroughPartners) {
  with_hz_data(shape_content(), [&](HzData& hz) {
    auto& file = dynamic_cast<charmaker::HzDataFile&>(hz);
    EXPECT_EQ(describe(file.full_components(ch(202))), describe(codes({300, 301, 402, 401})));
    EXPECT_EQ(file.full_components(ch(610)), "");
  });
}

}  // namespace
}  // namespace charmaker_test

namespace charmaker {
namespace {

using charmaker_test::ch;
using charmaker_test::empty_content;
using charmaker_test::with_hz_data;

// A damaged file whose every character is made of pseudo-components that
// name each other in a ring: each character's expansion reads until its own
// budget runs out. The search as a whole stops at its budget and says so.
TEST(ShapeLookupTest, ACombinationOverRingsHasOneBudget) {
  formats::QivohzContent content = empty_content();
  constexpr int RING = 64;
  const auto pseudo = [](int k) { return index_to_code(PSEUDO_COMPONENT_BASE + k % RING); };
  content.records.resize(PSEUDO_COMPONENT_BASE + RING);
  for (int c = 0; c < PSEUDO_COMPONENT_BASE; ++c)
    content.records[static_cast<size_t>(c)] = {pseudo(0), pseudo(1), true};
  for (int k = 0; k < RING; ++k)
    content.records[static_cast<size_t>(PSEUDO_COMPONENT_BASE + k)] = {pseudo(k + 1), pseudo(k + 2),
                                                                       true};
  with_hz_data(content, [&](HzData& hz) {
    EXPECT_EQ(hz.combine_search(ch(1), ch(2)), "");
    EXPECT_TRUE(hz.last_search_cut());
    auto& file = dynamic_cast<HzDataFile&>(hz);
    EXPECT_LE(file.combine_reads(), COMBINE_READ_LIMIT);
    EXPECT_LT(file.combine_reads(), CHARACTER_COUNT * 512 / 2)
        << "not every character's own budget";
  });
}

}  // namespace
}  // namespace charmaker
