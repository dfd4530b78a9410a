// QIVOPCL on documents, output read back by the PCL reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "common/document.h"
#include "pclprint/detail/qivopcl.h"
#include "pclprint/tests/qivopcl_fixture.h"

namespace qivopcl_test {
namespace {

using pcl_test::Glyph;
using pcl_test::Page;
using pcl_test::PclDocument;

const std::string CENTRE = code(0x94, 0x9D);
const std::string UNDERLINE_1 = code(0x94, 0x93);
const std::string UNDERLINE_OFF = code(0x94, 0x9A);
const std::string BOX_START = code(0x94, 0x82);
const std::string BOX_END = code(0x94, 0x83);
const std::string LATIN_0 = code(0x96, 0x80);

// A4 portrait on the HP type: text origin and column.
constexpr int LEFT = 165;
constexpr int COLUMN = 2007;

PclDocument printed(Qivopcl& q, const std::string& document, const std::string& options) {
  EXPECT_EQ(q.print(document, options), 0) << q.out();
  const std::string file = q.output_file();
  EXPECT_FALSE(file.empty());
  EXPECT_EQ(file.back(), '\x1a');
  PclDocument d = pcl_test::interpret_pcl(printer_data(file));
  for (const std::string& e : d.errors) ADD_FAILURE() << e;
  return d;
}

std::vector<Glyph> glyphs_of(const Page& page, const std::string& bytes) {
  std::vector<Glyph> found;
  for (const Glyph& g : page.glyphs) {
    if (g.bytes == bytes) found.push_back(g);
  }
  return found;
}

std::string lines(int n, const std::string& text) {
  std::string all;
  for (int i = 0; i < n; ++i) all += text + "\r\n";
  return all;
}

TEST(QivopclCommandLine, ExitCodesAndMessages) {
  struct Case {
    const char* tail;
    int code;
    const char* message;
  };
  const Case cases[] = {
      {"DOC.TXT", 1, "参数个数不正确"},
      {"DOC.TXT PAPER.PAR 1234:0000 X", 1, "参数个数不正确"},
      {"NONE.TXT/F PAPER.PAR", 2, "被打印的文件不存在"},
      {"DOC.TXT/F NONE.PAR", 3, "参数文件不存在"},
      {"DOC.TXT/F/PS=9 PAPER.PAR", 4, "参数文件中没有纸张参数"},
      {"DOC.TXT/F/NP PAPER.PAR", 0, "程序正常运行结束"},
  };
  for (const Case& c : cases) {
    Qivopcl q;
    q.machine().write_file("DOC.TXT", doc("文字\r\n"));
    EXPECT_EQ(q.run(c.tail), c.code) << c.tail;
    EXPECT_NE(q.out().find(c.message), std::string::npos) << c.tail << "\n" << q.out();
    const bool usage = q.out().find("用法: QIVOPCL 文件名") != std::string::npos;
    EXPECT_EQ(usage, c.code == 1) << c.tail;
  }
}

TEST(QivopclLayout, EmptyDocumentIsPrologueAndReset) {
  Qivopcl q;
  const PclDocument d = printed(q, "", "/F/NP");
  EXPECT_EQ(d.pages.size(), 0u);
  EXPECT_EQ(d.resets, 2);
  const std::string bytes = printer_data(q.output_file());
  EXPECT_EQ(bytes.rfind("\x1b"
                        "E\x1b%-12345X@PJL SET PAGEPROTECT = AUTO\r\n",
                        0),
            0u);
  EXPECT_NE(
      bytes.find("\x1b&l26A\x1b&l0u0Z\x1b*v0n1O\x1b&t38P\x1b&l1X\x1b(18C\x1b(s1p10v0s0b37058T"),
      std::string::npos);
  // With a page number the one page shows it.
  const PclDocument numbered = printed(q, "", "/F/NP/CP=1");
  ASSERT_EQ(numbered.pages.size(), 1u);
  EXPECT_EQ(pcl_test::page_text(numbered.pages[0]), "・1・");
}

TEST(QivopclLayout, PagesFillAndBreak) {
  Qivopcl q;
  // 24 units and the gap of 6 a line: A4 (1822 units of height) takes 60.
  const PclDocument d = printed(q, doc(lines(150, "一行文字")), "/F/NP");
  ASSERT_EQ(d.pages.size(), 3u);
  EXPECT_EQ(d.ejects, 2);  // the last page goes out with the reset
  size_t total = 0;
  for (const Page& p : d.pages) {
    total += p.glyphs.size();
    EXPECT_GE(p.min_x, 0);
    EXPECT_GE(p.min_y, 0);
    EXPECT_LE(p.max_x, 2400);
    EXPECT_LE(p.max_y, 3300);
  }
  EXPECT_EQ(total, 150u * 4);
  // A page break after the second line.
  const PclDocument broken = printed(q, doc("甲\r\n乙^^\r\n丙\r\n"), "/F/NP");
  ASSERT_EQ(broken.pages.size(), 2u);
  EXPECT_EQ(pcl_test::page_text(broken.pages[1]), "丙");
  EXPECT_EQ(broken.pages[1].glyphs[0].y, broken.pages[0].glyphs[0].y);
}

TEST(QivopclLayout, ControlLinesTakeNoRoom) {
  Qivopcl q;
  const PclDocument plain = printed(q, doc("甲\r\n乙\r\n"), "/F/NP");
  const PclDocument with_control = printed(q, doc("甲\r\n^@注释\r\n乙\r\n"), "/F/NP");
  ASSERT_EQ(plain.pages.size(), 1u);
  ASSERT_EQ(with_control.pages.size(), 1u);
  EXPECT_EQ(pcl_test::page_text(with_control.pages[0]), "甲乙");
  ASSERT_EQ(with_control.pages[0].glyphs.size(), 2u);
  EXPECT_EQ(with_control.pages[0].glyphs[1].y, plain.pages[0].glyphs[1].y);
}

TEST(QivopclLayout, LineRangeAndStartPage) {
  Qivopcl q;
  std::string text;
  for (int i = 1; i <= 40; ++i) text += "L" + std::to_string(i) + "\r\n";
  const PclDocument d = printed(q, doc(text), "/F/NP/BL=20/NL=10");
  ASSERT_EQ(d.pages.size(), 1u);
  EXPECT_EQ(pcl_test::page_text(d.pages[0]), "L20L21L22L23L24L25L26L27L28L29");
  // /TC=5 /SP=3 prints from page 5 on: everything.
  const PclDocument all = printed(q, doc("甲^^\r\n乙\r\n"), "/F/NP/TC=5/SP=3/CP=2");
  ASSERT_EQ(all.pages.size(), 2u);
  EXPECT_NE(pcl_test::page_text(all.pages[0]).find("・5・"), std::string::npos);
  // /SP=6 leaves the first page out.
  const PclDocument later = printed(q, doc("甲^^\r\n乙\r\n"), "/F/NP/TC=5/SP=6/CP=2");
  ASSERT_EQ(later.pages.size(), 1u);
  EXPECT_EQ(pcl_test::page_text(later.pages[0]), "・6・乙");
}

TEST(QivopclLayout, CentredLineAndAlignmentRewrite) {
  std::string record = "\x1b*p100x50Y\xb0\xa1\x1b*p250X\xb0\xa1";
  qivopcl::Qivopcl::align_line_output(record, 100, 1500, 400, qivopcl::ALIGN_CENTRE);
  EXPECT_EQ(record, "\x1b*p700x50Y\xb0\xa1\x1b*p850X\xb0\xa1");

  Qivopcl q;
  const PclDocument d = printed(q, CENTRE + doc("标题\r\n"), "/F/NP");
  ASSERT_EQ(d.pages.size(), 1u);
  ASSERT_EQ(d.pages[0].glyphs.size(), 2u);
  // Two characters of 40 dots in the 2007-dot column.
  EXPECT_EQ(d.pages[0].glyphs[0].x, LEFT + (COLUMN - 80) / 2);
}

TEST(QivopclLayout, RunningHeadersAndPageNumbers) {
  Qivopcl q;
  const std::string text = doc("^@%<奇页\r\n^@%>偶页\r\n甲^^\r\n乙^^\r\n丙\r\n");
  const PclDocument d = printed(q, text, "/F/NP/CP=7/TC=3");
  ASSERT_EQ(d.pages.size(), 3u);
  const auto number_x = [](const Page& page, const std::string& digit) {
    return glyphs_of(page, digit).at(0).x;
  };
  const auto header_x = [](const Page& page, const char* utf8) {
    return glyphs_of(page, doc(utf8)).at(0).x;
  };
  // Page 3 (odd): number right, header left; page 4: number left, header right.
  EXPECT_GT(number_x(d.pages[0], "3"), LEFT + COLUMN / 2);
  EXPECT_LT(header_x(d.pages[0], "奇"), LEFT + COLUMN / 2);
  EXPECT_LT(number_x(d.pages[1], "4"), LEFT + COLUMN / 2);
  EXPECT_GT(header_x(d.pages[1], "偶"), LEFT + COLUMN / 2);
  // Page 4 with /CP=7 starts at the left edge without the extra margin: the
  // same here (/LM=0), and the rules are drawn under each header.
  EXPECT_EQ(d.pages[0].rects.size(), 2u);
  EXPECT_EQ(d.pages[0].rects[0].width, COLUMN);
  // The header and number faces: Chinese face 2, 22 units.
  EXPECT_EQ(glyphs_of(d.pages[0], doc("奇")).at(0).face, "0s0b37357T");
}

TEST(QivopclLayout, OddHeaderAloneServesBothSides) {
  Qivopcl q;
  const PclDocument d = printed(q, doc("^@%<头\r\n甲^^\r\n乙\r\n"), "/F/NP");
  ASSERT_EQ(d.pages.size(), 2u);
  EXPECT_EQ(glyphs_of(d.pages[1], doc("头")).size(), 1u);
}

TEST(QivopclLayout, SpreadingKeepsTheGridEnd) {
  Qivopcl q;
  // A soft-ended line in the proportional Latin face 0: its last character
  // still ends where the grid puts it (16 half columns of 20 dots).
  const std::string line = LATIN_0 + "iiiiiiiiWWWWWWWx";
  const PclDocument d = printed(q, line + "\x8d\n" + doc("下一行\r\n"), "/F/NP");
  ASSERT_EQ(d.pages.size(), 1u);
  const std::vector<Glyph> xs = glyphs_of(d.pages[0], "x");
  ASSERT_EQ(xs.size(), 1u);
  auto width = [](char c) { return qivopcl::latin_width(qivopcl::PRINTER_HP, 0, c) * 40 / 128; };
  const int x_width = width('x');
  const int natural = 8 * width('i') + 7 * width('W') + x_width;
  // The last share (slack / 16 positions) comes after the last character.
  const int slack = 16 * 20 - natural;
  EXPECT_NEAR(xs[0].x + x_width + slack / 16, LEFT + 16 * 20, 1);
  // The same line hard-ended after a hard line is not spread.
  const PclDocument hard = printed(q, doc("上\r\n") + line + "\r\n", "/F/NP");
  const std::vector<Glyph> hx = glyphs_of(hard.pages[0], "x");
  ASSERT_EQ(hx.size(), 1u);
  EXPECT_EQ(hx[0].x + x_width, LEFT + natural);
}

TEST(QivopclLayout, TableRowsJoinAcrossTheGap) {
  Qivopcl q;
  const std::string gap12 = code(0x9B, 0x88);  // (8) * 36 / 24 = 12 units
  const std::string text = gap12 + doc("┌─┐\r\n│甲│\r\n└─┘\r\n");
  const PclDocument d = printed(q, text, "/F/NP");
  ASSERT_EQ(d.pages.size(), 1u);
  // Verticals beyond the three rows' own: the arms reach across the gaps.
  const std::vector<Glyph> bars = glyphs_of(d.pages[0], doc("│"));
  EXPECT_GT(bars.size(), 2u);
  // Table characters stand on the grid: the corners 40 dots apart per column.
  const std::vector<Glyph> corners = glyphs_of(d.pages[0], doc("┌"));
  ASSERT_EQ(corners.size(), 1u);
  EXPECT_EQ(corners[0].x, LEFT);
  EXPECT_EQ(glyphs_of(d.pages[0], doc("┐")).at(0).x, LEFT + 80);
}

TEST(QivopclLayout, LxFamilyFacesAndStyleWords) {
  Qivopcl q;
  const std::string text =
      code(0x91, 0x8A) + doc("中文") + LATIN_0 + "Ab" + code(0x94, 0x8F) + "c\r\n";
  const PclDocument d = printed(q, text, "/F/NP/PRN=2");
  ASSERT_EQ(d.pages.size(), 1u);
  const std::string bytes = printer_data(q.output_file());
  EXPECT_NE(bytes.find("\x1b%1C\x1b(s1p10v0s0b-1T"), std::string::npos);  // prologue
  EXPECT_NE(bytes.find("\x1b%1C\x1b(s-0s3b-3T"), std::string::npos);      // face 10
  EXPECT_NE(bytes.find("\x1b(s0b4101t0S"), std::string::npos);            // Latin 0
  EXPECT_NE(bytes.find("\x1b(s20A"), std::string::npos);                  // slant right
  EXPECT_NE(bytes.find("\x1b(s-1S"), std::string::npos);                  // slant bit
  EXPECT_EQ(bytes.find("@PJL"), std::string::npos);
  // /PRN=2 is the LX-3A at 300 dpi; /PRN=3 the LX-4B at 400 dpi, where a
  // 24-unit character is 53 dots, rounded up to 54.
  for (const auto& [options, advance] : {std::pair{"/F/NP/PRN=2", 40}, {"/F/NP/PRN=3", 54}}) {
    const PclDocument lx = printed(q, text, options);
    const std::vector<Glyph> zhong = glyphs_of(lx.pages.at(0), doc("中"));
    const std::vector<Glyph> wen = glyphs_of(lx.pages.at(0), doc("文"));
    ASSERT_EQ(zhong.size(), 1u);
    EXPECT_EQ(wen.at(0).x - zhong[0].x, advance) << options;
  }
}

TEST(QivopclDecorations, UnderlineLengths) {
  struct Case {
    std::string size;
    std::string spacing;
    std::string text;
    size_t marks;
  };
  const std::string size14 = code(0x92, 0x8E);   // 14 x 14 units: half column 12 dots
  const std::string size22 = code(0x92, 0x8B);   // 22 x 22: half column 18 dots
  const std::string tighter = code(0x99, 0xBC);  // -3 units: -5 dots
  const Case cases[] = {
      {size14, "", "a", 0},        // 12 dots: none
      {size22, "", "a", 1},        // 18 dots: one
      {size14, tighter, "ab", 2},  // 2 x 12 - 5 = 19 dots: two
  };
  for (const Case& c : cases) {
    Qivopcl q;
    const std::string text = c.size + c.spacing + UNDERLINE_1 + c.text + UNDERLINE_OFF + "\r\n";
    const PclDocument d = printed(q, text, "/F/NP");
    ASSERT_EQ(d.pages.size(), 1u);
    EXPECT_EQ(glyphs_of(d.pages[0], "~").size(), c.marks) << c.text;
  }
}

TEST(QivopclDecorations, BoxSpanIsDrawnBeforeItsText) {
  Qivopcl q;
  const PclDocument d = printed(q, doc("前") + BOX_START + doc("框内") + BOX_END + "\r\n", "/F/NP");
  ASSERT_EQ(d.pages.size(), 1u);
  const auto& rects = d.pages[0].rects;
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(rects[0].fill, "0P");
  EXPECT_EQ(rects[1].fill, "1P");
  EXPECT_EQ(rects[0].width, rects[1].width + 4);
  EXPECT_EQ(rects[0].height, rects[1].height + 4);
  EXPECT_EQ(rects[1].x, LEFT + 40);
  EXPECT_EQ(rects[1].width, 80 + 1);
  const std::string bytes = printer_data(q.output_file());
  EXPECT_LT(bytes.find("\x1b*c1P"), bytes.find(doc("框")));
}

TEST(QivopclDecorations, BoxEscapes) {
  Qivopcl q;
  const PclDocument shaded = printed(q, doc("甲^*(1,2)乙\r\n"), "/F/NP");
  ASSERT_EQ(shaded.pages.size(), 1u);
  ASSERT_EQ(shaded.pages[0].rects.size(), 1u);
  EXPECT_EQ(shaded.pages[0].rects[0].width, 80);
  EXPECT_EQ(shaded.pages[0].rects[0].x, LEFT + 40 + 20);
  EXPECT_EQ(shaded.pages[0].rects[0].fill, "30g2P");

  const PclDocument line = printed(q, doc("甲^\\(2,-3)\r\n"), "/F/NP");
  ASSERT_EQ(line.pages.size(), 1u);
  const std::vector<std::string>& gl = line.pages[0].hpgl;
  const auto pr = std::find_if(gl.begin(), gl.end(),
                               [](const std::string& s) { return s.rfind("PR", 0) == 0; });
  ASSERT_NE(pr, gl.end());
  // Three columns of 40 dots to the left, two lines of 40 + 10 dots down.
  EXPECT_EQ(*pr, "PR-406,-339");
}

TEST(QivopclLayout, DamagedDocumentsPrintWhatTheyCan) {
  struct Case {
    const char* name;
    std::string text;
  };
  std::string short_header("\x03\xff", 2);
  short_header += doc("只有五百字节的头") + std::string(400, 'x') + "\r\n";
  std::string long_line = doc(std::string(3000, 'a'));
  const Case cases[] = {
      {"header of wrong length", short_header},
      {"unknown codes", std::string("\x80\x80\x9a\x81\xa0\x90") + doc("文字\r\n")},
      {"unclosed box escape", doc("^*(2,3 文字\r\n^\\(1\r\n")},
      {"unclosed spans", BOX_START + code(0x95, 0x82) + UNDERLINE_1 + doc("文字") + "\r\n"},
      {"lone lead byte", std::string("abc\xb0")},
      {"raw data", doc("^$^(27)(s3B$^ ^$abc\r\n")},
      {"a line longer than the buffer", long_line + "\r\n"},
      {"sizes at the limits",
       code(0x92, 0xB0) + doc("大") + code(0x9F, 0xFF) + doc("高") + code(0x93, 0xF6) + "\r\n"},
      {"negative gap and backspace", code(0x88, 0xBF) + "ab" + code(0x97, 0xFF) + "c\r\n"},
      // Found by the fuzzer: a page break in the running header ended every
      // page it began, without end.
      {"page break in a running header", doc("^@%<页眉^^\r\n正文\r\n")},
  };
  for (const Case& c : cases) {
    Qivopcl q;
    EXPECT_EQ(q.print(c.text, "/F/NP"), 0) << c.name;
    const PclDocument d = pcl_test::interpret_pcl(printer_data(q.output_file()));
    EXPECT_TRUE(d.errors.empty()) << c.name << ": " << (d.errors.empty() ? "" : d.errors[0]);
    EXPECT_EQ(d.resets, 2) << c.name;
    EXPECT_LE(d.pages.size(), 2u) << c.name;
  }
}

TEST(QivopclLayout, ThirtyThousandLines) {
  Qivopcl q;
  const PclDocument d = printed(q, doc(lines(30000, "第一行")), "/F/NP");
  EXPECT_EQ(d.pages.size(), 500u);
  EXPECT_EQ(static_cast<size_t>(d.ejects) + 1, d.pages.size());
}

}  // namespace
}  // namespace qivopcl_test

namespace qivopcl_test {
namespace {

TEST(QivopclCommandLine, WarnsOfAUtf8Document) {
  Qivopcl q;
  EXPECT_EQ(q.print("标题 in UTF-8\r\n", "/F/NP"), 0);
  EXPECT_NE(q.machine().err().find("DOC.TXT"), std::string::npos) << q.machine().err();
  Qivopcl plain;
  EXPECT_EQ(plain.print(doc("标题\r\n"), "/F/NP"), 0);
  EXPECT_EQ(plain.machine().err(), "");
}

}  // namespace
}  // namespace qivopcl_test

namespace qivopcl_test {
namespace {

TEST(QivopclLayout, PunctuationPastTheReferenceEndIsSpreadLess) {
  Qivopcl q;
  // The first soft line sets the reference end at ten characters; the next
  // ends in "。" one column (of which the mark takes the left half) beyond.
  const std::string text = doc("一二三四五六七八九十") + "\x8d\n" + doc("甲乙丙丁戊己庚辛壬癸。") +
                           "\x8d\n" + doc("末\r\n");
  const PclDocument d = printed(q, text, "/F/NP");
  ASSERT_EQ(d.pages.size(), 1u);
  const std::vector<Glyph> mark = glyphs_of(d.pages[0], doc("。"));
  ASSERT_EQ(mark.size(), 1u);
  // Half a column (20 dots) less over 22 positions: the first 20 one dot each.
  EXPECT_EQ(mark[0].x, LEFT + 400 - 20);
  EXPECT_EQ(glyphs_of(d.pages[0], doc("十")).at(0).x, LEFT + 360);
}

}  // namespace
}  // namespace qivopcl_test

namespace qivopcl_test {
namespace {

TEST(QivopclCommandLine, AnOutputFileThatCannotBeWrittenIsReported) {
  Qivopcl q;
  q.machine().write_file("QIVO.PCL", "old");
  std::filesystem::permissions(q.machine().host_dir() + "/QIVO.PCL",
                               std::filesystem::perms::owner_read);
  EXPECT_EQ(q.print(doc("文字\r\n"), "/F/NP"), 5);
  EXPECT_NE(q.out().find("写输出文件QIVO.PCL时出错"), std::string::npos) << q.out();
  EXPECT_EQ(q.output_file(), "old");
}

}  // namespace
}  // namespace qivopcl_test

namespace qivopcl_test {
namespace {

TEST(QivopclLayout, TheFaceOfEveryRun) {
  struct Run {
    std::string codes;
    std::string text;
    const char* symbols;
    const char* face;
  };
  const Run runs[] = {
      {"", doc("中"), "18C", "0s1b37058T"},
      {code(0x96, 0x80), "A", "Z", "0s0b16901T"},
      {code(0x91, 0x83), doc("文"), "18C", "0s0b37110T"},
      {code(0x96, 0x88), "c", "Z", "0s0b4297T"},
      {code(0x96, 0x83), "d", "Z", "0s5b16602T"},
      {code(0x96, 0x8A), "e", "18C", "0s1b37058T"},
      {code(0x91, 0x8C), doc("字"), "18C", "0s5b37058T"},
      {code(0x91, 0xA0), doc("体"), "18C", "0s1b37058T"},  // 32: as 24 and above
  };
  std::string line;
  for (const Run& r : runs) line += r.codes + r.text;
  Qivopcl q;
  const PclDocument d = printed(q, line + "\r\n", "/F/NP");
  ASSERT_EQ(d.pages.size(), 1u);
  ASSERT_EQ(d.pages[0].glyphs.size(), std::size(runs));
  for (size_t i = 0; i < std::size(runs); ++i) {
    EXPECT_EQ(d.pages[0].glyphs[i].bytes, runs[i].text) << i;
    EXPECT_EQ(d.pages[0].glyphs[i].symbols, runs[i].symbols) << i;
    EXPECT_EQ(d.pages[0].glyphs[i].face, runs[i].face) << i;
    EXPECT_EQ(d.pages[0].glyphs[i].height, 10) << i;
  }
}

}  // namespace
}  // namespace qivopcl_test

namespace qivopcl_test {
namespace {

TEST(QivopclCommandLine, DiskFaultsAreReported) {
  {
    // The disk fills while QIVO.PCL is written.
    Qivopcl q;
    q.machine().write_file("QIVO.PCL", "old");
    q.machine().host_faults().disk_full_after(3000, q.machine().host_dir('C') + "/QIVO.");
    EXPECT_EQ(q.print(doc(lines(200, "一行文字")), "/F/NP"), 5);
    EXPECT_NE(q.out().find("写输出文件QIVO.PCL时出错"), std::string::npos) << q.out();
    q.machine().host_faults().clear();
    EXPECT_EQ(q.output_file(), "old") << "a job cut short never takes its place";
    EXPECT_FALSE(q.machine().exists("QIVO.$$$"));
  }
  {
    // The document cannot be read past byte 1000 (its 100 lines): what came
    // before is printed and the job closed, and the run ends with code 6.
    Qivopcl q;
    q.machine().host_faults().read_errors_from(1000, q.machine().host_dir('C') + "/DOC.TXT");
    EXPECT_EQ(q.print(doc(lines(200, "一行文字")), "/F/NP"), 6);
    EXPECT_NE(q.out().find("读被打印的文件时出错"), std::string::npos) << q.out();
    const PclDocument d = pcl_test::interpret_pcl(printer_data(q.output_file()));
    EXPECT_TRUE(d.errors.empty());
    EXPECT_EQ(d.resets, 2);
    ASSERT_EQ(d.pages.size(), 2u);
    EXPECT_EQ(d.pages[0].glyphs.size() + d.pages[1].glyphs.size(), 400u);
  }
}

}  // namespace
}  // namespace qivopcl_test
