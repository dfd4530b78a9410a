// Framed, shadowed boxes that keep the screen under them in their record, and
// the cursor movement and scrolling inside the current box.
#include <algorithm>
#include <cstdlib>

#include "common/console.h"
#include "pc/bios/bios.h"
#include "pc/machine/machine.h"

namespace qivo {

namespace {

// The direction of box_scroll as its callers give it: the BIOS function
// numbers of scrolling up and down.
constexpr int SCROLL_UP = 6;
constexpr int SCROLL_DOWN = 7;

}  // namespace

BoxRecord Console::box() {
  // A record nobody has drawn yet reads as an empty box rather than as
  // memory past the buffer.
  if (box_buffer.size() < current_box + BoxRecord::SAVED) {
    box_buffer.resize(current_box + BoxRecord::SAVED);
  }
  return BoxRecord(box_buffer.data() + current_box);
}

void Console::scroll_region(int top, int left, int bottom, int right, int fn) {
  machine_.bios().scroll(fn != SCROLL_DOWN, 1, text_attr,
                         pc::CellRect{top - 1, left - 1, bottom - 1, right - 1});
}

int Console::draw_box(int x, int y, int w, int h) {
  const bool shadow = h >= 0;
  h = std::abs(h);
  const bool clip_top = y < 0;
  y = std::abs(y);
  if (y - 1 > 24 - h) y = std::max(0, 24 - h) / 2 + 2;  // does not fit below y: centre it
  if (h > 26 - y) h = 26 - y;

  const int size = BoxRecord::size(w, h);
  if (box_buffer.size() < current_box + size) box_buffer.resize(current_box + size);
  uint8_t* record = box_buffer.data() + current_box;
  record[BoxRecord::X] = static_cast<uint8_t>(x);
  record[BoxRecord::Y] = static_cast<uint8_t>(y);
  record[BoxRecord::W] = static_cast<uint8_t>(w);
  record[BoxRecord::H] = static_cast<uint8_t>(h);
  record[BoxRecord::ROW_BYTES] = static_cast<uint8_t>((w + 3) * 2);
  record[BoxRecord::ROWS_DRAWN] = 0;
  save_area(
      std::span<uint8_t>(record + BoxRecord::SAVED, static_cast<size_t>(size - BoxRecord::SAVED)),
      x - 1, y - 1, h + 3, w + 3);

  const BoxColors& c = box_colors;
  auto frame_colours = [&] { set_color(c.frame_fg, c.frame_bg); };
  auto interior_colours = [&] { set_color(c.interior_fg, c.interior_bg); };
  auto shadow_colours = [&] { set_color(c.interior_bg, 0); };

  for (int i = 0; i <= h + 2; ++i) {
    const int r = y - 1 + i;
    if (r > SCREEN_ROWS) break;
    if (r <= 1 && clip_top) continue;
    if (i == 0 || i == h + 1) {
      cursor_to(x - 1, r);
      frame_colours();
      put_chars(' ', w + 2);
      cursor_to(x + w + 1, r);
    } else if (i <= h) {
      cursor_to(x - 1, r);
      frame_colours();
      put_chars(' ', 1);
      interior_colours();
      put_chars(' ', w);
      cursor_to(x + w, r);
      frame_colours();
      put_chars(' ', 1);
    }
    if (shadow && i >= 1 && i <= h + 1 && cursor_x() < SCREEN_COLUMNS) {
      shadow_colours();
      put_chars(' ', 1);
    }
    if (shadow && i == h + 2) {
      cursor_to(x, r);
      shadow_colours();
      put_chars(' ', cursor_x() + w + 1 >= SCREEN_COLUMNS ? w + 1 : w + 2);
    }
    ++record[BoxRecord::ROWS_DRAWN];
  }

  box_goto(0, h + 1);
  frame_colours();
  put_chars(' ', 1);
  interior_colours();
  cursor_to(x, y);
  return size;
}

int Console::box_goto(int x, int y) {
  BoxRecord b = box();
  x = std::min(x, b.w());
  if (y > b.h() && !(y == b.h() + 1 && b.rows_drawn() > b.h() + 1)) y = b.h();
  cursor_to(b.x() + x - 1, b.y() + y - 1);
  return b.w() - x;
}

void Console::box_scroll(int dir) {
  BoxRecord b = box();
  if (b.h() == 1) {
    // A single line is simply blanked; the cursor stays at its start.
    cursor_to(b.x(), b.y());
    put_blanks_keep(b.w());
    return;
  }
  scroll_region(b.y(), b.x(), b.y() + b.h() - 1, b.x() + b.w() - 1, dir);
  cursor_to(b.x(), dir == SCROLL_DOWN ? b.y() : b.y() + b.h() - 1);
}

void Console::box_newline() {
  BoxRecord b = box();
  const int row = cursor_y();
  if (row < b.y()) {
    cursor_to(b.x(), b.y());
  } else if (row >= b.y() + b.h() - 1) {
    const uint8_t saved_attr = text_attr;
    set_color(box_colors.interior_fg, box_colors.interior_bg);
    box_scroll(SCROLL_UP);
    text_attr = saved_attr;
  } else {
    cursor_to(b.x(), row + 1);
  }
}

int Console::box_clear() {
  BoxRecord b = box();
  for (int row = 0; row < b.h(); ++row) {
    cursor_to(b.x(), b.y() + row);
    put_chars(' ', b.w());
  }
  cursor_to(b.x(), b.y());
  return b.h();
}

}  // namespace qivo
