/*
 * Checks the parsers for options, paper lines and merge rows, then the escape sequences built for
 * two printer types and the status messages, by calling the functions directly on small inputs.
 * Chinese text goes through gb first, because merge fields are measured in bytes, two to a Chinese
 * character. The command test appends many calls to one record per printer type, so its expected
 * string depends on the order of those calls.
 */
#include <gtest/gtest.h>

#include "pclprint/options.h"
#include "pclprint/pcl_commands.h"
#include "pclprint/printer_port.h"
#include "pclprint/tests/qivopcl_fixture.h"
#include "tests/harness/harness.h"

namespace qivopcl {
namespace {

using qivo_test::gb;

TEST(QivopclOptions, DefaultsRangesAndCase) {
  // The member pointer lets one table check different int fields; a row says nothing about the
  // fields it does not name.
  struct Case {
    const char* argument;
    int PrintOptions::*field;
    int expected;
  };
  // Rows stand on both sides of a limit: LM=500 is kept while 501 gives 0. TC and SP both reach
  // start_page, and a smaller value that follows does not replace the first: 5 stays over 3, and 7
  // over 5.
  const Case cases[] = {
      {"DOC.TXT", &PrintOptions::printer_type, PRINTER_HP},
      {"DOC.TXT/PRN=1", &PrintOptions::printer_type, PRINTER_HP},
      {"DOC.TXT/PRN=5", &PrintOptions::printer_type, PRINTER_LX6B},
      {"DOC.TXT/PRN=0", &PrintOptions::printer_type, PRINTER_HP},
      {"DOC.TXT/PRN=6", &PrintOptions::printer_type, PRINTER_HP},
      {"DOC.TXT/PRN=x", &PrintOptions::printer_type, PRINTER_HP},
      {"DOC.TXT/TC=5/SP=3", &PrintOptions::start_page, 5},
      {"DOC.TXT/SP=7/TC=5", &PrintOptions::start_page, 7},
      {"DOC.TXT/NL=10/BL=20", &PrintOptions::begin_line, 20},
      {"DOC.TXT/NL=10/BL=20", &PrintOptions::line_count, 10},
      {"DOC.TXT/LM=501", &PrintOptions::left_margin, 0},
      {"DOC.TXT/LM=500", &PrintOptions::left_margin, 500},
      {"DOC.TXT/DPI=50", &PrintOptions::image_dpi, 300},
      {"DOC.TXT/DPI=600", &PrintOptions::image_dpi, 600},
      {"DOC.TXT/WP=4", &PrintOptions::wait_level, 3},
      {"DOC.TXT/WP=0", &PrintOptions::wait_level, 0},
      {"DOC.TXT/ps=2/np", &PrintOptions::paper_code, 2},
      {"DOC.TXT/CP=9", &PrintOptions::number_position, 0},
      {"DOC.TXT/MM=201", &PrintOptions::middle_margin, 0},
      {"DOC.TXT/NC=99", &PrintOptions::copies, 99},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_print_options(c.argument).*c.field, c.expected) << c.argument;
  }
  EXPECT_TRUE(parse_print_options("DOC.TXT/ps=2/np").no_pause);
  EXPECT_TRUE(parse_print_options("doc.txt/f").to_file);
  EXPECT_FALSE(parse_print_options("DOC.TXT/PS=2").to_file);
  EXPECT_EQ(document_name("DOC.TXT/PS=2/NP"), "DOC.TXT");
}

TEST(QivopclOptions, PaperLine) {
  // The setup string is padded with blanks here, and the parsed setup must come back without them.
  const std::string line = qivopcl_test::paper_line(2, "\x1b&l26A      ", 297, 210, 20, 25, 30, 35);
  EXPECT_FALSE(parse_paper_line(line, 1));
  const auto paper = parse_paper_line(line, 2);
  ASSERT_TRUE(paper);
  EXPECT_EQ(paper->setup, "\x1b&l26A");
  EXPECT_EQ(paper->height, 297);
  EXPECT_EQ(paper->width, 210);
  EXPECT_EQ(paper->top, 20);
  EXPECT_EQ(paper->bottom, 25);
  EXPECT_EQ(paper->left, 30);
  EXPECT_EQ(paper->right, 35);
  // Bytes 0-1 are not looked at; "#2" must stand at 2.
  EXPECT_TRUE(parse_paper_line("xx" + line.substr(2), 2));
  // The marker stands at index 1 here, one short of where it is looked for.
  EXPECT_FALSE(parse_paper_line(" #2   2", 2));
  EXPECT_FALSE(parse_paper_line("", 2));
}

TEST(QivopclOptions, MergeRowAddressAndCells) {
  EXPECT_TRUE(parse_merge_address("1234:abcd"));
  EXPECT_EQ(parse_merge_address("1a2b-0010")->segment, 0x1a2b);
  EXPECT_EQ(parse_merge_address("1a2b-0010")->offset, 0x0010);
  EXPECT_FALSE(parse_merge_address("1A2B:0010"));  // upper case: no merge row
  EXPECT_FALSE(parse_merge_address("1a2b:001"));
  const std::string row = gb("│张三  │北京│  │");
  EXPECT_EQ(merge_cell(row, 1), gb("张三"));
  EXPECT_EQ(merge_cell(row, 2), gb("北京"));
  // A blank cell yields an empty string, while cell 4, past the last border, yields no value at
  // all.
  EXPECT_EQ(merge_cell(row, 3), "");
  EXPECT_FALSE(merge_cell(row, 4));
  // A border followed by a rule character opens no cell.
  EXPECT_EQ(merge_cell(gb("├─┤甲│"), 1), gb("甲"));

  struct FieldCase {
    const char* line;
    const char* expected;
  };
  const FieldCase fields[] = {
      {"Name: ^1    end", "Name: 张三  end"},  // cut to the room, rest kept in place
      {"^2", "北京"},                          // a field at the end takes the whole cell
      {"^9 x", "   x"},                        // a missing cell leaves the room blank
      {"^12345", "     5"},                    // a fifth digit is text
  };
  // The room of a field is the mark plus the blanks after it: "^1" and four blanks make 6 bytes,
  // filled by a 4-byte name and two blanks, so "end" keeps its column.
  for (const FieldCase& f : fields) {
    // The fill works in place, and the text can grow: "^2" turns from two bytes into four.
    char buffer[1501];
    const std::string line = gb(f.line);
    std::snprintf(buffer, sizeof buffer, "%s", line.c_str());
    fill_merge_fields(buffer, sizeof buffer, row);
    EXPECT_EQ(std::string(buffer), gb(f.expected)) << f.line;
  }
}

TEST(QivopclCommands, EscapeSequencesAsBytes) {
  int style = 0;
  PclRecord hp(PRINTER_HP);
  select_size(hp, 24, 24, false);
  select_size(hp, 24, 24, true);
  select_chinese_face(hp, 3, 0);
  select_latin_face(hp, 1, 0);
  select_latin_face(hp, 10, 0);
  select_slant(hp, true, style);
  select_glyph_pattern(hp, 2, 100, style);
  select_glyph_pattern(hp, 2, 200, style);
  select_glyph_pattern(hp, 9, 100, style);
  hp.position(10, 20);
  // The row is still 20, so just the X move is expected for this call.
  hp.position(30, 20);
  EXPECT_EQ(hp.bytes(),
            "\x1b(s1p10V\x1b(s1p5V\x1b(18C\x1b(s0s0b37110T\x1b(Z\x1b(s1s0b16901T"
            "\x1b(18C\x1b(s0s1b37058T\x1b(s1S\x1b*c10G\x1b*v2T\x1b*c2G\x1b*v3T\x1b*v1T"
            "\x1b*p10x20Y\x1b*p30X");

  PclRecord lx(PRINTER_LX4B);
  // Starts the second record from the same style as the first, so that nothing left by the HP
  // calls can reach the LX sequences.
  style = 0;
  select_size(lx, 24, 24, false);
  select_chinese_face(lx, 10, 0);
  select_latin_face(lx, 7, 0);
  select_latin_face(lx, 10, 0);
  select_slant(lx, true, style);
  select_glyph_pattern(lx, 1, 100, style);
  EXPECT_EQ(lx.bytes(),
            "\x1b(s-53v-53H\x1b%1C\x1b(s-0s3b-3T\x1b(s0b4148t1S\x1b%1C\x1b(s0b-1T"
            "\x1b(s-1S\x1b*c30G\x1b(s-289S");
  EXPECT_EQ(units_to_dots(PRINTER_LX6B, 24), 80);
  // At 300 dots per inch, 14 mm make 14 / 25.4 * 300 = 165.35 dots, expected without the fraction.
  EXPECT_EQ(mm_to_dots(PRINTER_HP, 14), 165);
  EXPECT_EQ(latin_width(PRINTER_HP, 0, 'W'), 121);
  EXPECT_EQ(latin_width(PRINTER_LX3A, 9, 'i'), 44);
}

TEST(QivopclPrinterStatus, ChangesAreReportedOnce) {
  EXPECT_EQ(report_status_lines(0x98, 0x90), gb("有I/O错误") + "\r\n");
  EXPECT_EQ(report_status_lines(0x98, 0x98), "");
  EXPECT_EQ(report_status_lines(0x90, 0x00), gb("联机") + "\r\n");
  // The first argument is the new status, the second the previous one. Going from 0x10 to 0x21
  // sets 0x01 and 0x20 and clears 0x10, which gives three messages: timeout, offline, paper out.
  EXPECT_EQ(report_status_lines(0x01 | 0x20, 0x10),
            gb("有超时错误") + "\r\n" + gb("脱机") + "\r\n" + gb("无纸") + "\r\n");
}

}  // namespace
}  // namespace qivopcl
