#include "pc/machine/charset.h"

#include <gtest/gtest.h>

namespace {

TEST(Charset, RoundTripsChineseAndAscii) {
  std::string g = pc::gb("中文 ABC");
  EXPECT_EQ(g, "\xD6\xD0\xCE\xC4 ABC");
  EXPECT_EQ(pc::utf8(g), "中文 ABC");
}

TEST(Charset, BoxDrawingOfRowNineConverts) {
  EXPECT_EQ(pc::gb("┌"), "\xA9\xB0");
  EXPECT_EQ(pc::utf8("\xA9\xB0"), "┌");
}

TEST(Charset, UnconvertibleBecomesQuestionMarkOrReplacement) {
  EXPECT_EQ(pc::gb("😀"), "?");
  EXPECT_EQ(pc::utf8("\xA2\xA0"), "\xEF\xBF\xBD");
  EXPECT_EQ(pc::utf8("A\xB0"), "A");  // a lead byte at the end is dropped
}

TEST(Charset, StreamKeepsCharacterSplitAcrossWrites) {
  pc::Gb2312ToUtf8Stream s;
  EXPECT_EQ(s.feed("A\xD6"), "A");
  EXPECT_EQ(s.feed("\xD0"), "中");
  EXPECT_EQ(s.flush(), "");
}

}  // namespace
