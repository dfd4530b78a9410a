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

  const char* rows[][5] = {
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
  ExpectedTable expected;
  expected.fields = {{"编号", 'C', 6, 0},
                     {"姓名", 'C', 8, 0},
                     {"部门", 'C', 10, 0},
                     {"工资", 'C', 10, 0},
                     {"出生日期", 'C', 10, 0}};
  for (const auto& r : rows) {
    // Cells keep their leading blanks; the reader drops the trailing ones.
    expected.records.push_back({std::string(" ") + r[0], std::string(" ") + r[1],
                                std::string(" ") + r[2], std::string("  ") + r[3],
                                std::string(" ") + r[4]});
  }
  expect_dbfread_reads(t.host_path("OUT.DBF"), expected);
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

}  // namespace
}  // namespace tbldbf_test
