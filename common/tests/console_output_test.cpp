// Screen cells and text output: cursor, colours, class masks, fields, saved
// areas, the backdrop and the beep, checked in the cells of a headless
// machine.
#include <cstring>
#include <iterator>
#include <vector>

#include "common/tests/console_fixture.h"
#include "pc/bios/bios.h"
#include "pc/bios/speaker.h"

namespace console_test {
namespace {

using qivo::Console;
using qivo_test::gb;

using ConsoleOutputTest = ConsoleTest;

TEST_F(ConsoleOutputTest, CursorRequestsOffTheScreenLeaveTheCursor) {
  struct Case {
    int x, y;
    int want_x, want_y;
  } cases[] = {
      {1, 1, 1, 1},   {80, 25, 80, 25}, {0, 5, 10, 10},  {81, 5, 10, 10},
      {5, 0, 10, 10}, {5, 26, 10, 10},  {-3, 5, 10, 10},
  };
  with_console([&](Console& con) {
    for (const Case& c : cases) {
      // Parks the cursor at a known place, so a refused request shows up as 10,10 and not as the
      // position of the case before.
      con.cursor_to(10, 10);
      con.cursor_to(c.x, c.y);
      EXPECT_EQ(con.cursor_x(), c.want_x) << c.x << "," << c.y;
      EXPECT_EQ(con.cursor_y(), c.want_y) << c.x << "," << c.y;
    }
  });
}

TEST_F(ConsoleOutputTest, SetColorMasksBothNibbles) {
  with_console([&](Console& con) {
    // The background goes into the high nibble and the foreground into the low one: 14 on 1 gives
    // 0x1E. Below, 0x1F is cut to 0x0F and 0x12 to 0x02, which gives 0x2F.
    con.set_color(14, 1);
    EXPECT_EQ(con.text_attr, 0x1E);
    con.set_color(0x1F, 0x12);  // out-of-range bits are dropped
    EXPECT_EQ(con.text_attr, 0x2F);
  });
}

TEST_F(ConsoleOutputTest, PutCharsMovesTheCursorOnlyWhenItStaysOnTheRow) {
  with_console([&](Console& con) {
    con.text_attr = 0x1F;
    con.cursor_to(75, 3);
    // Five cells from column 75 end at 79, so the cursor can move on to 80. Six cells, as in the
    // next block, fill column 80 too; the cursor would have to go to 81 and stays at 75 instead.
    con.put_chars('*', 5);
    EXPECT_EQ(con.cursor_x(), 80);
    EXPECT_EQ(text_at(75, 3, 5), "*****");
    EXPECT_EQ(attr_at(79, 3), 0x1F);

    con.cursor_to(75, 4);
    con.put_chars(' ', 6);
    EXPECT_EQ(con.cursor_x(), 75);
    EXPECT_EQ(con.cursor_y(), 4);

    con.cursor_to(10, 5);
    con.put_char('x');
    EXPECT_EQ(con.cursor_x(), 11);
    EXPECT_EQ(char_at(10, 5), 'x');
  });
}

TEST_F(ConsoleOutputTest, ClassMasksColourEachClassOfCharacter) {
  // digit, letter, other, symbol (full-width comma), table line, hanzi
  const std::string text = "7k," + gb("，─中");
  with_console([&](Console& con) {
    con.text_attr = 0x10;
    // The masks differ in their low bits and the base attribute 0x10 has none there, so the low
    // nibble of each cell names the class that was applied.
    con.class_masks = {
        .letters = 0x01, .symbols = 0x02, .table_lines = 0x03, .other = 0x04, .digits = 0x05};
    con.cursor_to(1, 1);
    con.put_str(text);
    EXPECT_EQ(con.cursor_x(), 10);
  });
  // One entry per byte: both halves of a double-byte character carry the same attribute. Hanzi
  // have no mask and keep the plain 0x10.
  const uint8_t want[] = {0x15, 0x11, 0x14, 0x12, 0x12, 0x13, 0x13, 0x10, 0x10};
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(char_at(1 + i, 1), static_cast<uint8_t>(text[i])) << i;
    EXPECT_EQ(attr_at(1 + i, 1), want[i]) << i;
  }
}

TEST_F(ConsoleOutputTest, PutCharsClassifiesOnlySingleBytes) {
  with_console([&](Console& con) {
    con.text_attr = 0x20;
    con.class_masks = {.letters = 1, .symbols = 2, .table_lines = 3, .other = 4, .digits = 5};
    con.cursor_to(1, 2);
    con.put_char('9');
    con.put_char('Z');
    con.put_char('#');
    // 0xA9 and 0xA1 lead table lines and symbols in GB2312, but written alone they cannot be
    // classed and keep the plain attribute.
    con.put_char(0xA9);
    con.put_char(0xA1);
  });
  EXPECT_EQ(attr_at(1, 2), 0x25);
  EXPECT_EQ(attr_at(2, 2), 0x21);
  EXPECT_EQ(attr_at(3, 2), 0x24);
  EXPECT_EQ(attr_at(4, 2), 0x20);
  EXPECT_EQ(attr_at(5, 2), 0x20);
}

TEST_F(ConsoleOutputTest, PutTextStopsAtColumn80WithoutWrapping) {
  with_console([&](Console& con) {
    con.cursor_to(75, 7);
    // Columns 75 to 80 take A to F, and the other four letters are dropped. The cursor rests on
    // column 80 because 81 does not exist.
    con.put_str("ABCDEFGHIJ");
    EXPECT_EQ(con.cursor_x(), 80);
    EXPECT_EQ(con.cursor_y(), 7);
  });
  EXPECT_EQ(text_at(75, 7, 6), "ABCDEF");
  EXPECT_EQ(char_at(1, 8), ' ');
}

TEST_F(ConsoleOutputTest, PutTextWritesALeadByteAtTheEndAlone) {
  const std::string text = "a" + gb("中");
  with_console([&](Console& con) {
    con.text_attr = 0x07;
    con.class_masks.letters = 0x70;
    con.cursor_to(1, 1);
    // The limit of 2 bytes falls between the halves of 中. Its lead byte is still written, but
    // without a class mask, and the trail byte must not reach column 3.
    con.put_text(text.c_str(), 2);
    EXPECT_EQ(con.cursor_x(), 3);
  });
  EXPECT_EQ(char_at(2, 1), static_cast<uint8_t>(text[1]));
  EXPECT_EQ(attr_at(2, 1), 0x07);
  EXPECT_EQ(char_at(3, 1), ' ');
}

TEST_F(ConsoleOutputTest, PutFieldCutsAndPads) {
  // A positive width only limits the text, so cells after a shorter text are left alone; a
  // negative one also pads with blanks up to the width. Either way a character cut in half becomes
  // a blank: 中文 in 3 columns gives 中 and one blank.
  struct Case {
    std::string text;
    int w;
    std::string want;  // the cells from column 1; '.' marks a cell left alone
  } cases[] = {
      {"ab" + gb("中"), 3, "ab ."},
      {"ab", 5, "ab..."},
      {"ab", -5, "ab   ."},
      {gb("中文"), 4, gb("中文") + "."},
      {gb("中文"), -3, gb("中") + " ."},
      {"abcdef", 4, "abcd."},
  };
  for (const Case& c : cases) {
    with_console([&](Console& con) {
      con.cursor_to(1, 1);
      // The dots tell a blank that was written from a cell that was never touched.
      con.put_chars('.', 10);
      con.cursor_to(1, 1);
      con.put_field(c.text.c_str(), c.w);
    });
    EXPECT_EQ(text_at(1, 1, static_cast<int>(c.want.size())), c.want) << c.text << " " << c.w;
  }
}

TEST_F(ConsoleOutputTest, PutCenteredFillsExactlyTheField) {
  // Blanks at both ends of the text are left out of the centring, and an odd blank goes to the
  // right: "abc" in 8 has 5 to spare, 2 before and 3 after. "  ab  " in 6 is placed as "ab" with 2
  // on each side. Text longer than the field is cut, and the dot after the field must survive.
  struct Case {
    std::string text;
    int w;
    std::string want;
  } cases[] = {
      {"12345678", 20, "      12345678      ."},
      {"1234567890123456789", 20, "1234567890123456789 ."},
      {"  ab  ", 6, "  ab  ."},
      {"abc", 8, "  abc   ."},
      {"abcdefghij", 4, "abcd."},
  };
  for (const Case& c : cases) {
    with_console([&](Console& con) {
      con.cursor_to(1, 1);
      con.put_chars('.', 30);
      con.cursor_to(1, 1);
      con.put_centered(c.text, c.w);
    });
    EXPECT_EQ(text_at(1, 1, static_cast<int>(c.want.size())), c.want) << c.text;
  }
}

TEST_F(ConsoleOutputTest, PutCenteredTrimsTrailingBlanksInPlace) {
  // A writable array, because this call shortens the caller's text. Only the trailing blanks are
  // cut from it; the leading ones stay in memory but do not count for placing: "mid" in 9 columns
  // gets (9 - 3) / 2 = 3 blanks before it.
  char text[] = "  mid  ";
  with_console([&](Console& con) {
    con.cursor_to(1, 1);
    con.put_centered(text, 9);
  });
  EXPECT_STREQ(text, "  mid");
  EXPECT_EQ(text_at(1, 1, 9), "   mid   ");
}

TEST_F(ConsoleOutputTest, BlanksKeepAndIntegers) {
  with_console([&](Console& con) {
    con.cursor_to(1, 1);
    con.put_str("xxxxxx");
    con.cursor_to(2, 1);
    // Blanks columns 2 to 4 and leaves the cursor on column 2, where put_chars would have moved it
    // to 5.
    con.put_blanks_keep(3);
    EXPECT_EQ(con.cursor_x(), 2);
    con.cursor_to(1, 2);
    con.put_int(-1234);
    con.put_char('|');
    con.put_int(0);
  });
  EXPECT_EQ(text_at(1, 1, 6), "x   xx");
  EXPECT_EQ(text_at(1, 2, 7), "-1234|0");
}

TEST_F(ConsoleOutputTest, RecolorCellsKeepsCharactersAndTheCursor) {
  // A negative count is an upper limit: recolouring runs to the last non-blank cell plus one. "abc
  // def" is 7 cells long, its inner blank included, so 8 change. With a limit of 2, "ab" uses it
  // up and no extra blank is recoloured.
  struct Case {
    std::string row;
    int n;
    int recoloured;
  } cases[] = {
      {"abc def   ", 10, 10},   // a positive count recolours all
      {"abc def   ", -10, 8},   // the text and one blank after it
      {"abcdefghij", -10, 10},  // never more than asked
      {"          ", -10, 1},   // all blank: one cell
      {"ab        ", -2, 2},
  };
  for (const Case& c : cases) {
    with_console([&](Console& con) {
      con.text_attr = 0x07;
      con.cursor_to(5, 3);
      con.put_str(c.row);
      con.cursor_to(5, 3);
      con.text_attr = 0x70;
      con.recolor_cells(c.n);
      EXPECT_EQ(con.cursor_x(), 5);
      EXPECT_EQ(con.cursor_y(), 3);
    });
    EXPECT_EQ(text_at(5, 3, 10), c.row);
    for (int i = 0; i < 10; ++i) {
      EXPECT_EQ(attr_at(5 + i, 3), i < c.recoloured ? 0x70 : 0x07)
          << c.row << " " << c.n << " " << i;
    }
  }
}

TEST_F(ConsoleOutputTest, RecolorCellsStopsAtTheRightEdge) {
  with_console([&](Console& con) {
    con.text_attr = 0x07;
    con.cursor_to(1, 5);
    // Gives the row below a known attribute, so a recolouring that ran past column 80 into the
    // next row would show at its first cell.
    con.put_chars('z', 80);
    con.cursor_to(78, 4);
    con.text_attr = 0x4F;
    con.recolor_cells(10);
  });
  EXPECT_EQ(attr_at(80, 4), 0x4F);
  EXPECT_EQ(attr_at(1, 5), 0x07);
}

TEST_F(ConsoleOutputTest, SaveAreaUsesTheScreenSaveLayout) {
  // Two bytes for the cursor, then an attribute and a character for each cell: 2 + 2 * 3 * 2 = 14
  // bytes. The whole screen takes 2 + 25 * 80 * 2 = 4002.
  std::vector<uint8_t> buf(qivo::screen_save_size(2, 3));
  with_console([&](Console& con) {
    con.cursor_to(10, 10);
    con.text_attr = 0x1E;
    con.put_str("abc");
    con.cursor_to(10, 11);
    con.text_attr = 0x2F;
    con.put_str("def");
    con.cursor_to(33, 12);
    // The rows come before the columns in the arguments. The cursor stored in the first two bytes
    // is the one at the time of the call, 33,12, not the corner of the area.
    con.save_area(buf, 10, 10, 2, 3);
    EXPECT_EQ(con.cursor_x(), 12);  // on the last cell read
    EXPECT_EQ(con.cursor_y(), 11);
  });
  const std::vector<uint8_t> want = {33,  12,   0x1E, 'a',  0x1E, 'b',  0x1E,
                                     'c', 0x2F, 'd',  0x2F, 'e',  0x2F, 'f'};
  EXPECT_EQ(buf, want);
  EXPECT_EQ(qivo::FULL_SCREEN_SAVE_SIZE, 4002);
}

TEST_F(ConsoleOutputTest, RestoreAreaGivesBackCellsAttributesAndCursor) {
  std::vector<uint8_t> whole(qivo::FULL_SCREEN_SAVE_SIZE);
  std::vector<uint8_t> before;
  with_console([&](Console& con) {
    // A screen where every cell differs from its neighbours.
    for (int y = 1; y <= 25; ++y) {
      con.cursor_to(1, y);
      for (int x = 1; x <= 80; ++x) {
        con.text_attr = static_cast<uint8_t>(x * 7 + y);
        // Stays within '!' to 'z', so these cells hold printable single bytes.
        con.put_char(static_cast<uint8_t>('!' + (x + y) % 90));
      }
    }
    con.text_attr = 0x5A;
    con.cursor_to(1, 1);
    con.put_str(gb("中文"));
    con.cursor_to(41, 13);
    // The 4000 bytes are the 80 by 25 cells of page 0. They do not include the cursor, which is
    // checked separately after the restore.
    before.assign(machine().memory().linear(pc::TEXT_SEGMENT << 4),
                  machine().memory().linear(pc::TEXT_SEGMENT << 4) + 4000);
    con.save_area(whole, 1, 1, 25, 80);

    // Wipes the screen, so that a restore which did nothing could not pass.
    con.set_color(7, 0);
    for (int y = 1; y <= 25; ++y) {
      con.cursor_to(1, y);
      con.put_chars(' ', 80);
    }
    // Moves the cursor away from the saved 41,13, so that finding it there again proves it came
    // from the buffer.
    con.cursor_to(3, 3);
    con.restore_area(whole, 1, 1, 25, 80);
    EXPECT_EQ(con.cursor_x(), 41);
    EXPECT_EQ(con.cursor_y(), 13);
  });
  std::vector<uint8_t> after(machine().memory().linear(pc::TEXT_SEGMENT << 4),
                             machine().memory().linear(pc::TEXT_SEGMENT << 4) + 4000);
  EXPECT_EQ(after, before);
}

TEST_F(ConsoleOutputTest, BackdropRunsDiagonally) {
  char buf[qivo::BACKDROP_BUFFER_SIZE];
  // The filler makes a missing terminator visible: the pattern is 16 words of 5 bytes, 80 in all,
  // and the string read from the buffer must end right after them.
  std::memset(buf, '#', sizeof buf);
  with_console([&](Console& con) { con.draw_backdrop(buf); });

  std::string pattern;
  for (int i = 0; i < 16; ++i) pattern += "QIVO ";
  EXPECT_EQ(std::string(buf), pattern);

  for (int x = 1; x <= 80; ++x) {
    EXPECT_EQ(char_at(x, 1), ' ');
    EXPECT_EQ(attr_at(x, 1), 0x37);
    EXPECT_EQ(char_at(x, 25), ' ');
    EXPECT_EQ(attr_at(x, 25), 0x37);
  }
  const int offsets[] = {3, 2, 1, 0, 4, 3, 2};  // rows 2 to 8
  for (int y = 2; y <= 24; ++y) {
    // The start offset falls by one per row and wraps from 0 to 4. Adding 5 keeps the remainder
    // from going negative: row 6 gives (3 - 4 + 5) % 5 = 4. The largest offset, 4, plus the 76
    // visible cells just reaches the 80 bytes of the pattern.
    const int k = y - 2 < 7 ? offsets[y - 2] : (3 - (y - 2) % 5 + 5) % 5;
    EXPECT_EQ(text_at(3, y, 76), pattern.substr(k, 76)) << "row " << y;
    for (int x : {1, 2, 79, 80}) {
      EXPECT_EQ(char_at(x, y), ' ');
      EXPECT_EQ(attr_at(x, y), 0x37);
    }
    for (int x = 3; x <= 78; ++x) ASSERT_EQ(attr_at(x, y), 0x73) << x << "," << y;
  }
  // Each row shows the words one column further right.
  for (int y = 2; y <= 24; ++y) EXPECT_EQ(char_at(5 + (y - 2), y), 'Q') << "row " << y;
}

TEST_F(ConsoleOutputTest, BeepSoundsForItsTicks) {
  // The expected ticks match whole steps of 50 ms: 500 gives 10, 49 gives none and 100 gives 2.
  struct Case {
    int freq, ms;
    int want_hz;
    int ticks;
  } cases[] = {
      {1000, 500, 1000, 10},  // 1 193 180 / 1193
      {440, 49, 440, 0},
      {0, 100, 18, 2},  // nothing to divide by: the lowest tone the timer plays
  };
  with_console([&](Console& con) {
    for (const Case& c : cases) con.beep(c.freq, c.ms);
  });
  const std::vector<pc::Tone>& tones = tm_.tones();
  // Tones are matched to cases by position, so a missing or extra one has to stop the test before
  // the loop indexes the table.
  ASSERT_EQ(tones.size(), std::size(cases));
  for (size_t i = 0; i < tones.size(); ++i) {
    // The recorded pitch is a whole number of hertz. For 440 the timer divisor is 2711, which
    // plays 440.1 and compares as 440.
    EXPECT_EQ(tones[i].frequency_hz, cases[i].want_hz) << cases[i].freq;
    // A tick is 54.9 ms of machine time.
    EXPECT_GE(tones[i].duration_ms, static_cast<uint64_t>(cases[i].ticks * 54)) << cases[i].freq;
  }
  // The recorded tones alone would not show that the last one was switched off.
  EXPECT_FALSE(tm_.bios().speaker().sounding());
}

}  // namespace
}  // namespace console_test
