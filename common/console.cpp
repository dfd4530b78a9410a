// Screen cells and text output: everything goes through the BIOS video
// services on page 0 so that a resident Chinese system sees (and renders) the
// double-byte codes we write.
#include "common/console.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/textline.h"
#include "pc/bios/bios.h"
#include "pc/machine/machine.h"
#include "pc/machine/regs.h"

namespace qivo {

namespace {

constexpr uint8_t TABLE_LINE_LEAD = 0xA9;
constexpr uint8_t FIRST_HANZI_LEAD = 0xB0;

uint8_t byte_of(char c) {
  return static_cast<uint8_t>(c);
}

bool is_digit(uint8_t b) {
  return b >= '0' && b <= '9';
}
bool is_letter(uint8_t b) {
  return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
}

}  // namespace

// The break handler is an empty routine. The destructor takes it out of the machine again, so the
// machine must outlive the console.
Console::Console(pc::Machine& machine)
    : machine_(machine), break_handler_(machine.add_routine([](pc::Regs&) {})) {}

Console::~Console() {
  machine_.remove_routine(break_handler_);
}

// ---------------------------------------------------------------------------
// Cursor and colour

void Console::cursor_to(int x, int y) {
  // Columns and rows count from 1 here and from 0 in the BIOS. A position off the screen is
  // ignored and the cursor stays where it was, so a read or write that follows hits the old cell.
  if (x < 1 || x > SCREEN_COLUMNS || y < 1 || y > SCREEN_ROWS) return;
  machine_.bios().set_cursor(x - 1, y - 1);
}

int Console::cursor_x() {
  return machine_.bios().cursor().x + 1;
}

int Console::cursor_y() {
  return machine_.bios().cursor().y + 1;
}

void Console::set_color(int fg, int bg) {
  // Foreground goes in the low four bits and background in the high four: set_color(7, 3) gives
  // 0x37.
  text_attr = static_cast<uint8_t>((fg & 0x0F) | ((bg << 4) & 0xF0));
}

// ---------------------------------------------------------------------------
// Cells

void Console::write_cell(uint8_t ch, uint8_t attr, int count) {
  machine_.bios().write_cell(ch, attr, count);
}

// Attribute in the high byte, character in the low byte.
uint16_t Console::read_cell() {
  const pc::ScreenCell cell = machine_.bios().read_cell();
  return static_cast<uint16_t>(cell.attribute << 8 | cell.character);
}

uint8_t Console::single_byte_attr(uint8_t ch) const {
  // The masks are XORed into the current colour, so a mask of 0 leaves that class of character
  // unchanged.
  if (is_digit(ch)) return text_attr ^ class_masks.digits;
  if (is_letter(ch)) return text_attr ^ class_masks.letters;
  if (ch < 0x80) return text_attr ^ class_masks.other;
  return text_attr;
}

// The attribute of a character by its first byte; both bytes of a
// double-byte character share it.
uint8_t Console::class_attr(uint8_t first_byte) const {
  if (first_byte < 0x80) return single_byte_attr(first_byte);
  // This test has to precede the next one, since A9 is also below B0 and would otherwise get the
  // symbol mask.
  if (first_byte == TABLE_LINE_LEAD) return text_attr ^ class_masks.table_lines;
  if (first_byte < FIRST_HANZI_LEAD) return text_attr ^ class_masks.symbols;
  return text_attr;
}

// ---------------------------------------------------------------------------
// Writing

void Console::put_chars(uint8_t ch, int n) {
  // A count of zero would make some BIOSes fill 65536 cells.
  if (n <= 0) return;
  int x = cursor_x();
  int y = cursor_y();
  write_cell(ch, single_byte_attr(ch), n);
  // The BIOS call leaves the cursor in place, so it is moved here. A run that reaches column 80
  // leaves it at the start of the run: two cells from column 79 keep it at 79, two from 78 put it
  // at 80.
  if (x - 1 + n < SCREEN_COLUMNS) cursor_to(x + n, y);
}

// Writes n bytes one cell at a time and stops at the right edge instead of wrapping. The count
// rules, not a closing zero, so s must hold at least n bytes.
void Console::put_text(const char* s, int n) {
  int column = cursor_x();
  const int row = cursor_y();
  uint8_t pair_attr = 0;
  bool second_byte = false;
  for (int i = 0; i < n; ++i) {
    uint8_t b = byte_of(s[i]);
    uint8_t attr;
    if (second_byte) {
      // A second byte takes the colour of its first. Classified alone, it could pass for a letter
      // or a lead byte and split the character into two colours.
      attr = pair_attr;
      second_byte = false;
    } else {
      attr = class_attr(b);
      // A high byte that comes last in the text has no partner and is coloured by itself.
      if (b >= 0x80 && i + 1 < n) {
        pair_attr = attr;
        second_byte = true;
      }
    }
    write_cell(b, attr, 1);
    // Column 80 has just been filled; the cursor stays on it.
    if (column + 1 > SCREEN_COLUMNS) return;
    ++column;
    cursor_to(column, row);
  }
}

void Console::put_str(std::string_view s) {
  put_text(s.data(), static_cast<int>(s.size()));
}

// Writes at most |w| bytes of s. A negative w also pads with blanks to the full width, while a
// positive w leaves the rest of the field untouched, except for the blank that replaces a split
// character.
void Console::put_field(const char* s, int w) {
  const int width = std::abs(w);
  int n = static_cast<int>(std::min(std::strlen(s), static_cast<size_t>(width)));
  bool half_dropped = false;
  // The cut may fall inside a double-byte character. Three such characters in a field of 5 would
  // end on half of the third, so 4 bytes are written and then one blank.
  if (n == width && width > 0 && !is_char_start(s, width)) {
    --n;
    half_dropped = true;
  }
  put_text(s, n);
  if (w < 0 || half_dropped) put_chars(' ', width - n);
}

void Console::put_centered(char* s, int w) {
  const char* t = trim_spaces(s);
  const int length = static_cast<int>(std::strlen(t));
  // With at most one spare column there is nothing to centre, and for longer text the left margin
  // would come out negative.
  if (length >= w - 1) {
    put_field(t, -w);
    return;
  }
  // An odd blank goes to the right: 3 bytes in a width of 10 get 3 blanks before and 4 after.
  const int left = (w - length) / 2;
  put_chars(' ', left);
  put_field(t, -(w - left));
}

void Console::put_centered(std::string_view s, int w) {
  // The other overload needs a writable, zero-terminated buffer, and a view promises neither.
  std::string copy(s);
  put_centered(copy.data(), w);
}

void Console::put_blanks_keep(int n) {
  int x = cursor_x();
  int y = cursor_y();
  put_chars(' ', n);
  cursor_to(x, y);
}

void Console::put_int(int v) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", v);
  put_str(text);
}

// Gives |n| cells from the cursor the current colour, keeping their characters and the cursor
// position. A negative n stops one cell after the last non-blank one.
void Console::recolor_cells(int n) {
  const int x = cursor_x();
  const int y = cursor_y();
  // Cells past column 80 are not ours to recolour.
  const int available = SCREEN_COLUMNS - x + 1;
  int count = std::min(std::abs(n), available);
  if (n < 0) {
    int last_non_blank = -1;
    for (int i = 0; i < count; ++i) {
      cursor_to(x + i, y);
      if (pc::Regs::low(read_cell()) != ' ') last_non_blank = i;
    }
    // For "AB" followed by blanks and n = -10, the last non-blank index is 1 and 3 cells are
    // recoloured. An all-blank stretch still gets one.
    count = last_non_blank < 0 ? std::min(1, count) : std::min(last_non_blank + 2, count);
  }
  for (int i = 0; i < count; ++i) {
    cursor_to(x + i, y);
    write_cell(pc::Regs::low(read_cell()), text_attr, 1);
  }
  cursor_to(x, y);
}

// ---------------------------------------------------------------------------
// Saved areas

void Console::save_area(std::span<uint8_t> buf, int x, int y, int rows, int cols) {
  auto store = [&buf](size_t at, uint8_t value) {
    // Bytes that do not fit are dropped while the position keeps counting, so a short buffer holds
    // a truncated save.
    if (at < buf.size()) buf[at] = value;
  };
  store(SCREEN_SAVE_CURSOR_COLUMN, static_cast<uint8_t>(cursor_x()));
  store(SCREEN_SAVE_CURSOR_ROW, static_cast<uint8_t>(cursor_y()));
  size_t at = SCREEN_SAVE_CELLS;
  for (int row = 0; row < rows; ++row) {
    for (int col = 0; col < cols; ++col) {
      // Past the right edge the cursor stays put, so column 80 is read again; restoring then
      // writes the same value to it again.
      cursor_to(x + col, y + row);
      uint16_t cell = read_cell();
      // Attribute first, then character: restore_area depends on this order.
      store(at++, pc::Regs::high(cell));
      store(at++, pc::Regs::low(cell));
    }
  }
}

void Console::restore_area(std::span<const uint8_t> buf, int x, int y, int rows, int cols) {
  const size_t needed = static_cast<size_t>(std::max(0, screen_save_size(rows, cols)));
  if (buf.size() < needed) return;  // not a save of this rectangle
  size_t at = SCREEN_SAVE_CELLS;
  for (int row = 0; row < rows; ++row) {
    for (int col = 0; col < cols; ++col) {
      cursor_to(x + col, y + row);
      uint8_t attr = buf[at++];
      uint8_t ch = buf[at++];
      write_cell(ch, attr, 1);
    }
  }
  // This comes last because the loop above moves the cursor for each cell.
  cursor_to(buf[SCREEN_SAVE_CURSOR_COLUMN], buf[SCREEN_SAVE_CURSOR_ROW]);
}

// ---------------------------------------------------------------------------
// Backdrop and beep

void Console::draw_backdrop(std::span<char> buf) {
  constexpr int WORD_LENGTH = sizeof BACKDROP_WORD - 1;
  constexpr int EDGE = 2;
  constexpr int PATTERN_WIDTH = SCREEN_COLUMNS - 2 * EDGE;
  if (buf.size() < static_cast<size_t>(BACKDROP_BUFFER_SIZE)) return;
  for (int i = 0; i < SCREEN_COLUMNS; ++i) buf[i] = BACKDROP_WORD[i % WORD_LENGTH];
  buf[SCREEN_COLUMNS] = '\0';

  cursor_to(1, 1);
  set_color(7, 3);
  put_chars(' ', SCREEN_COLUMNS);
  // Each row starts the pattern one byte earlier, so the words run
  // diagonally down to the right.
  int offset = 3;
  for (int row = 2; row < SCREEN_ROWS; ++row) {
    cursor_to(1, row);
    set_color(7, 3);
    put_chars(' ', EDGE);
    set_color(3, 7);
    // The 76 bytes must end within the 80 pattern bytes, so offset may be at most 4. A backdrop
    // word of more than 5 bytes would need a longer pattern.
    put_text(buf.data() + offset, PATTERN_WIDTH);
    set_color(7, 3);
    put_chars(' ', EDGE);
    // After offset 0 comes the last byte of the word, which continues the repeating pattern
    // without a jump.
    offset = offset == 0 ? WORD_LENGTH - 1 : offset - 1;
  }
  cursor_to(1, SCREEN_ROWS);
  set_color(7, 3);
  put_chars(' ', SCREEN_COLUMNS);
}

uint32_t Console::ticks() {
  return machine_.memory().peek32(pc::FarPtr{pc::bda::SEGMENT, pc::bda::TICK_COUNT});
}

void Console::beep(int freq, int ms) {
  constexpr int TIMER_HZ = 1193180;
  constexpr uint8_t SPEAKER_GATE = 0x03;  // timer 2 gate and speaker data bits
  // Tones below 19 Hz do not fit the 16-bit divisor; zero would divide by zero.
  const int divisor = freq > TIMER_HZ / 0xFFFF ? TIMER_HZ / freq : 0xFFFF;
  machine_.out(0x43, 0xB6);  // timer 2, low then high byte, square wave
  // For 1000 Hz the divisor is 1193, or 0x04A9, sent as A9 and then 04.
  machine_.out(0x42, static_cast<uint8_t>(divisor & 0xFF));
  machine_.out(0x42, static_cast<uint8_t>(divisor >> 8));
  // Port 61h has other bits in use, so only the two speaker bits are set here and cleared at the
  // end.
  machine_.out(0x61, static_cast<uint8_t>(machine_.in(0x61) | SPEAKER_GATE));

  // A timer tick lasts about 55 ms, so this is approximate: 200 ms waits 4 ticks, and under 50 ms
  // the loop ends at once.
  const uint32_t wait = static_cast<uint32_t>(std::max(0, ms / 50));
  const uint32_t start = ticks();
  for (;;) {
    uint32_t now = ticks();
    if (now < start || now - start >= wait) break;  // done, or midnight passed
    machine_.idle();
  }
  machine_.out(0x61, static_cast<uint8_t>(machine_.in(0x61) & ~SPEAKER_GATE));
}

}  // namespace qivo
