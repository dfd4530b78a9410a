// Tools 5 and 6 on files: tables transposed among other text, and tables of
// several files overlaid into a result.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "pc/machine/charset.h"
#include "toolbox/tests/qivolt_fixture.h"

namespace toolbox_test {
namespace {

// Two tables side by side come out one below the other, and "beside", which stands on a line of
// the tables, is not carried over. The bar in the last line opens no table, so it stays text.
TEST(QivoltTransposeTest, TablesAmongText) {
  Qivolt q;
  q.write("IN.TXT", gb_text({
                        "标题 before",
                        "┌─┬─┐ ┌─┐ beside",
                        "│ab│cd│ │xy│",
                        "├─┼─┤ └─┘",
                        "│ef│gh│",
                        "└─┴─┘",
                        "after",
                        "│ a lone bar",
                    }));
  ASSERT_EQ(q.run("5 IN.TXT OUT.TXT"), 0) << q.out();
  EXPECT_EQ(pc::utf8(q.read("OUT.TXT")), pc::utf8(toolbox_text({
                                             "标题 before",
                                             "┌─┬─┐",
                                             "│ab│ef│",
                                             "├─┼─┤",
                                             "│cd│gh│",
                                             "└─┴─┘",
                                             "┌─┐",
                                             "│xy│",
                                             "└─┘",
                                             "│ef│gh│",
                                             "└─┴─┘",
                                             "after",
                                             "│ a lone bar",
                                         })))
      << "the second table ends first: the lines after it are read again as text";
  // The long advice is printed for the first table and the short line for the next one.
  EXPECT_NE(q.out().find("    一个表格已转置，如果转置后某些列没有得到应有的扩充，\r\n"
                         "请在原表格中将相应的行扩充一下，然后再用本程序转置一次。\r\n"
                         "    又一个表格得到转置\r\n"),
            std::string::npos)
      << q.out();
}

// A table interrupted by text is copied unchanged, with exit status 0; a missing input file gives
// 1.
TEST(QivoltTransposeTest, OpenTablesStayAndTwiceIsTheTable) {
  Qivolt q;
  const Lines open = {"┌─┬─┐", "│ab│cd│", "text breaks the table", "└─┴─┘"};
  q.write("OPEN.TXT", gb_text(open));
  ASSERT_EQ(q.run("5 OPEN.TXT OUT.TXT"), 0);
  EXPECT_EQ(q.read("OUT.TXT"), toolbox_text(open));

  const Lines table = {"┌─┬─┬─┐", "│甲│乙│丙│", "├─┼─┼─┤", "│ 1│22│ 3│", "└─┴─┴─┘"};
  q.write("T.TXT", gb_text(table));
  ASSERT_EQ(q.run("5 T.TXT ONCE.TXT"), 0);
  ASSERT_EQ(q.run("5 ONCE.TXT TWICE.TXT"), 0);
  EXPECT_EQ(q.read("TWICE.TXT"), toolbox_text(table));
  EXPECT_EQ(q.run("5 NONE.TXT X.TXT"), 1);
}

// The 12-byte cell matches the six ─ of the border. The sign is set apart because -5 / 100 is 0
// and would lose it: -5 becomes "-0.05" after 7 blanks. The text must not exceed 12 characters, or
// the unsigned padding length wraps round.
std::string amount_row(long cents) {
  const long magnitude = cents < 0 ? -cents : cents;
  std::string text = (cents < 0 ? "-" : "") + std::to_string(magnitude / 100) + "." +
                     (magnitude % 100 < 10 ? "0" : "") + std::to_string(magnitude % 100);
  text.insert(0, 12 - text.size(), ' ');
  return "│" + text + "│";
}

// The form in which the tool writes a sum: no zeros at the end and no point for whole amounts, so
// 150 gives "1.5", 5 gives "0.05" and 200 gives "2". Zeros are stripped only when the cents are
// not 0, so the loop stops at a digit behind the point.
std::string cents_text(long cents) {
  const long magnitude = cents < 0 ? -cents : cents;
  std::string text = std::to_string(magnitude / 100);
  if (magnitude % 100 != 0) {
    text += "." + std::string(magnitude % 100 < 10 ? "0" : "") + std::to_string(magnitude % 100);
    while (text.back() == '0') text.pop_back();
  }
  if (cents < 0) text.insert(0, "-");
  text.insert(0, 12 - text.size(), ' ');
  return "│" + text + "│";
}

TEST(QivoltOverlayTest, ThreeFilesOfManyRowsSumExactly) {
  constexpr int ROWS = 400;
  // The fixed seed gives the same amounts on every run.
  std::mt19937 random(6);
  Lines files[3];
  std::vector<long> sums(ROWS, 0);
  for (int f = 0; f < 3; ++f) {
    files[f] = {"报表 " + std::to_string(f), "┌──────┐"};
    for (int r = 0; r < ROWS; ++r) {
      // Amounts run from -20000.00 to 79999.99. The cast comes before the subtraction because the
      // generator's result is unsigned and could not go below zero.
      const long cents = static_cast<long>(random() % 10000000) - 2000000;
      files[f].push_back(amount_row(cents));
      // The third file is subtracted here to match the minus sign before C.TXT on the command
      // line.
      sums[static_cast<size_t>(r)] += f == 2 ? -cents : cents;
    }
    files[f].push_back("└──────┘");
  }
  Qivolt q;
  q.write("A.TXT", gb_text(files[0]));
  q.write("B.TXT", gb_text(files[1]));
  q.write("C.TXT", gb_text(files[2]));
  ASSERT_EQ(q.run("6 SUM.TXT A.TXT B.TXT -C.TXT"), 0) << q.out();
  // Title and borders of the result come from the first file, hence "报表 0".
  Lines expected = {"报表 0", "┌──────┐"};
  for (const long sum : sums) expected.push_back(cents_text(sum));
  expected.push_back("└──────┘");
  EXPECT_EQ(pc::utf8(q.read("SUM.TXT")), pc::utf8(toolbox_text(expected)));
  EXPECT_NE(q.out().find(" 无，叠加结束。"), std::string::npos);
  // No work file may be left beside the result.
  EXPECT_FALSE(q.machine().exists("SUM.$$$"));
}

// The keys answer the prompts in turn: 1 for the existing result, two file names, an empty name in
// place of a third, and y to confirm the end. The first row gives 1.5 + 2.25 = 3.75 and 10 - 3 =
// 7; in the second, ab meets 7 and 1 meets x, so both cells keep what they had.
TEST(QivoltOverlayTest, MismatchesAndAFormatFile) {
  // An existing result is a format file: its texts stay, its numbers are
  // replaced by the first table's; the table files are typed.
  Qivolt q("1A.TXT{Enter}B.TXT{Enter}{Enter}y");
  q.write("A.TXT", gb_text({"┌──┬──┐", "│ 1.5│  10│", "│  ab│   1│", "└──┴──┘"}));
  q.write("B.TXT", gb_text({"┌──┬──┐", "│2.25│  -3│", "│   7│   x│", "└──┴──┘"}));
  q.write("R.TXT", gb_text({"表头", "┌──┬──┐", "│  99│  99│", "│  ab│  99│", "└──┴──┘", "表尾"}));
  ASSERT_EQ(q.run("6 R.TXT"), 0) << q.out();
  EXPECT_EQ(pc::utf8(q.read("R.TXT")),
            pc::utf8(toolbox_text({"表头", "┌──┬──┐", "│3.75│   7│", "│  ab│   1│ERROR IN C1,C2",
                                   "└──┴──┘", "表尾"})));
  // The second row is indented to stand under the first: the label and its blank take 13 bytes in
  // GB2312, and the cell "   7" brings 3 blanks of its own, which makes 16.
  EXPECT_NE(q.out().find("数据不匹配 :   ab│   1│\r\n" + std::string(16, ' ') + "7│   x│\r\n"),
            std::string::npos)
      << q.out();
  EXPECT_NE(q.out().find(" 文件已经存在, 请选择:"), std::string::npos);
  EXPECT_NE(q.out().find("确认没有第 3 个参与叠加的表格文件,而结束叠加?(y/*) "), std::string::npos);
}

// A name that cannot be read does not end the run: the tool asks for the second file again, and
// the empty answer with y closes the overlay with A.TXT alone.
TEST(QivoltOverlayTest, FilesThatCannotBeRead) {
  Qivolt q("{Enter}y");
  q.write("A.TXT", gb_text({"┌──┐", "│  1│", "└──┘"}));
  ASSERT_EQ(q.run("6 R.TXT A.TXT NONE.TXT C.TXT"), 0) << q.out();
  EXPECT_NE(q.out().find("NONE.TXT 非表格文件或不存在\r\n请输入第 2 个参与叠加的表格文件名 "),
            std::string::npos)
      << q.out();
  EXPECT_EQ(q.read("R.TXT"), q.read("A.TXT")) << "the first file became the result";
}

}  // namespace
}  // namespace toolbox_test

namespace toolbox_test {
namespace {

TEST(QivoltEncodingTest, AUtf8TableIsNamedOnStandardError) {
  Qivolt q;
  q.write("U.TXT", "┌─┐\r\n│表│\r\n└─┘\r\n");  // UTF-8, not GB2312
  // The run still succeeds; the encoding is only reported.
  ASSERT_EQ(q.run("5 U.TXT OUT.TXT"), 0);
  EXPECT_NE(q.machine().err().find("U.TXT"), std::string::npos) << q.machine().err();
  q.write("G.TXT", gb_text({"┌─┐", "│表│", "└─┘"}));
  ASSERT_EQ(q.run("5 G.TXT OUT.TXT Y"), 0);
  EXPECT_EQ(q.machine().err(), "");
}

}  // namespace
}  // namespace toolbox_test
