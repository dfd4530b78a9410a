// TBLDBF as a user runs it: tables in texts on a drive, the database files
// it leaves, read back by python3-dbfread, its messages and exit codes.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>

#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pc/machine/charset.h"
#include "tabledbf/table_scan.h"
#include "tabledbf/tests/tbldbf_fixture.h"
#include "tests/harness/killed_run.h"

namespace tbldbf_test {
namespace {

using Lines = std::vector<std::string>;

// Read in binary so that line ends and page breaks stay as they are. The bytes are GB2312 already,
// so tests hand them to write_file; write_text would convert them again.
std::string sample_text() {
  std::ifstream in(std::string(TBLDBF_SAMPLES_DIR) + "/SAMPLE.TXT", std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A table of names and ages: a one-line header and three data rows.
const Widths PEOPLE = {8, 4};
// Tests address these lines by number: 1 is the title, 2 the top rule, 3 the header row, 4 the
// full rule, 5 to 7 the records, 8 the bottom rule and 9 the text after the table. Adding a line
// shifts what /B=3, /E=3 and /B=9 mean, and also the lines[5] used for the long lines.
Lines people_table() {
  return {"人员表",
          top(PEOPLE),
          row(PEOPLE, {"姓名", "年龄"}),
          middle(PEOPLE),
          row(PEOPLE, {"张三", "20"}),
          row(PEOPLE, {"李四", "31"}),
          row(PEOPLE, {"王五", "7"}),
          bottom(PEOPLE),
          "表后的文字"};
}
// Field lengths are the column widths. On disk this makes a header of 32 + 2 * 32 + 1 = 97 bytes
// and records of 1 + 8 + 4 = 13, numbers that later tests use directly.
const ExpectedTable PEOPLE_DBF = {{{"姓名", 'C', 8, 0}, {"年龄", 'C', 4, 0}},
                                  {{"张三", "20"}, {"李四", "31"}, {"王五", "7"}}};

// The records of the bundled sample.
constexpr const char* SAMPLE_ROWS[][5] = {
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
  // In the sample's cells one blank precedes the text, two precede the amount. A plain run stores
  // them; a run with /X trims them, so the same rows serve as the expectation for both.
  const std::string one = as_in_cells ? " " : "";
  const std::string two = as_in_cells ? "  " : "";
  for (const auto& r : SAMPLE_ROWS) {
    expected.records.push_back({one + r[0], one + r[1], one + r[2], two + r[3], one + r[4]});
  }
  return expected;
}

// ---------------------------------------------------------------------------
// The bundled sample

TEST(TbldbfSampleTest, TwoPagesWithARepeatedHeaderBecomeTenRecords) {
  // The database did not exist before, so the run also prints the new structure. Ten records prove
  // that the header on the second page did not stay in the data.
  Tbldbf t;
  t.machine().write_file("SAMPLE.TXT", sample_text());
  ASSERT_EQ(t.run("SAMPLE.TXT OUT"), 0) << t.out();
  EXPECT_NE(t.out().find("新建数据库的结构如下:"), std::string::npos) << t.out();
  EXPECT_NE(t.out().find("返回 0: 程序正常运行结束"), std::string::npos) << t.out();

  const std::string dbf = t.machine().read_file("OUT.DBF");
  // The count is at offset 4, the header length at 8 and the record length at 10. Five fields need
  // 32 + 5 * 32 + 1 = 193 bytes of header; a record is a flag byte plus 6 + 8 + 10 + 10 + 10,
  // which makes 45.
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
    // A position of 0, not just a match, is required: nothing may be printed ahead of the usage
    // text.
    EXPECT_EQ(t.out().find("      该程序为QIVO软件的辅助程序"), 0u) << t.out();
    EXPECT_NE(t.out().find("用法: TBLDBF 文本文件名[/H/X/K/B=n/E=n]  数据库文件名[.dbf][/D/R/A/Q]"),
              std::string::npos);
    EXPECT_NE(t.out().find("━━━━━━━━━━请您再试一次，祝您好运━━━━━━━━━━━━━"), std::string::npos);
    EXPECT_NE(t.out().find("\r\n\r\n返回 1: 参数个数不正确\r\n"), std::string::npos) << t.out();
  }
}

// Each case ends before a database is made. The range cases rely on the line numbers of
// people_table: /E=3 closes the range at the header row, before the full rule, and /B=9 opens it
// after the bottom rule. A bound of 4294967296 is 2^32, which would turn into 0 in a 32-bit
// counter, so it checks that such a number is refused and not wrapped.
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
      // Past 65 535 a bound still counts; past what the counters hold it is
      // refused rather than ignored.
      {"T.TXT/B=70000 OUT", "", 11, "返回11: 文本文件中或给定范围中无表格"},
      {"T.TXT/B=99999999999 OUT", "", 7, "返回 7: 文本文件中范围的起始行大于终止行"},
      {"T.TXT/E=4294967296 OUT", "", 7, "返回 7: 文本文件中范围的起始行大于终止行"},
      {"T.TXT/B=-3 OUT", "", 7, "返回 7: 文本文件中范围的起始行大于终止行"},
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

// An extension given by the user is replaced by DBF and a missing one is added, with the name in
// upper case. When the name is not an argument it comes from the typed keys or from standard
// input. The last case has a dot in the directory, which must not be taken for the start of the
// extension.
TEST(TbldbfCommandLineTest, DatabaseNames) {
  const struct {
    const char* tail;
    const char* keys;
    const char* input;  // standard input: a user at a shell, or a file
    const char* file;
  } cases[] = {
      {"T.TXT REPORT.TXT", "", "", "REPORT.DBF"},
      {"T.TXT report", "", "", "REPORT.DBF"},
      {"T.TXT", "asked\r", "", "ASKED.DBF"},
      {"T.TXT", "", "typed\n", "TYPED.DBF"},
      {"T.TXT SUB.DIR\\NAME", "", "", "SUB.DIR/NAME.DBF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    qivo_test::Options options;
    options.input = c.input;
    Tbldbf t(c.keys, options);
    // The last case writes into this directory, so it has to exist before the run.
    t.machine().make_dir("SUB.DIR");
    t.write_text("T.TXT", people_table());
    EXPECT_EQ(t.run(c.tail), 0) << t.out();
    EXPECT_TRUE(t.machine().exists(c.file));
    expect_dbfread_reads(t.host_path(c.file), PEOPLE_DBF);
  }
}

TEST(TbldbfCommandLineTest, OptionsCountInEitherArgumentAndAnyCase) {
  // /B=3 starts the scan at the header row: without a top rule before it
  // the table has no header, so the header row is the first record.
  const ExpectedTable from_line_five = {
      {{"A1", 'C', 8, 0}, {"B1", 'C', 4, 0}},
      {{"姓名", "年龄"}, {"张三", "20"}, {"李四", "31"}, {"王五", "7"}}};
  // The four tails must give the same table: the bound may stand in either argument and in either
  // case, /d changes nothing while no database exists, the unknown /Z is passed over, and an end
  // of 70000 lies beyond the text's nine lines.
  for (const char* tail :
       {"T.TXT/B=3 OUT", "t.txt out/b=3", "T.TXT/d OUT/B=3/Z", "T.TXT/B=3/E=70000 OUT"}) {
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
  // Each test starts with an OUT.DBF of three records made by a real run. A failed ASSERT here
  // keeps the test body from running, so no test works on a database that was not made.
  void SetUp() override {
    t_.write_text("T.TXT", people_table());
    ASSERT_EQ(t_.run("T.TXT OUT"), 0) << t_.out();
    original_ = t_.machine().read_file("OUT.DBF");
  }
  Tbldbf t_;
  // The exact bytes of OUT.DBF after SetUp. Tests compare them with OUT.DBF when a run must change
  // nothing, and with OUT.BAK when the old file must survive under that name.
  std::string original_;
};

TEST_F(TbldbfExistingTest, WithoutAChoiceNothingIsTouched) {
  t_.write_text("T.TXT", {top(PEOPLE), row(PEOPLE, {"x", "y"}), bottom(PEOPLE)});
  // A backup from earlier is put there to show that a refused run replaces it no more than the
  // database; without it the test could not see a rename done too early.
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
  // Appending the same text again gives the three records twice in a row, old ones first, and a
  // count of 6 in the header.
  ExpectedTable twice = PEOPLE_DBF;
  twice.records.insert(twice.records.end(), PEOPLE_DBF.records.begin(), PEOPLE_DBF.records.end());
  expect_dbfread_reads(t_.host_path("OUT.DBF"), twice);
  EXPECT_EQ(le32(t_.machine().read_file("OUT.DBF"), 4), 6u);
}

TEST_F(TbldbfExistingTest, RefreshKeepsTheStructureAndReplacesTheRecords) {
  // Another header: the structure stays that of the database.
  t_.write_text("T.TXT", {top(PEOPLE), row(PEOPLE, {"名字", "岁"}), middle(PEOPLE),
                          row(PEOPLE, {"赵六", "44"}), bottom(PEOPLE)});
  // The option stands in the text argument here, though it concerns the database. The new header
  // words must not reach the field names, while the record 赵六 replaces the three old ones.
  EXPECT_EQ(t_.run("T.TXT/R OUT"), 0) << t_.out();
  EXPECT_EQ(t_.machine().read_file("OUT.BAK"), original_);
  expect_dbfread_reads(t_.host_path("OUT.DBF"), {PEOPLE_DBF.fields, {{"赵六", "44"}}});
}

TEST_F(TbldbfExistingTest, RecreateMakesANewStructure) {
  t_.write_text("T.TXT", {top(PEOPLE), row(PEOPLE, {"名字", "岁"}), middle(PEOPLE),
                          row(PEOPLE, {"赵六", "44"}), bottom(PEOPLE)});
  // Both choices are given, and the recreation wins: the names come from the new header, where /R
  // alone would have kept 姓名 and 年龄.
  EXPECT_EQ(t_.run("T.TXT OUT/D/R"), 0) << t_.out();
  EXPECT_NE(t_.out().find("新建数据库的结构如下:"), std::string::npos) << t_.out();
  EXPECT_EQ(t_.machine().read_file("OUT.BAK"), original_);
  expect_dbfread_reads(t_.host_path("OUT.DBF"),
                       {{{"名字", 'C', 8, 0}, {"岁", 'C', 4, 0}}, {{"赵六", "44"}}});
}

// ---------------------------------------------------------------------------
// Headers and field names

TEST(TbldbfHeaderTest, FiveHeaderLinesAreNoHeader) {
  // HEADER_LINES_PLAIN is 4, so a fifth plain line before the full rule turns the whole block into
  // data. The result is 5 + 1 = 6 records, and the fields get the generated names A1 and B1
  // because no header text is left for them.
  const Widths w = {4, 4};
  Tbldbf t;
  t.write_text("T.TXT", {top(w), row(w, {"h1", "a"}), row(w, {"h2", "b"}), row(w, {"h3", "c"}),
                         row(w, {"h4", "d"}), row(w, {"h5", "e"}), middle(w), row(w, {"1", "2"}),
                         bottom(w)});
  EXPECT_EQ(t.run("T.TXT OUT"), 0) << t.out();
  expect_dbfread_reads(
      t.host_path("OUT.DBF"),
      {{{"A1", 'C', 4, 0}, {"B1", 'C', 4, 0}},
       {{"h1", "a"}, {"h2", "b"}, {"h3", "c"}, {"h4", "d"}, {"h5", "e"}, {"1", "2"}}});
}

// Traces the naming rules in one table. 名 over 称 have their column's own width and join to 名称. The
// second X meets an earlier X and becomes XA1. Column 4 gathers 单位地址 名称编号, sixteen bytes without
// the blank and so past the limit of ten, which leaves its last word 名称编号; column 5 comes to 备注 in
// the same way. The spanning width is 8 + 2 + 4 = 14, since the missing border's two bytes belong
// to the cell.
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

// Five lines stand between the top rule and the full rule, one more than a plain header may have;
// the line that mixes text and rule pieces raises the limit to seven. The second column gathers 地址
// 省(A)北. Dropping the blank and the brackets leaves 地址省A北, nine bytes, so the name is used whole.
// The rule pieces add no text.
TEST(TbldbfHeaderTest, ALineWithTextAndRulePiecesAllowsSevenHeaderLines) {
  const Widths w = {8, 4, 4};
  Tbldbf t;
  t.write_text("T.TXT",
               {top({8, 10}), row({8, 10}, {"", "地址"}), "│姓名    ├──┬──┤",
                row(w, {"", "省", "市"}), row(w, {"", "(A)", "(B)"}), row(w, {"", "北", "南"}),
                middle(w), row(w, {"张三", "1", "2"}), bottom(w)});
  EXPECT_EQ(t.run("T.TXT OUT"), 0) << t.out();
  expect_dbfread_reads(t.host_path("OUT.DBF"),
                       {{{"姓名", 'C', 8, 0}, {"地址省A北", 'C', 4, 0}, {"地址市B南", 'C', 4, 0}},
                        {{"张三", "1", "2"}}});
}

// ---------------------------------------------------------------------------
// Pages, groups and records over several lines

// The bundled sample without the bottom rule at the end of its first page.
std::string sample_without_first_bottom() {
  // Looks for the bottom rule directly followed by a form feed and a line feed, and removes the
  // rule but not those two bytes, hence the size less 2. The widths must be those of the sample's
  // columns; with others nothing is found, and the caller's ASSERT on the text reports it.
  std::string text = sample_text();
  const std::string bottom_then_page = pc::gb(bottom({6, 8, 10, 10, 10})) + "\x0C\n";
  const size_t at = text.find(bottom_then_page);
  return at == std::string::npos ? "" : text.replace(at, bottom_then_page.size() - 2, "");
}

// The same sample gives 10 records when the second page's header is recognised and 12 when /H
// keeps it as data. Page one holds six records, so the seventh shows which of the two happened: it
// begins with 007 or with the header word 编号. A page that breaks off without its bottom rule must
// give the same result as one that has it.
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
    // A header that was written and then taken back must not leave its bytes behind the last
    // record, so the size is checked as well as the count.
    EXPECT_EQ(dbf.size(), 193u + c.records * 45) << "nothing after the last record";
    // Keeps substr from throwing when a failed run left a shorter file. The offset is the header,
    // six records of 45 bytes and one flag byte; the six bytes read from there are the first field
    // of the seventh record.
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
    // The first run, without /X, makes the structure. The second then refreshes it with /X and
    // takes the field widths from the database, so no key script is needed.
    ASSERT_EQ(t.run("T.TXT OUT"), 0) << t.out();
    EXPECT_EQ(t.run("T.TXT/X OUT/R"), 0) << t.out();
    // With /X cells are trimmed.
    expect_dbfread_reads(t.host_path("OUT.DBF"), sample_table(false));
  }
}

TEST(TbldbfPagesTest, MultiLineRecordsAskForWidths) {
  const Widths w = {4, 10};
  // Two answers per field, the name and then the width. Enter twice keeps 姓名 and its 4 bytes; the
  // third Enter keeps 备注, and 20 widens it from the column's 10. The joined value 第一行第二行 takes 12
  // bytes and would not fit in 10.
  Tbldbf t("\r\r\r20\r");
  t.write_text("T.TXT",
               {top(w), row(w, {"姓名", "备注"}), middle(w), row(w, {"张三", "第一行"}),
                row(w, {"", "第二行"}), middle(w), row(w, {"李四", "只有一行"}), bottom(w)});
  EXPECT_EQ(t.run("T.TXT/X OUT/Q"), 0) << t.out();
  EXPECT_NE(t.out().find("  表格列宽= 10（请输入字段宽度,若不修改,可直接回车）"), std::string::npos)
      << t.out();
  EXPECT_NE(t.out().find("  字段宽度= 20"), std::string::npos);
  expect_dbfread_reads(t.host_path("OUT.DBF"), {{{"姓名", 'C', 4, 0}, {"备注", 'C', 20, 0}},
                                                {{"张三", "第一行第二行"}, {"李四", "只有一行"}}});
}

// The row that carries a marker belongs to its group, both at the start (甲, 戊) and at the end (丙,
// 己); 丁 between the groups and 庚 after them are left out. The header lies outside the groups and
// still names the fields of a new database.
TEST(TbldbfPagesTest, MarkedGroupsAloneAreConverted) {
  const Widths w = {4, 4};
  Tbldbf t;
  t.write_text("T.TXT",
               {top(w), row(w, {"姓名", "年龄"}), middle(w), row(w, {"甲", "1"}) + "^@TBLDBF",
                row(w, {"乙", "2"}), row(w, {"丙", "3"}) + " ^@ENDDBF", row(w, {"丁", "4"}),
                row(w, {"戊", "5"}) + "^@tbldbf", row(w, {"己", "6"}) + "^@enddbf",
                row(w, {"庚", "7"}), bottom(w)});
  EXPECT_EQ(t.run("T.TXT OUT/K"), 0) << t.out();
  ExpectedTable expected = {{{"姓名", 'C', 4, 0}, {"年龄", 'C', 4, 0}},
                            {{"甲", "1"}, {"乙", "2"}, {"丙", "3"}, {"戊", "5"}, {"己", "6"}}};
  expect_dbfread_reads(t.host_path("OUT.DBF"), expected);

  // Appending needs no header: everything outside the groups is passed over.
  EXPECT_EQ(t.run("T.TXT/K OUT/A"), 0) << t.out();
  const auto once = expected.records;
  expected.records.insert(expected.records.end(), once.begin(), once.end());
  expect_dbfread_reads(t.host_path("OUT.DBF"), expected);
}

// ---------------------------------------------------------------------------
// The structure dialogue (/Q)

TEST(TbldbfDialogueTest, TypesAreOfferedByWidthAndContent) {
  // Each column draws a different set of types: eight digits offer D, the narrow Y offers L,
  // 123.45 offers N alone, and the long text and the letters get no question about the type. A
  // type key counts without Enter, which is why D and L are followed directly by the next field's
  // answer.
  const Widths w = {8, 2, 22, 6, 6};
  // Per field: the name (Enter keeps it), then the type key where one is
  // asked, then the decimals of a numeric field.
  Tbldbf t(
      "\rD"
      "\rL"
      "\r"
      "new name\r"
      "\rN4\r");
  t.write_text("T.TXT", {top(w), row(w, {"生日", "婚", "说明", "代号", "金额"}), middle(w),
                         row(w, {"19650312", "Y", "一二三四五六七八九十甲", "abcdef", "123.45"}),
                         bottom(w)});
  EXPECT_EQ(t.run("T.TXT OUT/Q"), 0) << t.out();
  const std::string out = t.out();
  for (const char* shown : {
           "第  1 内容: │19650312│\r\n  表头文字: 生日\r\n默认字段名: "
           "生日（如果修改,请输入新的字段名,否则请回车）"
           "\r\n最终字段名: 生日\r\n  字段类型:（C-字符型[默认]  N-数值型  D-日期型）D\r\n",
           "否则请回车）new name\r\n最终字段名: NEWNAME\r\n",
           "  字段类型:（C-字符型[默认]  N-数值型  L-逻辑型）L\r\n",
           "第  3 内容: │一二三四五六七八九十甲│\r\n  表头文字: 说明\r\n",
           "最终字段名: 说明\r\n\r\n第  4",
           "  字段类型:（C-字符型[默认]  N-数值型）N\r\n  字段宽度= 6\r\n"
           "请输入小数位数: （[ 0≤小数位数≤4，默认值＝0）",
           "1      生日        D   8     0\r\n",
           "5      金额        N   6     4\r\n",
       }) {
    EXPECT_NE(out.find(shown), std::string::npos) << shown << "\nin\n" << out;
  }
  // The logical field is one byte long although its column has two. The typed name loses its blank
  // and becomes NEWNAME. A numeric field of 6 accepts up to 4 decimals, so the answer 4 is the
  // largest that counts.
  expect_dbfread_reads(t.host_path("OUT.DBF"),
                       {{{"生日", 'D', 8, 0},
                         {"婚", 'L', 1, 0},
                         {"说明", 'C', 22, 0},
                         {"NEWNAME", 'C', 6, 0},
                         {"金额", 'N', 6, 4}},
                        {{"1965-03-12", "True", "一二三四五六七八九十甲", "abcdef", "123.45"}}});
}

// The column is 6 wide, which allows 0 to 4 decimals. The answers 5, -1 and x lie outside that and
// fall back to 0 without ending the run. The value reads back as 12.5 in every case: the answer
// changes the field's description, not the digits stored.
TEST(TbldbfDialogueTest, DecimalsOfANumericField) {
  const struct {
    const char* answer;
    int decimals;
  } cases[] = {{"0", 0}, {"4", 4}, {"5", 0}, {"-1", 0}, {"", 0}, {"x", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    const Widths w = {6};
    // Enter keeps the name, N picks the type by itself, and the answer is closed by its own Enter.
    // The table is a single row without rules, so the name kept is the generated A1.
    Tbldbf t(std::string("\rN") + c.answer + "\r");
    t.write_text("T.TXT", {row(w, {"12.5"})});
    EXPECT_EQ(t.run("T.TXT OUT/Q"), 0) << t.out();
    expect_dbfread_reads(t.host_path("OUT.DBF"), {{{"A1", 'N', 6, c.decimals}}, {{"12.5"}}});
  }
}

// ---------------------------------------------------------------------------
// Checks of the first row against an existing database

// An existing table of 姓名 C 8, 年龄 N 4, 生日 D 8 without records.
std::string people_dbf() {
  // Built with the program's own encoder, so the types N and D are there without going through the
  // /Q dialogue. The names must be converted to GB2312 first, as the file stores them in that
  // form.
  const std::vector<tbldbf::DbfField> fields = {
      {pc::gb("姓名"), 'C', 8, 0}, {pc::gb("年龄"), 'N', 4, 0}, {pc::gb("生日"), 'D', 8, 0}};
  const std::vector<uint8_t> header = tbldbf::encode_dbf_header(fields, 0);
  return std::string(header.begin(), header.end());
}

// The first row is checked against the fields before the old file is touched. A column of 12 over
// a field of 8 raises the question, whereas one that is a single byte wider does not (see
// AValueLongerThanItsFieldEndsWithSix). Typing y in lower case is enough to go on, and the fourth
// column then has no field to go to.
TEST(TbldbfFirstRowTest, ProblemsAreShownAndAsked) {
  const Widths w = {8, 4, 8};
  const struct {
    const char* what;
    std::string first_row;
    const char* keys;
    int code;
    const char* shown;
  } cases[] = {
      {"a row that fits", row(w, {"张三", "20", "19650312"}), "", 0, ""},
      {"text in a numeric field", row(w, {"张三", "abc", "19650312"}), "", 14,
       "年龄=abc \r\n表格数据与 N 型字段不符!  请选择是否继续? (Y/*) N\r\n"},
      {"text in a date field", row(w, {"张三", "20", "1965年"}), "", 14,
       "生日=1965年  \r\n表格数据与 D 型字段不符!  请选择是否继续? (Y/*) N\r\n"},
      {"a column much wider than its field", row({12, 4, 8}, {"张三", "20", "19650312"}), "", 14,
       "姓名=张三        \r\n表格列宽=12，与字段宽度相差太大!  请选择是否继续? (Y/*) N\r\n"},
      {"a column more", row({8, 4, 8, 2}, {"张三", "20", "19650312", "x"}), "", 14,
       "表格列数=4，与字段个数不等!  请选择是否继续? (Y/*) N\r\n"},
      {"a column more, and go on", row({8, 4, 8, 2}, {"张三", "20", "19650312", "x"}), "y", 0,
       "表格列数=4，与字段个数不等!  请选择是否继续? (Y/*) Y\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Tbldbf t(c.keys);
    t.machine().write_file("OUT.DBF", people_dbf());
    t.write_text("T.TXT", {c.first_row});
    EXPECT_EQ(t.run("T.TXT OUT/A"), c.code) << t.out();
    EXPECT_NE(t.out().find(c.shown), std::string::npos) << t.out();
    // Stopping at the question has to leave the database byte for byte as it was and make no
    // backup. Going on adds the one row to a table that had none, hence the count of 1.
    if (c.code == 14) {
      EXPECT_NE(t.out().find("返回14: 用户选择中止程序"), std::string::npos);
      EXPECT_EQ(t.machine().read_file("OUT.DBF"), people_dbf());
      EXPECT_FALSE(t.machine().exists("OUT.BAK"));
    } else {
      EXPECT_EQ(le32(t.machine().read_file("OUT.DBF"), 4), 1u);
    }
  }
}

// ---------------------------------------------------------------------------
// Irregular tables: the records before the offending line stay counted

TEST(TbldbfIrregularTest, TheRunEndsAndTheCountIsRight) {
  // Each line stands after two good records and before a third. The first one is as long as a
  // normal row, but 6 and 6 put the inner border two bytes to the left of where 8 and 4 have it.
  // 赵六 must not appear: the run stops at the bad line and does not resume behind it.
  const struct {
    const char* what;
    std::string line;
    int code;
  } cases[] = {
      {"borders shifted by one character", row({6, 6}, {"王五", "7"}), 15},
      {"a cell missing", row({8}, {"王五"}), 15},
      {"text and rule pieces outside a header", "│王五    ├──┤", 15},
      {"a control line inside the table", "^@PAGE", 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Tbldbf t;
    t.write_text("T.TXT", {top(PEOPLE), row(PEOPLE, {"姓名", "年龄"}), middle(PEOPLE),
                           row(PEOPLE, {"张三", "20"}), row(PEOPLE, {"李四", "31"}), c.line,
                           row(PEOPLE, {"赵六", "1"}), bottom(PEOPLE)});
    EXPECT_EQ(t.run("T.TXT OUT"), c.code) << t.out();
    EXPECT_NE(t.out().find("返回15: 遇到不正常的表格数据行"), std::string::npos) << t.out();
    // The message quotes the line. Six bytes of UTF-8 are enough to recognise it, and they end on
    // a character border in each case: the border and one Chinese character take three bytes each,
    // and ^@PAGE is six letters and signs.
    EXPECT_NE(t.out().find(pc::utf8(pc::gb(c.line)).substr(0, 6)), std::string::npos);
    const std::string dbf = t.machine().read_file("OUT.DBF");
    EXPECT_EQ(le32(dbf, 4), 2u);
    expect_dbfread_reads(t.host_path("OUT.DBF"),
                         {PEOPLE_DBF.fields, {{"张三", "20"}, {"李四", "31"}}});
  }
}

TEST(TbldbfIrregularTest, AValueLongerThanItsFieldEndsWithSix) {
  Tbldbf t;
  t.write_text("T.TXT", people_table());
  ASSERT_EQ(t.run("T.TXT OUT"), 0);
  // Columns one byte wider than the fields pass the first-row check.
  const Widths wider = {9, 5};
  // 欧阳修远a takes nine bytes and fills its column, but the field holds eight. The first row has to
  // be short so that the run gets past it: 甲 is stored as the fourth record, the second row ends
  // the run, and 乙 is not reached.
  t.write_text("T.TXT",
               {row(wider, {"甲", "1"}), row(wider, {"欧阳修远a", "2"}), row(wider, {"乙", "3"})});
  EXPECT_EQ(t.run("T.TXT OUT/A"), 6) << t.out();
  EXPECT_NE(t.out().find("返回 6: 数据实际长度大于字段宽度而终止"), std::string::npos);
  EXPECT_NE(t.out().find("\r\n│欧阳修远a│2    │\r\n"), std::string::npos) << t.out();
  ExpectedTable expected = PEOPLE_DBF;
  expected.records.push_back({"甲", "1"});
  expect_dbfread_reads(t.host_path("OUT.DBF"), expected);
}

TEST(TbldbfIrregularTest, ATableWithoutAFullRuleIsAllData) {
  Tbldbf t;
  // The header would be closed by a full rule, and here the bottom rule comes first. The rows kept
  // so far therefore turn out to be records, and the fields take generated names.
  t.write_text("T.TXT", {top(PEOPLE), row(PEOPLE, {"张三", "20"}), row(PEOPLE, {"李四", "31"}),
                         bottom(PEOPLE)});
  EXPECT_EQ(t.run("T.TXT OUT"), 0) << t.out();
  expect_dbfread_reads(t.host_path("OUT.DBF"),
                       {{{"A1", 'C', 8, 0}, {"B1", 'C', 4, 0}}, {{"张三", "20"}, {"李四", "31"}}});
  // A table of rules alone has nothing to make fields of.
  t.write_text("T.TXT", {top(PEOPLE), bottom(PEOPLE)});
  EXPECT_EQ(t.run("T.TXT NONE"), 11) << t.out();
  EXPECT_FALSE(t.machine().exists("NONE.DBF"));
  // Nor is there anything to append to a database that has its fields.
  const std::string before = t.machine().read_file("OUT.DBF");
  // The database has fields this time, yet the answer is the same code 11, and it comes before the
  // old file is renamed.
  EXPECT_EQ(t.run("T.TXT OUT/A"), 11) << t.out();
  EXPECT_EQ(t.machine().read_file("OUT.DBF"), before);
  EXPECT_FALSE(t.machine().exists("OUT.BAK"));
}

// ---------------------------------------------------------------------------
// Bad input

// The names A1 .. Z1, A2 .. of a table without header.
std::string generated_name(int index) {
  // Follows the order in which make_field_name tries its suffixes, the letter moving faster than
  // the digit: index 0 is A1, 25 is Z1, 26 is A2 and 127 is X5. It holds as long as the columns
  // have no header text.
  return std::string(1, static_cast<char>('A' + index % 26)) + std::to_string(index / 26 + 1);
}

// One column more than the 128 fields the new database gets. The question still names the true
// number, 129, so the walk over the row has to count past the last field. With Y the last column
// is dropped from both records; otherwise no database is made.
TEST(TbldbfBadInputTest, ATableOf129Columns) {
  const Widths w(129, 2);
  const std::vector<std::string> cells(129, "ab");
  for (const char* keys : {"", "Y"}) {
    SCOPED_TRACE(keys);
    Tbldbf t(keys);
    t.write_text("T.TXT", {row(w, cells), row(w, cells)});
    EXPECT_EQ(t.run("T.TXT OUT"), keys[0] == 'Y' ? 0 : 14) << t.out();
    EXPECT_NE(t.out().find("表格列数=129，与字段个数不等!  请选择是否继续? (Y/*) "),
              std::string::npos)
        << t.out();
    if (keys[0] != 'Y') {
      EXPECT_FALSE(t.machine().exists("OUT.DBF"));
      continue;
    }
    ExpectedTable expected;
    for (int i = 0; i < 128; ++i) expected.fields.push_back({generated_name(i), 'C', 2, 0});
    expected.records.assign(2, std::vector<std::string>(128, "ab"));
    expect_dbfread_reads(t.host_path("OUT.DBF"), expected);
  }
}

TEST(TbldbfBadInputTest, LinesOf1500Bytes) {
  // A long line outside the table is read in pieces and passed over; a
  // table row with a long comment after its border converts.
  Lines lines = people_table();
  // Inserting the long line moves the table down by one, so lines[5] is now the row of 张三. With
  // its comment that row has 18 + 1480 + 7 = 1505 bytes, but its borders all lie within the first
  // 18.
  lines.insert(lines.begin(), std::string(1500, 'x'));
  lines[5] += std::string(1480, ' ') + "comment";
  Tbldbf t;
  t.write_text("T.TXT", lines);
  EXPECT_EQ(t.run("T.TXT OUT"), 0) << t.out();
  expect_dbfread_reads(t.host_path("OUT.DBF"), PEOPLE_DBF);

  // A row whose cells run past the reader's 1497 bytes is cut in two.
  lines = people_table();
  // In the fresh table lines[5] is the row of 李四. It takes 2 + 8 + 2 + 1490 + 2 = 1504 bytes, so
  // its right border falls into the second piece and the row counts as irregular. 张三 before it
  // stays converted.
  lines[5] = row({8, 1490}, {"李四", "31"});
  t.write_text("T.TXT", lines);
  EXPECT_EQ(t.run("T.TXT OUT/D"), 15) << t.out();
  expect_dbfread_reads(t.host_path("OUT.DBF"), {PEOPLE_DBF.fields, {{"张三", "20"}}});
}

// A column of 256 bytes is too wide for a field. A plain run can only refuse it; with /X and /Q
// the fourth answer, the width of the second field, decides. Enter keeps 256 and ends with the
// same code 6, while 200 is accepted and the table is converted.
TEST(TbldbfBadInputTest, ACellWiderThanAFieldCanBe) {
  const Widths w = {4, 256};
  const struct {
    const char* tail;
    const char* keys;
    int code;
  } cases[] = {
      {"T.TXT OUT", "", 6},
      {"T.TXT/X OUT/Q",
       "\r\r"
       "\r\r",
       6},  // the width of the cell is kept
      {"T.TXT/X OUT/Q",
       "\r\r"
       "\r200\r",
       0},  // a width that a field can have
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.tail) + " " + c.keys);
    Tbldbf t(c.keys);
    t.write_text("T.TXT", {row(w, {"ab", "long"}), row(w, {"cd", "longer"})});
    EXPECT_EQ(t.run(c.tail), c.code) << t.out();
    if (c.code == 6) {
      EXPECT_NE(t.out().find("表格列宽=256，与字段宽度相差太大!"), std::string::npos) << t.out();
      EXPECT_FALSE(t.machine().exists("OUT.DBF"));
    } else {
      // Without rules between them, /X makes both lines one record.
      expect_dbfread_reads(t.host_path("OUT.DBF"),
                           {{{"A1", 'C', 4, 0}, {"B1", 'C', 200, 0}}, {{"abcd", "longlonger"}}});
    }
  }
}

// Stores the value low byte first, as le16 reads it: 14 becomes 0E 00. The bytes are taken by
// value, so the caller's good file stays intact for the next case. Both at and at + 1 must lie
// inside the string.
std::string with16(std::string bytes, size_t at, uint16_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>(value >> 8);
  return bytes;
}

TEST(TbldbfBadInputTest, AnExistingHeaderThatDoesNotAddUp) {
  Tbldbf t;
  t.write_text("T.TXT", people_table());
  ASSERT_EQ(t.run("T.TXT OUT"), 0);
  const std::string good = t.machine().read_file("OUT.DBF");
  ASSERT_EQ(good.size(), 97u + 3 * 13);
  // Each case breaks one thing in a file of 136 bytes. Records are 13 long, not 14; a header
  // length of 40 ends inside the first descriptor and 5000 lies past the file; 4 records would
  // need 97 + 52 = 149 bytes. The cuts at 80, 96 and 16 fall within the second descriptor, just
  // before the byte that ends the descriptors, and halfway through the 32-byte file header.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"a record length that is not the widths", with16(good, 10, 14)},
      {"a header length inside the descriptors", with16(good, 8, 40)},
      {"a header length past the end", with16(good, 8, 5000)},
      {"a count of more records than the file holds", with16(good, 4, 4)},
      {"descriptors cut short", good.substr(0, 80)},
      {"descriptors without their end", good.substr(0, 96)},
      {"a file header cut short", good.substr(0, 16)},
  };
  for (const auto& c : cases) {
    for (const char* choice : {"/A", "/R"}) {
      SCOPED_TRACE(std::string(c.what) + " " + choice);
      // Written again for each choice, so the second run does not depend on what the first one
      // left. A damaged file must come out unchanged and without a backup, as its contents might
      // still be wanted.
      t.machine().write_file("OUT.DBF", c.bytes);
      EXPECT_EQ(t.run(std::string("T.TXT OUT") + choice), 3) << t.out();
      EXPECT_NE(t.out().find("返回 3: 数据库文件头不正确"), std::string::npos);
      EXPECT_EQ(t.machine().read_file("OUT.DBF"), c.bytes);
      EXPECT_FALSE(t.machine().exists("OUT.BAK"));
    }
  }
}

TEST(TbldbfBadInputTest, AReadOnlyDrive) {
  qivo_test::Options options;
  options.drives = {{'D', pc::DriveKind::cdrom}};
  Tbldbf t("", options);
  t.write_text("T.TXT", people_table(), 'D');
  EXPECT_EQ(t.run("D:T.TXT D:NEW"), 13) << t.out();
  EXPECT_NE(t.out().find("返回13: 不能建立数据库文件"), std::string::npos);
  EXPECT_FALSE(t.machine().exists("NEW.DBF", 'D'));

  // An existing database there stays as it is, whatever the choice.
  t.write_text("T.TXT", people_table());
  ASSERT_EQ(t.run("T.TXT OUT"), 0);
  const std::string original = t.machine().read_file("OUT.DBF");
  t.machine().write_file("OUT.DBF", original, 'D');
  for (const char* choice : {"/A", "/R", "/D"}) {
    SCOPED_TRACE(choice);
    t.machine().clear_output();
    EXPECT_EQ(t.run(std::string("D:T.TXT D:OUT") + choice), 13) << t.out();
    EXPECT_EQ(t.machine().read_file("OUT.DBF", 'D'), original);
    EXPECT_FALSE(t.machine().exists("OUT.BAK", 'D'));
    // Nothing was renamed or added, and nothing says so.
    EXPECT_EQ(t.out().find("改名为"), std::string::npos) << t.out();
    EXPECT_EQ(t.out().find("记录添加"), std::string::npos) << t.out();
  }
}

// A directory of the database's name: the run ends before any record is
// reported added (it reported them all and failed at the end).
TEST(TbldbfBadInputTest, ADirectoryAsTheDatabaseName) {
  Tbldbf t;
  t.write_text("T.TXT", people_table());
  t.machine().make_dir("OUT.DBF");
  EXPECT_EQ(t.run("T.TXT OUT"), 13) << t.out();
  EXPECT_EQ(t.out().find("记录添加"), std::string::npos) << t.out();
  EXPECT_EQ(t.out().find("改名为"), std::string::npos) << t.out();
  EXPECT_FALSE(t.machine().exists("OUT.$$$"));
}

// A full disk at any point of a run leaves the database exactly as it was
// and no work file: a database cut short has a header that adds up, so
// dBASE would take it for whole, and it must never take the original's
// place (a retry then lost the original, which had become the backup).
TEST(TbldbfBadInputTest, AFullDriveLeavesTheOriginal) {
  // The people database: 136 bytes, a header of 97 and records of 13.
  constexpr uint64_t size = 136, header = 97, record = 13;
  const struct {
    const char* what;
    const char* choice;
    uint64_t limit;
    int code;
    bool backed_up;
  } cases[] = {
      {"no room for the backup", "/D", 50, 13, false},
      {"room for the backup, not for the header", "/R", size + 50, 12, true},
      {"a new database, room for two records and a half", "/D", size + header + 2 * record + 6, 12,
       true},
      {"appending, no room for the work copy", "/A", size + 100, 13, true},
      {"appending, room for one record more", "/A", 2 * size + record + 5, 12, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Tbldbf t;
    t.write_text("T.TXT", people_table());
    ASSERT_EQ(t.run("T.TXT OUT"), 0);
    const std::string original = t.machine().read_file("OUT.DBF");
    ASSERT_EQ(original.size(), size);
    t.machine().host_faults().disk_full_after(c.limit, t.machine().host_dir('C'));
    const int code = t.run(std::string("T.TXT OUT") + c.choice);
    t.machine().host_faults().clear();
    EXPECT_EQ(code, c.code) << t.out();
    EXPECT_FALSE(t.machine().exists("OUT.$$$")) << "no work file is left";
    EXPECT_FALSE(t.machine().exists("OUT.BA$")) << "no copy of the backup is left";
    EXPECT_EQ(t.machine().read_file("OUT.DBF"), original) << "the original keeps its name";
    EXPECT_EQ(t.machine().exists("OUT.BAK"), c.backed_up);
    if (c.backed_up) {
      EXPECT_EQ(t.machine().read_file("OUT.BAK"), original);
    }
    const bool said_renamed = t.out().find("改名为") != std::string::npos;
    EXPECT_EQ(said_renamed, c.backed_up) << "the backup is named only when it was made";

    // The retry with room to spare keeps the original as the backup.
    ASSERT_EQ(t.run(std::string("T.TXT OUT") + c.choice), 0) << t.out();
    EXPECT_EQ(t.machine().read_file("OUT.BAK"), original);
    ExpectedTable expected = PEOPLE_DBF;
    if (std::string(c.choice) == "/A") {
      expected.records.insert(expected.records.end(), PEOPLE_DBF.records.begin(),
                              PEOPLE_DBF.records.end());
    }
    expect_dbfread_reads(t.host_path("OUT.DBF"), expected);
  }
}

// A run killed half way through its records (the host process gone, as by a
// power cut) leaves the original database as it was; the next run then makes
// the database and keeps the original as the backup.
TEST(TbldbfBadInputTest, AKilledRunLeavesTheOriginal) {
  Tbldbf t;
  t.write_text("T.TXT", people_table());
  ASSERT_EQ(t.run("T.TXT OUT"), 0);
  const std::string original = t.machine().read_file("OUT.DBF");
  Lines big = {top(PEOPLE), row(PEOPLE, {"姓名", "年龄"}), middle(PEOPLE)};
  big.insert(big.end(), 3000000, row(PEOPLE, {"张三", "20"}));
  big.push_back(bottom(PEOPLE));
  t.write_text("BIG.TXT", big);

  for (const char* choice : {"/D", "/R", "/A"}) {
    SCOPED_TRACE(choice);
    // Kill it once it has written some records under the work name.
    const qivo_test::KilledRun run = qivo_test::kill_qivo_when_grown(
        QIVO_BINARY_DIR "/bin/qivo", t.machine().host_dir('C'),
        {"tbldbf", "BIG.TXT", std::string("OUT") + choice}, "OUT.$$$", 100000, 1000);
    ASSERT_TRUE(run.reached) << "the run never reached its records";
    ASSERT_TRUE(run.killed) << "the run ended before it was killed";
    EXPECT_EQ(t.machine().read_file("OUT.DBF"), original) << "the original is untouched";

    ASSERT_EQ(t.run(std::string("T.TXT OUT") + choice), 0) << t.out();
    EXPECT_EQ(t.machine().read_file("OUT.BAK"), original) << "the retry keeps the original";
    EXPECT_FALSE(t.machine().exists("OUT.$$$"));
    ExpectedTable expected = PEOPLE_DBF;
    if (std::string(choice) == "/A") {
      expected.records.insert(expected.records.end(), PEOPLE_DBF.records.begin(),
                              PEOPLE_DBF.records.end());
    }
    expect_dbfread_reads(t.host_path("OUT.DBF"), expected);
    // The next case starts from the original again.
    t.machine().write_file("OUT.DBF", original);
  }
}

// A table saved as UTF-8 by a modern editor: the run goes on as before, and
// standard error says once what the file likely is and how to convert it.
TEST(TbldbfBadInputTest, AUtf8TableIsNamedOnStandardError) {
  Tbldbf t;
  std::string utf8;
  // The lines are joined without pc::gb and written by write_file, since write_text would turn
  // them into GB2312. The exit code is left open here; comparing the whole of standard error also
  // catches a warning that comes twice.
  for (const std::string& line : people_table()) utf8 += line + "\r\n";
  t.machine().write_file("U.TXT", utf8);
  t.run("U.TXT OUT");
  EXPECT_EQ(pc::utf8(t.machine().err()),
            "警告: 文件 U.TXT 第 1 行起不是GB2312文字, 可能是UTF-8编码; 转换: "
            "iconv -f UTF-8 -t GB2312 U.TXT > 新文件名\r\n");

  Tbldbf g;
  g.write_text("T.TXT", people_table());
  ASSERT_EQ(g.run("T.TXT OUT"), 0);
  EXPECT_EQ(g.machine().err(), "") << "a GB2312 table gets no warning";
}

TEST(TbldbfBadInputTest, MoreRecordsThanSixteenBitsCount) {
  // 70000 is past 65535. A count kept in 16 bits would show 70000 - 65536 = 4464, and the size
  // check would still pass if just the header were wrong, so both are compared. The file comes to
  // 97 + 910000 bytes.
  constexpr uint32_t rows = 70000;
  Lines lines = {top(PEOPLE), row(PEOPLE, {"姓名", "年龄"}), middle(PEOPLE)};
  lines.insert(lines.end(), rows, row(PEOPLE, {"张三", "20"}));
  lines.push_back(bottom(PEOPLE));
  Tbldbf t;
  t.write_text("T.TXT", lines);
  EXPECT_EQ(t.run("T.TXT OUT"), 0);
  const std::string dbf = t.machine().read_file("OUT.DBF");
  EXPECT_EQ(le32(dbf, 4), rows) << "the count takes all 32 bits of its place";
  EXPECT_EQ(dbf.size(), 97u + rows * 13);
  ExpectedTable expected = {PEOPLE_DBF.fields, {}};
  expected.records.assign(rows, {"张三", "20"});
  expect_dbfread_reads(t.host_path("OUT.DBF"), expected);
}

// Texts pieced together from table parts at random: whatever the run ends
// with, it is one of the exit codes, and a database left behind holds
// exactly the records its header counts.
TEST(TbldbfBadInputTest, RandomTablesKeepTheirDatabasesWhole) {
  // The fixed seed repeats the same numbers on each run, so a failing round can be found again.
  // Adding or removing a call of `pick` shifts the choices of everything after it.
  std::mt19937 random(1995);
  const auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
  const std::vector<Widths> layouts = {{4, 4}, {6, 2, 8}, {2}, {8, 4}, {10, 10, 2, 2}};
  const std::vector<std::string> cells = {"", "a", "张三", "12.5", "19650312", "x y", "一二三四五"};
  const std::vector<std::string> text_options = {"", "/H", "/X", "/K", "/B=3", "/E=12", "/H/K"};
  const std::vector<std::string> database_options = {"/D", "/A", "/R", "/D/Q", "/A/Q"};
  // The codes 1, 7, 8 and 9 are missing on purpose: they stand for mistakes in the arguments, and
  // the tails below have two names, an existing text and at most one bound. Seeing one of them
  // would be a failure.
  const std::set<int> codes = {0, 2, 3, 4, 6, 11, 12, 13, 14, 15};
  // Answers to the questions: go on, keep the default, a type, decimals.
  const std::vector<std::string> key_tokens = {"Y", "Y", "\r", "N", "4\r", "D"};
  for (int round = 0; round < 300; ++round) {
    // A machine per round: every run of a program in one machine costs it
    // entries of its file table.
    std::string keys;
    // Twelve answers chosen blindly; Y is listed twice and so comes up in a third of the picks,
    // which lets more runs go on past their questions. They need not match what is asked.
    for (int k = 0; k < 12; ++k) keys += key_tokens[pick(key_tokens.size())];
    Tbldbf t(keys);
    Lines lines;
    const Widths& w = layouts[pick(layouts.size())];
    for (size_t n = 3 + pick(25); n > 0; --n) {
      // Rows of the table's own layout take 31 of the 40 numbers, so long stretches of data occur.
      // A rule, a marker, a long line or a row of another layout breaks in now and then, at any
      // place.
      switch (pick(40)) {
        case 0:
          lines.push_back(top(w));
          break;
        case 1:
          lines.push_back(bottom(w));
          break;
        case 2:
        case 3:
        case 4:
          lines.push_back(middle(w));
          break;
        case 5:
          lines.push_back("^@TBLDBF");
          break;
        case 6:
          lines.push_back(row(w, {"b"}) + (pick(2) ? "^@TBLDBF" : "^@ENDDBF"));
          break;
        case 7:
          // Up to 1599 bytes, so some of these lines exceed the 1497 the reader takes at once.
          lines.push_back(std::string(pick(1600), pick(2) ? ' ' : 'x'));
          break;
        case 8:
          lines.push_back(row(layouts[pick(layouts.size())], {cells[pick(cells.size())]}));
          break;
        default: {
          std::vector<std::string> texts;
          for (const int width : w) {
            const std::string& cell = cells[pick(cells.size())];
            // Most cells fit their columns; a few stretch their row.
            texts.push_back(
                pc::gb(cell).size() <= static_cast<size_t>(width) || pick(20) == 0 ? cell : "");
          }
          lines.push_back(row(w, texts));
        }
      }
    }
    t.write_text("T.TXT", lines);
    // In about half of the rounds OUT.DBF exists beforehand with three records, so /A and /R have
    // something to work on. In the others each choice has to make a new database.
    if (pick(2)) {  // a database to append to or refresh
      t.write_text("P.TXT", people_table());
      ASSERT_EQ(t.run("P.TXT OUT"), 0);
    }
    const std::string tail = "T.TXT" + text_options[pick(text_options.size())] + " OUT" +
                             database_options[pick(database_options.size())];
    SCOPED_TRACE(tail);
    const int code = t.run(tail);
    EXPECT_TRUE(codes.count(code)) << code << "\n" << t.out();
    if (!t.machine().exists("OUT.DBF")) continue;
    const std::string dbf = t.machine().read_file("OUT.DBF");
    // The header fields are read next, so a file without the full 32 bytes has to stop the test
    // here.
    ASSERT_GE(dbf.size(), 32u);
    // Holds whatever the exit code was, also for a database that a refused run left alone: header
    // length plus count times record length, with nothing missing and nothing over. The product is
    // formed in size_t so that it does not wrap at 32 bits where size_t is wider.
    EXPECT_EQ(dbf.size(), le16(dbf, 8) + size_t{le32(dbf, 4)} * le16(dbf, 10)) << t.out();
  }
}

}  // namespace
}  // namespace tbldbf_test
