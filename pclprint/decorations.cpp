// What is drawn rather than printed as glyphs: span frames and backgrounds,
// underlines and overlines, relief and hollow characters, and the straight
// lines and shaded rectangles of the box escapes.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "common/document.h"
#include "pclprint/detail/qivopcl.h"

namespace qivopcl {
namespace {

constexpr int BOX_FRAME = 2;          // dots of the black frame around a box span
constexpr int DECORATION_STEP = 13;   // dots between the characters of a line
constexpr int DECORATION_MIN = 12;    // a span this short or shorter gets none
constexpr int DECORATION_LAST = 5;    // characters while n - 13 k is greater
constexpr int UNDERLINE_MIN_GAP = 3;  // underlines need a line gap above this
constexpr int OVERLINE_STYLE = 8;

// The hp_ fields apply when the record's lx() is false, the lx_ fields when it is true.
struct DecorationStyle {
  char hp_char;
  char lx_char;
  int hp_offset;
  int lx_offset;
  bool from_top;
};
// Styles 1-8 (8 the overline): the character and its offset from the
// line's bottom (or top).
constexpr DecorationStyle DECORATION_STYLES[] = {
    {'~', '_', 23, 8, false},  {'~', '_', 23, 8, false},  {'.', '.', 6, 8, false},
    {'-', '-', 13, 15, false}, {'*', '*', 17, 17, false}, {'^', '~', 21, 20, false},
    {'=', '=', 13, 15, false}, {'~', '_', 20, 1, true},
};

// Fills of the span backgrounds 0-6 (5 is drawn as two rules).
constexpr const char* BACKGROUND_FILLS[] = {"*c35g2P", "*c5g3P", "*c4g3P", "*c3g3P",
                                            "*c6g3P",  "",       "*c0P"};
constexpr drawing::Fill BACKGROUND_PDF_FILLS[] = {drawing::Fill::shade(35), drawing::Fill::hatch(5),
                                                  drawing::Fill::hatch(4),  drawing::Fill::hatch(3),
                                                  drawing::Fill::hatch(6),  drawing::Fill::black(),
                                                  drawing::Fill::black()};
constexpr int BACKGROUND_RULES = 5;
constexpr int BACKGROUND_BLACK = 6;

// Fills of the shaded rectangles, patterns 1-7.
constexpr const char* FIGURE_FILLS[] = {"*c45g2P", "*c30g2P", "*c15g2P", "*c10g2P",
                                        "*c2g2P",  "*c4g3P",  "*c3g3P"};
constexpr drawing::Fill FIGURE_PDF_FILLS[] = {drawing::Fill::shade(45), drawing::Fill::shade(30),
                                              drawing::Fill::shade(15), drawing::Fill::shade(10),
                                              drawing::Fill::shade(2),  drawing::Fill::hatch(4),
                                              drawing::Fill::hatch(3)};

constexpr int HPGL_PER_100_DOTS = 339;  // plotter units per 100 dots at 300 dpi
constexpr uint8_t RASTER_DOT = 0xE0;    // three dots wide
constexpr int RASTER_LINE_DOTS = 3;
// The HP-GL/2 pen of the box lines, 0.2 mm, in dots at 300 dpi.
constexpr int PEN_DOTS = 2;
constexpr int DECORATION_FACE = 10;  // the small characters of underlines
constexpr int DECORATION_POINTS = 6;
constexpr int POINTS_PER_INCH = 72;
constexpr int RELIEF_SHADOW_SHADE = 50;

}  // namespace

void Qivopcl::open_span(OpenSpan& span, int style) {
  span.open = true;
  span.style = style;
  span.start_x = x_;
  span.record_at = record_.size();
  span.saved_y = record_.last_y();
  span.drawing_at = drawings_.mark();
}

// Takes the character spacing after the last character back off x_, twice when last_was_double_ is
// set. With a spacing of 4 and x_ at 200 the end is 196 or 192.
int Qivopcl::span_end_x() const {
  const int s = dots(state_.spacing);
  return last_was_double_ ? x_ - 2 * s : x_ - s;
}

void Qivopcl::insert_at(const OpenSpan& span, const PclRecord& commands,
                        drawing::DisplayList&& drawn) {
  std::string& bytes = record_.bytes();
  const size_t at = std::min(span.record_at, bytes.size());
  bytes.insert(at, commands.bytes());
  const size_t n = commands.size();
  const size_t drawn_at = std::min(span.drawing_at, drawings_.size());
  const size_t drawn_n = drawn.size();
  drawings_.insert(drawn_at, std::move(drawn));
  for (OpenSpan* other : {&box_, &background_, &underline_, &overline_}) {
    if (other == &span || !other->open) continue;
    if (other->record_at >= at) other->record_at += n;
    if (other->drawing_at >= drawn_at) other->drawing_at += drawn_n;
  }
}

void Qivopcl::close_box(int end) {
  if (!record_.lx()) {
    draw_span_box(box_, end);
  } else {
    style_ &= ~STYLE_BOX;
    send_style(record_, style_);
    // The LX printers frame the span's characters themselves.
    if (pdf_on()) {
      drawing::DisplayList frame;
      frame.rectangle(box_.start_x - BOX_FRAME, frame_.top - BOX_FRAME,
                      end - box_.start_x + 2 * BOX_FRAME, BOX_FRAME, drawing::Fill::black());
      frame.rectangle(box_.start_x - BOX_FRAME, frame_.bottom + 1,
                      end - box_.start_x + 2 * BOX_FRAME, BOX_FRAME, drawing::Fill::black());
      frame.rectangle(box_.start_x - BOX_FRAME, frame_.top, BOX_FRAME,
                      frame_.bottom - frame_.top + 1, drawing::Fill::black());
      frame.rectangle(end, frame_.top, BOX_FRAME, frame_.bottom - frame_.top + 1,
                      drawing::Fill::black());
      insert_at(box_, PclRecord(options_.printer_type), std::move(frame));
    }
  }
  box_.open = false;
}

void Qivopcl::draw_span_box(const OpenSpan& span, int end) {
  PclRecord d(options_.printer_type);
  d.set_last_y(span.saved_y);
  const int top = frame_.top;
  const int bottom = frame_.bottom;
  d.position(span.start_x - BOX_FRAME, top - BOX_FRAME);
  d.esc("*c", end - span.start_x + 5, "a");
  d.put_number(bottom - top + 5);
  d.put('B');
  d.esc("*c0P");
  d.position(span.start_x, top);
  d.esc("*c", end - span.start_x + 1, "a");
  d.put_number(bottom - top + 1);
  d.put('B');
  d.esc("*c1P");
  d.forget_y();
  d.position(span.start_x, span.saved_y != Y_UNKNOWN ? span.saved_y : emit_y(char_y()));
  drawing::DisplayList frame;
  if (pdf_on()) {
    frame.rectangle(span.start_x - BOX_FRAME, top - BOX_FRAME, end - span.start_x + 5,
                    bottom - top + 5, drawing::Fill::black());
    frame.rectangle(span.start_x, top, end - span.start_x + 1, bottom - top + 1,
                    drawing::Fill::white());
  }
  insert_at(span, d, std::move(frame));
}

void Qivopcl::close_background(int end) {
  draw_span_background(background_, end);
  if (white_for_background_) {
    select_glyph_pattern(record_, PATTERN_SOLID, char_dots(), style_);
    white_for_background_ = false;
    glyph_fill_ = glyph_pattern_fill(PATTERN_SOLID, char_dots());
  }
  background_.open = false;
}

void Qivopcl::draw_span_background(const OpenSpan& span, int end) {
  PclRecord d(options_.printer_type);
  d.set_last_y(span.saved_y);
  const int top = frame_.top;
  const int bottom = frame_.bottom;
  const int w = end - span.start_x + 1;
  drawing::DisplayList under;
  if (span.style == BACKGROUND_RULES) {
    const int k = (bottom - top + 1) / 5;
    for (const int y : {top + 2 * k - 1, top + 3 * k - 2}) {
      d.position(span.start_x, y);
      d.esc("*c", w, "a3B");
      d.esc("*c0P");
      if (pdf_on()) under.rectangle(span.start_x, y, w, 3, drawing::Fill::black());
    }
  } else {
    const int style = std::clamp(span.style, 0, BACKGROUND_BLACK);
    d.position(span.start_x, top);
    d.esc("*c", w, "a");
    d.put_number(bottom - top + 1);
    d.put('B');
    d.esc(BACKGROUND_FILLS[style]);
    if (pdf_on())
      under.rectangle(span.start_x, top, w, bottom - top + 1, BACKGROUND_PDF_FILLS[style]);
  }
  d.forget_y();
  d.position(span.start_x, span.saved_y != Y_UNKNOWN ? span.saved_y : emit_y(char_y()));
  insert_at(span, d, std::move(under));
}

void Qivopcl::close_decoration(OpenSpan& span, int style, int end) {
  span.open = false;
  // Underlines lie below the line and need room in the gap; the overline does not. The span is
  // already marked closed, so a skipped line is not tried again.
  if (style != OVERLINE_STYLE && frame_.gap <= UNDERLINE_MIN_GAP) return;
  draw_decoration_line(span.start_x, end, frame_.top, frame_.bottom, style);
}

void Qivopcl::draw_decoration_line(int start, int end, int top, int bottom, int style) {
  const int n = end - start;
  if (n <= DECORATION_MIN || style < 1 || style > OVERLINE_STYLE) return;
  const DecorationStyle& d = DECORATION_STYLES[style - 1];
  const bool lx = record_.lx();
  const int offset = lx ? d.lx_offset : d.hp_offset;
  const int y = (d.from_top ? top : bottom) + offset;
  record_.position(start, y);
  if (!lx) {
    record_.esc("(18C");
    record_.esc("(s1p6v37110T");
  } else {
    record_.esc("(s1p6v0b4100T");
  }
  if (style == 2) record_.esc("(s7B");
  const char c = lx ? d.lx_char : d.hp_char;
  const int em = DECORATION_POINTS * dots(180) / POINTS_PER_INCH;
  for (int k = 0; n - k * DECORATION_STEP > DECORATION_LAST; ++k) {
    record_.position(start + k * DECORATION_STEP, y);
    record_.put(c);
    if (pdf_on()) {
      const uint8_t byte = static_cast<uint8_t>(c);
      // The printer stands the small character on y.
      drawing::TextRun run;
      run.x = start + k * DECORATION_STEP;
      run.bottom = y + em / 6;
      run.width = run.height = em;
      run.script = drawing::Script::LATIN;
      run.code = byte;
      run.face = DECORATION_FACE;
      run.bold = style == 2;
      run.decoration = true;
      drawings_.text(run);
    }
  }
  face_dirty_ = true;
  size_dirty_ = true;
  ensure_size();
}

void Qivopcl::draw_relief_char(const uint8_t* bytes, int n, bool ascii) {
  auto put_char = [&] {
    if (ascii && record_.lx() && state_.latin_face > 9) {
      record_.put('\xAA');
      record_.put(static_cast<char>(bytes[0] + 0x80));
      return;
    }
    record_.put(std::string_view(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n)));
  };
  const int d = state_.relief;
  const int base_y = emit_y(char_y());
  if (record_.lx()) {
    const int h = state_.height;
    const int w = state_.width;
    const int o = std::min({d * ((h + w) / 2) / 42, w / 2, h / 2});
    select_size(record_, h - o, w - o, false);
    if (d > 0) {
      record_.esc("(s", d % 4 + 1, "y");
      record_.put_number(dots(o));
      record_.put('Z');
    }
    int style = style_ & ~STYLE_BOX;
    int v = 1;
    if (d > 0) {
      v = background_.open ? 4 : state_.hollow ? 5 : 13;
      if (!background_.open || background_.style == BACKGROUND_BLACK) style &= ~STYLE_PATTERN;
    }
    record_.position(x_, base_y);
    send_style(record_, v * 32 + style);
    put_char();
    send_style(record_, style_);
    size_dirty_ = true;
    if (pdf_on()) {
      // The LX printers draw the shadow themselves: a grey copy under the
      // character, o dots to its lower right.
      const int em = dots(std::min(h, w) - o);
      const int shadow = dots(o);
      const int bottom = char_y();
      if (d > 0) {
        draw_char(bytes, n, x_ + shadow, bottom, true, drawing::Fill::shade(RELIEF_SHADOW_SHADE),
                  state_.hollow, em, 0);
      }
      draw_char(bytes, n, x_, bottom - (d > 0 ? shadow / 2 : 0), false,
                state_.hollow && d > 0 ? drawing::Fill::white() : glyph_fill_, false, em, 0);
    }
    return;
  }
  const int c = char_dots();
  const int o = d * c / 42;
  const int x = x_ + (ascii ? o - d * c / 126 : o);
  const int r = c < 120 ? 2 : c < 180 ? 4 : 6;
  const bool hollow = state_.hollow || (!ascii && c < 180 && d > 0);
  record_.esc("(s1p", (c - o) / 4, "V");
  if (hollow) record_.esc("(s6B");
  const int top_pattern = state_.pattern != PATTERN_SOLID ? state_.pattern : PATTERN_WHITE;
  const int copies = o / r + 1;
  int y = base_y - o / 4;
  // The PDF's cells: each copy stands where the printer's baseline puts it.
  const int em = c - o;
  auto draw_copy = [&](int px, int py, drawing::Fill fill, bool bold, bool the_character) {
    if (pdf_on()) draw_char(bytes, n, px, py + em / 6, !the_character, fill, bold, em, 0);
  };
  for (int i = 0; i < copies; ++i) {
    const bool last = i == copies - 1;
    drawing::Fill fill = drawing::Fill::black();
    if (!last) {
      int g = 100;
      if (c >= 180 && d > 0 && o > 0) {
        const int t = o + 1 - r * i;
        g = std::min(t * 110 / o, 100);
        if (hollow) g = 100 - g;
        g = std::max(g, 2);
      }
      record_.esc("*c", g, "G");
      record_.esc("*v2T");
      fill = drawing::Fill::shade(g);
    } else if (hollow) {
      record_.esc("*v0T");
    } else {
      select_glyph_pattern(record_, top_pattern, c, style_);
      fill = glyph_pattern_fill(top_pattern, c);
    }
    record_.position(x - i * r, y - i * (r / 2));
    put_char();
    draw_copy(x - i * r, y - i * (r / 2), fill, hollow, last && !hollow);
  }
  if (hollow) {
    record_.esc("(s0B");
    select_glyph_pattern(record_, top_pattern, c, style_);
    record_.position(x - (copies - 1) * r, y - (copies - 1) * (r / 2) - c / 120);
    put_char();
    draw_copy(x - (copies - 1) * r, y - (copies - 1) * (r / 2) - c / 120,
              glyph_pattern_fill(top_pattern, c), false, true);
  }
  if (state_.pattern == PATTERN_SOLID) select_glyph_pattern(record_, PATTERN_SOLID, c, style_);
  size_dirty_ = true;
}

void Qivopcl::draw_cell_figure(const qivo::Escape& escape) {
  const int A = advance_a();
  const int s = dots(state_.spacing);
  const int h = dots(frame_.height_units);
  const int pitch = h + dots(frame_.gap);
  const int ox = x_ + A / 2;
  const int oy = frame_.top + h / 2;
  const int dx = (A + 2 * s) * escape.columns;
  const int dy = pitch < 0 ? 0 : pitch * escape.rows;
  if (escape.shaded) {
    int left = std::min(ox, ox + dx);
    int top = std::min(oy, oy + dy);
    int w = std::abs(dx);
    int hh = std::abs(dy);
    if (left < 0) w += left, left = 0;
    if (top < 0) hh += top, top = 0;
    record_.position(left, top);
    record_.esc("*c", std::max(w, 0), "a");
    record_.put_number(std::max(hh, 0));
    record_.put('B');
    record_.esc("*v0O");
    record_.esc(FIGURE_FILLS[std::clamp(escape.pattern, 1, 7) - 1]);
    record_.esc("*v1O");
    record_.forget_y();
    if (pdf_on()) {
      drawings_.rectangle(left, top, w, hh, FIGURE_PDF_FILLS[std::clamp(escape.pattern, 1, 7) - 1]);
    }
    return;
  }
  if (pdf_on()) {
    drawings_.path({{ox, oy}, {ox + dx, oy + dy}}, record_.lx() ? RASTER_LINE_DOTS : PEN_DOTS);
  }
  if (!record_.lx()) {
    record_.position(ox, oy);
    record_.esc("%1BSP1;PW.2;PD;PR");
    record_.put_number(dx * HPGL_PER_100_DOTS / 100);
    record_.put(',');
    record_.put_number(-(dy * HPGL_PER_100_DOTS / 100));
    record_.put(";PU;");
    record_.esc("%0A");
    record_.forget_y();
    return;
  }
  if (!options_.to_file) draw_raster_line(ox, oy, dx, dy);
}

void Qivopcl::draw_raster_line(int ox, int oy, int dx, int dy) {
  // dy is the number of raster rows and the divisor of the slope below, so it must be positive.
  if (dy <= 0) return;
  // Raster rows run from their left edge, so for a line to the left that edge is its far end.
  record_.position(dx < 1 ? ox + dx : ox, oy);
  record_.esc("*v0T");
  record_.esc(options_.printer_type == PRINTER_LX6B ? "*t600R" : "*t300R");
  record_.esc("*r0F");
  const int adx = std::abs(dx);
  std::string row;
  for (int i = 0; i < dy; ++i) {
    // Each row is one dot high and holds one short stroke. With dx = -100 and dy = 50 the stroke
    // moves from dot 100 in row 0 to dot 2 in row 49.
    const int dot = dx >= 0 ? i * dx / dy : adx - i * adx / dy;
    const int zero_bytes = dot / 8;
    // Dot 10 needs one zero byte before it and then E0h shifted by 2, which is 38h.
    const auto last = static_cast<char>(RASTER_DOT >> (dot % 8));
    // Run-length pairs: (count - 1, byte).
    row.clear();
    // A pair covers at most 256 bytes: 600 zero bytes become runs of 256, 256 and 88, with count
    // bytes 255, 255 and 87.
    for (int left = zero_bytes; left > 0; left -= 256) {
      row.push_back(static_cast<char>(std::min(left, 256) - 1));
      row.push_back('\0');
    }
    row.push_back('\0');
    row.push_back(last);
    record_.esc("*r1A");
    record_.esc("*b0Y");
    record_.esc("*b1m");
    record_.put_number(static_cast<int>(row.size()));
    record_.put('W');
    record_.put(row);
  }
  record_.esc("*rB");
  record_.forget_y();
}

}  // namespace qivopcl
