#include "pc/bios/video.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "pc/bios/bios.h"
#include "pc/bios/font8x16.h"
#include "pc/bios/graphics_text.h"
#include "pc/bios/vga.h"
#include "pc/host/host_files.h"
#include "pc/host/hostio.h"
#include "pc/machine/machine.h"

namespace pc {
namespace {

constexpr uint32_t BDA_BASE = uint32_t{bda::SEGMENT} << 4;
constexpr uint32_t TEXT_BASE = uint32_t{TEXT_SEGMENT} << 4;
constexpr int TEXT_PAGES = 8;
constexpr uint16_t TEXT_PAGE_SIZE = 4096;
constexpr uint16_t VGA_PAGE_SIZE = 38400;
constexpr uint16_t BLANK = 0x0720;
constexpr uint16_t DEFAULT_CURSOR_SHAPE = 0x0607;
constexpr uint8_t BELL = 0x07;
constexpr uint8_t BACKSPACE = 0x08;
constexpr uint8_t LINE_FEED = 0x0A;
constexpr uint8_t CARRIAGE_RETURN = 0x0D;

using namespace video_service;  // the service's own function numbers

constexpr uint8_t SET_PALETTE_REGISTER = 0x00;
constexpr uint8_t SET_BORDER = 0x01;
constexpr uint8_t SET_ALL_PALETTE = 0x02;
constexpr uint8_t GET_PALETTE_REGISTER = 0x07;
constexpr uint8_t SET_DAC_REGISTER = 0x10;
constexpr uint8_t SET_DAC_BLOCK = 0x12;
constexpr uint8_t GET_DAC_REGISTER = 0x15;
constexpr uint8_t GET_DAC_BLOCK = 0x17;
constexpr uint8_t FONT_INFORMATION = 0x30;
constexpr uint8_t VIDEO_INFORMATION = 0x10;

// Where interrupt 10h function 1130h points programs for the 8 x 16 font.
constexpr FarPtr FONT_ADDRESS{0xC000, 0x1000};

uint8_t bda8(const Memory& m, uint16_t field) {
  return *m.linear(BDA_BASE + field);
}
// Put together from two bytes, low byte first, so neither the host's byte order nor alignment
// matters.
uint16_t bda16(const Memory& m, uint16_t field) {
  return static_cast<uint16_t>(bda8(m, field) | (bda8(m, static_cast<uint16_t>(field + 1)) << 8));
}
void set_bda8(Memory& m, uint16_t field, uint8_t v) {
  *m.linear(BDA_BASE + field) = v;
}
void set_bda16(Memory& m, uint16_t field, uint16_t v) {
  set_bda8(m, field, static_cast<uint8_t>(v));
  set_bda8(m, static_cast<uint16_t>(field + 1), static_cast<uint8_t>(v >> 8));
}

bool is_text_mode(uint8_t mode) {
  return mode == 2 || mode == 3;
}

// An empty path and a failed read both give an empty vector, so the caller has one test for
// failure.
std::vector<uint8_t> read_font_file(HostFiles& files, const std::string& path) {
  std::string text;
  if (path.empty() || !read_host_file(files, path, HZK16_FULL_SIZE, text)) return {};
  return std::vector<uint8_t>(text.begin(), text.end());
}

// Writes the glyphs where function 1130h says they are.
void install_font(Memory& m) {
  // Row r of character c goes to offset c * 16 + r: the glyph of 'A' (41h) starts 410h bytes in,
  // at C000:1410.
  for (int c = 0; c < 256; ++c) {
    const auto& glyph = font8x16_glyph(static_cast<uint8_t>(c));
    for (int r = 0; r < FONT_HEIGHT; ++r)
      m.poke8(FONT_ADDRESS + (c * FONT_HEIGHT + r), glyph[static_cast<size_t>(r)]);
  }
}

}  // namespace

// The Vga must exist before the GraphicsText, which is given a reference to it. set_mode comes
// last and already calls bios_.screen_changed(), so the Bios must be able to take that call while
// a Video is being built.
Video::Video(Machine& machine, Bios& bios)
    : machine_(machine), bios_(bios), vga_(std::make_unique<Vga>(machine)) {
  std::string font_path = machine.config().get("QIVO_HZK16");
  const auto cannot_read = [&machine, font_path] {
    machine.host().write_err("qivo: QIVO_HZK16: cannot read the 16 x 16 font " + font_path + "\n");
  };
  // Stays empty when no font path is configured or the path is not a regular file.
  GraphicsText::FontLoader load_font;
  if (!font_path.empty() && !machine.files().status(font_path).is_regular()) {
    cannot_read();  // said at once, as a missing font is a mistake in the set-up
  } else if (!font_path.empty()) {
    // Reads the font only when called, and can still fail then, hence the second check. The path
    // is captured by value because the local is gone by that time; the machine is captured by
    // reference and must outlive the loader.
    load_font = [&machine, font_path, cannot_read] {
      std::vector<uint8_t> hzk16 = read_font_file(machine.files(), font_path);
      if (hzk16.empty()) cannot_read();
      return hzk16;
    };
  }
  graphics_text_ = std::make_unique<GraphicsText>(*vga_, std::move(load_font));
  install_font(machine.memory());
  set_mode(TEXT_MODE);
}

// Defined here because the header only declares Vga and GraphicsText, and unique_ptr needs the
// complete types to delete them.
Video::~Video() = default;

// Read from the data area at each call, so a program that changes this byte itself also changes
// what graphics() and rows() answer.
uint8_t Video::mode() const {
  return bda8(machine_.memory(), bda::VIDEO_MODE);
}

int Video::rows() const {
  return graphics() ? GRAPHICS_TEXT_ROWS : TEXT_ROWS;
}

int Video::page_count() const {
  return graphics() ? 1 : TEXT_PAGES;
}

// Programs can write any value to this byte, so it is limited to the last page: 200 counts as page
// 7 in text mode and as page 0 in mode 12h.
int Video::active_page() const {
  return std::min<int>(bda8(machine_.memory(), bda::ACTIVE_PAGE), page_count() - 1);
}

// Two bytes a cell: page 1, column 5, row 2 in text mode is B8000h + 1000h + (2 * 80 + 5) * 2 =
// B914Ah. Mode 12h has one cell image, so the page is ignored there. Nothing is range-checked;
// callers must do that.
uint32_t Video::cell_address(int page, int x, int y) const {
  uint32_t page_start = graphics() ? 0 : static_cast<uint32_t>(page) * TEXT_PAGE_SIZE;
  return TEXT_BASE + page_start + static_cast<uint32_t>((y * columns() + x) * 2);
}

// The low byte of the stored word is the column, the high byte the row. The position may lie off
// the screen, since set_cursor stores what it is given; code that writes at it must check or limit
// it.
CursorPosition Video::cursor(int page) const {
  page = std::clamp(page, 0, TEXT_PAGES - 1);
  uint16_t word = bda16(machine_.memory(), static_cast<uint16_t>(bda::CURSOR_POSITIONS + 2 * page));
  return CursorPosition{Regs::low(word), Regs::high(word)};
}

// Off the screen or page the answer is a default cell, a space with attribute 07h, and memory is
// not touched.
ScreenCell Video::cell(int page, int x, int y) const {
  if (page < 0 || page >= page_count() || x < 0 || y < 0 || x >= columns() || y >= rows())
    return ScreenCell{};
  const uint8_t* p = machine_.memory().linear(cell_address(page, x, y));
  return ScreenCell{p[0], p[1]};
}

// The frame has room for 25 rows, so in mode 12h it carries only the first 25 of the 30.
TextFrame Video::text_frame() const {
  TextFrame frame;
  int page = active_page();
  for (int y = 0; y < TEXT_ROWS; ++y) {
    for (int x = 0; x < columns(); ++x) {
      ScreenCell c = cell(page, x, y);
      frame.cells[static_cast<size_t>(y * TEXT_COLUMNS + x)] =
          static_cast<uint16_t>(c.character | (c.attribute << 8));
    }
  }
  CursorPosition at = cursor(page);
  frame.cursor_x = at.x;
  frame.cursor_y = at.y;
  uint16_t shape = bda16(machine_.memory(), bda::CURSOR_SHAPE);
  // Besides shape bit 13, a cursor placed on row 25 or below is hidden too.
  frame.cursor_visible = !graphics() && (shape & 0x2000) == 0 && at.y < TEXT_ROWS;
  return frame;
}

void Video::set_bda_for_mode(uint8_t mode) {
  Memory& m = machine_.memory();
  bool vga = mode == VGA_MODE;
  set_bda8(m, bda::VIDEO_MODE, mode);
  set_bda16(m, bda::COLUMNS, 80);
  set_bda16(m, bda::PAGE_SIZE, vga ? VGA_PAGE_SIZE : TEXT_PAGE_SIZE);
  set_bda16(m, bda::PAGE_START, 0);
  // All eight cursors go home, even in mode 12h with its single page.
  for (int p = 0; p < TEXT_PAGES; ++p)
    set_bda16(m, static_cast<uint16_t>(bda::CURSOR_POSITIONS + 2 * p), 0);
  set_bda16(m, bda::CURSOR_SHAPE, DEFAULT_CURSOR_SHAPE);
  set_bda8(m, bda::ACTIVE_PAGE, 0);
  set_bda16(m, bda::CRTC_PORT, 0x3D4);
  // The field holds the number of the last row, not the count: 24 in text mode, 29 in mode 12h.
  set_bda8(m, bda::ROWS, static_cast<uint8_t>((vga ? GRAPHICS_TEXT_ROWS : TEXT_ROWS) - 1));
  set_bda16(m, bda::CHAR_HEIGHT, 16);
}

// Bit 7 is split off first: 92h is mode 12h with the contents kept. A mode not supported returns
// before anything has changed.
void Video::set_mode(uint8_t requested) {
  const bool keep = (requested & 0x80) != 0;
  const uint8_t mode = static_cast<uint8_t>(requested & 0x7F);
  if (!is_text_mode(mode) && mode != VGA_MODE) return;  // modes this adapter does not offer
  set_bda_for_mode(mode);
  Memory& m = machine_.memory();
  if (mode == VGA_MODE) {
    vga_->reset(keep);
    vga_->enable_window(true);
    if (!keep) {
      // 30 x 80 cells take 4800 bytes, so the image runs on past the first 4096-byte text page.
      for (int i = 0; i < GRAPHICS_TEXT_ROWS * GRAPHICS_TEXT_COLUMNS; ++i) {
        *m.linear(TEXT_BASE + 2 * i) = static_cast<uint8_t>(BLANK);
        *m.linear(TEXT_BASE + 2 * i + 1) = static_cast<uint8_t>(BLANK >> 8);
      }
      graphics_text_->reset(static_cast<uint8_t>(BLANK >> 8));
    }
  } else {
    vga_->enable_window(false);
    if (!keep) {
      // Clears all eight pages, not just the visible one: 8 * 4096 / 2 = 16384 cells.
      for (uint32_t i = 0; i < uint32_t{TEXT_PAGES} * TEXT_PAGE_SIZE / 2; ++i) {
        *m.linear(TEXT_BASE + 2 * i) = static_cast<uint8_t>(BLANK);
        *m.linear(TEXT_BASE + 2 * i + 1) = static_cast<uint8_t>(BLANK >> 8);
      }
    }
  }
  bios_.screen_changed();
}

// The page is checked against eight in both modes, but the position is not checked and is cut to a
// byte each for row and column.
void Video::set_cursor(int page, int x, int y) {
  if (page < 0 || page >= TEXT_PAGES) return;
  set_bda16(machine_.memory(), static_cast<uint16_t>(bda::CURSOR_POSITIONS + 2 * page),
            Regs::word(static_cast<uint8_t>(y), static_cast<uint8_t>(x)));
  bios_.screen_changed();
}

void Video::set_cursor_shape(uint16_t shape) {
  set_bda16(machine_.memory(), bda::CURSOR_SHAPE, shape);
}

// PAGE_START is a byte offset into text memory: page 2 gives 8192. In mode 12h only page 0 is
// accepted.
void Video::select_page(int page) {
  if (page < 0 || page >= page_count()) return;
  Memory& m = machine_.memory();
  set_bda8(m, bda::ACTIVE_PAGE, static_cast<uint8_t>(page));
  set_bda16(m, bda::PAGE_START, static_cast<uint16_t>(page * TEXT_PAGE_SIZE));
  bios_.screen_changed();
}

// Neither checks the position nor draws. Callers keep it on the screen and call sync_graphics_rows
// afterwards.
void Video::put_cell(int page, int x, int y, uint8_t character, uint8_t attribute) {
  uint8_t* p = machine_.memory().linear(cell_address(page, x, y));
  p[0] = character;
  p[1] = attribute;
}

// Both ends are inclusive and limited to the screen. In text mode it returns at once, so callers
// need not ask for the mode.
void Video::sync_graphics_rows(int first, int last) {
  if (!graphics()) return;
  std::array<uint16_t, GRAPHICS_TEXT_COLUMNS> cells{};
  for (int y = std::max(first, 0); y <= std::min(last, GRAPHICS_TEXT_ROWS - 1); ++y) {
    for (int x = 0; x < GRAPHICS_TEXT_COLUMNS; ++x) {
      ScreenCell c = cell(0, x, y);
      cells[static_cast<size_t>(x)] = static_cast<uint16_t>(c.character | (c.attribute << 8));
    }
    graphics_text_->sync_row(y, cells);
  }
}

void Video::write_cells(int page, uint8_t character, uint8_t attribute, int count,
                        bool keep_attribute) {
  if (page < 0 || page >= page_count() || count <= 0) return;
  CursorPosition at = cursor(page);
  if (at.x >= columns() || at.y >= rows()) return;
  int position = at.y * columns() + at.x;
  // Cut at the end of the screen without scrolling: from column 70 of row 24 in text mode, a count
  // of 100 gives min(1990 + 100, 2000), so ten cells are written.
  int end = std::min(position + count, rows() * columns());
  for (int i = position; i < end; ++i) {
    int x = i % columns(), y = i / columns();
    put_cell(page, x, y, character, keep_attribute ? cell(page, x, y).attribute : attribute);
  }
  // `end` is one past the last cell; without the - 1, a run that fills a row exactly would also
  // sync the next one.
  sync_graphics_rows(at.y, (end - 1) / columns());
  bios_.screen_changed();
}

void Video::scroll_page(int page, bool up, int lines, uint8_t attribute, CellRect w) {
  w.top = std::max(w.top, 0);
  w.left = std::max(w.left, 0);
  w.bottom = std::min(w.bottom, rows() - 1);
  w.right = std::min(w.right, columns() - 1);
  if (w.top > w.bottom || w.left > w.right) return;
  if (page < 0 || page >= page_count()) return;
  const int height = w.bottom - w.top + 1;
  if (lines <= 0 || lines > height) lines = height;
  // The window's part of a row is one run of cells in text memory: rows
  // move as blocks, and a window as wide as the screen as one block.
  const size_t row_bytes = static_cast<size_t>(w.right - w.left + 1) * 2;
  const size_t stride = static_cast<size_t>(columns()) * 2;
  Memory& m = machine_.memory();
  const int moved = height - lines;
  if (moved > 0) {
    const int to_top = up ? w.top : w.top + lines;
    const int from_top = up ? w.top + lines : w.top;
    uint8_t* to = m.linear(cell_address(page, w.left, to_top));
    const uint8_t* from = m.linear(cell_address(page, w.left, from_top));
    if (row_bytes == stride) {
      std::memmove(to, from, stride * static_cast<size_t>(moved));
    } else {
      // Row by row, in the order that reads each row before it is written.
      for (int i = 0; i < moved; ++i) {
        const int row = up ? i : moved - 1 - i;
        std::memmove(to + stride * static_cast<size_t>(row),
                     from + stride * static_cast<size_t>(row), row_bytes);
      }
    }
    if (graphics()) {
      for (int i = 0; i < moved; ++i) {
        int row_to = up ? w.top + i : w.bottom - i;
        graphics_text_->move_rows(row_to, up ? row_to + lines : row_to - lines, w.left, w.right);
      }
    }
  }
  const int blank_top = up ? w.bottom - lines + 1 : w.top;
  for (int y = blank_top; y < blank_top + lines; ++y) {
    uint8_t* cell = m.linear(cell_address(page, w.left, y));
    for (size_t i = 0; i < row_bytes; i += 2) {
      cell[i] = ' ';
      cell[i + 1] = attribute;
    }
  }
  sync_graphics_rows(w.top, w.bottom);
  bios_.screen_changed();
}

void Video::scroll(bool up, int lines, uint8_t attribute, CellRect window) {
  scroll_page(active_page(), up, lines, attribute, window);
}

void Video::teletype(int page, uint8_t character, uint8_t colour) {
  if (page < 0 || page >= page_count()) page = active_page();
  CursorPosition at = cursor(page);
  at.x = std::min(at.x, columns() - 1);
  at.y = std::min(at.y, rows() - 1);
  auto new_line = [&]() {
    if (++at.y >= rows()) {
      at.y = rows() - 1;
      uint8_t fill = cell(page, at.x, at.y).attribute;
      scroll_page(page, true, 1, graphics() ? 0 : fill, CellRect{0, 0, rows() - 1, columns() - 1});
    }
  };
  switch (character) {
    case BELL:
      bios_.bell();
      return;
    case BACKSPACE:
      if (at.x > 0) --at.x;
      break;
    case LINE_FEED:
      new_line();
      break;
    case CARRIAGE_RETURN:
      at.x = 0;
      break;
    default: {
      uint8_t attribute = cell(page, at.x, at.y).attribute;
      // In graphics mode the colour given is the foreground; the cell keeps
      // its background.
      if (graphics() && colour != 0)
        attribute = static_cast<uint8_t>((attribute & 0xF0) | (colour & 0x0F));
      put_cell(page, at.x, at.y, character, attribute);
      sync_graphics_rows(at.y, at.y);
      if (++at.x >= columns()) {
        at.x = 0;
        new_line();
      }
      break;
    }
  }
  set_cursor(page, at.x, at.y);
  bios_.screen_changed();
}

void Video::write_string(Regs& r) {
  const int page = r.bh();
  if (page >= page_count()) return;
  const bool with_attributes = (r.al() & 0x02) != 0;
  const bool move_cursor = (r.al() & 0x01) != 0;
  const CursorPosition saved = cursor(page);
  set_cursor(page, r.dl(), r.dh());
  FarPtr text{r.es, r.bp};
  uint8_t attribute = r.bl();
  for (int i = 0; i < r.cx; ++i) {
    uint8_t character = machine_.memory().peek8(text + (with_attributes ? 2 * i : i));
    if (with_attributes) attribute = machine_.memory().peek8(text + (2 * i + 1));
    if (character == BELL || character == BACKSPACE || character == LINE_FEED ||
        character == CARRIAGE_RETURN) {
      teletype(page, character, 0);
      continue;
    }
    CursorPosition at = cursor(page);
    if (at.x >= columns() || at.y >= rows()) break;
    put_cell(page, at.x, at.y, character, attribute);
    sync_graphics_rows(at.y, at.y);
    // Moving on goes through the teletype's line logic (wrap and scroll).
    if (at.x + 1 >= columns()) {
      set_cursor(page, columns() - 1, at.y);
      teletype(page, 0x0D, 0);
      teletype(page, 0x0A, 0);
    } else {
      set_cursor(page, at.x + 1, at.y);
    }
  }
  if (!move_cursor) set_cursor(page, saved.x, saved.y);
  bios_.screen_changed();
}

void Video::palette_service(Regs& r) {
  Vga& v = *vga_;
  auto set_palette = [&v](uint8_t index, uint8_t value) {
    v.in(0x3DA);
    v.out(0x3C0, index);
    v.out(0x3C0, value);
  };
  Memory& m = machine_.memory();
  switch (r.al()) {
    case SET_PALETTE_REGISTER:
      set_palette(static_cast<uint8_t>(r.bl() & 0x1F), r.bh());
      return;
    case SET_BORDER:
      set_palette(0x11, r.bh());
      return;
    case SET_ALL_PALETTE:
      for (uint8_t i = 0; i < 16; ++i) set_palette(i, m.peek8(FarPtr{r.es, r.dx} + i));
      set_palette(0x11, m.peek8(FarPtr{r.es, r.dx} + 16));
      return;
    case GET_PALETTE_REGISTER:
      v.in(0x3DA);
      v.out(0x3C0, static_cast<uint8_t>(r.bl() & 0x1F));
      r.set_bh(v.in(0x3C1));
      v.in(0x3DA);
      return;
    case SET_DAC_REGISTER:
      v.out(0x3C8, r.bl());
      v.out(0x3C9, r.dh());
      v.out(0x3C9, r.ch());
      v.out(0x3C9, r.cl());
      return;
    case SET_DAC_BLOCK:
      v.out(0x3C8, r.bl());
      for (int i = 0; i < 3 * r.cx && i < 3 * 256; ++i)
        v.out(0x3C9, m.peek8(FarPtr{r.es, r.dx} + i));
      return;
    case GET_DAC_REGISTER:
      v.out(0x3C7, r.bl());
      r.set_dh(v.in(0x3C9));
      r.set_ch(v.in(0x3C9));
      r.set_cl(v.in(0x3C9));
      return;
    case GET_DAC_BLOCK:
      v.out(0x3C7, r.bl());
      for (int i = 0; i < 3 * r.cx && i < 3 * 256; ++i)
        m.poke8(FarPtr{r.es, r.dx} + i, v.in(0x3C9));
      return;
    default:
      return;
  }
}

void Video::font_service(Regs& r) {
  if (r.al() != FONT_INFORMATION) return;
  r.es = FONT_ADDRESS.segment;
  r.bp = FONT_ADDRESS.offset;
  r.cx = FONT_HEIGHT;
  r.set_dl(static_cast<uint8_t>(rows() - 1));
}

void Video::service(Regs& r) {
  switch (r.ah()) {
    case SET_MODE:
      bios_.take_screen();
      set_mode(r.al());
      return;
    case SET_CURSOR_SHAPE:
      set_cursor_shape(r.cx);
      return;
    case SET_CURSOR:
      set_cursor(r.bh(), r.dl(), r.dh());
      return;
    case GET_CURSOR: {
      CursorPosition at = cursor(r.bh());
      r.set_dh(static_cast<uint8_t>(at.y));
      r.set_dl(static_cast<uint8_t>(at.x));
      r.cx = bda16(machine_.memory(), bda::CURSOR_SHAPE);
      return;
    }
    case SELECT_PAGE:
      select_page(r.al());
      return;
    case SCROLL_UP:
    case SCROLL_DOWN:
      bios_.take_screen();
      scroll(r.ah() == SCROLL_UP, r.al(), r.bh(), CellRect{r.ch(), r.cl(), r.dh(), r.dl()});
      return;
    case READ_CELL: {
      CursorPosition at = cursor(r.bh());
      ScreenCell c = cell(r.bh(), at.x, at.y);
      r.ax = Regs::word(c.attribute, c.character);
      return;
    }
    case WRITE_CELLS:
    case WRITE_CHARACTERS:
      bios_.take_screen();
      write_cells(r.bh(), r.al(), r.bl(), r.cx, r.ah() == WRITE_CHARACTERS);
      return;
    case WRITE_PIXEL:
      bios_.take_screen();
      if (graphics()) vga_->put_pixel(r.cx, r.dx, r.al());
      bios_.screen_changed();
      return;
    case READ_PIXEL:
      r.set_al(graphics() ? vga_->plane_pixel(r.cx, r.dx) : 0);
      return;
    case TELETYPE:
      bios_.take_screen();
      teletype(active_page(), r.al(), r.bl());
      return;
    case GET_MODE:
      r.set_al(mode());
      r.set_ah(static_cast<uint8_t>(columns()));
      r.set_bh(static_cast<uint8_t>(active_page()));
      return;
    case PALETTE:
      palette_service(r);
      return;
    case FONT:
      font_service(r);
      return;
    case ALTERNATE_SELECT:
      if (r.bl() == VIDEO_INFORMATION) {
        r.set_bh(0);    // colour
        r.set_bl(3);    // 256 KiB
        r.cx = 0x0009;  // switch settings of a VGA on a colour monitor
      }
      return;
    case WRITE_STRING:
      bios_.take_screen();
      write_string(r);
      return;
    case DISPLAY_COMBINATION:
      if (r.al() == 0x00) {
        r.set_al(DISPLAY_COMBINATION);  // supported
        r.bx = 0x0008;  // VGA with a colour monitor
      }
      return;
    default:
      return;
  }
}

}  // namespace pc
