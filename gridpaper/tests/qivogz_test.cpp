// QIVOGZ in a machine of its own: the sample file and QIVOGZ.TMP byte for
// byte where the layout rules say so, read back by the document and table
// readers of common/.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/document.h"
#include "common/tableline.h"
#include "common/textline.h"
#include "gridpaper/qivogz.h"
#include "pc/dos/dos.h"
#include "pc/dos/stream.h"
#include "pc/machine/charset.h"
#include "tests/harness/harness.h"

namespace gridpaper {
namespace {

using qivo_test::gb;

// Splits at a hard (0D 0A) or soft (8D 8A) line end and drops the end itself. Whatever follows the
// last line end is not returned, so a closing 1A never counts as a line.
std::vector<std::string> lines_of(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Testing i + 1 against the size keeps the look at the second byte in range, and also makes an
  // empty string give no lines.
  for (size_t i = 0; i + 1 < bytes.size(); ++i) {
    if ((bytes[i] == '\r' || bytes[i] == '\x8D') &&
        (bytes[i + 1] == '\n' || bytes[i + 1] == '\x8A')) {
      lines.push_back(bytes.substr(start, i - start));
      start = i + 2;
      // Steps over the second byte of the line end; the loop's own increment steps over the first.
      ++i;
    }
  }
  return lines;
}

int count_of(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A framed page has one line with this corner, so counting the corners in QIVOGZ.TMP counts the
// pages.
const std::string TOP_FRAME = "\xA9\xB3";     // ┏
const std::string BOTTOM_FRAME = "\xA9\xBB";  // ┗

class QivoGzTest : public ::testing::Test {
 protected:
  // gtest builds a new fixture for each test, so files and output of one test are not there in the
  // next.
  QivoGzTest() { tm.add_programs(register_qivogz); }
  int qivogz(const std::string& tail) { return tm.run_program("QIVOGZ.EXE", " " + tail); }
  std::string tmp() { return tm.read_file("QIVOGZ.TMP"); }
  qivo_test::TestMachine tm;
};

TEST_F(QivoGzTest, WithoutArgumentsShowsUsageAndEndsWithOne) {
  EXPECT_EQ(qivogz(""), 1);
  EXPECT_NE(tm.out().find(gb("用法: QIVOGZ 原稿文件名 [起始页号] [每页行数] [每行字数] [NOZY]")),
            std::string::npos);
  EXPECT_FALSE(tm.exists("QIVOGZ.TMP"));
}

TEST_F(QivoGzTest, GivenItsOwnOutputItEndsWithNineAndWritesNothing) {
  // The old content is a marker: had the run created the file anew, "old" would be gone.
  tm.write_file("QIVOGZ.TMP", "old");
  EXPECT_EQ(qivogz("c:\\qivogz.tmp"), 9);
  EXPECT_EQ(tm.read_file("QIVOGZ.TMP"), "old");
  EXPECT_FALSE(tm.exists("QIVOGZ.GZX"));
}

TEST_F(QivoGzTest, AMissingSourceGivesOneBlankSheet) {
  ASSERT_EQ(qivogz("NONE.TXT"), 0);
  EXPECT_EQ(tm.out(),
            gb(" ☆☆ 给定文件不存在\r\n ☆☆ 已经产生稿纸格式文件 QIVOGZ.TMP 于当前目录中\r\n"));
  const std::vector<std::string> lines = lines_of(tmp());
  // The note line, the top frame, three lines for each of the 20 rows, the bottom frame and the
  // footer: 64 lines.
  ASSERT_EQ(lines.size(), 1u + 1 + 20 * 3 + 1 + 1);
  EXPECT_EQ(lines[0], gb("^@本文件是稿纸打印过程中的临时文件，只供浏览和打印，修改无效"));
  EXPECT_EQ(count_of(tmp(), TOP_FRAME), 1);
  // The footer leaves the page numbers blank and breaks no page.
  const std::string& footer = lines.back();
  EXPECT_NE(footer.find(gb("20×20＝400字")), std::string::npos);
  EXPECT_NE(footer.find(gb("共     页   第     页")), std::string::npos);
  EXPECT_EQ(footer.find("^^"), std::string::npos);
  EXPECT_FALSE(tm.exists("NONE.GZX"));
}

// With the default 20 characters to a row, 45 split into 20, 20 and 5. A row that the paragraph
// runs on from ends with 8D 8A, and CR LF stands only where the paragraph itself ends.
TEST_F(QivoGzTest, AParagraphOf45CharactersFillsThreeRowsTheFirstTwoSoft) {
  std::string paragraph;
  for (int i = 0; i < 45; ++i) paragraph += gb("字");
  tm.write_file("ESSAY.TXT", paragraph + "\r\n");
  ASSERT_EQ(qivogz("ESSAY.TXT"), 0);
  std::string twenty, five;
  for (int i = 0; i < 20; ++i) twenty += gb("字");
  for (int i = 0; i < 5; ++i) five += gb("字");
  EXPECT_EQ(tm.read_file("ESSAY.GZX"),
            twenty + "\x8D\x8A" + twenty + "\x8D\x8A" + five + "\r\n\x1A");
  EXPECT_NE(tm.out().find(gb(" ☆☆ 并产生稿纸小样文件 ESSAY.GZX")), std::string::npos);
}

// The two blanks after the soft line end are the indent of a continued line. They must vanish with
// it, or the sample would show a gap inside the sentence.
TEST_F(QivoGzTest, ASoftLineEndContinuesTheRow) {
  tm.write_file("A.TXT", gb("春眠") + "\x8D\x8A" + "  " + gb("不觉晓") + "\r\n");
  ASSERT_EQ(qivogz("A.TXT"), 0);
  EXPECT_EQ(tm.read_file("A.GZX"), gb("春眠不觉晓") + "\r\n\x1A");
}

TEST_F(QivoGzTest, ACentredLineOfSixCharactersGetsSevenBlankCells) {
  tm.write_file("T.TXT", "\x94\x9D" + gb("静夜思李白") + gb("作") + "\r\n");
  ASSERT_EQ(qivogz("T.TXT"), 0);
  // Of 20 cells 6 are used; half of the other 14 go in front, and 7 blank cells of two bytes each
  // make 14 spaces.
  EXPECT_EQ(tm.read_file("T.GZX"), std::string(14, ' ') + gb("静夜思李白作") + "\r\n\x1A");
}

TEST_F(QivoGzTest, APageBreakStartsTheNextTextOnANewPageWithEmptyRowsBetween) {
  tm.write_file("B.TXT", gb("一") + "^^\r\n" + gb("二") + "\r\n");
  // Start page 0, six rows to a page, twelve characters to a row. With 0 the pages count from 1
  // and the footer still gives the total, unlike the start page 3 further down.
  ASSERT_EQ(qivogz("B.TXT 0 6 12"), 0);
  std::string expected = gb("一") + "\r\n";
  // The first text takes row 1 of 6, so five empty rows fill its page before the second text.
  for (int i = 0; i < 5; ++i) expected += "\r\n";
  expected += gb("二") + "\r\n\x1A";
  EXPECT_EQ(tm.read_file("B.GZX"), expected);
  EXPECT_EQ(count_of(tmp(), TOP_FRAME), 2);
  EXPECT_NE(tmp().find(gb("共 2 页   第 2 页")), std::string::npos);
}

TEST_F(QivoGzTest, ATableLeavesNoTrace) {
  tm.write_file("T.TXT", gb("前\r\n┌──┐\r\n│表格│\r\n└──┘\r\n后\r\n"));
  ASSERT_EQ(qivogz("T.TXT"), 0);
  EXPECT_EQ(tm.read_file("T.GZX"), gb("前\r\n后\r\n") + "\x1A");
  // The word stands only in the table, not in the note line or the footer, so finding it would
  // mean that a table row reached the grid.
  EXPECT_EQ(tmp().find(gb("表")), std::string::npos);
}

TEST_F(QivoGzTest, WithAPageHeaderThePagesHaveNoFooterAndEndWithAPageBreak) {
  std::string text = "^@%" + gb("我的作文") + "\r\n";
  // Thirty paragraphs of one row each need two pages of 20 rows.
  for (int i = 0; i < 30; ++i) text += gb("行") + "\r\n";
  tm.write_file("H.TXT", text);
  ASSERT_EQ(qivogz("H.TXT"), 0);
  const std::vector<std::string> lines = lines_of(tmp());
  int pages = 0;
  for (const std::string& line : lines) {
    if (line.rfind(BOTTOM_FRAME, 0) == 0) {
      ++pages;
      // With no footer to carry it, the page break ^^ comes straight after the closing code of the
      // bottom frame.
      EXPECT_EQ(line.substr(line.size() - 4), "\x88\x83^^");
    }
    EXPECT_EQ(line.find(gb("稿纸规格")), std::string::npos);
  }
  EXPECT_EQ(pages, 2);
  // The header line: 4 x (20 + 1) bytes wide, with the page number and size.
  const std::string header =
      "  \x88\xFD" + gb("我的作文") + std::string(56, ' ') + gb("第 1 页 20×20=400") + "\x88\x83";
  // Without the two format codes the width is 2 blanks + 8 bytes of title + 56 blanks + 18 bytes
  // of page number and size = 84.
  EXPECT_EQ(lines[1], header);
}

TEST_F(QivoGzTest, WithoutTheFrameTheRowsUseTheTeesAndTheFooterShiftsLeft) {
  tm.write_file("F.TXT", gb("框") + "\r\n");
  ASSERT_EQ(qivogz("F.TXT 3 6 12 NOZY"), 0);
  const std::vector<std::string> lines = lines_of(tmp());
  EXPECT_EQ(lines[2].substr(0, 2), "\xA9\xC4");  // ┠
  EXPECT_EQ(lines[3].substr(0, 6), "\x92\x8A\x99\xBB\xA9\xA7");
  // A start page hides the total.
  EXPECT_EQ(lines.back().find(gb("共")), std::string::npos);
  EXPECT_NE(lines.back().find(gb("第 3 页^^")), std::string::npos);
}

// QIVOGZ.TMP is a document: every code is one the suite knows, the grid's
// lines are table lines, and its text lines hold the cells.
TEST_F(QivoGzTest, TheOutputReadsBackAsADocumentWithAWellFormedGrid) {
  // Mixes format codes, half-width text, a soft end on a line of its own, a ^@ remark and a ^@$
  // footer text, so that one small page takes in many kinds of input.
  tm.write_file("D.TXT", "\x91\x81" + gb("中文") + " Latin text, 123 \x94\x80" + gb("空心") +
                             "\x94\x81\r\n\x8D\x8A^@note\r\n^@$" + gb("页脚") + "\r\nAB\r\n");
  ASSERT_EQ(qivogz("D.TXT 0 6 12"), 0);
  // Read as the suite reads documents: header check, then line by line.
  std::vector<std::string> lines;
  {
    std::unique_ptr<pc::Stream> in = pc::Stream::open(tm.machine().dos(), "C:\\QIVOGZ.TMP", "rb");
    ASSERT_TRUE(in);
    const int version = qivo::skip_document_header(*in);
    EXPECT_EQ(version, 0);
    char buffer[qivo::LINE_BUFFER_SIZE];
    while (qivo::read_document_line(buffer, *in, qivo::old_code_class(version)) !=
           qivo::LINE_AT_EOF) {
      lines.emplace_back(buffer);
    }
  }
  // The reader and lines_of() must split at the same places; the loop above also drops the piece
  // it gets at the end of the file.
  EXPECT_EQ(lines, lines_of(tmp()));
  int table_lines = 0;
  for (const std::string& line : lines) {
    // Moves by whole characters, so the second byte of a two-byte unit is never taken for the lead
    // of a format code.
    for (size_t i = 0; i + 1 < line.size();
         i += pc::gb_unit_length(static_cast<uint8_t>(line[i]))) {
      const auto lead = static_cast<unsigned char>(line[i]);
      if (!qivo::is_format_code_lead(lead)) continue;
      EXPECT_TRUE(lead == 0x88 || (lead >= 0x91 && lead <= 0x99) || lead == 0x9B)
          << std::hex << int(lead);
      // Every size code is one of the size tables.
      if (lead == qivo::CODE_SIZE) {
        EXPECT_TRUE(qivo::char_size_of_code(lead, static_cast<uint8_t>(line[i + 1])));
      }
    }
    int columns = 0;
    if (qivo::is_table_line_kind(qivo::classify_table_line(line.c_str(), columns))) ++table_lines;
  }
  // Per page the two frame lines and three lines for each of the six rows.
  EXPECT_EQ(table_lines, 2 + 6 * 3);
  EXPECT_NE(tmp().find("^@note\r\n"), std::string::npos);
  EXPECT_NE(lines.back().find(gb("页脚")), std::string::npos);
}

TEST_F(QivoGzTest, ALongDocumentAndBinaryInputEndNormally) {
  std::string text;
  for (int i = 0; i < 30000; ++i) text += gb("长文") + "\r\n";
  tm.write_file("LONG.TXT", text);
  ASSERT_EQ(qivogz("LONG.TXT"), 0);
  // 30000 rows at 20 to a page.
  EXPECT_EQ(count_of(tmp(), TOP_FRAME), 1500);
  EXPECT_NE(tmp().find(gb("共 1500 页   第 1500 页")), std::string::npos);

  std::string binary;
  // 251 is prime and does not divide 7919, so each stretch of 251 bytes holds every value from 0
  // to 250 once, control bytes and 1A among them.
  for (int i = 0; i < 20000; ++i) binary += static_cast<char>((i * 7919) % 251);
  tm.write_file("BIN.DAT", binary);
  // Drops the first run's messages, so the text looked for below can only come from the binary
  // input.
  tm.clear_output();
  ASSERT_EQ(qivogz("BIN.DAT"), 0);
  EXPECT_NE(tm.out().find(gb("行含有非文本字符，已略去")), std::string::npos);
  EXPECT_TRUE(tm.exists("BIN.GZX"));
}

TEST_F(QivoGzTest, ADocumentHeaderIsNotReadAsText) {
  std::string header(1024, '\0');
  header[0] = 0x03;
  header[1] = static_cast<char>(0xFF);
  // Readable letters inside the header: if the 1024 bytes were taken as text, they would turn up
  // in the sample.
  header.replace(2, 8, "ABCDEFGH");
  tm.write_file("OLD.TXT", header + gb("旧文") + "\r\n");
  ASSERT_EQ(qivogz("OLD.TXT"), 0);
  EXPECT_EQ(tm.read_file("OLD.GZX"), gb("旧文") + "\r\n\x1A");
}

// The sample's name is the source's with the extension GZX, here the source itself. The run has to
// stop before creating it, since creating it would empty the source.
TEST_F(QivoGzTest, ASampleNameThatIsTheSourceLeavesTheSourceAlone) {
  tm.write_file("X.GZX", gb("原文") + "\r\n");
  EXPECT_EQ(qivogz("X.GZX"), 4);
  EXPECT_EQ(tm.read_file("X.GZX"), gb("原文") + "\r\n");
}

// Files that cannot be created end the run with their exit code; the source
// is never touched.
TEST(QivoGzFiles, ASampleOrTmpThatCannotBeCreatedEndsWithFourOrThree) {
  qivo_test::Options options;
  options.drives = {{'D', pc::DriveKind::cdrom}};
  qivo_test::TestMachine tm(options);
  tm.add_programs(register_qivogz);
  tm.write_file("CD.TXT", gb("光盘") + "\r\n", 'D');
  tm.write_file("HD.TXT", gb("硬盘") + "\r\n", 'C');

  // The sample goes beside its source, here on a CD-ROM drive. It is created before QIVOGZ.TMP,
  // which is why no QIVOGZ.TMP exists after this failure.
  EXPECT_EQ(tm.run_program("QIVOGZ.EXE", " D:\\CD.TXT"), 4);
  EXPECT_NE(tm.out().find(gb("无法创建小样文件.GZX")), std::string::npos);
  EXPECT_FALSE(tm.exists("QIVOGZ.TMP"));

  tm.clear_output();
  tm.machine().dos().set_current_drive(3);  // D:
  // Drives count from 0 for A:. If the change had not taken effect, QIVOGZ.TMP would land on C:
  // and the next run would test nothing.
  ASSERT_EQ(tm.machine().dos().current_drive(), 3);
  EXPECT_EQ(tm.run_program("QIVOGZ.EXE", " C:\\HD.TXT"), 3);
  EXPECT_NE(tm.out().find(gb("当前目录下无法创建QIVOGZ.TMP")), std::string::npos);
  // QIVOGZ.TMP belongs to the current directory and fails there, but by then the sample beside the
  // source on C: is complete and stays.
  EXPECT_EQ(tm.read_file("HD.GZX"), gb("硬盘") + "\r\n\x1A");
  EXPECT_EQ(tm.read_file("HD.TXT"), gb("硬盘") + "\r\n");
}

}  // namespace
}  // namespace gridpaper
