// The row-and-position picker: the row list, the position grid and the
// typed positions.
#include <gtest/gtest.h>

#include "charmaker/tests/picker_fixture.h"

namespace charmaker_test {
namespace {

using qivo_test::TestMachine;

struct PickCase {
  uint16_t start;
  const char* keys;
  uint16_t picked;
};

TEST(RowCellPicker, KeysPickTheExpectedCode) {
  const PickCase cases[] = {
      // The row list (a start outside the rows), row 1 first.
      {0x0000, "{Enter}{Enter}", 0xA1A1},
      {0xFF41, "{Enter}{Enter}", 0xA1A1},
      {0x0000, "{Down 22}5{Enter}", 0xB9A1},        // on row 23, 5 opens row 25
      {0x0000, "{Down 4}0{Enter}{Enter}", 0xA5A1},  // 0 on row 5 does nothing
      {0x0000, "{Down 4}x{Enter}{Enter}", 0xA5A1},  // nor does a letter
      {0x0000, "{Up}{Enter}{Enter}", 0xA1A1},
      {0x0000, "{Down 9}{Enter}{Enter}", 0xAAA1},  // onto the next page
      {0x0000, "{Down 10}{Up}{Enter}{Enter}", 0xAAA1},
      {0x0000, "{PgDn}{Enter}{Enter}", 0xABA1},
      {0x0000, "{PgDn 10}{Down}{Enter}{Enter}", 0xFEA1},
      {0x0000, "{PgDn}{PgUp}{PgUp}{Enter}{Enter}", 0xA1A1},
      {0x0000, "{Esc}", 0},
      // The grid at once, on the code's position.
      {0xB0A1, "23", 0xB0B7},
      {0xB0A5, "99{Enter}", 0xB0FE},  // 9 goes to 94, the second 9 is no position
      {0xB0A5, "0", 0xB0A5},          // the tens 0, then nothing...
      {0xB0A1, "{Enter}", 0xB0A1},
      {0xB0A0, "{Enter}", 0xB0A1},  // no position: the first
      {0xB0B7, "{Left}{Enter}", 0xB0B6},
      {0xB0A1, "{Left}{Enter}", 0xB0A1},
      {0xB0FE, "{Right}{Enter}", 0xB0FE},
      {0xB0AA, "{Up}{Enter}", 0xB0A1},  // 10 - 10 is no position
      {0xB0A9, "{Up}{Enter}", 0xB0A9},
      {0xB0A5, "{Down 10}{Enter}", 0xB0FE},
      {0xB0FA, "{Down}{Enter}", 0xB0FA},
      {0xB0B7, "{Right}5{Enter}", 0xB0B8},  // a digit after a move is ignored
      {0xB0B7, "{PgDn}{Enter}", 0xB1B7},
      {0xB0B7, "{PgUp}{Enter}", 0xAFB7},
      {0xA1B7, "{PgUp}{Enter}", 0xA1B7},
      {0xFEB7, "{PgDn}{Enter}", 0xFEB7},
      {0xB0B7, "{Right}{PgDn}12", 0xB1AC},  // a new row types afresh
      {0xB0B7, "{Esc}", 0},
  };
  for (const PickCase& c : cases) {
    TestMachine tm(with_keys(c.keys));
    PickerRun run = run_row_cell_picker(tm, c.start);
    if (c.picked == 0xB0A5) {
      // "0" then nothing: the picker still waits.
      EXPECT_EQ(run.exit_code, 124) << c.keys;
      continue;
    }
    ASSERT_EQ(run.exit_code, 0) << std::hex << c.start << " " << c.keys;
    EXPECT_EQ(run.picked, c.picked) << std::hex << c.start << " " << c.keys;
  }
}

TEST(RowCellPicker, TheRowListShowsSamplesAndHighlightsTheRow) {
  TestMachine tm(with_keys("{Down 22}"));
  ASSERT_EQ(run_row_cell_picker(tm, 0).exit_code, 124);
  // Box line i shows row 20 + i: its number, 区 and the samples of
  // positions 2, 7, ..., 82.
  const qivo_test::ScreenText line = box_text(tm, TOP_FRAME_ROW + 3, 1, 40);
  EXPECT_EQ(line.substr(0, 6), "23" + gb("区") + ": ");
  EXPECT_EQ(line.substr(6, 4), "\xB7\xA2\xB7\xA7");
  EXPECT_EQ(line.substr(38, 2), "\xB7\xF2");
  // Tens digit in the interior colours, units black, row 23's samples
  // yellow on red, other rows' white.
  EXPECT_EQ(box_attributes(tm, TOP_FRAME_ROW + 3, 1, 8), "2120212121214E4E");
  EXPECT_EQ(box_attributes(tm, TOP_FRAME_ROW + 4, 7, 2), "2F2F");
  EXPECT_EQ(box_text(tm, TOP_FRAME_ROW, 1, 2), "20");

  // Page 0 has no row 0: its line is blank.
  TestMachine first;
  ASSERT_EQ(run_row_cell_picker(first, 0).exit_code, 124);
  EXPECT_EQ(box_text(first, TOP_FRAME_ROW, 1, 40), std::string(40, ' '));
  EXPECT_EQ(box_text(first, TOP_FRAME_ROW + 1, 1, 2), "01");
}

TEST(RowCellPicker, TheGridShowsPositionsAndTheCodeBeingTyped) {
  TestMachine tm(with_keys("9"));
  ASSERT_EQ(run_row_cell_picker(tm, 0xB0A5).exit_code, 124);
  const qivo_test::ScreenText first_line = box_text(tm, TOP_FRAME_ROW, 1, 40);
  EXPECT_EQ(first_line.substr(0, 8), "    01" + gb("啊"));
  const qivo_test::ScreenText last_line = box_text(tm, BOTTOM_FRAME_ROW, 1, 40);
  EXPECT_EQ(last_line.substr(16, 4), "94\xB0\xFE");
  EXPECT_EQ(last_line.substr(20, 10), "  " + gb("国标") + "16" + gb("区"));
  // 9 moved to position 94 and waits for the units digit.
  EXPECT_EQ(last_line.substr(31, 9), "1694 169_");
  EXPECT_EQ(box_attributes(tm, BOTTOM_FRAME_ROW, 17, 4), "20204E4E");

  TestMachine moved(with_keys("{Right}"));
  ASSERT_EQ(run_row_cell_picker(moved, 0xB0A5).exit_code, 124);
  EXPECT_EQ(box_text(moved, BOTTOM_FRAME_ROW, 32, 9), "1606 1606");

  TestMachine waiting;
  ASSERT_EQ(run_row_cell_picker(waiting, 0xFEA5).exit_code, 124);
  EXPECT_EQ(box_text(waiting, BOTTOM_FRAME_ROW, 21, 10), std::string(10, ' '));
  EXPECT_EQ(box_text(waiting, BOTTOM_FRAME_ROW, 32, 9), "9405 94__");
}

}  // namespace
}  // namespace charmaker_test
