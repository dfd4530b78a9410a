// The text console of the interactive tools: screen cells written through the
// BIOS video services on page 0, per-class colour masks, saved screen areas,
// the patterned backdrop, the beep, keys from the BIOS and from its key
// buffer, stacked boxes and the one-line field editor for GB2312 text.
//
// Coordinates are 1-based everywhere: columns 1..80, rows 1..25; box
// positions are relative to the box interior. A double-byte character takes
// two adjacent cells with the same attribute; rendering it is the resident
// Chinese system's business, not ours.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "common/keys.h"
#include "pc/machine/memory.h"

namespace pc {
class Machine;
}  // namespace pc

namespace qivo {

inline constexpr int SCREEN_COLUMNS = 80;
inline constexpr int SCREEN_ROWS = 25;

// The product word the backdrop repeats, blank included.
inline constexpr char BACKDROP_WORD[] = "QIVO ";
// draw_backdrop's buffer: an 80-byte pattern line and its NUL.
inline constexpr int BACKDROP_BUFFER_SIZE = SCREEN_COLUMNS + 1;

// Field width flags of edit_field's shape word (the width is then the low byte).
inline constexpr int EDIT_DIGITS = 0x100;    // only 0-9 . - ; keys from the buffer
inline constexpr int EDIT_BUFFERED = 0x200;  // any character; keys from the buffer

// XORed into text_attr for every character written, by the class of its
// (first) byte. Chinese characters (lead byte 0xB0 and up) never get a mask.
struct ClassMasks {
  uint8_t letters = 0;      // 'A'..'Z', 'a'..'z'
  uint8_t symbols = 0;      // lead bytes 0x80..0xAF except 0xA9
  uint8_t table_lines = 0;  // lead byte 0xA9
  uint8_t other = 0;        // every other byte below 0x80
  uint8_t digits = 0;       // '0'..'9'
};

// Colour numbers (0..15) of the boxes; programs set them before each box.
struct BoxColors {
  uint8_t interior_fg = 14;
  uint8_t interior_bg = 4;
  uint8_t frame_fg = 11;
  uint8_t frame_bg = 5;
};

// ScreenSave: byte 0 cursor column, byte 1 cursor row (1-based, as saved),
// then for each row top to bottom and each column left to right the
// attribute byte and the character byte.
inline constexpr int SCREEN_SAVE_CURSOR_COLUMN = 0;
inline constexpr int SCREEN_SAVE_CURSOR_ROW = 1;
inline constexpr int SCREEN_SAVE_CELLS = 2;
constexpr int screen_save_size(int rows, int cols) {
  return SCREEN_SAVE_CELLS + 2 * rows * cols;
}
inline constexpr int FULL_SCREEN_SAVE_SIZE = screen_save_size(SCREEN_ROWS, SCREEN_COLUMNS);

// A view of one BoxRecord in a box buffer:
//   byte 0 x, 1 y (first interior cell), 2 w, 3 h (interior size),
//   4 row_bytes = (w + 3) * 2 (low 8 bits), 5 rows_drawn (0 .. h + 3),
//   6... the screen under box, frame and shadow in the ScreenSave layout.
class BoxRecord {
 public:
  static constexpr int X = 0;
  static constexpr int Y = 1;
  static constexpr int W = 2;
  static constexpr int H = 3;
  static constexpr int ROW_BYTES = 4;
  static constexpr int ROWS_DRAWN = 5;
  static constexpr int SAVED = 6;

  // Bytes of the record of a box with a w x h interior.
  static constexpr int size(int w, int h) { return (h + 3) * (w + 3) * 2 + SAVED + 2; }

  explicit BoxRecord(uint8_t* bytes) : bytes_(bytes) {}

  int x() const { return bytes_[X]; }
  int y() const { return bytes_[Y]; }
  int w() const { return bytes_[W]; }
  int h() const { return bytes_[H]; }
  int row_bytes() const { return bytes_[ROW_BYTES]; }
  int rows_drawn() const { return bytes_[ROWS_DRAWN]; }
  uint8_t* bytes() { return bytes_; }
  uint8_t* saved() { return bytes_ + SAVED; }

 private:
  uint8_t* bytes_;
};

// The console state one program owns; two programs in one machine each have
// their own. Every screen and key access goes through the machine's BIOS
// (interrupts 10h and 16h) or its data area.
class Console {
 public:
  explicit Console(pc::Machine& machine);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  pc::Machine& machine() { return machine_; }

  // --- state the programs read and set directly ---
  uint8_t text_attr = 0x07;  // low nibble foreground, high nibble background
  ClassMasks class_masks;
  BoxColors box_colors;
  // The box records, one after another; draw_box grows the buffer when a
  // record would pass its end. current_box is the byte offset of the record
  // the box operations use: programs advance it by draw_box's result and
  // set it back to reuse the space.
  std::vector<uint8_t> box_buffer;
  size_t current_box = 0;
  // The key that ended edit_field (and that a negative shape pre-loads).
  uint16_t last_key = 0;

  // --- cursor and colour ---
  // Positions outside the screen are ignored: the cursor stays.
  void cursor_to(int x, int y);
  int cursor_x();
  int cursor_y();
  void set_color(int fg, int bg);

  // --- writing at the cursor, with text_attr XOR the class mask ---
  // n cells of ch in one BIOS call; the cursor moves n right unless that
  // reaches column 81, then it stays on the first cell.
  void put_chars(uint8_t ch, int n);
  void put_char(uint8_t ch) { put_chars(ch, 1); }
  // n bytes, one cell each, cut at column 80, never wrapping.
  void put_text(const char* s, int n);
  void put_str(std::string_view s);
  // s in |w| columns, never a half character; blanks fill the field when w
  // is negative or a half character was dropped.
  void put_field(const char* s, int w);
  // s trimmed (trailing blanks removed in place) and centred in exactly w
  // columns.
  void put_centered(char* s, int w);
  void put_centered(std::string_view s, int w);
  // n blanks, cursor back on the first.
  void put_blanks_keep(int n);
  void put_int(int v);
  // n cells from the cursor get text_attr, keeping their characters; a
  // negative n stops one blank after the last non-blank cell.
  void recolor_cells(int n);

  // --- saved areas (buf holds screen_save_size(rows, cols) bytes) ---
  void save_area(std::span<uint8_t> buf, int x, int y, int rows, int cols);
  void restore_area(std::span<const uint8_t> buf, int x, int y, int rows, int cols);

  // --- background and sound ---
  // buf (BACKDROP_BUFFER_SIZE bytes) receives the 80-byte pattern line.
  void draw_backdrop(std::span<char> buf);
  void beep(int freq, int ms);

  // --- keys ---
  uint16_t bios_key(int fn);
  uint16_t read_key(int mode);
  uint16_t wait_key(int t);
  void flush_keys();

  // --- boxes ---
  BoxRecord box();  // the record at current_box
  int draw_box(int x, int y, int w, int h);
  int box_goto(int x, int y);
  void box_scroll(int dir);
  void box_newline();
  int box_clear();
  void scroll_region(int top, int left, int bottom, int right, int fn);

  // --- field editor ---
  // Edits the text in buf at the cursor until an exit key, which is left in
  // last_key. shape: the field width w (the low byte when EDIT_DIGITS or
  // EDIT_BUFFERED is set; the text holds w - 1 bytes, buf at least w),
  // negated when last_key already holds the first key. Returns 1 when the
  // text changed, else 0, or -1 for a negated shape.
  int edit_field(char* buf, int shape);

 private:
  uint8_t class_attr(uint8_t first_byte) const;
  uint8_t single_byte_attr(uint8_t ch) const;
  void write_cell(uint8_t ch, uint8_t attr, int count);
  uint16_t read_cell();
  uint32_t ticks();
  uint16_t bda_word(uint16_t offset);

  pc::Machine& machine_;
  pc::FarPtr break_handler_;  // the empty Ctrl-Break routine bios_key installs
};

}  // namespace qivo
