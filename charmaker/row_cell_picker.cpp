// The row-and-position picker: a page of GB2312 rows with samples, then the
// 94 positions of one row, where a position can be typed as two digits.
#include <algorithm>
#include <optional>
#include <string>

#include "charmaker/picker.h"
#include "charmaker/picker_screen.h"
#include "common/console.h"
#include "common/keys.h"
#include "pc/machine/charset.h"

namespace charmaker {

namespace {

using namespace picker_screen;

constexpr int FIRST_ROW = 1;
constexpr int LAST_ROW = 94;
constexpr int LAST_POSITION = 94;
constexpr int LINES_PER_PAGE = 10;  // box lines 0 to 9, frame lines included
constexpr int LINE_WIDTH = 40;
constexpr int CELL_WIDTH = 4;  // two digits and a character
// The row list's samples: every fifth position from 2, 17 of them.
constexpr int FIRST_SAMPLE = 2;
constexpr int SAMPLE_STEP = 5;
// The last sample is position 2 + 5 * 16 = 82, inside the row. Two digits, the four-column label
// and 17 two-column samples fill the 40 columns exactly.
constexpr int SAMPLE_COUNT = 17;
constexpr int SAMPLE_COLUMN = 7;
// Where the grid shows the code under the highlight and the one being typed.
constexpr int CODE_COLUMN = 32;
constexpr int CODE_LINE = 9;

// Turns a row or position of 1 to 94 into its GB2312 byte, 0xA1 to 0xFE; row 16 gives 0xB0.
uint8_t gb_byte(int value) {
  return static_cast<uint8_t>(0xA0 + value);
}

// Looks at the low byte only, the character, so the scan code in the high byte plays no part.
bool is_digit_key(uint16_t key) {
  const int ch = key & 0xFF;
  return ch >= '0' && ch <= '9';
}

int digit_of(uint16_t key) {
  return (key & 0xFF) - '0';
}

// The states of typing a position: nothing yet, the tens digit typed, moved
// by a cursor key.
enum class Entry { none = 1, tens = 2, moved = 3 };

// Turns a starting code into a chosen one, or 0 for Esc. run() settles row_, through the row list
// when the code names no row, and choose_position() then loops over that row's grid. The grid's
// drawing and code_at() read row_ and position_, so both must be up to date before anything is
// drawn.
class RowCellPicker {
 public:
  explicit RowCellPicker(qivo::Console& con)
      : con_(con),
        interior_(interior_attr(con)),
        black_(attribute(0, con.box_colors.interior_bg)),
        white_(attribute(15, con.box_colors.interior_bg)) {}

  // A first byte outside 0xA1..0xFE opens the row list; otherwise the grid opens at once. 0xB0A5
  // starts at row 16, position 5, and 0xB020 at row 16, position 1, because its second byte is out
  // of range.
  uint16_t run(uint16_t code) {
    const int first = code >> 8;
    const int second = code & 0xFF;
    if (first < 0xA1 || first == 0xFF) {
      std::optional<int> row = choose_row(FIRST_ROW);
      if (!row) return 0;
      row_ = *row;
    } else {
      row_ = first - 0xA0;
      if (second >= 0xA1 && second <= 0xFE) position_ = second - 0xA0;
    }
    return choose_position();
  }

 private:
  // --- the row list ---

  // The row to open, or nothing for Esc.
  std::optional<int> choose_row(int row) {
    for (;;) {
      draw_row_page(row);
      con_.flush_keys();
      const uint16_t key = con_.read_key(0);
      if (key == qivo::KEY_ESC) return std::nullopt;
      if (key == qivo::KEY_ENTER || key == qivo::KEY_PAD_ENTER) return row;
      if (key == qivo::KEY_DOWN) {
        if (row < LAST_ROW) ++row;
      } else if (key == qivo::KEY_UP) {
        if (row > FIRST_ROW) --row;
      } else if (key == qivo::KEY_PGUP) {
        row = std::max(FIRST_ROW, row - LINES_PER_PAGE);
      } else if (key == qivo::KEY_PGDN) {
        row = std::min(LAST_ROW, row + LINES_PER_PAGE);
      } else if (is_digit_key(key)) {
        // A digit opens a row of the page on show: with row 23 current, 7 opens row 27. Digit 0 on
        // the first page and 5 to 9 on the last name no row and are ignored.
        const int chosen = page_start(row) + digit_of(key);
        if (chosen >= FIRST_ROW && chosen <= LAST_ROW) return chosen;
      }
    }
  }

  static int page_start(int row) { return LINES_PER_PAGE * (row / LINES_PER_PAGE); }

  void draw_row_page(int current) {
    for (int line = 0; line < LINES_PER_PAGE; ++line) {
      const int row = page_start(current) + line;
      con_.box_goto(1, line);
      // The first page has no row 0 and the last none above 94; blanks wipe what the page before
      // left on those lines.
      if (row < FIRST_ROW || row > LAST_ROW) {
        con_.text_attr = interior_;
        con_.put_chars(' ', LINE_WIDTH);
        continue;
      }
      const std::string digits = two_digits(row);
      // The tens digit takes the interior colour and the units digit black: the units digit is the
      // key that opens the row.
      write(con_, digits.substr(0, 1), interior_);
      write(con_, digits.substr(1, 1), black_);
      write(con_, row_label(), interior_);
      write(con_, samples_of(row), row == current ? HIGHLIGHT_ATTR : white_);
    }
  }

  static const std::string& row_label() {
    static const std::string label = pc::gb("区: ");
    return label;
  }

  static std::string samples_of(int row) {
    std::string samples;
    for (int k = 0; k < SAMPLE_COUNT; ++k) {
      samples += static_cast<char>(gb_byte(row));
      samples += static_cast<char>(gb_byte(FIRST_SAMPLE + SAMPLE_STEP * k));
    }
    return samples;
  }

  // --- the position grid ---

  uint16_t choose_position() {
    Entry entry = Entry::none;
    draw_grid();
    for (;;) {
      show_codes(entry);
      draw_position(position_, HIGHLIGHT_ATTR);
      const uint16_t key = con_.read_key(0);
      // The highlight comes off before the key is handled, while position_ still names the
      // highlighted cell; later it would be taken off the wrong one.
      draw_position(position_, white_);
      if (key == qivo::KEY_ESC) return 0;
      if (key == qivo::KEY_ENTER || key == qivo::KEY_PAD_ENTER) return code_at(position_);
      // A cursor key at the edge still returns a position, so it also ends typing: digits are
      // taken as input again only after a page key.
      if (std::optional<int> moved = moved_position(key)) {
        position_ = *moved;
        entry = Entry::moved;
      } else if (is_digit_key(key) && entry == Entry::none) {
        // The first digit replaces the tens and keeps the units: 7 at position 35 moves to 75. The
        // clamp turns 98 into 94 and 0 into 1.
        position_ = std::clamp(10 * digit_of(key) + position_ % 10, 1, LAST_POSITION);
        entry = Entry::tens;
      } else if (is_digit_key(key) && entry == Entry::tens) {
        // The second digit chooses at once, without Enter. 00 and 95 to 99 are ignored, and the
        // picker keeps waiting for a units digit.
        const int typed = 10 * (position_ / 10) + digit_of(key);
        if (typed >= 1 && typed <= LAST_POSITION) return code_at(typed);
      } else if (key == qivo::KEY_PGUP || key == qivo::KEY_PGDN) {
        // The position is kept across rows, but a half-typed one is dropped, even when the row
        // cannot change.
        if (key == qivo::KEY_PGUP && row_ > FIRST_ROW) --row_;
        if (key == qivo::KEY_PGDN && row_ < LAST_ROW) ++row_;
        entry = Entry::none;
        draw_grid();
      } else {
        draw_grid();
      }
    }
  }

  // The position a cursor key moves to; nothing for other keys.
  std::optional<int> moved_position(uint16_t key) const {
    int p = position_;
    if (key == qivo::KEY_LEFT) {
      if (p >= 2) --p;
    } else if (key == qivo::KEY_RIGHT) {
      if (p < LAST_POSITION) ++p;
    } else if (key == qivo::KEY_UP) {
      // Position 10 goes to 1, as there is no position 0; positions 1 to 9 stay where they are.
      if (p >= 10) p = std::max(1, p - 10);
    } else if (key == qivo::KEY_DOWN) {
      // Positions 85 to 89 have nothing directly below and go to 94; from 90 on the key does
      // nothing.
      if (p < 90) p = std::min(LAST_POSITION, p + 10);
    } else {
      return std::nullopt;
    }
    return p;
  }

  uint16_t code_at(int position) const {
    return static_cast<uint16_t>(gb_byte(row_) << 8 | gb_byte(position));
  }

  void draw_grid() {
    for (int line = 0; line < LINES_PER_PAGE; ++line) {
      con_.box_goto(1, line);
      for (int column = 0; column < LINE_WIDTH / CELL_WIDTH; ++column) {
        const int position = LINES_PER_PAGE * line + column;
        if (position >= 1 && position <= LAST_POSITION) {
          write(con_, two_digits(position), black_);
          write(con_, code_bytes(code_at(position)), white_);
        } else if (position == LAST_POSITION + 1) {
          // The caption covers the cells of 95 to 99 in one go, so 96 to 99 write nothing in this
          // loop.
          draw_row_caption();
        } else if (position < LAST_POSITION) {
          // Only position 0 gets here: its cell is blanked so that position 1 stands in column 1.
          write(con_, "    ", interior_);
        }
      }
    }
  }

  // Behind the last cell: the row's name, and room for the codes.
  void draw_row_caption() {
    std::string caption = "  ";
    if (row_ == LAST_ROW) {
      caption += std::string(8, ' ');
    } else {
      caption += pc::gb("国标") + two_digits(row_) + pc::gb("区");
    }
    const int used = (LAST_POSITION % LINES_PER_PAGE + 1) * CELL_WIDTH;
    caption.resize(static_cast<size_t>(LINE_WIDTH - used), ' ');
    write(con_, caption, interior_);
  }

  void draw_position(int position, uint8_t attr) {
    const int line = position / LINES_PER_PAGE;
    const int column = position % LINES_PER_PAGE;
    write_at(con_, CELL_WIDTH * column + 3, line, code_bytes(code_at(position)), attr);
  }

  // The highlighted code as row and position, then the code being typed.
  void show_codes(Entry entry) {
    std::string text = two_digits(row_) + two_digits(position_) + " " + two_digits(row_);
    // Relies on the order of the Entry values. At row 16, position 35 the text is "1635 16__" at
    // first, "1635 163_" after the tens digit and "1635 1635" after a cursor key.
    text += entry >= Entry::tens ? static_cast<char>('0' + position_ / 10) : '_';
    text += entry == Entry::moved ? static_cast<char>('0' + position_ % 10) : '_';
    write_at(con_, CODE_COLUMN, CODE_LINE, text, interior_);
  }

  qivo::Console& con_;
  const uint8_t interior_;
  const uint8_t black_;
  const uint8_t white_;
  int row_ = FIRST_ROW;
  int position_ = 1;
};

}  // namespace

uint16_t row_cell_picker(qivo::Console& console, uint16_t code) {
  RowCellPicker picker(console);
  return picker.run(code);
}

}  // namespace charmaker
