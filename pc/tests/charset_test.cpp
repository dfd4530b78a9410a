#include "pc/machine/charset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/dos/console_input.h"
#include "pc/host/iconv_codec.h"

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

TEST(Charset, ValidUtf8) {
  const struct {
    std::string text;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain", true},
      {"命令 中文", true},
      {pc::gb("命令"), false},           // C3 FC: a lead byte without its continuation
      {pc::gb("啊"), false},             // B0 A1: a continuation byte first
      {std::string("\xE4\xB8"), false},  // cut short
      {std::string("\xF8\x88\x80\x80\x80"), false},
  };
  for (const auto& c : cases) EXPECT_EQ(pc::is_valid_utf8(c.text), c.valid) << c.text;
}

TEST(Charset, StreamKeepsCharacterSplitAcrossWrites) {
  pc::Gb2312ToUtf8Stream s;
  // D6 is only the first half of a character, so it is held until D0 arrives.
  EXPECT_EQ(s.feed("A\xD6"), "A");
  EXPECT_EQ(s.feed("\xD0"), "中");
  EXPECT_EQ(s.flush(), "");
}

// The meaning of `utf8`, one character at a time: ASCII as it is, each pair
// converted alone (U+FFFD when it has no character), a last lone byte
// dropped. The whole-text conversion must give exactly this.
std::string utf8_by_character(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      out.push_back(text[i++]);
      continue;
    }
    if (i + 1 >= text.size()) break;
    if (!pc::convert_character(pc::CodecDirection::gb2312_to_utf8, text.substr(i, 2), out))
      out.append("\xEF\xBF\xBD");
    i += 2;
  }
  return out;
}

TEST(Charset, WholeTextConversionMatchesOneCharacterAtATime) {
  const std::string chinese = pc::gb("中文，表格─│┌");
  const std::string cases[] = {
      "",
      "plain ASCII only\r\n",
      chinese,
      "ab" + chinese + "cd",
      "\xA2\xA0" + chinese,                   // no character first
      chinese + "\xA2\xA0" + chinese,         // no character inside a run
      chinese + "\xFF\xFF\x80\x80",           // bytes that lead nothing
      chinese + "\xB0" + "A" + chinese,       // a lead byte before ASCII
      "\xB0" + std::string("\x00", 1) + "x",  // a lead byte before a NUL
      chinese + "\xD6",                       // cut at the end
      std::string(20000, 'a') + chinese + "\xA2\xA0" + std::string(50000, 'b'),
  };
  for (const auto& text : cases) EXPECT_EQ(pc::utf8(text), utf8_by_character(text)) << text.size();
  std::string long_chinese;
  for (int i = 0; i < 5000; ++i) long_chinese += chinese;  // more than one converter buffer
  EXPECT_EQ(pc::utf8(long_chinese), utf8_by_character(long_chinese));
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
