// Texts that are not GB2312: which lines say so, and the one warning a
// program gives for a file.
#include "common/encoding_check.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include "pc/dos/dos.h"
#include "pc/machine/machine.h"
#include "tests/harness/harness.h"

namespace qivo {
namespace {

using qivo_test::gb;

// The bytes of a UTF-8 text in GBK, converted by the host's iconv.
std::string in_gbk(const std::string& utf8) {
  iconv_t cd = iconv_open("GBK", "UTF-8");
  // Twice the input is enough: a GBK character takes at most two bytes, and a UTF-8 character at
  // least one.
  std::string out(utf8.size() * 2, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t in_left = utf8.size();
  char* to = out.data();
  size_t out_left = out.size();
  // iconv moves the pointers and counts down what is left, so out_left tells how much of the
  // buffer went unused and has to be cut off.
  iconv(cd, &in, &in_left, &to, &out_left);
  iconv_close(cd);
  out.resize(out.size() - out_left);
  return out;
}

// Doubtful lines count as GB2312: a single UTF-8 character or a cut-off character at the end is
// too little evidence to raise a warning.
TEST(EncodingCheck, LikelyEncodingOfLines) {
  const struct {
    const char* what;
    std::string line;
    LikelyEncoding expected;
  } cases[] = {
      {"plain ASCII", "name  age", LikelyEncoding::gb2312},
      {"GB2312 Chinese", gb("│张三    │  20│"), LikelyEncoding::gb2312},
      {"GB2312 with a document code", gb("标题") + "\x91\xA3" + gb("正文"), LikelyEncoding::gb2312},
      {"a made character of row 0xAA", "\xAA\xA1" + gb("字"), LikelyEncoding::gb2312},
      {"the same Chinese in UTF-8", "│张三    │  20│", LikelyEncoding::utf8},
      {"one UTF-8 character is not enough to tell", "中", LikelyEncoding::gb2312},
      {"GBK-only characters", in_gbk("張三 說話"), LikelyEncoding::gbk},
      {"a lone lead byte at the end", gb("张") + "\xD5", LikelyEncoding::gb2312},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(likely_encoding(c.line), c.expected) << c.what;
  }
}

TEST(EncodingCheck, OneWarningNamesTheFirstLineAndTheConversion) {
  qivo_test::TestMachine tm;
  tm.write_file("T.TXT", gb("第一行\r\n") + "ok\r\n" + "第三行 UTF-8\r\n" + "第四行\r\n");
  tm.write_file("G.TXT", gb("全是GB2312\r\n"));
  // The 99 can't be mistaken for the expected 0, so the check below proves that the clean file
  // really returned 0.
  uint32_t utf8_line = 0, gb_line = 99;
  ASSERT_EQ(tm.run([&](pc::Process& p) {
    utf8_line = warn_if_not_gb2312(p.machine().dos(), "T.TXT");
    gb_line = warn_if_not_gb2312(p.machine().dos(), "G.TXT");
    return 0;
  }),
            0);
  // Lines are counted from 1, which leaves 0 free for "nothing found".
  EXPECT_EQ(utf8_line, 3u);
  EXPECT_EQ(gb_line, 0u);
  EXPECT_EQ(tm.err(), gb("警告: 文件 T.TXT 第 3 行起不是GB2312文字, 可能是UTF-8编码; 转换: "
                         "iconv -f UTF-8 -t GB2312 T.TXT > 新文件名\r\n"));
  EXPECT_EQ(tm.out(), "");
}

}  // namespace
}  // namespace qivo
