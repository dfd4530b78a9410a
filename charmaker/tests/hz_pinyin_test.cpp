// The sound lookups on a small file: pinyin to syllable codes and back, the
// readings of a character, the characters of typed syllables with the
// u-umlaut conversion and the fuzzy initials and finals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "charmaker/tests/hz_fixture.h"

namespace charmaker_test {
namespace {

using charmaker::HzData;

// Syllable numbers of the fixture; the character of index n reads syllable
// n for 1 <= n <= 16 and 20 <= n <= 29, every other character reads pp.
formats::QivohzContent pinyin_content() {
  formats::QivohzContent content = empty_content();
  const std::vector<std::string> syllables = {"pp", "vr", "zr", "lv", "j1", "jn", "vi", "zi", "ci",
                                              "ii", "du", "db", "ag", "j5", "y1", "yf", "ju"};
  for (size_t n = 0; n < syllables.size(); ++n) content.syllables[n] = syllables[n];
  const std::vector<std::string> m_syllables = {"ma", "mi", "mo", "me", "mu",
                                                "mb", "mr", "mq", "mx", "my"};
  for (size_t k = 0; k < m_syllables.size(); ++k) content.syllables[20 + k] = m_syllables[k];
  content.syllables[407] = "xx";  // never looked up
  for (int n = 1; n <= 16; ++n) content.readings[static_cast<size_t>(n)] = n;
  for (int n = 20; n <= 29; ++n) content.readings[static_cast<size_t>(n)] = n;
  content.readings[40] = 407;
  content.polyphones = {{1, 2}, {3755, 1}, {9, 6}, {12, 400}};
  return content;
}

struct CodeCase {
  const char* pinyin;
  const char* codes;
};

TEST(PinyinLookupTest, TypedPinyinBecomesSyllableCodes) {
  const CodeCase cases[] = {
      {"zhang", "vr"}, {"zh", ""},   {"lv", "lv"}, {"pp", "pp"},    {"ppx", "pp"},    {"a", "aa"},
      {"ang", "ag"},   {"er", "er"}, {"ju", "ju"}, {"jue", "jfjn"}, {"juan", "jgj5"}, {"chi", "ii"},
      {"shou", "ub"},  {"m", ""},    {"mx", ""},   {"", ""},        {"zhongguo", ""}, {"ou", "ou"},
  };
  with_hz_data(pinyin_content(), [&](HzData& hz) {
    for (const CodeCase& c : cases) EXPECT_EQ(hz.pinyin_to_codes(c.pinyin), c.codes) << c.pinyin;
  });
}

TEST(PinyinLookupTest, SyllableCodesReadBackAsPinyin) {
  const CodeCase cases[] = {
      {"zhang", "vr"}, {"a", "aa"},     {"ang", "ag"}, {"jue", "jn"},
      {"ju", "j1"},    {"zhang", "Vr"},  // code letters compare without regard to case
      {"jia", "jZ"},   {"pp", "pp"},    {"ou", "ou"},  {"shuan", "ug"},
  };
  with_hz_data(pinyin_content(), [&](HzData& hz) {
    for (const CodeCase& c : cases) EXPECT_EQ(hz.code_to_pinyin(c.codes), c.pinyin) << c.codes;
  });
}

TEST(PinyinLookupTest, ReadingsOfACharacter) {
  const struct {
    std::string code;
    const char* readings;
  } cases[] = {
      {ch(1), "zhang/zang"},
      {ch(4), "ju"},
      {ch(12), "ang"},  // its extra reading names an empty syllable slot: no '/'
      {ch(3755), ""},   // D7FA: no readings even with an extra entry
      {ch(3759), ""},
      {"\xAF\xFE", ""},  // below B0A1
      {"\xA1\xA1", ""},
      {"00", ""},
      {"  ", ""},
  };
  with_hz_data(pinyin_content(), [&](HzData& hz) {
    for (const auto& c : cases) EXPECT_EQ(hz.char_readings(c.code), c.readings) << describe(c.code);
  });
}

TEST(PinyinLookupTest, CharactersOfTypedSyllables) {
  const struct {
    const char* typed;
    std::vector<int> characters;
  } cases[] = {
      // zhang finds zang; extra readings follow their syllable's characters,
      // so a character can come twice
      {"vr", {1, 3755, 2, 1}},
      {"ju", {4}},    // typed ju is looked up as j1 only
      {"jfjn", {5}},  // two finals typed alike: the syllable once
      {"jg", {13}},   // typed uan after j is the stored u-umlaut one
      {"yu", {14}},
      {"yfyn", {15}},
      {"vi", {6, 9, 7}},  // zhi finds zi; a polyphone follows its syllable's own characters
      {"ci", {8, 9}},     // ci finds chi
      {"ui", {}},         // shi finds si: neither has characters
      {"du", {10, 11}},   // u finds ou
      {"db", {11, 10}},
      {"xx", {}},  // only in slot 407
      {"qq", {}},
  };
  with_hz_data(pinyin_content(), [&](HzData& hz) {
    for (const auto& c : cases) {
      std::string expected;
      for (const int i : c.characters) expected += ch(i);
      EXPECT_EQ(describe(hz.codes_to_chars(c.typed)), describe(expected)) << c.typed;
    }
  });
}

TEST(PinyinLookupTest, OnlyTheFirstEightSyllablesCount) {
  with_hz_data(pinyin_content(), [&](HzData& hz) {
    // mu adds mb at the end: ten codes, the last two (my, mb) are cut.
    const std::string found = hz.codes_to_chars("mamimomemumrmqmxmy");
    std::string expected;
    for (const int i : {20, 21, 22, 23, 24, 26, 27, 28}) expected += ch(i);
    EXPECT_EQ(describe(found), describe(expected));
  });
}

TEST(PinyinLookupTest, ThePpSyllableHoldsTheCharactersWithoutAReading) {
  with_hz_data(pinyin_content(), [&](HzData& hz) {
    const std::string pp = hz.codes_to_chars(hz.pinyin_to_codes("pp"));
    ASSERT_GE(pp.size(), 4u);
    EXPECT_EQ(pp.substr(0, 2), ch(0));
    EXPECT_FALSE(holds(pp, ch(1))) << "zhang's character is not a pp character";
    EXPECT_EQ(hz.char_readings(ch(0)), "pp");
  });
}

}  // namespace
}  // namespace charmaker_test
