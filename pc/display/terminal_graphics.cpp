#include "pc/display/terminal_graphics.h"

#include <chafa.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

#include "pc/bios/vga.h"
#include "pc/bios/video.h"

namespace pc {
namespace {

constexpr int SCREEN_WIDTH = 640;
constexpr int SCREEN_HEIGHT = 480;
constexpr int CELL_WIDTH_PX = 8;  // one cell of the graphics screen's text
constexpr int CELL_HEIGHT_PX = 16;
constexpr int SCREEN_CELL_ROWS = SCREEN_HEIGHT / CELL_HEIGHT_PX;
// A terminal that does not tell its pixels is taken to have cells this big.
constexpr int GUESSED_CELL_WIDTH_PX = 10;
constexpr int GUESSED_CELL_HEIGHT_PX = 20;
// Parameter 4 of the DA1 answer: the terminal draws sixel graphics.
constexpr std::string_view DA1_SIXEL = "4";

struct GraphicsName {
  std::string_view name;
  TerminalGraphics graphics;
};
constexpr GraphicsName GRAPHICS_NAMES[] = {
    {"auto", TerminalGraphics::automatic}, {"text", TerminalGraphics::text},
    {"blocks", TerminalGraphics::blocks},  {"braille", TerminalGraphics::braille},
    {"sixel", TerminalGraphics::sixel},    {"kitty", TerminalGraphics::kitty},
    {"iterm", TerminalGraphics::iterm},
};

// Owners of chafa's reference-counted objects.
struct ChafaDeleter {
  void operator()(ChafaCanvasConfig* p) const { chafa_canvas_config_unref(p); }
  void operator()(ChafaCanvas* p) const { chafa_canvas_unref(p); }
  void operator()(ChafaSymbolMap* p) const { chafa_symbol_map_unref(p); }
  void operator()(ChafaTermInfo* p) const { chafa_term_info_unref(p); }
};
template <typename T>
using ChafaPtr = std::unique_ptr<T, ChafaDeleter>;

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (size_t start = 0;;) {
    size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// The end of a string sequence (APC, DCS) that starts at `from`: the index
// after its ST, or npos while it is unfinished.
size_t string_end(std::string_view input, size_t from) {
  size_t st = input.find("\x1B\\", from);
  return st == std::string_view::npos ? st : st + 2;
}

// One answer at `at` (an Esc): its length, or 0 when the bytes there are no
// answer (a key the user typed).
size_t take_answer(std::string_view input, size_t at, TerminalAnswers& answers) {
  std::string_view rest = input.substr(at);
  if (rest.starts_with("\x1B_G")) {  // kitty: "Gi=31;OK"
    size_t end = string_end(input, at);
    if (end == std::string_view::npos) return 0;
    std::string_view body = input.substr(at + 3, end - 2 - (at + 3));
    if (body.find(";OK") != std::string_view::npos) answers.kitty = true;
    return end - at;
  }
  if (rest.starts_with("\x1BP>|")) {  // XTVERSION: the terminal's name
    size_t end = string_end(input, at);
    if (end == std::string_view::npos) return 0;
    std::string_view name = input.substr(at + 4, end - 2 - (at + 4));
    if (name.starts_with("iTerm2") || name.starts_with("WezTerm")) answers.iterm = true;
    return end - at;
  }
  if (!rest.starts_with("\x1B[")) return 0;
  size_t end = 2;
  while (end < rest.size() && rest[end] >= 0x20 && rest[end] < 0x40) ++end;
  if (end >= rest.size()) return 0;
  std::string_view parameters = rest.substr(2, end - 2);
  const char final = rest[end];
  if (final == 'c' && parameters.starts_with("?")) {
    answers.primary_attributes = true;
    for (std::string_view p : split(parameters.substr(1), ';'))
      if (p == DA1_SIXEL) answers.sixel = true;
    return end + 1;
  }
  if (final == 't' && parameters.starts_with("4;")) {
    std::vector<std::string_view> p = split(parameters, ';');
    if (p.size() == 3) {
      answers.height_px = std::atoi(std::string(p[1]).c_str());
      answers.width_px = std::atoi(std::string(p[2]).c_str());
    }
    return end + 1;
  }
  return 0;
}

ChafaPixelMode pixel_mode_of(TerminalGraphics protocol) {
  switch (protocol) {
    case TerminalGraphics::kitty:
      return CHAFA_PIXEL_MODE_KITTY;
    case TerminalGraphics::iterm:
      return CHAFA_PIXEL_MODE_ITERM2;
    default:
      return CHAFA_PIXEL_MODE_SIXELS;
  }
}

// Every pixel of the screen in its colour, as chafa takes pictures.
std::vector<uint8_t> rgba_of(const Vga& vga) {
  std::array<Rgb, 16> palette;
  for (int c = 0; c < 16; ++c)
    palette[static_cast<size_t>(c)] = vga.colour(static_cast<uint8_t>(c));
  std::vector<uint8_t> pixels(static_cast<size_t>(SCREEN_WIDTH) * SCREEN_HEIGHT * 4);
  uint8_t* out = pixels.data();
  for (int y = 0; y < SCREEN_HEIGHT; ++y) {
    for (int x = 0; x < SCREEN_WIDTH; ++x, out += 4) {
      const Rgb& rgb = palette[vga.pixel(x, y)];
      out[0] = rgb.r;
      out[1] = rgb.g;
      out[2] = rgb.b;
      out[3] = 0xFF;
    }
  }
  return pixels;
}

std::string print_canvas(ChafaCanvas* canvas) {
  // The default database is chafa's own; the fallback info is ours to free.
  ChafaPtr<ChafaTermInfo> info(chafa_term_db_get_fallback_info(chafa_term_db_get_default()));
  GString* printed = chafa_canvas_print(canvas, info.get());
  std::string out(printed->str, printed->len);
  g_string_free(printed, TRUE);
  return out;
}

// The pixels a terminal cell stands for: the 8 x 16 of a text cell, or, with
// the picture scaled to fewer rows, a band of its height.
struct PixelBox {
  int left, top, right, bottom;  // right and bottom exclusive
};

PixelBox box_of(int cell_x, int cell_y, int rows, bool scaled) {
  const int left = cell_x * CELL_WIDTH_PX;
  if (!scaled)
    return {left, cell_y * CELL_HEIGHT_PX, left + CELL_WIDTH_PX, (cell_y + 1) * CELL_HEIGHT_PX};
  return {left, cell_y * SCREEN_HEIGHT / rows, left + CELL_WIDTH_PX,
          (cell_y + 1) * SCREEN_HEIGHT / rows};
}

// The two colours of a cell: the most frequent is the paper, the next the
// ink; a cell of one colour has ink == paper.
void main_colours(const Vga& vga, const PixelBox& box, uint8_t& ink, uint8_t& paper) {
  std::array<int, 16> count{};
  for (int y = box.top; y < box.bottom; ++y)
    for (int x = box.left; x < box.right; ++x) ++count[vga.pixel(x, y)];
  paper = static_cast<uint8_t>(std::max_element(count.begin(), count.end()) - count.begin());
  ink = paper;
  for (int c = 0; c < 16; ++c)
    if (c != paper && count[static_cast<size_t>(c)] > 0 &&
        (ink == paper || count[static_cast<size_t>(c)] > count[ink]))
      ink = static_cast<uint8_t>(c);
}

bool holds_text(const ScreenCell& cell) {
  return cell.character != ' ' && cell.character != 0;
}

// Two cells of a GB2312 character, paired as the graphics text pairs them.
bool is_double_byte(const ScreenCell& cell, const ScreenCell& next) {
  return cell.character >= 0xA1 && cell.character <= 0xFE && next.character >= 0xA1 &&
         next.character <= 0xFE;
}

bool drawn_in_colours_of(const Vga& vga, int cell_x, int cell_y, uint8_t attribute) {
  const uint8_t foreground = attribute & 0x0F, background = attribute >> 4;
  for (int y = 0; y < CELL_HEIGHT_PX; ++y)
    for (int x = 0; x < CELL_WIDTH_PX; ++x) {
      const uint8_t c = vga.pixel(cell_x * CELL_WIDTH_PX + x, cell_y * CELL_HEIGHT_PX + y);
      if (c != foreground && c != background) return false;
    }
  return true;
}

// The ink of a cell white on black in the picture chafa chooses shapes from.
void mark_ink(const Vga& vga, const PixelBox& box, uint8_t paper, std::vector<uint8_t>& picture) {
  for (int sy = box.top; sy < box.bottom; ++sy) {
    for (int sx = box.left; sx < box.right; ++sx) {
      uint8_t* p = &picture[(static_cast<size_t>(sy) * SCREEN_WIDTH + sx) * 4];
      const uint8_t level = vga.pixel(sx, sy) == paper ? 0 : 0xFF;
      p[0] = p[1] = p[2] = level;
      p[3] = 0xFF;
    }
  }
}

}  // namespace

std::optional<TerminalGraphics> terminal_graphics_of(std::string_view setting) {
  if (setting.empty()) return TerminalGraphics::automatic;
  for (const GraphicsName& n : GRAPHICS_NAMES)
    if (n.name == setting) return n.graphics;
  return std::nullopt;
}

std::string_view name_of(TerminalGraphics graphics) {
  for (const GraphicsName& n : GRAPHICS_NAMES)
    if (n.graphics == graphics) return n.name;
  return "auto";
}

bool shows_pixels(TerminalGraphics graphics) {
  return graphics == TerminalGraphics::sixel || graphics == TerminalGraphics::kitty ||
         graphics == TerminalGraphics::iterm;
}

std::string_view terminal_queries() {
  return "\x1B_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1B\\"  // kitty graphics
         "\x1B[>0q"                                    // XTVERSION
         "\x1B[14t"                                    // text area in pixels
         "\x1B[c";                                     // DA1
}

void take_terminal_answers(std::string& input, TerminalAnswers& answers) {
  std::string typed;
  for (size_t at = 0; at < input.size();) {
    size_t length = input[at] == '\x1B' ? take_answer(input, at, answers) : 0;
    if (length == 0) {
      typed.push_back(input[at]);
      ++at;
    } else {
      at += length;
    }
  }
  input.swap(typed);
}

TerminalGraphics choose_graphics(const TerminalAnswers& answers, TerminalCharset charset,
                                 AmbiguousWidth ambiguous) {
  if (answers.kitty) return TerminalGraphics::kitty;
  if (answers.iterm) return TerminalGraphics::iterm;
  if (answers.sixel) return TerminalGraphics::sixel;
  if (charset == TerminalCharset::gb2312) return TerminalGraphics::text;
  // Block elements are of ambiguous width, two columns in a CJK terminal;
  // braille is one column everywhere.
  return ambiguous == AmbiguousWidth::wide ? TerminalGraphics::braille : TerminalGraphics::blocks;
}

std::string encode_picture(const Vga& vga, TerminalGraphics protocol, const PictureArea& area) {
  const int columns = std::max(area.columns, 1);
  const int rows = std::max(area.rows - 1, 1);  // the last row stays free
  const int cell_w =
      area.width_px > 0 ? std::max(area.width_px / area.columns, 1) : GUESSED_CELL_WIDTH_PX;
  const int cell_h =
      area.height_px > 0 ? std::max(area.height_px / area.rows, 1) : GUESSED_CELL_HEIGHT_PX;
  const double scale = std::min(static_cast<double>(columns * cell_w) / SCREEN_WIDTH,
                                static_cast<double>(rows * cell_h) / SCREEN_HEIGHT);
  // Where it fits as it is, the picture goes pixel for pixel; scaled, chafa
  // draws it.
  if (protocol == TerminalGraphics::sixel && scale >= 1.0) return "\x1B[H" + encode_sixel(vga);
  const int cells_w = std::clamp(static_cast<int>(SCREEN_WIDTH * scale / cell_w + 0.5), 1, columns);
  const int cells_h = std::clamp(static_cast<int>(SCREEN_HEIGHT * scale / cell_h + 0.5), 1, rows);

  ChafaPtr<ChafaCanvasConfig> config(chafa_canvas_config_new());
  chafa_canvas_config_set_pixel_mode(config.get(), pixel_mode_of(protocol));
  chafa_canvas_config_set_geometry(config.get(), cells_w, cells_h);
  chafa_canvas_config_set_cell_geometry(config.get(), cell_w, cell_h);
  chafa_canvas_config_set_dither_mode(config.get(), CHAFA_DITHER_MODE_NONE);
  ChafaPtr<ChafaCanvas> canvas(chafa_canvas_new(config.get()));
  const std::vector<uint8_t> pixels = rgba_of(vga);
  chafa_canvas_draw_all_pixels(canvas.get(), CHAFA_PIXEL_RGBA8_UNASSOCIATED, pixels.data(),
                               SCREEN_WIDTH, SCREEN_HEIGHT, SCREEN_WIDTH * 4);
  std::string out = "\x1B[H";
  // kitty keeps every image it was sent; the last one goes before the next.
  if (protocol == TerminalGraphics::kitty) out += "\x1B_Ga=d,d=A\x1B\\";
  return out + print_canvas(canvas.get());
}

std::string encode_sixel(const Vga& vga, int width, int height) {
  std::string out = "\x1BPq\"1;1;" + std::to_string(width) + ";" + std::to_string(height);
  for (int c = 0; c < 16; ++c) {
    Rgb rgb = vga.colour(static_cast<uint8_t>(c));
    auto percent = [](uint8_t v) { return std::to_string(v * 100 / 255); };
    out += "#" + std::to_string(c) + ";2;" + percent(rgb.r) + ";" + percent(rgb.g) + ";" +
           percent(rgb.b);
  }
  std::vector<uint8_t> band(static_cast<size_t>(width));
  for (int top = 0; top < height; top += 6) {
    std::array<bool, 16> used{};
    for (int y = top; y < top + 6 && y < height; ++y)
      for (int x = 0; x < width; ++x) used[vga.pixel(x, y)] = true;
    bool first = true;
    for (int c = 0; c < 16; ++c) {
      if (!used[c]) continue;
      if (!first) out += "$";  // back to the start of the band
      first = false;
      out += "#" + std::to_string(c);
      for (int x = 0; x < width; ++x) {
        uint8_t bits = 0;
        for (int k = 0; k < 6 && top + k < height; ++k)
          if (vga.pixel(x, top + k) == c) bits = static_cast<uint8_t>(bits | (1 << k));
        band[static_cast<size_t>(x)] = bits;
      }
      // Runs of the same sixel are written once with a repeat count.
      for (int x = 0; x < width;) {
        int run = 1;
        while (x + run < width &&
               band[static_cast<size_t>(x + run)] == band[static_cast<size_t>(x)])
          ++run;
        char sixel = static_cast<char>(0x3F + band[static_cast<size_t>(x)]);
        if (run > 3)
          out += "!" + std::to_string(run) + sixel;
        else
          out.append(static_cast<size_t>(run), sixel);
        x += run;
      }
    }
    out += "-";
  }
  out += "\x1B\\";
  return out;
}

void fill_symbol_frame(const Video& video, TerminalGraphics symbols, int rows, TextFrame& frame) {
  rows = std::clamp(rows, 1, SCREEN_CELL_ROWS);
  frame.rows = rows;
  frame.cursor_visible = false;
  const Vga& vga = video.vga();
  const int page = video.active_page();
  // A terminal of fewer rows than the screen's 30 shows a screen without
  // text whole, scaled into its rows; one with text keeps the text's cells
  // and shows the rows from the top.
  bool has_text = false;
  for (int y = 0; y < SCREEN_CELL_ROWS && !has_text; ++y)
    for (int x = 0; x < TEXT_COLUMNS && !has_text; ++x)
      has_text = holds_text(video.cell(page, x, y));
  const bool scaled = rows < SCREEN_CELL_ROWS && !has_text;
  const int picture_height = scaled ? SCREEN_HEIGHT : rows * CELL_HEIGHT_PX;
  // Cells drawn as symbols get their ink white on black in a picture of
  // their own, so that chafa only chooses shapes; the colours are the
  // screen's own.
  std::vector<uint8_t> ink_picture;
  bool any_symbol = false;
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < TEXT_COLUMNS;) {
      const ScreenCell cell = video.cell(page, x, y);
      const ScreenCell next = x + 1 < TEXT_COLUMNS ? video.cell(page, x + 1, y) : ScreenCell{};
      const int width = is_double_byte(cell, next) ? 2 : 1;
      // Text the program wrote shows as text while its pixels are still
      // the text's own; a picture drawn over it since wins, as on the screen.
      bool text = holds_text(cell);
      for (int k = 0; k < width && text; ++k)
        text = drawn_in_colours_of(vga, x + k, y, cell.attribute);
      for (int k = 0; k < width; ++k, ++x) {
        const size_t at = static_cast<size_t>(y * TEXT_COLUMNS + x);
        frame.symbols[at] = 0;
        if (text) {
          const ScreenCell c = k == 0 ? cell : next;
          frame.cells[at] = static_cast<uint16_t>(c.character | c.attribute << 8);
          continue;
        }
        const PixelBox box = box_of(x, y, rows, scaled);
        uint8_t ink = 0, paper = 0;
        main_colours(vga, box, ink, paper);
        frame.cells[at] = static_cast<uint16_t>(' ' | (paper << 4 | ink) << 8);
        if (ink == paper) continue;
        if (ink_picture.empty())
          ink_picture.assign(static_cast<size_t>(SCREEN_WIDTH) * picture_height * 4, 0);
        any_symbol = true;
        frame.symbols[at] = U' ';  // chosen below
        mark_ink(vga, box, paper, ink_picture);
      }
    }
  }
  if (!any_symbol) return;

  ChafaPtr<ChafaSymbolMap> map(chafa_symbol_map_new());
  chafa_symbol_map_add_by_tags(
      map.get(), symbols == TerminalGraphics::braille
                     ? ChafaSymbolTags(CHAFA_SYMBOL_TAG_BRAILLE | CHAFA_SYMBOL_TAG_SPACE)
                     : ChafaSymbolTags(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_QUAD |
                                       CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_SOLID));
  ChafaPtr<ChafaCanvasConfig> config(chafa_canvas_config_new());
  chafa_canvas_config_set_canvas_mode(config.get(), CHAFA_CANVAS_MODE_FGBG);
  chafa_canvas_config_set_geometry(config.get(), TEXT_COLUMNS, rows);
  chafa_canvas_config_set_cell_geometry(config.get(), CELL_WIDTH_PX, picture_height / rows);
  chafa_canvas_config_set_symbol_map(config.get(), map.get());
  chafa_canvas_config_set_dither_mode(config.get(), CHAFA_DITHER_MODE_NONE);
  chafa_canvas_config_set_preprocessing_enabled(config.get(), FALSE);
  ChafaPtr<ChafaCanvas> canvas(chafa_canvas_new(config.get()));
  chafa_canvas_draw_all_pixels(canvas.get(), CHAFA_PIXEL_RGBA8_UNASSOCIATED, ink_picture.data(),
                               SCREEN_WIDTH, picture_height, SCREEN_WIDTH * 4);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < TEXT_COLUMNS; ++x) {
      const size_t at = static_cast<size_t>(y * TEXT_COLUMNS + x);
      if (frame.symbols[at]) frame.symbols[at] = chafa_canvas_get_char_at(canvas.get(), x, y);
    }
}

}  // namespace pc
