// TBLDBF as a user runs it: tables in texts on a drive, the database files
// it leaves, read back by python3-dbfread, its messages and exit codes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pc/charset.h"
#include "tabledbf/tests/tbldbf_fixture.h"

namespace tbldbf_test {
namespace {

using Lines = std::vector<std::string>;

std::string sample_text() {
  std::ifstream in(std::string(TBLDBF_SAMPLES_DIR) + "/SAMPLE.TXT", std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A table of names and ages: a one-line header and three data rows.
const Widths kPeople = {8, 4};
Lines people_table() {
  return {"人员表",
          top(kPeople),
          row(kPeople, {"姓名", "年龄"}),
          middle(kPeople),
          row(kPeople, {"张三", "20"}),
          row(kPeople, {"李四", "31"}),
          row(kPeople, {"王五", "7"}),
          bottom(kPeople),
          "表后的文字"};
}
const ExpectedTable kPeopleDbf = {{{"姓名", 'C', 8, 0}, {"年龄", 'C', 4, 0}},
                                  {{"张三", "20"}, {"李四", "31"}, {"王五", "7"}}};

// The records of the bundled sample.
constexpr const char* kSampleRows[][5] = {
    {"001", "张三", "销售部", "3500.00", "19650312"},
    {"002", "李四", "财务部", "4200.50", "19700806"},
    {"003", "王五", "技术部", "5100.00", "19681121"},
    {"004", "赵六", "技术部", "4800.00", "19750203"},
    {"005", "钱七", "办公室", "3900.00", "19720915"},
    {"006", "孙八", "销售部", "3650.00", "19780430"},
    {"007", "周九", "财务部", "4100.00", "19690708"},
    {"008", "吴十", "技术部", "5600.00", "19660119"},
    {"009", "郑一", "办公室", "3300.00", "19800525"},
    {"010", "陈二", "销售部", "3750.00", "19741230"},
};

// The sample's database; `as_in_cells` keeps the leading blanks of the cells
// (the reader drops the trailing ones).
ExpectedTable sample_table(bool as_in_cells) {
  ExpectedTable expected;
  expected.fields = {{"编号", 'C', 6, 0},
                     {"姓名", 'C', 8, 0},
                     {"部门", 'C', 10, 0},
                     {"工资", 'C', 10, 0},
                     {"出生日期", 'C', 10, 0}};
  const std::string one = as_in_cells ? " " : "";
  const std::string two = as_in_cells ? "  " : "";
  for (const auto& r : kSampleRows) {
    expected.records.push_back({one + r[0], one + r[1], one + r[2], two + r[3], one + r[4]});
  }
  return expected;
}

// ---------------------------------------------------------------------------
// The bundled sample

TEST(TbldbfSampleTest, TwoPagesWithARepeatedHeaderBecomeTenRecords) {
  Tbldbf t;
  t.machine().write_file("SAMPLE.TXT", sample_text());
  ASSERT_EQ(t.run("SAMPLE.TXT OUT"), 0) << t.out();
  EXPECT_NE(t.out().find("新建数据库的结构如下:"), std::string::npos) << t.out();
  EXPECT_NE(t.out().find("返回 0: 程序正常运行结束"), std::string::npos) << t.out();

  const std::string dbf = t.machine().read_file("OUT.DBF");
  EXPECT_EQ(le32(dbf, 4), 10u);
  EXPECT_EQ(le16(dbf, 8), 193u);
  EXPECT_EQ(le16(dbf, 10), 45u);
  EXPECT_EQ(dbf.size(), 193u + 10 * 45) << "no end byte, nothing left of the repeated header";

  expect_dbfread_reads(t.host_path("OUT.DBF"), sample_table(true));
}

// ---------------------------------------------------------------------------
// Command line

TEST(TbldbfCommandLineTest, WrongArgumentCountsShowTheUsage) {
  for (const char* tail : {"", "A.TXT B C"}) {
    SCOPED_TRACE(tail);
    Tbldbf t;
    EXPECT_EQ(t.run(tail), 1);
    EXPECT_EQ(t.out().find("      该程序为QIVO软件的辅助程序"), 0u) << t.out();
    EXPECT_NE(t.out().find("用法: TBLDBF 文本文件名[/H/X/K/B=n/E=n]  数据库文件名[.dbf][/D/R/A/Q]"),
              std::string::npos);
    EXPECT_NE(t.out().find("━━━━━━━━━━请您再试一次，祝您好运━━━━━━━━━━━━━"), std::string::npos);
    EXPECT_NE(t.out().find("\r\n\r\n返回 1: 参数个数不正确\r\n"), std::string::npos) << t.out();
  }
}

TEST(TbldbfCommandLineTest, EarlyFailures) {
  const struct {
    const char* tail;
    const char* keys;
    int code;
    const char* message;
  } cases[] = {
      {"T.TXT/B=10/E=5 OUT", "", 7, "返回 7: 文本文件中范围的起始行大于终止行"},
      {"T.TXT OUT/e=5/b=10", "", 7, "返回 7: 文本文件中范围的起始行大于终止行"},
      {"NONE.TXT OUT", "", 8, "返回 8: 文本表格不存在"},
      {"T.TXT", "\r\n", 9, "返回 9: 未输入数据库名"},
      {"T.TXT", "   \r\n", 9, "返回 9: 未输入数据库名"},
      {"T.TXT OUT/X", "", 4, "返回 4: 有/X且需重建数据库时无/Q项"},
      {"T.TXT/E=3 OUT", "", 11, "返回11: 文本文件中或给定范围中无表格"},
      {"T.TXT/B=9 OUT", "", 11, "返回11: 文本文件中或给定范围中无表格"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    Tbldbf t(c.keys);
    t.write_text("T.TXT", people_table());
    EXPECT_EQ(t.run(c.tail), c.code) << t.out();
    EXPECT_NE(t.out().find(c.message), std::string::npos) << t.out();
    EXPECT_FALSE(t.machine().exists("OUT.DBF"));
  }
}

TEST(TbldbfCommandLineTest, DatabaseNames) {
  const struct {
    const char* tail;
    const char* keys;
    const char* file;
  } cases[] = {
      {"T.TXT REPORT.TXT", "", "REPORT.DBF"},
      {"T.TXT report", "", "REPORT.DBF"},
      {"T.TXT", "asked\r\n", "ASKED.DBF"},
      {"T.TXT SUB.DIR\\NAME", "", "SUB.DIR/NAME.DBF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    Tbldbf t(c.keys);
    t.machine().make_dir("SUB.DIR");
    t.write_text("T.TXT", people_table());
    EXPECT_EQ(t.run(c.tail), 0) << t.out();
    EXPECT_TRUE(t.machine().exists(c.file));
    expect_dbfread_reads(t.host_path(c.file), kPeopleDbf);
  }
}

TEST(TbldbfCommandLineTest, OptionsCountInEitherArgumentAndAnyCase) {
  // /B=3 starts the scan at the header row: without a top rule before it
  // the table has no header, so the header row is the first record.
  const ExpectedTable from_line_five = {
      {{"A1", 'C', 8, 0}, {"B1", 'C', 4, 0}},
      {{"姓名", "年龄"}, {"张三", "20"}, {"李四", "31"}, {"王五", "7"}}};
  for (const char* tail : {"T.TXT/B=3 OUT", "t.txt out/b=3", "T.TXT/d OUT/B=3/Z"}) {
    SCOPED_TRACE(tail);
    Tbldbf t;
    t.write_text("T.TXT", people_table());
    EXPECT_EQ(t.run(tail), 0) << t.out();
    expect_dbfread_reads(t.host_path("OUT.DBF"), from_line_five);
  }
}

// ---------------------------------------------------------------------------
// Existing databases

class TbldbfExistingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t_.write_text("T.TXT", people_table());
    ASSERT_EQ(t_.run("T.TXT OUT"), 0) << t_.out();
    original_ = t_.machine().read_file("OUT.DBF");
  }
  Tbldbf t_;
  std::string original_;
};

TEST_F(TbldbfExistingTest, WithoutAChoiceNothingIsTouched) {
  t_.write_text("T.TXT", {top(kPeople), row(kPeople, {"x", "y"}), bottom(kPeople)});
  t_.machine().write_file("OUT.BAK", "an old backup");
  EXPECT_EQ(t_.run("T.TXT OUT"), 2);
  EXPECT_NE(t_.out().find("返回 2: 数据库存在，但无/D/R/A选择项"), std::string::npos) << t_.out();
  EXPECT_EQ(t_.machine().read_file("OUT.DBF"), original_);
  EXPECT_EQ(t_.machine().read_file("OUT.BAK"), "an old backup");
}

TEST_F(TbldbfExistingTest, AppendKeepsTheOldFileAsBackupAndAddsUp) {
  EXPECT_EQ(t_.run("T.TXT OUT/A"), 0) << t_.out();
  EXPECT_NE(t_.out().find("原有数据库的结构如下:"), std::string::npos) << t_.out();
  EXPECT_NE(t_.out().find("原数据库文件 OUT.DBF 改名为 OUT.BAK"), std::string::npos);
  EXPECT_NE(t_.out().find("原数据库中已有 3 条记录，现继续追加..."), std::string::npos);
  EXPECT_EQ(t_.machine().read_file("OUT.BAK"), original_);
  ExpectedTable twice = kPeopleDbf;
  twice.records.insert(twice.records.end(), kPeopleDbf.records.begin(), kPeopleDbf.records.end());
  expect_dbfread_reads(t_.host_path("OUT.DBF"), twice);
  EXPECT_EQ(le32(t_.machine().read_file("OUT.DBF"), 4), 6u);
}

TEST_F(TbldbfExistingTest, RefreshKeepsTheStructureAndReplacesTheRecords) {
  // Another header: the structure stays that of the database.
  t_.write_text("T.TXT", {top(kPeople), row(kPeople, {"名字", "岁"}), middle(kPeople),
                          row(kPeople, {"赵六", "44"}), bottom(kPeople)});
  EXPECT_EQ(t_.run("T.TXT/R OUT"), 0) << t_.out();
  EXPECT_EQ(t_.machine().read_file("OUT.BAK"), original_);
  expect_dbfread_reads(t_.host_path("OUT.DBF"), {kPeopleDbf.fields, {{"赵六", "44"}}});
}

TEST_F(TbldbfExistingTest, RecreateMakesANewStructure) {
  t_.write_text("T.TXT", {top(kPeople), row(kPeople, {"名字", "岁"}), middle(kPeople),
                          row(kPeople, {"赵六", "44"}), bottom(kPeople)});
  EXPECT_EQ(t_.run("T.TXT OUT/D/R"), 0) << t_.out();
  EXPECT_NE(t_.out().find("新建数据库的结构如下:"), std::string::npos) << t_.out();
  EXPECT_EQ(t_.machine().read_file("OUT.BAK"), original_);
  expect_dbfread_reads(t_.host_path("OUT.DBF"),
                       {{{"名字", 'C', 8, 0}, {"岁", 'C', 4, 0}}, {{"赵六", "44"}}});
}


// ---------------------------------------------------------------------------
// Headers and field names

TEST(TbldbfHeaderTest, FiveHeaderLinesAreNoHeader) {
  const Widths w = {4, 4};
  Tbldbf t;
  t.write_text("T.TXT", {top(w), row(w, {"h1", "a"}), row(w, {"h2", "b"}), row(w, {"h3", "c"}),
                         row(w, {"h4", "d"}), row(w, {"h5", "e"}), middle(w), row(w, {"1", "2"}),
                         bottom(w)});
  EXPECT_EQ(t.run("T.TXT OUT"), 0) << t.out();
  expect_dbfread_reads(t.host_path("OUT.DBF"),
                       {{{"A1", 'C', 4, 0}, {"B1", 'C', 4, 0}},
                        {{"h1", "a"}, {"h2", "b"}, {"h3", "c"}, {"h4", "d"}, {"h5", "e"},
                         {"1", "2"}}});
}

TEST(TbldbfHeaderTest, StackedSpanningAndRepeatedHeaderTexts) {
  const Widths w = {4, 4, 4, 8, 4};
  const Widths spanning = {4, 4, 4, 14};  // the last cell spans columns 4 and 5
  Tbldbf t;
  t.write_text("T.TXT", {top(spanning), row(spanning, {"名", "X", "X", "单位地址"}),
                         row(w, {"称", "", "", "名称编号", "备注"}), middle(w),
                         row(w, {"a", "b", "c", "d", "e"}), bottom(w)});
  EXPECT_EQ(t.run("T.TXT OUT"), 0) << t.out();
  expect_dbfread_reads(t.host_path("OUT.DBF"), {{{"名称", 'C', 4, 0},
                                                 {"X", 'C', 4, 0},
                                                 {"XA1", 'C', 4, 0},
                                                 {"名称编号", 'C', 8, 0},
                                                 {"备注", 'C', 4, 0}},
                                                {{"a", "b", "c", "d", "e"}}});
}

TEST(TbldbfHeaderTest, ALineWithTextAndRulePiecesAllowsSevenHeaderLines) {
  const Widths w = {8, 4, 4};
  Tbldbf t;
  t.write_text("T.TXT", {top({8, 10}), row({8, 10}, {"", "地址"}), "│姓名    ├──┬──┤",
                         row(w, {"", "省", "市"}), row(w, {"", "(A)", "(B)"}),
                         row(w, {"", "北", "南"}), middle(w), row(w, {"张三", "1", "2"}),
                         bottom(w)});
  EXPECT_EQ(t.run("T.TXT OUT"), 0) << t.out();
  expect_dbfread_reads(t.host_path("OUT.DBF"),
                       {{{"姓名", 'C', 8, 0}, {"地址省A北", 'C', 4, 0}, {"地址市B南", 'C', 4, 0}},
                        {{"张三", "1", "2"}}});
}

// ---------------------------------------------------------------------------
// Pages, groups and records over several lines

// The bundled sample without the bottom rule at the end of its first page.
std::string sample_without_first_bottom() {
  std::string text = sample_text();
  const std::string bottom_then_page = pc::gb(bottom({6, 8, 10, 10, 10})) + "\x0C\n";
  const size_t at = text.find(bottom_then_page);
  return at == std::string::npos ? "" : text.replace(at, bottom_then_page.size() - 2, "");
}

TEST(TbldbfPagesTest, RepeatedHeaders) {
  const struct {
    const char* what;
    std::string text;
    const char* tail;
    uint32_t records;
    const char* first_of_page_two;
  } cases[] = {
      {"without /H the repeated header is taken back", sample_text(), "T.TXT OUT", 10, " 007"},
      {"with /H it is data", sample_text(), "T.TXT/H OUT", 12, " 编号"},
      {"a page without bottom rule", sample_without_first_bottom(), "T.TXT OUT", 10, " 007"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Tbldbf t;
    ASSERT_FALSE(c.text.empty());
    t.machine().write_file("T.TXT", c.text);
    EXPECT_EQ(t.run(c.tail), 0) << t.out();
    const std::string dbf = t.machine().read_file("OUT.DBF");
    EXPECT_EQ(le32(dbf, 4), c.records);
    EXPECT_EQ(dbf.size(), 193u + c.records * 45) << "nothing after the last record";
    if (dbf.size() >= 193u + 7 * 45) {
      EXPECT_EQ(pc::utf8(dbf.substr(193 + 6 * 45 + 1, 6)).substr(0, strlen(c.first_of_page_two)),
                c.first_of_page_two);
    }
  }
}

TEST(TbldbfPagesTest, MultiLineRecordsDiscardRepeatedHeaders) {
  // An existing database needs no questions for /X.
  for (const bool with_bottom : {true, false}) {
    SCOPED_TRACE(with_bottom ? "with the bottom rule of page one" : "without it");
    Tbldbf t;
    t.machine().write_file("T.TXT", with_bottom ? sample_text() : sample_without_first_bottom());
    ASSERT_EQ(t.run("T.TXT OUT"), 0) << t.out();
    EXPECT_EQ(t.run("T.TXT/X OUT/R"), 0) << t.out();
    // With /X cells are trimmed.
    expect_dbfread_reads(t.host_path("OUT.DBF"), sample_table(false));
  }
}

TEST(TbldbfPagesTest, MultiLineRecordsAskForWidths) {
  const Widths w = {4, 10};
  Tbldbf t("\r\r\r20\r");
  t.write_text("T.TXT", {top(w), row(w, {"姓名", "备注"}), middle(w), row(w, {"张三", "第一行"}),
                         row(w, {"", "第二行"}), middle(w), row(w, {"李四", "只有一行"}),
                         bottom(w)});
  EXPECT_EQ(t.run("T.TXT/X OUT/Q"), 0) << t.out();
  EXPECT_NE(t.out().find("  表格列宽= 10（请输入字段宽度,若不修改,可直接回车）"), std::string::npos)
      << t.out();
  EXPECT_NE(t.out().find("  字段宽度= 20"), std::string::npos);
  expect_dbfread_reads(t.host_path("OUT.DBF"), {{{"姓名", 'C', 4, 0}, {"备注", 'C', 20, 0}},
                                                {{"张三", "第一行第二行"}, {"李四", "只有一行"}}});
}

TEST(TbldbfPagesTest, MarkedGroupsAloneAreConverted) {
  const Widths w = {4, 4};
  Tbldbf t;
  t.write_text("T.TXT", {top(w), row(w, {"姓名", "年龄"}), middle(w), row(w, {"甲", "1"}) + "^@TBLDBF",
                         row(w, {"乙", "2"}), row(w, {"丙", "3"}) + " ^@ENDDBF", row(w, {"丁", "4"}),
                         row(w, {"戊", "5"}) + "^@tbldbf", row(w, {"己", "6"}) + "^@enddbf",
                         row(w, {"庚", "7"}), bottom(w)});
  EXPECT_EQ(t.run("T.TXT OUT/K"), 0) << t.out();
  expect_dbfread_reads(t.host_path("OUT.DBF"),
                       {{{"姓名", 'C', 4, 0}, {"年龄", 'C', 4, 0}},
                        {{"甲", "1"}, {"乙", "2"}, {"丙", "3"}, {"戊", "5"}, {"己", "6"}}});
}

}  // namespace
}  // namespace tbldbf_test
