/*
 * Checks conversion between the host's UTF-8 and the machine's GB2312, for whole strings and for
 * text that arrives in pieces. The stream classes hold back an incomplete character until a later
 * feed completes it, and finish hands out whatever console input is still held.
 */
#include "pc/machine/charset.h"

#include "pc/dos/console_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
  // EF BF BD is U+FFFD, the replacement character, in UTF-8.
  EXPECT_EQ(pc::utf8("\xA2\xA0"), "\xEF\xBF\xBD");
  EXPECT_EQ(pc::utf8("A\xB0"), "A");  // a lead byte at the end is dropped
}

TEST(Charset, StreamKeepsCharacterSplitAcrossWrites) {
  pc::Gb2312ToUtf8Stream s;
  // D6 is only the first half of a character, so it is held until D0 arrives.
  EXPECT_EQ(s.feed("A\xD6"), "A");
  EXPECT_EQ(s.feed("\xD0"), "中");
  EXPECT_EQ(s.flush(), "");
}

// Console input: each case feeds its pieces in order and then ends.
TEST(Charset, ConsoleInputFromUtf8NeverSplitsACharacter) {
  const struct {
    const char* what;
    std::vector<std::string> pieces;
    std::string gb2312;
  } cases[] = {
      {"whole", {"ECHO 中文\n"}, "ECHO \xD6\xD0\xCE\xC4\n"},
      {"byte by byte",
       {"\xE4", "\xB8", "\xAD", "A"},
       "\xD6\xD0"
       "A"},
      {"split after two bytes", {"A\xE4\xB8", "\xAD"}, "A\xD6\xD0"},
      {"no GB2312 form", {"\xF0\x9F\x98\x80"}, "?"},
      {"GB2312 already: passed on, also where it would read as UTF-8",
       {"\xD6\xD0", "\xCE\xBB"},
       "\xD6\xD0\xCE\xBB"},
      {"an unfinished character at the end stays its bytes", {"A\xE4\xB8"}, "A\xE4\xB8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new converter for each case, so no held bytes carry over from the one before.
    pc::Utf8ToGb2312Input input;
    std::string out;
    for (const auto& piece : c.pieces) out += input.feed(piece);
    out += input.finish();
    EXPECT_EQ(out, c.gb2312);
  }
}

}  // namespace
