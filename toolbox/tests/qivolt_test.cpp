// QIVOLT's menu, exit convention and display set-up, the table-line
// conversion, the split and the replacement, each run in a machine of its
// own; and the toolbox's line reader.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <string>

#include "pc/dos/stream.h"
#include "pc/machine/charset.h"
#include "pc/machine/machine.h"
#include "tests/harness/file_size_limit.h"
#include "toolbox/detail/qivolt.h"
#include "toolbox/tests/qivolt_fixture.h"

namespace toolbox_test {
namespace {

using qivo_test::gb;

const std::string CLOSING = "\r\n    程序结束\r\n";

TEST(QivoltMenuTest, ItemsAndTheExit) {
  {
    // An item given on the command line skips the menu, so the whole output can be compared.
    Qivolt q;
    EXPECT_EQ(q.run("9"), 0);
    EXPECT_EQ(q.out(), "\r\n" + std::string(16, ' ') + "◆  " + CLOSING);
  }
  {
    Qivolt q("9");
    EXPECT_EQ(q.run(""), 0);
    EXPECT_NE(q.out().find("│ 5 -- 表 格 转 置              6 -- 表 格 叠 加               │\r\n"),
              std::string::npos);
    EXPECT_NE(q.out().find("└───────────────────────────────┘\r\n选择了 9 号功能:   " + CLOSING),
              std::string::npos)
        << q.out();
  }
  {
    // Leaving with 0 prints no chosen item, yet the closing message still comes and the exit code
    // is 0.
    Qivolt q("0");
    EXPECT_EQ(q.run(""), 0);
    EXPECT_EQ(q.out().find("选择了"), std::string::npos) << "0 is no item";
    EXPECT_EQ(q.out().substr(q.out().size() - CLOSING.size()), CLOSING);
  }
}

// --- tool 1 ---

struct Settings {
  int rows, type, colour, adapter, card;
};

// Picks the five setting bytes out of the file, which must therefore be at least 144 bytes long.
// The cast to uint8_t comes first so that large values do not turn negative.
Settings settings_of(const std::string& dat) {
  const auto at = [&](size_t i) { return static_cast<int>(static_cast<uint8_t>(dat[i])); };
  return {at(80), at(81), at(82), at(137), at(143)};
}

// Answers come from the command tail, from typed keys, or from both. Cards A to D store 24 rows
// and a card byte of 1 without further questions; E stores 0 there and goes on to ask for writing
// mode, adapter, rows and, in some cases, colour. The typed numbers 12, 20 and 21 are stored less
// one, and text after the digits is ignored.
TEST(QivoltDisplayTest, Choices) {
  const struct {
    const char* what;
    const char* keys;
    const char* tail;
    Settings written;
  } cases[] = {
      {"card A", "A", "1", {24, 2, 2, 1, 1}},
      {"card B on the command line", "", "1 b", {24, 1, 2, 0x0A, 1}},
      {"card D", "D", "1", {24, 6, 2, 0x0B, 1}},
      {"E, no direct writing, CGA, rows 30", "", "1 E A E 30", {9, 4, 1, 5, 0}},
      {"E, unknown, EGA, colour y, rows 20", "ECC20{Enter}y", "1", {19, 5, 2, 2, 0}},
      {"E, direct writing, Color400, rows kept, no colour", "EBD{Enter}n", "1", {17, 5, 1, 4, 0}},
      {"E, Hercules, rows 12 typed", "EBG12{Enter}", "1", {11, 5, 1, 7, 0}},
      {"E, MCGA, rows 21 and more", "EBF21 rows{Enter}", "1", {20, 5, 1, 6, 0}},
      {"keys other than the choices are passed over", "xZ7C", "1", {24, 1, 2, 0x09, 1}},
  };
  const std::string original = shipped_qivo60();
  // A shipped file that could not be read would be an empty string here, and the indexing below
  // would run past its end.
  ASSERT_GT(original.size(), 3040u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Qivolt q(c.keys);
    q.write("QIVO60.DAT", original, 'Q');
    ASSERT_EQ(q.run(c.tail), 0) << q.out();
    const std::string dat = q.read("QIVO60.DAT", 'Q');
    const Settings s = settings_of(dat);
    // Settings has no comparison of its own; as vectors the five values compare in one step and
    // are printed when they differ.
    EXPECT_EQ(std::vector<int>({s.rows, s.type, s.colour, s.adapter, s.card}),
              std::vector<int>({c.written.rows, c.written.type, c.written.colour, c.written.adapter,
                                c.written.card}));
    // Blanks the five setting bytes in both copies, so that a change to some other byte, or to the
    // length, shows up in the comparison.
    std::string others = dat, original_others = original;
    for (const size_t i : {80, 81, 82, 137, 143}) others[i] = original_others[i] = 0;
    EXPECT_EQ(others, original_others) << "the rest of the file is the editor's";
    EXPECT_EQ(q.out().substr(q.out().size() - CLOSING.size()), CLOSING);
  }
}

TEST(QivoltDisplayTest, EscAndAMissingFile) {
  const std::string original = shipped_qivo60();
  // Esc at the first, second and third question: the file may be written only after the last
  // answer, so leaving halfway keeps it whole.
  for (const char* keys : {"{Esc}", "E{Esc}", "EA{Esc}"}) {
    SCOPED_TRACE(keys);
    Qivolt q(keys);
    q.write("QIVO60.DAT", original, 'Q');
    EXPECT_EQ(q.run("1"), 0);
    EXPECT_EQ(q.read("QIVO60.DAT", 'Q'), original);
  }
  Qivolt q;
  EXPECT_EQ(q.run("1 A"), 0);
  // Compares everything from the message to the end of the output, which proves that nothing
  // follows it. The exit code is 0 although the file is missing.
  EXPECT_EQ(q.out().substr(q.out().find("未能找到")), "未能找到下述文件\r\nQ:\\QIVO60.DAT\r\n")
      << "no closing message";
  Qivolt bad;
  bad.write("QIVO60.DAT", original, 'Q');
  // A wrong letter on the command line ends the run with code 3, whereas a wrong key at the
  // question is passed over and the question waits on.
  EXPECT_EQ(bad.run("1 F"), 3) << "a choice the question does not offer";
  EXPECT_NE(bad.out().find("所做选择无效! 程序结束"), std::string::npos);
  EXPECT_EQ(bad.read("QIVO60.DAT", 'Q'), original);
}

// --- tool 2 ---

TEST(QivoltConvertTest, ToCodePage437ThinWithoutAQuestion) {
  Qivolt q;
  q.write("IN.TXT", gb_text({"┏━┳━┓", "┃ab┃cd┃", "┗━┻━┛"}));
  ASSERT_EQ(q.run("2 3 2 IN.TXT OUT.TXT"), 0) << q.out();
  // Each two-byte line character becomes two single bytes, a blank or its left arm and then the
  // line character, so the row stays 10 bytes wide and the columns still line up. The literals are
  // split before ab and cd because these are hex digits and would be read as part of the escape.
  EXPECT_EQ(q.read("OUT.TXT"),
            "\x20\xDA\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xBF\r\n"
            "\x20\xB3"
            "ab\x20\xB3"
            "cd\x20\xB3\r\n"
            "\x20\xC0\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xD9\r\n\x1A");
  EXPECT_NE(q.out().find("转换成 英文 表格线符\r\n转换成 全细的 表格线\r\n"), std::string::npos);
}

TEST(QivoltConvertTest, AskedForEverything) {
  // The tool, the form and the thickness are single keys without Enter; only the two file names
  // are ended with it.
  Qivolt q("213IN.TXT{Enter}OUT.TXT{Enter}");
  q.write("IN.TXT", gb_text({"┌─┐", "└─┘"}));
  ASSERT_EQ(q.run(""), 0) << q.out();
  EXPECT_EQ(q.read("OUT.TXT"), gb_text({"┏━┓", "┗━┛"}) + "\x1A");
  const std::string out = q.out();
  EXPECT_NE(out.find("选择了 2 号功能:   转换文件中的表格线类型\r\n\r\n"
                     "      请选择:  1 ----- 转换成 09 区表格线符\r\n"
                     "               2 ----- 转换成 06 区表格线符\r\n"
                     "               3 ----- 转换成 英文 表格线符\r\n"
                     "               0 ----- 退                出\r\n"
                     "转换成 09 区表格线符\r\n"),
            std::string::npos)
      << out;
  EXPECT_NE(
      out.find("请输入被转换的源文件之文件名 IN.TXT\r\n请输入转换输出文件之文 件 名 OUT.TXT\r\n"),
      std::string::npos)
      << out;
}

TEST(QivoltConvertTest, CodesLineEndsAndLongLines) {
  const std::string coded = gb("│") + "\x94\x8F" + "ab\x89\xC1" + gb("│");  // italic, a marked A
  // The first line ends in a soft CR (0x8D), which must come out as a hard CR LF. The last line
  // has no end at all and gains one, followed by 0x1A.
  const std::string source = coded + "\x8D\x0A" + std::string(2000, 'x') + "\r\n" + "last";
  const struct {
    const char* tail;
    std::string out;
  } cases[] = {
      {"2 1 3 IN OUT", gb("┃") + "\x94\x8F" + "ab\x89\xC1" + gb("┃") + "\r\n"},
      {"2 2 1 IN OUT",
       "\xA6\xA6"
       "abA\xA6\xA6\r\n"},
  };
  // Form 1 keeps the control codes inside the line. Form 2 drops the italic code and reduces the
  // marked letter to plain A (0xC1 less its top bit is 0x41). In both, the line of 2000 bytes is
  // cut after 1499, which leaves 501 for a line of its own.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    Qivolt q;
    q.write("IN", source);
    ASSERT_EQ(q.run(c.tail), 0) << q.out();
    const std::string expected =
        c.out + std::string(1499, 'x') + "\r\n" + std::string(501, 'x') + "\r\nlast\r\n\x1A";
    EXPECT_EQ(q.read("OUT"), expected);
  }
}

TEST(QivoltConvertTest, RowNineToRowSixAndBack) {
  Qivolt q;
  const std::string table =
      gb_text({"┌─┬─┰─┐", "│甲│乙┃丙│", "┝━┿━╋━┥", "│12│34┃56│", "└─┸─┻─┘", "text"});
  q.write("T9.TXT", table);
  ASSERT_EQ(q.run("2 2 1 T9.TXT T6.TXT"), 0);
  // The lead byte of a GB2312 character is its row plus 0xA0, so row 9 starts with 0xA9 and row 6
  // with 0xA6.
  EXPECT_EQ(q.read("T6.TXT").find("\xA9"), std::string::npos) << "no row-9 lead byte is left";
  ASSERT_EQ(q.run("2 1 1 T6.TXT BACK.TXT"), 0);
  // The table mixes thin, thick and half-thick joints, so getting it back byte for byte shows that
  // thickness choice 1 keeps the weight of each line and that the two rows map one to one.
  EXPECT_EQ(q.read("BACK.TXT"), table + "\x1A");
}

TEST(QivoltConvertTest, ExistingOutputsAndBadNames) {
  {
    Qivolt q;
    q.write("IN", "a\r\n");
    q.write("OUT", "old");
    EXPECT_EQ(q.run("2 1 1 IN OUT n"), 0);
    EXPECT_EQ(q.read("OUT"), "old") << "a refused overwrite writes nothing";
    EXPECT_EQ(q.run("2 1 1 IN OUT Yes"), 0);
    EXPECT_EQ(q.read("OUT"), "a\r\n\x1A");
    EXPECT_FALSE(q.machine().exists("OUT.$$$"));
  }
  {
    Qivolt q("Y");
    q.write("IN", gb_text({"┌─┐"}));
    q.write("OUT", "old");
    EXPECT_EQ(q.run("2 1 3 IN OUT"), 0);
    EXPECT_NE(q.out().find("OUT 已经存在, 重写该文件吗? (Y/N)\r\n"), std::string::npos) << q.out();
    EXPECT_EQ(q.read("OUT"), gb_text({"┏━┓"}) + "\x1A");
  }
  {
    Qivolt q;
    q.write("IN", gb_text({"┌─┐"}));
    EXPECT_EQ(q.run("2 1 3 IN IN Y"), 0) << "a file converted onto itself";
    EXPECT_EQ(q.read("IN"), gb_text({"┏━┓"}) + "\x1A");
  }
  {
    Qivolt q;
    EXPECT_EQ(q.run("2 1 1 NONE OUT"), 1);
    EXPECT_NE(q.out().find("\r\n    源文件不存在,程序结束\r\n"), std::string::npos);
    q.write("IN", "a\r\n");
    EXPECT_EQ(q.run("2 1 1 IN " + std::string(40, 'A')), 2) << "a name longer than 39";
    EXPECT_NE(q.out().find("文件名无效,程序结束"), std::string::npos);
    EXPECT_EQ(q.run("2 4 1 IN OUT"), 0) << "no such form";
    EXPECT_FALSE(q.machine().exists("OUT"));
  }
  {
    qivo_test::Options options;
    options.drives = {{'D', pc::DriveKind::cdrom}};
    Qivolt q("", options);
    q.write("IN", "a\r\n");
    EXPECT_EQ(q.run("2 1 1 IN D:OUT"), 2) << "a drive that takes no file";
    EXPECT_NE(q.out().find("输出文件不能建立,程序结束"), std::string::npos) << q.out();
    EXPECT_EQ(q.run("4 IN NOSUCH\\OUT Y x y"), 2) << "a directory that is not there";
    EXPECT_NE(q.out().find("输出文件不能建立,程序结束"), std::string::npos) << q.out();
    EXPECT_EQ(q.run("4 IN A;B Y x y"), 2) << "a name no file can have";
    EXPECT_NE(q.out().find("文件名无效,程序结束"), std::string::npos) << q.out();
  }
}

// --- tool 3 ---

TEST(QivoltSplitTest, PiecesAtTheLimitsAndAtPageBreaks) {
  // 50-byte lines: 770 of them make 40 040 bytes.
  std::string text;
  for (int i = 0; i < 2000; ++i) {
    std::string line = std::to_string(i);
    line.resize(50, '.');
    if (i == 1540 + 700) line.replace(0, 2, "^^");  // beyond the file: no effect
    if (i == 770 + 680) line.replace(10, 2, "^^");  // the 681st line of piece 2
    if (i == 100) line.replace(10, 2, "^^");        // too early in piece 1
    text += line + "\r\n";
  }
  Qivolt q("A.TXT{Enter}B.TXT{Enter}C.TXT{Enter}");
  q.write("BIG.TXT", text);
  ASSERT_EQ(q.run("3 BIG.TXT"), 0) << q.out();
  const auto lines_of = [&](const std::string& name) {
    const std::string piece = q.read(name);
    EXPECT_EQ(piece.back(), '\x1A');
    return std::count(piece.begin(), piece.end(), '\n');
  };
  EXPECT_EQ(lines_of("A.TXT"), 770);
  EXPECT_EQ(lines_of("B.TXT"), 681);
  EXPECT_EQ(lines_of("C.TXT"), 2000 - 770 - 681);
  // The reported size leaves out the 0x1A that is added to the piece.
  EXPECT_NE(q.out().find("..........第1个文件的体积为40040字节,  共770行\r\n\r\n"),
            std::string::npos);
  // The pieces put together must be the source with one 0x1A after each cut, so no line is lost,
  // doubled or changed, page-break marks included.
  EXPECT_EQ(q.read("A.TXT") + q.read("B.TXT") + q.read("C.TXT"),
            text.substr(0, 770 * 52) + "\x1A" + text.substr(770 * 52, 681 * 52) + "\x1A" +
                text.substr((770 + 681) * 52) + "\x1A");
}

TEST(QivoltSplitTest, NamesAreAskedAgain) {
  // Four answers to one question: an empty name, an existing file whose overwriting is refused
  // with n, a drive that takes no file, and at last a usable name. Each of the first three must
  // lead back to the question.
  Qivolt q("{Enter}OLD.TXT{Enter}n" + std::string("D:X{Enter}NEW.TXT{Enter}"), [] {
    qivo_test::Options o;
    o.drives = {{'D', pc::DriveKind::cdrom}};
    return o;
  }());
  q.write("S.TXT", "one\r\ntwo\r\n");
  q.write("OLD.TXT", "keep");
  ASSERT_EQ(q.run("3 S.TXT"), 0) << q.out();
  EXPECT_EQ(q.read("OLD.TXT"), "keep");
  EXPECT_EQ(q.read("NEW.TXT"), "one\r\ntwo\r\n\x1A");
  // Asking again without end would hang once the keys run out, so the run has to give up with code
  // 2.
  Qivolt ended("");
  ended.write("S.TXT", "one\r\n");
  EXPECT_EQ(ended.run("3 S.TXT"), 2) << "no key will come: no piece can be named";
  EXPECT_EQ(ended.read("S.TXT"), "one\r\n");
}

// --- tool 4 ---

TEST(QivoltReplaceTest, Cases) {
  // The caret form ^(n) stands for the byte n; a caret without the bracketed number is an ordinary
  // character, so ^y is searched as two bytes. After a match the search goes on behind it, which
  // gives two matches in AAAA and not three. FIND lies on bytes 1198 to 1201 and must be found
  // although it straddles a buffer edge.
  const struct {
    const char* what;
    std::string source;
    std::string tail;
    std::string result;
  } cases[] = {
      {"line ends joined", "ab\r\ncd\r\nef", "4 IN OUT Y ^(13)^(10) ^(32)", "ab cd ef"},
      {"AA in AAAA twice", "AAAA", "4 IN OUT Y AA B", "BB"},
      {"a caret that is no byte", "x^y", "4 IN OUT Y ^y ^(65)", "xA"},
      {"a match across the kept 100 bytes",
       std::string(1198, '.') + "FIND" + std::string(3000, '.'), "4 IN OUT Y FIND found",
       std::string(1198, '.') + "found" + std::string(3000, '.')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Qivolt q;
    q.write("IN", c.source);
    ASSERT_EQ(q.run(c.tail), 0) << q.out();
    EXPECT_EQ(q.read("OUT"), c.result);
  }
  Qivolt q;
  q.write("IN", "ab\r\ncd");
  ASSERT_EQ(q.run("4 IN OUT Y ^(13)^(10) ^(32)"), 0);
  // Lengths count the decoded bytes: the ten typed characters ^(13)^(10) are 2 bytes, and ^(32) is
  // 1.
  EXPECT_NE(q.out().find("           ........被搜索的字符串之长度 =2\r\n\r\n"), std::string::npos);
  EXPECT_NE(q.out().find("           ........用于替换的字符串之长度 =1\r\n\r\n"),
            std::string::npos);
}

using qivo_test::FileSizeLimit;

TEST(QivoltReplaceTest, FullAndReadOnlyDrivesKeepTheFiles) {
  // Four times the size limit set below, so the write has to fail partway through. IN and OUT are
  // written before the limit applies.
  const std::string source(200000, 'a');
  for (const char* tail : {"4 IN OUT Y a b", "4 IN IN Y a b", "2 1 3 IN OUT Y", "5 IN OUT Y"}) {
    SCOPED_TRACE(tail);
    Qivolt q;
    q.write("IN", source);
    q.write("OUT", "the old output");
    int code = 0;
    {
      // The limit lasts for this block only, so the checks afterwards run without it.
      FileSizeLimit full(50000);
      code = q.run(tail);
    }
    EXPECT_EQ(code, 5) << q.out();
    EXPECT_NE(q.out().find("写文件失败,原文件未改动,程序结束"), std::string::npos);
    EXPECT_EQ(q.read("IN"), source);
    EXPECT_EQ(q.read("OUT"), "the old output");
    // The failed run removes its temporary file, whether the target was OUT or the source itself.
    EXPECT_FALSE(q.machine().exists("OUT.$$$"));
    EXPECT_FALSE(q.machine().exists("IN.$$$"));
  }
  Qivolt dir;
  dir.write("IN", "abc");
  dir.machine().make_dir("OUT");
  EXPECT_EQ(dir.run("4 IN OUT Y a b"), 5) << "a directory is no output";
  EXPECT_FALSE(dir.machine().exists("OUT.$$$"));
  qivo_test::Options options;
  options.drives = {{'D', pc::DriveKind::cdrom}};
  Qivolt q("", options);
  q.write("IN", "abc", 'D');
  EXPECT_EQ(q.run("4 D:IN D:IN Y a b"), 2) << "nothing can be written there";
  EXPECT_EQ(q.read("IN", 'D'), "abc");
  Qivolt self;
  self.write("IN", "abcabc");
  // The result is longer than the source (8 bytes from 6), so replacing in place would overwrite
  // bytes not yet searched.
  ASSERT_EQ(self.run("4 IN IN Y b XY"), 0);
  EXPECT_EQ(self.read("IN"), "aXYcaXYc") << "a file replaced onto itself";
}

TEST(QivoltReplaceTest, TypedPatterns) {
  // The first Enter is the empty search string, x is the second try, and the last Enter is the
  // empty replacement, which deletes each x. OUT does not exist yet, so no overwrite question
  // takes a key.
  Qivolt q("{Enter}x{Enter}{Enter}");
  q.write("IN", "axbxc");
  ASSERT_EQ(q.run("4 IN OUT"), 0) << q.out();
  EXPECT_EQ(q.read("OUT"), "abc") << "an empty search string is asked again, an empty "
                                     "replacement taken";
  EXPECT_NE(q.out().find("   可以输入成:   ABC^(7)WARN^(32)"), std::string::npos);
}

// --- the line reader ---

TEST(ToolboxLineTest, LineEnds) {
  qivo_test::TestMachine tm;
  // A CR before the line end is dropped even when doubled, but a CR inside a line stays, and a
  // bare LF ends the line and is kept in it. Lines are cut at 1499 bytes, or at 1498 when the cut
  // would split a two-byte character, as with the M line. Reading stops at 0x1A, so the text
  // behind it is not returned.
  tm.write_file("T", std::string("hard\r\nform\x0C\nsoft\x8D\nsoft2\x8D\x8A") +
                         "two\r\r\nbare\nx\x0D" + "y\r\n" + std::string(1500, 'L') + "\r\n" +
                         std::string(1498, 'M') + "\xB0\xA1" + "\r\nlast\x1A" + "more");
  tm.run([](pc::Process& process) {
    auto file = pc::Stream::open(process.machine().dos(), "T", "rb");
    std::string line;
    const struct {
      int result;
      std::string line;
    } expected[] = {
        {toolbox::TOOLBOX_LINE_HARD, "hard"},
        {toolbox::TOOLBOX_LINE_HARD, "form"},
        {toolbox::TOOLBOX_LINE_SOFT, "soft"},
        {toolbox::TOOLBOX_LINE_SOFT, "soft2"},
        {toolbox::TOOLBOX_LINE_HARD, "two"},
        {toolbox::TOOLBOX_LINE_HARD, "bare\n"},
        {toolbox::TOOLBOX_LINE_HARD, "x\ry"},
        {toolbox::TOOLBOX_LINE_HARD, std::string(1499, 'L')},
        {toolbox::TOOLBOX_LINE_HARD, "L"},
        {toolbox::TOOLBOX_LINE_HARD, std::string(1498, 'M')},  // the character goes on
        {toolbox::TOOLBOX_LINE_HARD, "\xB0\xA1"},
        {toolbox::TOOLBOX_LINE_HARD, "last"},
        {toolbox::TOOLBOX_LINE_END, ""},
        {toolbox::TOOLBOX_LINE_END, ""},
    };
    // The same string is used for all reads, so each one must replace the old text. The end is
    // asked for twice to show that it stays the end.
    for (const auto& e : expected) {
      EXPECT_EQ(toolbox::read_toolbox_line(line, *file), e.result);
      EXPECT_EQ(line, e.line);
    }
    return 0;
  });
}

}  // namespace
}  // namespace toolbox_test
