// Jobs whose margins leave no room on the sheet, and the first line of a
// page as the first line printed.
#include <gtest/gtest.h>

#include "pclprint/tests/qivopcl_fixture.h"

namespace qivopcl_test {
namespace {

constexpr int EXIT_NO_ROOM = 7;

struct NoRoom {
  const char* name;
  const char* options;
  // The paper line of code 1, when not the standard A4 (297 x 210, 20 mm
  // all round).
  int height, width, top, bottom, left, right;
  const char* message;  // what the message must say, UTF-8
};

// Each is refused before a byte goes to the printer or into QIVO.PCL, with
// a message that names the option and the room there is.
TEST(QivopclRoom, MarginsThatLeaveNoRoomAreRefused) {
  const NoRoom cases[] = {
      // 170 mm between the margins: 2007 dots, 100 half-width columns.
      {"left margin", "/LM=500", 297, 210, 20, 20, 20, 20,
       "/LM=500 太大: 左右边距之间只有 100 个半角字宽"},
      {"middle gap", "/MM=200", 297, 210, 20, 20, 20, 20, "/MM=200 太大: 栏宽只有 100 个半角字宽"},
      {"middle gap and left margin", "/MM=61/LM=40", 297, 210, 20, 20, 20, 20,
       "/MM=61 太大: 栏宽只有 60 个半角字宽"},
      {"side margins past the paper", "", 297, 210, 20, 20, 120, 100,
       "/PS=1 的纸宽 210 毫米, 左右边距 120+100 毫米: 没有剩下宽度"},
      {"top margin past the page", "", 297, 210, 300, 20, 20, 20,
       "/PS=1 的纸高 297 毫米, 上下边距 300+20 毫米: 没有剩下高度"},
      {"room for no line", "/CP=1", 297, 210, 280, 10, 20, 20,
       "/PS=1 的上下边距之间除去页眉和页码只剩 0 毫米: 放不下一行字"},
  };
  for (const NoRoom& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool to_port : {false, true}) {
      Qivopcl q;
      q.machine().write_file(
          "PAPER.PAR",
          paper_line(1, "\x1b&l26A", c.height, c.width, c.top, c.bottom, c.left, c.right) + "\x1a");
      if (to_port) q.machine().set_variable("QIVO_LPT1", q.machine().host_dir() + "/LPT1.OUT");
      const int code =
          q.print(doc("甲乙丙\r\n"), std::string(to_port ? "" : "/F") + "/NP" + c.options);
      EXPECT_EQ(code, EXIT_NO_ROOM) << q.out();
      EXPECT_NE(q.out().find(c.message), std::string::npos) << q.out();
      EXPECT_NE(q.out().find("纸上没有打印的地方"), std::string::npos);
      if (to_port) {
        EXPECT_EQ(q.machine().printer_output(), "");
      } else {
        EXPECT_FALSE(q.machine().exists("QIVO.PCL"));
      }
    }
  }
}

TEST(QivopclRoom, NarrowButPositiveRoomStillPrints) {
  Qivopcl q;
  // 99 of the 100 half-width columns taken by the left margin: one is left.
  EXPECT_EQ(q.print(doc("甲\r\n"), "/F/NP/LM=99"), 0) << q.out();
  const pcl_test::PclDocument d = pcl_test::interpret_pcl(printer_data(q.output_file()));
  EXPECT_TRUE(d.errors.empty());
  ASSERT_EQ(d.pages.size(), 1u);
  EXPECT_EQ(pcl_test::page_text(d.pages[0]), "甲");
}

std::string numbered_lines(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) text += doc("行") + std::to_string(i) + "\r\n";
  return text;
}

// /BL naming the line that opens a page: the page before it holds nothing
// printed and is not ejected as a blank sheet.
TEST(QivopclRoom, BeginLineOnTheFirstLineOfAPage) {
  Qivopcl q;
  ASSERT_EQ(q.print(numbered_lines(100), "/F/NP"), 0);
  const pcl_test::PclDocument whole = pcl_test::interpret_pcl(printer_data(q.output_file()));
  ASSERT_EQ(whole.pages.size(), 2u);
  const std::string second_page = pcl_test::page_text(whole.pages[1]);
  const size_t digits = second_page.find_first_of("0123456789");
  const int first_of_page_2 = std::stoi(second_page.substr(digits));
  ASSERT_GT(first_of_page_2, 50);

  for (const int begin : {first_of_page_2, first_of_page_2 + 1, first_of_page_2 - 1}) {
    SCOPED_TRACE(begin);
    ASSERT_EQ(q.print(numbered_lines(100), "/F/NP/BL=" + std::to_string(begin)), 0);
    const pcl_test::PclDocument d = pcl_test::interpret_pcl(printer_data(q.output_file()));
    const bool on_page_2 = begin >= first_of_page_2;
    EXPECT_EQ(d.ejects, on_page_2 ? 0 : 1);
    ASSERT_FALSE(d.pages.empty());
    const std::string text = pcl_test::page_text(d.pages[0]);
    EXPECT_EQ(text.rfind("行" + std::to_string(begin), 0), 0u) << text;
    if (begin == first_of_page_2) {
      // Where page 2 put its first line: at the top of the body.
      ASSERT_FALSE(d.pages[0].glyphs.empty());
      EXPECT_EQ(d.pages[0].glyphs[0].y, whole.pages[1].glyphs[0].y);
    }
  }
}

}  // namespace
}  // namespace qivopcl_test
