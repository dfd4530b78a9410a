// Boxes: painting with frame and shadow, the record and its saved screen,
// positions, scrolling, new lines and clearing inside the current box.
#include <vector>

#include "common/tests/console_fixture.h"

namespace console_test {
namespace {

using qivo::BoxRecord;
using qivo::Console;

// In these attribute bytes the high four bits are the background and the low four the foreground,
// so 0x07 is light grey on black.
constexpr uint8_t BACKGROUND = 0x07;
constexpr uint8_t FRAME = 0x5B;     // 11 on 5
constexpr uint8_t INTERIOR = 0x4E;  // 14 on 4
constexpr uint8_t SHADOW = 0x04;    // interior background on black

// Expected rows are written as run lengths and compared as whole vectors, so a single cell painted
// too far left or right fails the test. Columns and rows count from 1.
class ConsoleBoxesTest : public ConsoleTest {
 protected:
  // Fills the screen with dots so that every painted cell shows.
  void fill_screen(Console& con) {
    con.text_attr = BACKGROUND;
    for (int y = 1; y <= 25; ++y) {
      con.cursor_to(1, y);
      con.put_chars('.', 80);
    }
  }
  // The attributes of row y from column x, n cells, as a vector.
  std::vector<uint8_t> attrs(int x, int y, int n) {
    std::vector<uint8_t> a;
    for (int i = 0; i < n; ++i) a.push_back(attr_at(x + i, y));
    return a;
  }
  // Expands (attribute, count) pairs in order: {{BACKGROUND, 1}, {FRAME, 50}} becomes 51 bytes.
  static std::vector<uint8_t> run(std::initializer_list<std::pair<uint8_t, int>> parts) {
    std::vector<uint8_t> a;
    for (auto [attr, n] : parts) a.insert(a.end(), static_cast<size_t>(n), attr);
    return a;
  }
};

TEST_F(ConsoleBoxesTest, OneRowBoxPaintsRowsThreeToSix) {
  std::vector<uint8_t> record;
  with_console([&](Console& con) {
    fill_screen(con);
    con.cursor_to(2, 2);
    // The size is 4 rows of 102 bytes, 408, plus 8 bytes for the header and the saved cursor.
    EXPECT_EQ(con.draw_box(16, 4, 48, 1), 416);
    // Drawing leaves the cursor on the first interior cell with the interior colour set, so text
    // can be written straight away.
    EXPECT_EQ(con.cursor_x(), 16);
    EXPECT_EQ(con.cursor_y(), 4);
    EXPECT_EQ(con.text_attr, INTERIOR);
    record = con.box_buffer;
  });
  // Columns 14 to 67: one untouched cell on each side of frame and shadow.
  EXPECT_EQ(attrs(14, 2, 54), run({{BACKGROUND, 54}}));
  // The frame covers columns 15 to 64. The shadow column, 65, starts one row lower, so this row
  // has none.
  EXPECT_EQ(attrs(14, 3, 54), run({{BACKGROUND, 1}, {FRAME, 50}, {BACKGROUND, 3}}));
  EXPECT_EQ(
      attrs(14, 4, 54),
      run({{BACKGROUND, 1}, {FRAME, 1}, {INTERIOR, 48}, {FRAME, 1}, {SHADOW, 1}, {BACKGROUND, 2}}));
  EXPECT_EQ(attrs(14, 5, 54), run({{BACKGROUND, 1}, {FRAME, 50}, {SHADOW, 1}, {BACKGROUND, 2}}));
  // The shadow row is shifted right by one cell and runs from column 16 to 65.
  EXPECT_EQ(attrs(14, 6, 54), run({{BACKGROUND, 2}, {SHADOW, 50}, {BACKGROUND, 2}}));
  EXPECT_EQ(attrs(14, 7, 54), run({{BACKGROUND, 54}}));
  EXPECT_EQ(text_at(15, 4, 51), std::string(51, ' '));

  ASSERT_EQ(record.size(), 416u);
  EXPECT_EQ(record[BoxRecord::X], 16);
  EXPECT_EQ(record[BoxRecord::Y], 4);
  EXPECT_EQ(record[BoxRecord::W], 48);
  EXPECT_EQ(record[BoxRecord::H], 1);
  // Interior 48, two frame columns and one shadow column make 51 cells of two bytes each.
  EXPECT_EQ(record[BoxRecord::ROW_BYTES], 102);
  // One interior row, two frame rows and the shadow row.
  EXPECT_EQ(record[BoxRecord::ROWS_DRAWN], 4);
  // The screen under the box: cursor, then attribute and character a cell.
  EXPECT_EQ(record[BoxRecord::SAVED], 2);
  EXPECT_EQ(record[BoxRecord::SAVED + 1], 2);
  for (size_t i = BoxRecord::SAVED + 2; i < record.size(); i += 2) {
    ASSERT_EQ(record[i], BACKGROUND) << i;
    ASSERT_EQ(record[i + 1], '.') << i;
  }
}

// The expected values give the place and height after adjustment. In the first case the frame
// spans rows 6 to 20, which leaves five rows free above and below; in the second the top frame on
// row 1 leaves 24 rows for the interior.
TEST_F(ConsoleBoxesTest, PlacementAndHeaderOfTheRecord) {
  struct Case {
    int x, y, w, h;
    int want_y, want_h, want_rows_drawn;
  } cases[] = {
      {7, 20, 66, 13, 7, 13, 16},  // does not fit below row 20: centred
      {10, 2, 20, 30, 2, 24, 25},  // too high for the screen: cut
      {10, 5, 10, -2, 5, 2, 5},    // without shadow: the shadow row still counts
      {10, -2, 10, 2, 2, 2, 4},    // title row kept: the top frame on row 1 is skipped
      {10, 23, 10, 2, 23, 2, 4},   // the shadow row would be row 26
  };
  for (const Case& c : cases) {
    with_console([&](Console& con) {
      con.current_box = 0;
      const int size = con.draw_box(c.x, c.y, c.w, c.h);
      // The size follows from the adjusted height, not the one passed in: -2 counts as 2 and 30 as
      // 24.
      EXPECT_EQ(size, BoxRecord::size(c.w, c.want_h));
      BoxRecord b = con.box();
      EXPECT_EQ(b.y(), c.want_y) << c.y;
      EXPECT_EQ(b.h(), c.want_h) << c.h;
      EXPECT_EQ(b.rows_drawn(), c.want_rows_drawn) << c.x << "," << c.y;
      // The field is a single byte, hence the mask. The widest case, 66, gives 69 * 2 = 138 and
      // still fits.
      EXPECT_EQ(b.row_bytes(), ((c.w + 3) * 2) & 0xFF);
    });
  }
}

// The signs act as switches: a negative height draws no shadow, and a negative row leaves out the
// top frame on row 1.
TEST_F(ConsoleBoxesTest, WithoutShadowAndWithTheTitleRowKept) {
  with_console([&](Console& con) {
    fill_screen(con);
    con.draw_box(10, 5, 10, -2);
  });
  EXPECT_EQ(attrs(9, 4, 14), run({{FRAME, 12}, {BACKGROUND, 2}}));
  EXPECT_EQ(attrs(9, 5, 14), run({{FRAME, 1}, {INTERIOR, 10}, {FRAME, 1}, {BACKGROUND, 2}}));
  EXPECT_EQ(attrs(9, 7, 14), run({{FRAME, 12}, {BACKGROUND, 2}}));
  // Row 8 would hold the shadow; the dots' attribute shows that it was not painted.
  EXPECT_EQ(attrs(9, 8, 14), run({{BACKGROUND, 14}}));

  with_console([&](Console& con) {
    fill_screen(con);
    con.draw_box(10, -2, 10, 2);
  });
  // The title row keeps its old attribute over the whole width of the box.
  EXPECT_EQ(attrs(9, 1, 14), run({{BACKGROUND, 14}}));
  EXPECT_EQ(attrs(9, 2, 14),
            run({{FRAME, 1}, {INTERIOR, 10}, {FRAME, 1}, {SHADOW, 1}, {BACKGROUND, 1}}));
  EXPECT_EQ(attrs(9, 4, 14), run({{FRAME, 12}, {SHADOW, 1}, {BACKGROUND, 1}}));
  EXPECT_EQ(attrs(9, 5, 14), run({{BACKGROUND, 1}, {SHADOW, 12}, {BACKGROUND, 1}}));
}

TEST_F(ConsoleBoxesTest, BoxAtTheRightEdgeKeepsItsBottomLeftFrameCell) {
  with_console([&](Console& con) {
    fill_screen(con);
    // The interior is columns 70 to 79, so the frame takes columns 69 and 80.
    con.draw_box(70, 5, 10, 2);
  });
  // The frame reaches column 80, so there is no shadow column; the shadow
  // row is one cell shorter.
  EXPECT_EQ(attrs(68, 4, 13), run({{BACKGROUND, 1}, {FRAME, 12}}));
  EXPECT_EQ(attrs(68, 5, 13), run({{BACKGROUND, 1}, {FRAME, 1}, {INTERIOR, 10}, {FRAME, 1}}));
  EXPECT_EQ(attrs(68, 7, 13), run({{BACKGROUND, 1}, {FRAME, 12}}));
  EXPECT_EQ(attrs(68, 8, 13), run({{BACKGROUND, 2}, {SHADOW, 11}}));
  // Painting up to column 80 must not spill over into the start of a following row.
  EXPECT_EQ(char_at(1, 9), '.');

  // A frame ending in column 79 leaves the cursor in column 80, which gets
  // no shadow either; the shadow row then ends in column 79.
  with_console([&](Console& con) {
    fill_screen(con);
    con.draw_box(69, 5, 10, 2);
  });
  EXPECT_EQ(attrs(67, 4, 14), run({{BACKGROUND, 1}, {FRAME, 12}, {BACKGROUND, 1}}));
  EXPECT_EQ(attrs(67, 5, 14),
            run({{BACKGROUND, 1}, {FRAME, 1}, {INTERIOR, 10}, {FRAME, 1}, {BACKGROUND, 1}}));
  EXPECT_EQ(attrs(67, 7, 14), run({{BACKGROUND, 1}, {FRAME, 12}, {BACKGROUND, 1}}));
  // The shadow covers columns 69 to 79 and leaves column 80 alone.
  EXPECT_EQ(attrs(67, 8, 14), run({{BACKGROUND, 2}, {SHADOW, 11}, {BACKGROUND, 1}}));
}

TEST_F(ConsoleBoxesTest, RecordRestoresTheScreenUnderTheBox) {
  std::vector<uint8_t> before;
  auto screen = [&] {
    // Text memory holds a character and an attribute for each cell, so 80 by 25 cells are 4000
    // bytes.
    const uint8_t* cells = machine().memory().linear(pc::TEXT_SEGMENT << 4);
    return std::vector<uint8_t>(cells, cells + 4000);
  };
  with_console([&](Console& con) {
    fill_screen(con);
    con.cursor_to(20, 20);
    // These four two-byte characters lie under the second box, whose interior covers columns 18 to
    // 37 and rows 18 to 21, so its restore has to bring back text as well as dots.
    con.put_str(qivo_test::gb("中文表格"));
    con.cursor_to(5, 6);
    before = screen();
    const int first = con.draw_box(16, 4, 48, 1);
    // Moves the record offset past the first record. Without this the second box would be stored
    // over it and the outer area could not be restored.
    con.current_box += first;
    con.box_colors = {1, 2, 3, 4};
    const int second = con.draw_box(18, 18, 20, 4);
    EXPECT_EQ(con.box_buffer.size(), static_cast<size_t>(first + second));

    BoxRecord inner = con.box();
    // The rectangle starts at the frame corner, one cell up and left of the interior. The 3 added
    // to each dimension covers two frame lines and the shadow.
    con.restore_area({inner.saved(), static_cast<size_t>(second - BoxRecord::SAVED)}, inner.x() - 1,
                     inner.y() - 1, inner.h() + 3, inner.w() + 3);
    con.current_box = 0;
    BoxRecord outer = con.box();
    // The outer box is restored last because its record holds the cursor from before both boxes,
    // (5, 6), which is checked next.
    con.restore_area({outer.saved(), static_cast<size_t>(first - BoxRecord::SAVED)}, outer.x() - 1,
                     outer.y() - 1, outer.h() + 3, outer.w() + 3);
    EXPECT_EQ(con.cursor_x(), 5);
    EXPECT_EQ(con.cursor_y(), 6);
  });
  EXPECT_EQ(screen(), before);
}

// Interior coordinates count from 1, and the interior is columns 16 to 63 of row 4. A column of 0
// or less can reach the frame and beyond, while 100 is cut to 63. Row 2 is the bottom frame and is
// allowed, but row 9 falls back to the last interior row.
TEST_F(ConsoleBoxesTest, BoxGotoLimitsToTheInterior) {
  struct Case {
    int x, y;
    int want_x, want_y, want_result;
  } cases[] = {
      {1, 1, 16, 4, 47}, {100, 1, 63, 4, 0}, {1, 0, 16, 3, 47}, {0, 0, 15, 3, 48},
      {0, 2, 15, 5, 48}, {5, 9, 20, 4, 43},  {48, 1, 63, 4, 0}, {-2, 1, 13, 4, 50},
  };
  with_console([&](Console& con) {
    con.draw_box(16, 4, 48, 1);
    for (const Case& c : cases) {
      // The result is the number of cells from the cursor to the last interior column: at column
      // 20 it is 63 - 20 = 43.
      EXPECT_EQ(con.box_goto(c.x, c.y), c.want_result) << c.x << "," << c.y;
      EXPECT_EQ(con.cursor_x(), c.want_x) << c.x << "," << c.y;
      EXPECT_EQ(con.cursor_y(), c.want_y) << c.x << "," << c.y;
    }
    // Until the box is painted completely the bottom frame row is refused.
    con.box_buffer[BoxRecord::ROWS_DRAWN] = 2;
    con.box_goto(0, 2);
    EXPECT_EQ(con.cursor_y(), 4);
  });
}

class ConsoleBoxInteriorTest : public ConsoleBoxesTest {
 protected:
  // A box with interior columns 10..19 and rows 5..7 holding 111/222/333.
  void three_line_box(Console& con) {
    // Repainting the screen first removes what an earlier box in the same test left behind.
    fill_screen(con);
    con.draw_box(10, 5, 10, 3);
    for (int i = 0; i < 3; ++i) {
      con.box_goto(1, i + 1);
      con.put_chars(static_cast<uint8_t>('1' + i), 3);
    }
  }
};

TEST_F(ConsoleBoxInteriorTest, ScrollMovesTheInteriorOnly) {
  with_console([&](Console& con) {
    three_line_box(con);
    con.text_attr = 0x1F;
    // 6 scrolls up and 7 scrolls down, the numbers of the matching BIOS video functions. The
    // cursor ends at the start of the row that was blanked.
    con.box_scroll(6);
    EXPECT_EQ(con.cursor_x(), 10);
    EXPECT_EQ(con.cursor_y(), 7);
  });
  EXPECT_EQ(text_at(10, 5, 10), "222       ");
  EXPECT_EQ(text_at(10, 6, 10), "333       ");
  EXPECT_EQ(text_at(10, 7, 10), std::string(10, ' '));
  // The uncovered row takes the current text colour, while the frame cells beside it keep theirs.
  EXPECT_EQ(attr_at(10, 7), 0x1F);
  EXPECT_EQ(attr_at(9, 7), FRAME);
  EXPECT_EQ(attr_at(20, 7), FRAME);

  with_console([&](Console& con) {
    three_line_box(con);
    con.box_scroll(7);
    EXPECT_EQ(con.cursor_x(), 10);
    // Scrolling down blanks the top row, so the cursor goes there and 333 is pushed out at the
    // bottom.
    EXPECT_EQ(con.cursor_y(), 5);
  });
  EXPECT_EQ(text_at(10, 5, 3), "   ");
  EXPECT_EQ(text_at(10, 6, 3), "111");
  EXPECT_EQ(text_at(10, 7, 3), "222");
  EXPECT_EQ(text_at(10, 8, 3), "   ");  // the bottom frame
  EXPECT_EQ(attr_at(10, 8), FRAME);
}

// With a single row there is nothing to move, so scrolling only blanks it in the current colour.
TEST_F(ConsoleBoxInteriorTest, ScrollOfAOneRowBoxClearsIt) {
  with_console([&](Console& con) {
    fill_screen(con);
    con.draw_box(10, 5, 10, 1);
    con.put_str("hello");
    con.text_attr = 0x2A;
    con.box_scroll(6);
    EXPECT_EQ(con.cursor_x(), 10);
    EXPECT_EQ(con.cursor_y(), 5);
  });
  EXPECT_EQ(text_at(10, 5, 10), std::string(10, ' '));
  EXPECT_EQ(attrs(10, 5, 10), run({{0x2A, 10}}));
  EXPECT_EQ(attr_at(20, 5), FRAME);
}

TEST_F(ConsoleBoxInteriorTest, NewlineWalksDownAndScrollsAtTheBottom) {
  with_console([&](Console& con) {
    three_line_box(con);
    // From above the interior a new line leads to the first interior row, not simply one row down.
    con.cursor_to(30, 4);  // above the interior
    con.box_newline();
    EXPECT_EQ(con.cursor_x(), 10);
    EXPECT_EQ(con.cursor_y(), 5);
    con.cursor_to(14, 5);
    con.box_newline();
    EXPECT_EQ(con.cursor_x(), 10);
    EXPECT_EQ(con.cursor_y(), 6);

    // A colour unlike the interior's shows that the scroll in box_newline fills with the interior
    // colour, whereas box_scroll uses the current one. The caller's colour must be back
    // afterwards.
    con.text_attr = 0x70;
    con.cursor_to(12, 7);
    con.box_newline();
    EXPECT_EQ(con.cursor_x(), 10);
    EXPECT_EQ(con.cursor_y(), 7);
    EXPECT_EQ(con.text_attr, 0x70);
  });
  EXPECT_EQ(text_at(10, 5, 3), "222");
  EXPECT_EQ(text_at(10, 6, 3), "333");
  EXPECT_EQ(text_at(10, 7, 3), "   ");
  EXPECT_EQ(attrs(10, 7, 10), run({{INTERIOR, 10}}));
}

TEST_F(ConsoleBoxInteriorTest, ClearBlanksTheInteriorWithTheCurrentColour) {
  with_console([&](Console& con) {
    three_line_box(con);
    con.text_attr = 0x1F;
    // The result matches the three interior rows of this box.
    EXPECT_EQ(con.box_clear(), 3);
    EXPECT_EQ(con.cursor_x(), 10);
    EXPECT_EQ(con.cursor_y(), 5);
  });
  for (int y = 5; y <= 7; ++y) {
    EXPECT_EQ(text_at(10, y, 10), std::string(10, ' '));
    // Reading from column 9 takes in both frame columns, so a clear that is one cell too wide
    // fails.
    EXPECT_EQ(attrs(9, y, 12), run({{FRAME, 1}, {0x1F, 10}, {FRAME, 1}}));
  }
}

TEST_F(ConsoleBoxesTest, ScrollRegionScrollsTheRectangle) {
  with_console([&](Console& con) {
    fill_screen(con);
    con.cursor_to(3, 2);
    con.put_str("ab");
    con.cursor_to(3, 3);
    con.put_str("cd");
    con.text_attr = 0x31;
    // The arguments are top row, left column, bottom row, right column and direction: rows 2 to 3
    // and columns 3 to 4, scrolled up. The dots around them must stay.
    con.scroll_region(2, 3, 3, 4, 6);
  });
  EXPECT_EQ(text_at(2, 2, 4), ".cd.");
  EXPECT_EQ(text_at(2, 3, 4), ".  .");
  EXPECT_EQ(attr_at(3, 3), 0x31);
  EXPECT_EQ(text_at(2, 4, 4), "....");
}

}  // namespace
}  // namespace console_test
