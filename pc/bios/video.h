// The video BIOS: text mode 3 (80 x 25 cells of character and attribute in
// text memory at B800:0000, eight pages) and VGA mode 12h (640 x 480, 16
// colours, four planes), the services of interrupt 10h, and the BIOS data
// area fields that describe the screen.
//
// In mode 12h the BIOS keeps an 80 x 30 cell image at B800:0000, as a
// resident Chinese system keeps its text screen, so that reading a cell back
// works in both modes; every cell written is also drawn into the planes.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "pc/bios/text_frame.h"
#include "pc/machine/regs.h"

namespace pc {

class Bios;
class Machine;
class Vga;
class GraphicsText;

// The functions of interrupt 10h (AH), for the service and its callers.
namespace video_service {
constexpr uint8_t SET_MODE = 0x00;
constexpr uint8_t SET_CURSOR_SHAPE = 0x01;
constexpr uint8_t SET_CURSOR = 0x02;
constexpr uint8_t GET_CURSOR = 0x03;
constexpr uint8_t SELECT_PAGE = 0x05;
constexpr uint8_t SCROLL_UP = 0x06;
constexpr uint8_t SCROLL_DOWN = 0x07;
constexpr uint8_t READ_CELL = 0x08;
constexpr uint8_t WRITE_CELLS = 0x09;       // character and attribute
constexpr uint8_t WRITE_CHARACTERS = 0x0A;  // the attributes stay
constexpr uint8_t WRITE_PIXEL = 0x0C;
constexpr uint8_t READ_PIXEL = 0x0D;
constexpr uint8_t TELETYPE = 0x0E;
constexpr uint8_t GET_MODE = 0x0F;
constexpr uint8_t PALETTE = 0x10;
constexpr uint8_t FONT = 0x11;
constexpr uint8_t ALTERNATE_SELECT = 0x12;
constexpr uint8_t WRITE_STRING = 0x13;
constexpr uint8_t DISPLAY_COMBINATION = 0x1A;
// Subfunctions (AL; BL for the alternate select).
}  // namespace video_service

constexpr uint8_t TEXT_MODE = 0x03;
constexpr uint8_t VGA_MODE = 0x12;

struct CursorPosition {
  int x = 0;  // column, 0-based
  int y = 0;  // row, 0-based
};

struct ScreenCell {
  uint8_t character = ' ';
  uint8_t attribute = 0x07;
};

// A rectangle of cells, inclusive, 0-based.
struct CellRect {
  int top = 0, left = 0, bottom = 0, right = 0;
};

class Video {
 public:
  Video(Machine& machine, Bios& bios);
  ~Video();
  Video(const Video&) = delete;
  Video& operator=(const Video&) = delete;

  // Interrupt 10h.
  void service(Regs& r);

  // --- the state, as the services see it ---
  uint8_t mode() const;
  bool graphics() const { return mode() == VGA_MODE; }
  int columns() const { return 80; }
  int rows() const;  // 25 in text mode, 30 in mode 12h
  int active_page() const;
  CursorPosition cursor(int page) const;
  ScreenCell cell(int page, int x, int y) const;
  // The active page as a display shows it.
  TextFrame text_frame() const;
  Vga& vga() { return *vga_; }
  const Vga& vga() const { return *vga_; }

  // --- the services ---
  // Bit 7 of `mode` keeps the screen contents, as on the PC.
  void set_mode(uint8_t mode);
  void set_cursor(int page, int x, int y);
  void set_cursor_shape(uint16_t shape);
  void select_page(int page);
  // Writes `count` cells from the cursor on (running on into the next rows,
  // up to the end of the screen); the cursor stays.
  void write_cells(int page, uint8_t character, uint8_t attribute, int count, bool keep_attribute);
  void teletype(int page, uint8_t character, uint8_t colour);
  // Scrolls a window by `lines` (0 = clear it), filling with `attribute`.
  void scroll(bool up, int lines, uint8_t attribute, CellRect window);
  void write_string(Regs& r);

 private:
  void put_cell(int page, int x, int y, uint8_t character, uint8_t attribute);
  void sync_graphics_rows(int first, int last);
  void scroll_page(int page, bool up, int lines, uint8_t attribute, CellRect window);
  uint32_t cell_address(int page, int x, int y) const;
  int page_count() const;
  void set_bda_for_mode(uint8_t mode);
  void palette_service(Regs& r);
  void font_service(Regs& r);

  Machine& machine_;
  Bios& bios_;
  std::unique_ptr<Vga> vga_;
  std::unique_ptr<GraphicsText> graphics_text_;
};

}  // namespace pc
