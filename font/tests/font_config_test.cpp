#include "font/detail/font_config.h"

#include <gtest/gtest.h>

#include <string>

#include "pc/dos/dos.h"
#include "tests/harness/harness.h"

namespace {

using font::FontSettings;

// A row of QIVOFONT.CFG as QIVOFD writes it: a 34-byte value field, the row
// marker and a description, ended by CR LF.
std::string config_row(int row, const std::string& value, const std::string& description = "") {
  // The size is tested first because the unsigned subtraction would wrap for a value over 34
  // bytes; such a value goes in uncut.
  std::string field = value + std::string(value.size() < 34 ? 34 - value.size() : 0, ' ');
  // Two digits with a leading zero, so row 7 gives "07" and the row must stay within 0 to 99.
  char number[3] = {static_cast<char>('0' + row / 10), static_cast<char>('0' + row % 10), 0};
  return field + qivo_test::gb("│第") + number + qivo_test::gb("行│") + description + "\r\n";
}

TEST(FontConfig, FlagLinesTakeTheirFirstLetterInAnyCase) {
  struct Case {
    int line;
    const char* text;
    bool curve_first;
    int vector_fill;
    int curve_fill;
    char cache_mode;
  };
  // Each row lists all four flags, so it also pins the defaults of the lines it does not set:
  // false, 3, automatic and 'A'. A vector fill of 5 or a letter turns into automatic, while any
  // cache letter is just upper-cased, as 'x' to 'X'.
  const Case cases[] = {
      {29, "P       ( P=\n", true, 3, font::FILL_AUTOMATIC, 'A'},
      {29, "p\n", true, 3, font::FILL_AUTOMATIC, 'A'},
      {29, "S\n", false, 3, font::FILL_AUTOMATIC, 'A'},
      {30, "0 x\n", false, 0, font::FILL_AUTOMATIC, 'A'},
      {30, "4\n", false, 4, font::FILL_AUTOMATIC, 'A'},
      {30, "5\n", false, font::FILL_AUTOMATIC, font::FILL_AUTOMATIC, 'A'},
      {30, "a\n", false, font::FILL_AUTOMATIC, font::FILL_AUTOMATIC, 'A'},
      {31, "2 \n", false, 3, 2, 'A'},
      {31, "A\n", false, 3, font::FILL_AUTOMATIC, 'A'},
      {32, "n   cache\n", false, 3, font::FILL_AUTOMATIC, 'N'},
      {32, "x\n", false, 3, font::FILL_AUTOMATIC, 'X'},
  };
  for (const Case& c : cases) {
    // Fresh settings for each case; otherwise the 'P' of the first rows would still be set where
    // later rows expect false.
    FontSettings s;
    font::apply_config_line(s, c.line, c.text);
    SCOPED_TRACE(std::to_string(c.line) + ": " + c.text);
    EXPECT_EQ(s.curve_first, c.curve_first);
    EXPECT_EQ(s.vector_fill, c.vector_fill);
    EXPECT_EQ(s.curve_fill, c.curve_fill);
    EXPECT_EQ(s.cache_mode, c.cache_mode);
  }
}

TEST(FontConfig, UseFlagsCountOnlyTheirFirstCharacter) {
  struct Case {
    const char* line;
    bool on;
  };
  // "10" is on and "01" is off because later digits do not count. A leading blank ends the value
  // before the 1 is reached, so " 1" is off too.
  const Case cases[] = {{"1 ( 0=x 1=y )\n", true}, {"10 \n", true}, {"0\n", false},
                        {"01\n", false},           {"\n", false},   {" 1\n", false}};
  for (const Case& c : cases) {
    FontSettings s;
    font::apply_config_line(s, 24, c.line);
    EXPECT_EQ(font::use_flag_on(s.use_legend), c.on) << c.line;
  }
}

TEST(FontConfig, StringValuesEndAtTheFirstBlankAndKeepTheirCapacity) {
  FontSettings s;
  font::apply_config_line(s, 11, "C:\\Fonts\\hzk16   description\n");
  EXPECT_EQ(s.hzk16_file, "C:\\Fonts\\hzk16");  // case kept
  // A value written right up to the line end is still a whole name.
  font::apply_config_line(s, 12, "C:\\UCDOS\\HZK16F\n");
  EXPECT_EQ(s.hzk16f_file, "C:\\UCDOS\\HZK16F");
  font::apply_config_line(s, 14, "                                  \n");
  EXPECT_EQ(s.ucdos_name_tail, "");
  // A name longer than its line keeps (29 for line 0) would be cut into a
  // name that is not the file's: it stands for nothing. Letters and
  // use-flags keep what fits (32 and 3).
  EXPECT_TRUE(font::apply_config_line(s, 0, std::string(29, 'V') + "\n"));
  EXPECT_EQ(s.vector_name_head, std::string(29, 'V'));
  EXPECT_FALSE(font::apply_config_line(s, 0, std::string(30, 'V') + "\n"));
  EXPECT_EQ(s.vector_name_head, "_");
  EXPECT_TRUE(font::apply_config_line(s, 19, std::string(40, 'X') + "\n"));
  EXPECT_EQ(s.curve_overlap, std::string(32, 'X'));
  EXPECT_TRUE(font::apply_config_line(s, 24, "12345\n"));
  EXPECT_EQ(s.use_legend, "123");
}

// QIVOFD writes a path of two directory levels whole (up to 41 bytes); the
// service keeps 29 of row 7's: it says so on standard error, once, and
// opens nothing under the cut name.
TEST(FontConfig, ANameLongerThanItsLineKeepsIsRefusedAndToldOnce) {
  qivo_test::TestMachine tm;
  const std::string long_name = "C:\\FONTLIBS\\WPSFONTS\\CLIB40J.YS";  // 33 bytes
  std::string file;
  for (int row = 1; row <= 33; ++row)
    file += config_row(row, row == 7 ? long_name : row == 12 ? "C:\\UCDOS\\HZK16" : "_");
  tm.write_file("QIVO/QIVOFONT.CFG", file);
  FontSettings s;
  font::read_font_config(tm.machine().dos(), "C:\\QIVO\\QIVOFONT.CFG", s);
  EXPECT_EQ(s.clib40_file, "_");
  EXPECT_EQ(s.hzk16_file, "C:\\UCDOS\\HZK16");
  const std::string told =
      qivo_test::gb("QIVOFONT.CFG 第07行的值长于 29 个字符, 不用它: ") + long_name + "\r\n";
  EXPECT_EQ(tm.err(), told);
}

TEST(FontConfig, CutNeverSplitsADoubleByteCharacter) {
  FontSettings s;
  // 31 letters and then a GB2312 character: the 32-byte cut of line 19
  // would leave half of it.
  std::string value = std::string(31, 'N') + qivo_test::gb("字") + "\n";
  font::apply_config_line(s, 19, value);
  EXPECT_EQ(s.curve_overlap, std::string(31, 'N'));
  font::apply_config_line(s, 19, std::string(30, 'N') + qivo_test::gb("字") + "\n");
  EXPECT_EQ(s.curve_overlap, std::string(30, 'N') + qivo_test::gb("字"));
}

TEST(FontConfig, FileAsQivofdWritesItFillsEveryLine) {
  qivo_test::TestMachine tm;
  std::string file;
  file += config_row(1, "C:\\UCDOS\\HZKSL", qivo_test::gb("矢量字库"));
  file += config_row(2, "J");
  file += config_row(3, "F");
  file += config_row(4, "C:\\UCDOS\\HZKSLT");
  for (int row = 5; row <= 14; ++row) file += config_row(row, "_");
  // Left blank instead of "_", so ucdos_name_tail must come back as an empty string.
  file += config_row(15, "");
  file += config_row(16, "_");
  file += config_row(17, ".DAT");
  file += config_row(18, "_");
  file += config_row(19, "C:\\UCDOS");
  file += config_row(20, "NNXNNXNNNNNNXXXNNNNNNNNNNN");
  file += config_row(21, "ACBBBBBBBBBBBBBBBBBBBBBBBB");
  for (int row = 22; row <= 24; ++row) file += config_row(row, "_");
  for (int row = 25; row <= 29; ++row) file += config_row(row, row == 26 ? "1" : "0");
  file += config_row(30, "S");
  file += config_row(31, "1");
  file += config_row(32, "A");
  file += config_row(33, "N");
  // The closing rule and the Ctrl-Z end mark follow the last setting and must not disturb any
  // value checked below.
  file += qivo_test::gb("━━┷━━") + "\r\n" + std::string(1, '\x1a');
  tm.write_file("QIVO/QIVOFONT.CFG", file);

  FontSettings s;
  font::read_font_config(tm.machine().dos(), "C:\\QIVO\\QIVOFONT.CFG", s);
  EXPECT_EQ(s.vector_name_head, "C:\\UCDOS\\HZKSL");
  EXPECT_EQ(s.symbol_vector_file, "C:\\UCDOS\\HZKSLT");
  // The "_" is stored as plain text; turning it into an absent library is left to the code that
  // builds the names.
  EXPECT_EQ(s.hzk16_file, "_");
  EXPECT_EQ(s.ucdos_name_tail, "");
  EXPECT_EQ(s.wmdos_name_tail, ".DAT");
  EXPECT_EQ(s.ucdos_curve_dir, "C:\\UCDOS");
  EXPECT_EQ(s.curve_unit_size, "ACBBBBBBBBBBBBBBBBBBBBBBBB");
  EXPECT_EQ(s.use_legend, "0");
  EXPECT_EQ(s.use_tianhui, "1");
  EXPECT_FALSE(s.curve_first);
  EXPECT_EQ(s.vector_fill, 1);
  EXPECT_EQ(s.curve_fill, font::FILL_AUTOMATIC);
  EXPECT_EQ(s.cache_mode, 'N');
}

TEST(FontConfig, MissingOrShortFileKeepsTheRest) {
  qivo_test::TestMachine tm;
  FontSettings s;
  // The file cannot be opened, so the checks that follow show the built-in values.
  font::read_font_config(tm.machine().dos(), "C:\\NONE\\QIVOFONT.CFG", s);
  EXPECT_EQ(s.vector_name_head, "HZKSL");
  EXPECT_EQ(s.hzk16_file, "C:\\UCDOS\\HZK16");
  EXPECT_EQ(s.wps_nt_file, "C:\\WPSNT\\XSVI.DOT");
  EXPECT_EQ(s.curve_overlap, "NNXNNX");
  EXPECT_EQ(s.cache_mode, 'A');
  EXPECT_EQ(s.vector_fill, 3);
  EXPECT_FALSE(s.curve_first);

  // Two lines, the second without a line end, then the end of the file.
  tm.write_file("QIVOFONT.CFG", "DIR\\VEC x\r\nT");
  font::read_font_config(tm.machine().dos(), "C:\\QIVOFONT.CFG", s);
  EXPECT_EQ(s.vector_name_head, "DIR\\VEC");
  EXPECT_EQ(s.vector_tail_simplified, "T");
  EXPECT_EQ(s.vector_tail_traditional, "F");
}

TEST(FontConfig, OverlongLinesAndBinaryJunkAreReadAsLines) {
  qivo_test::TestMachine tm;
  // A line of 250 characters is read as 199 and the rest as the next line.
  std::string junk = std::string(250, 'x') + "\r\n" + std::string("\x01\xff\x80 \x00zz\n", 8);
  tm.write_file("QIVOFONT.CFG", junk);
  FontSettings s;
  font::read_font_config(tm.machine().dos(), "C:\\QIVOFONT.CFG", s);
  // Both parts are longer than their lines keep: names of nothing.
  EXPECT_EQ(s.vector_name_head, "_");
  EXPECT_EQ(s.vector_tail_simplified, "_");
  EXPECT_EQ(s.vector_tail_traditional, "\x01\xff\x80");
}

}  // namespace
