// Header texts, field names and markers.
#include "tabledbf/table_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/machine/charset.h"
#include "tabledbf/tests/tbldbf_fixture.h"

namespace tbldbf {
namespace {

using tbldbf_test::row;
using tbldbf_test::Widths;

std::string gb(std::string_view utf8) {
  return pc::gb(utf8);
}

TEST(FieldNameTest, FilteringAndShortening) {
  const struct {
    const char* text;  // UTF-8
    const char* name;
  } cases[] = {
      {"姓名", "姓名"},
      {"Age (years)", "AGEYEARS"},
      {"no.1", "NO1"},
      {"、。", "、。"},                  // symbols are GB2312 characters too
      {"出生日期年月日", "出生日期年"},  // five characters fit, the sixth does not
      {"单位 名称地址", "名称地址"},     // cut short: the last word names it
      {"Customer Name", "NAME"},
      {"ABCDEFGHIJK", "ABCDEFGHIJ"},
      {"ABCDEFGHI姓", "ABCDEFGHI"},    // a character that would not fit is left out
      {"ABCDEFGHI姓1", "ABCDEFGHI1"},  // and what fits after it is still kept
      {"", "A1"},
      {"!!! ???", "A1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(make_field_name(gb(c.text), {}), gb(c.name));
  }
}

TEST(FieldNameTest, CodesAndBrokenCharacters) {
  // A formatting code is dropped whole; a lead byte without its second byte
  // ends the name.
  EXPECT_EQ(make_field_name("AB\x85\x41"
                            "CD",
                            {}),
            "ABCD");
  EXPECT_EQ(make_field_name("AB\xB0"
                            "1CD",
                            {}),
            "AB");
  EXPECT_EQ(make_field_name("AB\xFF\xA1"
                            "C",
                            {}),
            "ABC");
}

TEST(FieldNameTest, NamesDifferFromEarlierOnes) {
  std::vector<DbfField> fields;
  const auto add = [&](std::string_view text) {
    fields.push_back({make_field_name(text, fields), 'C', 1, 0});
    return fields.back().name;
  };
  EXPECT_EQ(add(""), "A1");
  EXPECT_EQ(add(""), "B1");
  EXPECT_EQ(add("x"), "X");
  EXPECT_EQ(add("X"), "XA1") << "case is ignored";
  EXPECT_EQ(add("x"), "XB1");
  EXPECT_EQ(add("ABCDEFGHIJ"), "ABCDEFGHIJ");
  EXPECT_EQ(add("abcdefghij"), "ABCDEFGHA1") << "cut to 8 bytes before the suffix";
  EXPECT_EQ(add(gb("单位名称")), gb("单位名称"));
  EXPECT_EQ(add(gb("单位名称")), gb("单位名称") + "A1");
}

TEST(FieldNameTest, AfterZComesTheNextDigit) {
  std::vector<DbfField> fields;
  for (int i = 0; i < 27; ++i) fields.push_back({make_field_name("", fields), 'C', 1, 0});
  EXPECT_EQ(fields[25].name, "Z1");
  EXPECT_EQ(fields[26].name, "A2");
}

TEST(HeaderTextTest, StackedSpanningAndMissingCells) {
  const Widths w = {4, 4};
  // The data row's cells start after each border: offsets 2 and 8.
  const std::vector<std::string> stacked = {gb(row(w, {"名", "地"})), gb(row(w, {"称", "址"}))};
  EXPECT_EQ(column_header_text(stacked, 2, 4), gb("名称"));
  EXPECT_EQ(column_header_text(stacked, 8, 4), gb("地址"));

  // 地址 spans both columns; 省 and 市 are the columns' own cells.
  const std::vector<std::string> spanning = {gb("│  地  址  │"), gb("│省  │市  │")};
  EXPECT_EQ(column_header_text(spanning, 2, 4), gb("地址 省"));
  EXPECT_EQ(column_header_text(spanning, 8, 4), gb("地址 市"));

  // A rule piece between ├ and ┤ is no cell in the strict walk.
  const std::vector<std::string> partial = {gb("│  地  址  │"), gb("├──┬──┤"), gb("│省  │市  │")};
  EXPECT_EQ(column_header_text(partial, 8, 4), gb("地址 市"));

  // A last line without a cell for the column leaves no trailing blank.
  const std::vector<std::string> short_last = {gb("│  地  址  │"), gb("│省  │")};
  EXPECT_EQ(column_header_text(short_last, 8, 4), gb("地址"));
  EXPECT_EQ(column_header_text({}, 2, 4), "");
}

TEST(MarkerTest, StartAndEndMarkers) {
  const struct {
    const char* line;
    int markers;
  } cases[] = {
      {"plain text", 0},
      {"x^@TBLDBF", 1},
      {"x^@tbldbf here", 1},
      {"x^@ENDDBF", 6},
      {"x^@TBLDBF y ^@ENDDBF", 7},
      {"x^@ENDDBF y ^@TBLDBF", 3},
      {"x^@TBLDB", 0},
      {"x^^@EndDbf", 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(scan_markers(c.line), c.markers);
  }
  EXPECT_TRUE(is_start_marker(1));
  EXPECT_TRUE(is_start_marker(3));
  EXPECT_FALSE(is_start_marker(7));
  EXPECT_TRUE(is_end_marker(6));
  EXPECT_TRUE(is_end_marker(7));
  EXPECT_FALSE(is_end_marker(3));
}

TEST(WholeCharactersTest, NeverEndsInsideACharacter) {
  const std::string text = "a" + gb("表格");
  EXPECT_EQ(whole_characters(text, 4), "a" + gb("表"));
  EXPECT_EQ(whole_characters(text, 3), "a" + gb("表"));
  EXPECT_EQ(whole_characters(text, 2), "a");
  EXPECT_EQ(whole_characters("ab\xB0", 10), "ab");
}

}  // namespace
}  // namespace tbldbf
