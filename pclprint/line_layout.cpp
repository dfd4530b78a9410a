// The layout of one line: its height, its measure on the grid and with the
// proportional widths, the spreading of the difference, and the characters,
// codes and escapes as PCL commands in the line's record.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common/document.h"
#include "common/tableline.h"
#include "common/textline.h"
#include "pclprint/detail/qivopcl.h"

namespace qivopcl {
namespace {

constexpr uint8_t MARKED_CARET = 0xDE;
constexpr uint8_t HORIZONTAL_THIN = 0xA4;
constexpr uint8_t HORIZONTAL_THICK = 0xA5;
constexpr uint8_t VERTICAL_THIN = 0xA6;
constexpr uint8_t VERTICAL_THICK = 0xA7;
constexpr int PUNCT_TOLERANCE = 4;
constexpr int OVERLINE_STYLE = 8;
constexpr int BACKGROUND_BLACK = 6;

uint8_t byte_at(const char* line, size_t i) {
  return static_cast<uint8_t>(line[i]);
}

bool is_blank(uint8_t c) {
  return c == ' ' || c == qivo::FIXED_BLANK;
}

bool is_table_char(uint8_t lead, uint8_t second) {
  return lead == qivo::TABLE_LINE_LEAD && qivo::is_table_line_second(second);
}

// The codes that change the carried-over state and the line's own state;
// the same for measuring and for laying out.
void apply_state_code(PrintState& s, uint8_t lead, uint8_t x, int& gap) {
  // A size code is settled here and never reaches the switch. Further down, a second byte out of
  // range leaves the state as it was. The gap goes into the caller's variable, not into s, so the
  // caller decides whether to keep it.
  if (const auto size = qivo::char_size_of_code(lead, x)) {
    s.height = size->height;
    s.width = size->width;
    return;
  }
  switch (lead) {
    case qivo::CODE_NEG_GAP:
      if (x >= 0x80 && x <= 0xBF) gap = qivo::neg_gap_units(x);
      return;
    case qivo::CODE_LINE_GAP:
      if (x >= 0x80) gap = qivo::line_gap_units(x);
      return;
    case qivo::CODE_CHINESE_FONT:
      if (x >= 0x80) s.chinese_face = x - 0x80;
      return;
    case qivo::CODE_LATIN_FONT:
      if (x >= 0x80 && x <= 0x8A) s.latin_face = x - 0x80;
      return;
    case qivo::CODE_LETTER_SPACING:
      if (x >= 0x80) s.spacing = qivo::letter_spacing_units(x);
      return;
    case qivo::CODE_ATTRIBUTE:
      switch (x) {
        case qivo::ATTR_HOLLOW_ON:
          s.hollow = true;
          return;
        case qivo::ATTR_HOLLOW_OFF:
          s.hollow = false;
          return;
        case qivo::ATTR_GREY_ON:
          s.pattern = PATTERN_GREY;
          return;
        case qivo::ATTR_GREY_OFF:
          s.pattern = PATTERN_SOLID;
          return;
        case qivo::ATTR_SUPERSCRIPT_ON:
          s.script = SCRIPT_SUPER;
          return;
        case qivo::ATTR_SUBSCRIPT_ON:
          s.script = SCRIPT_SUB;
          return;
        case qivo::ATTR_SUPERSCRIPT_OFF:
        case qivo::ATTR_SUBSCRIPT_OFF:
          s.script = SCRIPT_NONE;
          return;
        case qivo::ATTR_ROTATE_90:
          s.rotation = ROTATE_90;
          return;
        case qivo::ATTR_ROTATE_270:
          s.rotation = ROTATE_270;
          return;
        case qivo::ATTR_ROTATE_180:
          s.rotation = ROTATE_180;
          return;
        case qivo::ATTR_ROTATE_OFF:
          s.rotation = ROTATE_NONE;
          return;
        case qivo::ATTR_SLANT_LEFT:
          s.slant = SLANT_LEFT;
          return;
        case qivo::ATTR_SLANT_RIGHT:
          s.slant = SLANT_RIGHT;
          return;
        case qivo::ATTR_SLANT_OFF:
          s.slant = SLANT_NONE;
          return;
        case qivo::ATTR_TOP_ALIGN_START:
          s.top_aligned = true;
          return;
        case qivo::ATTR_TOP_ALIGN_END:
          s.top_aligned = false;
          return;
        case qivo::ATTR_CENTRE_LINE:
          s.alignment = ALIGN_CENTRE;
          return;
        case qivo::ATTR_RIGHT_ALIGN_LINE:
          s.alignment = ALIGN_RIGHT;
          return;
        default:
          return;
      }
    case qivo::CODE_DECORATION:
      if (x >= qivo::DECO_RELIEF_FIRST && x <= qivo::DECO_RELIEF_LAST) s.relief = x - 0x87;
      if (x == qivo::DECO_RELIEF_OFF) s.relief = 0;
      if (x >= qivo::DECO_PATTERN_FIRST && x <= qivo::DECO_PATTERN_LAST) s.pattern = x - 0x8F;
      if (x == qivo::DECO_PATTERN_OFF) s.pattern = PATTERN_SOLID;
      return;
    default:
      return;
  }
}

// Walks the units of a line: calls the visitor for characters, codes and
// escapes; a control-line escape ends the walk. The visitor gets the kind,
// the two bytes and, for escapes, the parsed escape.
enum UnitKind { UNIT_ASCII, UNIT_DOUBLE, UNIT_CODE, UNIT_ESCAPE };

// Measuring and laying out both go through this walk, so they see the same units in the same
// order. The escape handed to the visitor is one object reused for the next escape, so a visitor
// must not keep the pointer after the call.
template <typename Visitor>
void walk_units(const char* line, Visitor&& visit) {
  qivo::Escape escape;
  size_t i = 0;
  while (line[i] != '\0') {
    const uint8_t c = byte_at(line, i);
    if (qivo::caret_length(line, static_cast<int>(i)) > 0 &&
        qivo::parse_escape(line, static_cast<int>(i), escape) != qivo::ESC_NONE) {
      if (escape.kind == qivo::ESC_CONTROL_LINE) return;
      visit(UNIT_ESCAPE, c, 0, &escape);
      // At least one byte is passed, so an escape of length 0 cannot hold the walk in place.
      i += static_cast<size_t>(std::max(escape.length, 1));
      continue;
    }
    if (c < 0x80) {
      visit(UNIT_ASCII, c, 0, nullptr);
      ++i;
      continue;
    }
    const uint8_t x = byte_at(line, i + 1);
    // A lone lead byte at the end stops the walk; stepping on by two would go past the terminator.
    if (x == 0) return;
    if (c == qivo::MARKED_ASCII && qivo::is_marked_ascii(c, x)) {
      // Marked characters are not printed.
    } else if (qivo::is_format_code_lead(c)) {
      visit(UNIT_CODE, c, x, nullptr);
    } else {
      visit(UNIT_DOUBLE, c, x, nullptr);
    }
    i += 2;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Measuring

int Qivopcl::measure_line_height(const char* line, PrintState& state, int& gap) const {
  // The state is the caller's own and takes on the line's codes, which is why lay_out_line passes
  // a copy. The height is the largest sum of character height and raise: 24 units raised by 8 need
  // 32. Blanks count too; a lowered character adds nothing.
  if (qivo::is_control_line(line)) return 0;
  int tallest = 0;
  int raise = 0;
  int need = 0;
  walk_units(line, [&](UnitKind kind, uint8_t lead, uint8_t x, const qivo::Escape*) {
    if (kind == UNIT_CODE) {
      apply_state_code(state, lead, x, gap);
      if (lead == qivo::CODE_RAISE && x >= 0x80) raise += qivo::raise_units(x);
      return;
    }
    if (kind == UNIT_ESCAPE) return;
    if (kind == UNIT_ASCII && lead < 0x20) return;
    tallest = std::max(tallest, state.height);
    need = std::max(need, state.height + std::max(raise, 0));
  });
  int h = std::max(tallest, need);
  if (h == 0) h = state.height;
  // A negative gap can cancel the line's height but not exceed it, so height plus gap never drops
  // below 0.
  if (gap < -h) gap = -h;
  return h;
}

// Runs two widths side by side: the grid, where an ASCII character takes half a column, and the
// natural width with proportional characters. Their difference is the slack that plan_spreading
// shares out. With a column of 40 dots, a latin_width of 48 gives 48 * 40 / 128 = 15 natural dots
// against 20 on the grid. The state is a copy, so codes applied here do not reach state_.
// put_ascii, put_blank, put_double and apply_code repeat this arithmetic and have to match it.
LineMeasure Qivopcl::measure_line(const char* line, PrintState state, bool soft) const {
  LineMeasure m;
  int natural = 0;
  int grid = 0;
  int position = 0;
  int first_position = -1;
  int gap = state.gap;
  int table_column = 0;
  bool seen_other = false;
  walk_units(line, [&](UnitKind kind, uint8_t lead, uint8_t x, const qivo::Escape*) {
    int A = dots(state.width);
    // Rounded up to even so that two halves make exactly one column: 41 becomes 42 with a half of
    // 21. advance_a does the same.
    A += A & 1;
    const int a = A / 2;
    const int s = dots(state.spacing);
    // Once a table-line character has appeared, later characters keep its column on the grid even
    // after a size change, so table rows stay in step.
    const int column = table_column > 0 ? table_column : A;
    if (kind == UNIT_CODE) {
      apply_state_code(state, lead, x, gap);
      if (lead == qivo::CODE_BACKSPACE && x >= 0x80) {
        m.has_backspace = true;
        grid = std::max(0, grid - qivo::backspace_steps(x) * (a + s));
        natural = grid;
      }
      if (lead == qivo::CODE_ATTRIBUTE) m.alignment = std::max(m.alignment, state.alignment);
      return;
    }
    if (kind == UNIT_ESCAPE || (kind == UNIT_ASCII && lead < 0x20)) return;
    bool blank = false;
    if (kind == UNIT_ASCII) {
      blank = is_blank(lead);
      // Its grid width is still counted below, so the room it gives up turns into slack for the
      // whole line.
      if (lead == qivo::FIXED_BLANK && soft && seen_other) {
        // After the first other character a fixed blank takes no room.
      } else if (blank || state.latin_face > 9) {
        natural += a + s;
      } else {
        natural += latin_width(options_.printer_type, state.latin_face, lead) * A / 128 + s;
      }
      grid += (column + 1) / 2 + s;
      if (lead != qivo::FIXED_BLANK) seen_other = true;
      if (!blank && first_position < 0) {
        first_position = position;
        m.first_nonblank = natural;
      }
      position += 1;
    } else {
      const bool table = is_table_char(lead, x);
      if (table) {
        m.has_table_char = true;
        // Table lines stand on the grid, which drops the proportional difference gathered so far;
        // put_double does the same with x_.
        natural = grid;
        table_column = A;
      }
      if (first_position < 0) {
        first_position = position;
        m.first_nonblank = natural;
      }
      seen_other = true;
      natural += A + 2 * s;
      grid += (table ? A : column) + 2 * s;
      position += 2;
    }
    // The ends below move only for non-blanks, so trailing blanks widen neither measure and do not
    // count as positions.
    if (blank) return;
    m.grid_end = grid;
    m.natural_end = natural;
    m.positions = position - first_position;
    if (kind == UNIT_DOUBLE) {
      m.end_class = qivo::is_line_start_punct_wide(lead, x) ? 2 : 0;
    } else {
      m.end_class = qivo::is_line_start_punct_ascii(lead) ? 1 : 0;
    }
  });
  return m;
}

// ---------------------------------------------------------------------------
// Laying out

int Qivopcl::advance_a() const {
  const int A = dots(state_.width);
  return A + (A & 1);
}

int Qivopcl::char_dots() const {
  return dots(std::min(state_.height, state_.width));
}

// Normally the raise is taken off the line's height: in a line of 32 units, a raise of 8 puts the
// baseline dots(24) - 1 below the top, while unraised text stands at dots(32) - 1. Top-aligned
// text hangs from the top by its own height and ignores the raise.
int Qivopcl::baseline() const {
  if (state_.top_aligned) return frame_.top + dots(state_.height) - 1;
  return frame_.top + dots(frame_.height_units - raise_) - 1;
}

int Qivopcl::char_y() const {
  int base = baseline();
  if (state_.script == SCRIPT_SUPER) base -= dots(state_.height) / 2;
  return base;
}

// Where record_.lx() is false, the y sent is lifted by a sixth of the smaller character dimension,
// 8 dots for 48. It must be applied just once, at output: table_baseline_ and the y values in
// extend_table_char are kept without the lift.
int Qivopcl::emit_y(int base) const {
  if (record_.lx()) return base;
  const int h = state_.script != SCRIPT_NONE ? state_.height / 2 : state_.height;
  return base - dots(std::min(h, state_.width)) / 6;
}

// Hands out the slack found by plan_spreading. A slack of 7 over 3 positions has share 2 and extra
// 1, so the steps are 3, 2, 2; for -7 they are -3, -2, -2. Blanks before the text get nothing, and
// the limit on position_ keeps trailing blanks out.
void Qivopcl::add_shares(int n) {
  if (!frame_.spread || !started_text_) return;
  for (int i = 0; i < n && position_ < frame_.positions; ++i, ++position_) {
    x_ += frame_.share + (position_ < frame_.extra ? frame_.extra_sign : 0);
  }
}

void Qivopcl::ensure_size() {
  if (!size_dirty_) return;
  select_size(record_, state_.height, state_.width, state_.script != SCRIPT_NONE);
  size_dirty_ = false;
}

// Has to run before ensure_slant: selecting a face also settles the slant it brings, and
// printer_italic_ records that here for the comparison there.
void Qivopcl::ensure_face(bool chinese) {
  const int wanted = chinese ? 1 : 2;
  if (face_in_use_ == wanted && !face_dirty_) return;
  if (chinese) {
    select_chinese_face(record_, state_.chinese_face, style_);
    printer_italic_ = record_.lx() && (style_ & STYLE_SLANT) != 0;
  } else {
    select_latin_face(record_, state_.latin_face, style_);
    printer_italic_ = state_.latin_face <= 9 && latin_face_italic(state_.latin_face);
  }
  face_in_use_ = wanted;
  face_dirty_ = false;
}

void Qivopcl::ensure_slant(bool upright) {
  bool wanted = false;
  if (!upright) {
    // The HP printers have no left slant: they print it upright.
    wanted = record_.lx() ? state_.slant != SLANT_NONE : state_.slant == SLANT_RIGHT;
    if (face_in_use_ == 2 && state_.latin_face <= 9 && latin_face_italic(state_.latin_face)) {
      wanted = true;
    }
  }
  if (wanted == printer_italic_) return;
  select_slant(record_, wanted, style_);
  printer_italic_ = wanted;
}

void Qivopcl::start_line_record() {
  record_.clear();
  record_.forget_y();
  state_.start_line();
  style_ = 0;
  raise_ = 0;
  position_ = 0;
  started_text_ = false;
  seen_other_ = false;
  last_was_double_ = false;
  table_column_ = 0;
  table_on_line_ = false;
  table_baseline_ = Y_UNKNOWN;
  box_ = background_ = underline_ = overline_ = OpenSpan{};
  white_for_background_ = false;
  drawings_.clear();
  if (pattern_resend_ >= 0) {
    set_glyph_pattern(state_.pattern);
    pattern_resend_ = -1;
  }
}

void Qivopcl::plan_spreading(const LineMeasure& m, bool soft, bool may_spread) {
  bool counts_soft = soft;
  int natural = m.natural_end;
  // A line ending in punctuation near the reference end: half a column of
  // the mark's advance is given or taken.
  if (m.end_class != 0 && reference_end_ >= 0) {
    int P = advance_a() + 2 * dots(state_.spacing);
    const int D = m.grid_end - reference_end_;
    // Take a mark of 40 dots on a soft line that is then spread. Wide punctuation at the reference
    // end (D = 0) gets 20 dots more slack and ends 20 past it; at D = 40 it gets 20 less and again
    // ends 20 past it. An ASCII mark inside the window is pulled back whatever D is. Pulling back
    // also makes a hard line count as soft.
    if (-PUNCT_TOLERANCE < D && D <= P + PUNCT_TOLERANCE) {
      P /= 2;
      if (soft && m.end_class == 2 && D < PUNCT_TOLERANCE) natural -= P;
      if (D > P + 2 || m.end_class == 1) {
        natural += P;
        counts_soft = true;
      }
    }
  }
  // Learned after the test above, from soft lines that end without punctuation, so a mark is
  // judged against the last such line.
  if (soft && m.end_class == 0 && m.positions > 0) reference_end_ = m.grid_end;
  // A hard line is spread too if previous_hard_ is false; if it is true, only the punctuation rule
  // above can bring that about. The test on positions also guards the divisions below.
  if (!may_spread || (!counts_soft && previous_hard_) || m.positions <= 0) return;
  const int slack = m.grid_end - natural;
  frame_.spread = true;
  frame_.positions = m.positions;
  frame_.share = slack / m.positions;
  frame_.extra = std::abs(slack % m.positions);
  frame_.extra_sign = slack < 0 ? -1 : 1;
}

void Qivopcl::lay_out_line(const char* line, bool soft, bool body, int y, int left, int width,
                           int forced_alignment) {
  start_line_record();
  frame_ = LineFrame{};
  frame_.left = left;
  frame_.column_width = width;
  frame_.top = y;
  frame_.soft = soft;
  frame_.body = body;
  PrintState copy = state_;
  frame_.gap = state_.gap;
  frame_.height_units = measure_line_height(line, copy, frame_.gap);
  frame_.bottom = y + dots(frame_.height_units) - 1;

  const LineMeasure m = measure_line(line, state_, soft);
  const int alignment = forced_alignment != ALIGN_NONE ? forced_alignment : m.alignment;
  if (body) {
    plan_spreading(m, soft, alignment == ALIGN_NONE && !m.has_table_char && !m.has_backspace);
  }

  x_ = left;
  grid_x_ = left;
  line_end_x_ = left;
  walk_units(line, [&](UnitKind kind, uint8_t lead, uint8_t x, const qivo::Escape* escape) {
    switch (kind) {
      case UNIT_ESCAPE:
        put_escape(*escape);
        return;
      case UNIT_CODE:
        apply_code(lead, x);
        return;
      case UNIT_DOUBLE:
        put_double(lead, x);
        return;
      case UNIT_ASCII:
        if (lead == ' ' || lead == qivo::FIXED_BLANK) {
          put_blank(lead == qivo::FIXED_BLANK);
        } else if (lead > 0x20 && lead < 0x7F) {
          put_ascii(lead);
        }
        return;
    }
  });
  close_spans_at_line_end();
  if (alignment != ALIGN_NONE) {
    const int moved = align_line_output(record_.bytes(), left, width, line_end_x_, alignment);
    drawings_.shift_x(0, moved);
  }
  if (body) previous_table_baseline_ = table_on_line_ ? table_baseline_ : Y_UNKNOWN;
}

void Qivopcl::apply_code(uint8_t lead, uint8_t x) {
  const PrintState before = state_;
  // Discarded after the call: lay_out_line has already put the line's gap into frame_.gap.
  int gap = state_.gap;
  apply_state_code(state_, lead, x, gap);
  if (before.height != state_.height || before.width != state_.width) {
    select_size(record_, state_.height, state_.width, state_.script != SCRIPT_NONE);
    size_dirty_ = false;
    face_dirty_ = true;
  }
  if (before.chinese_face != state_.chinese_face || before.latin_face != state_.latin_face) {
    face_dirty_ = true;
  }
  switch (lead) {
    case qivo::CODE_BACKSPACE:
      if (x >= 0x80) {
        const int step = advance_a() / 2 + dots(state_.spacing);
        x_ = std::max(frame_.left, grid_x_ - qivo::backspace_steps(x) * step);
        grid_x_ = x_;
      }
      return;
    case qivo::CODE_RAISE:
      if (x >= 0x80) raise_ += qivo::raise_units(x);
      return;
    case qivo::CODE_ATTRIBUTE:
      apply_attribute(x);
      return;
    case qivo::CODE_DECORATION:
      apply_decoration(x);
      return;
    default:
      return;
  }
}

void Qivopcl::apply_attribute(uint8_t x) {
  switch (x) {
    case qivo::ATTR_GREY_ON:
    case qivo::ATTR_GREY_OFF:
      set_glyph_pattern(state_.pattern);
      return;
    case qivo::ATTR_SUPERSCRIPT_ON:
    case qivo::ATTR_SUBSCRIPT_ON:
    case qivo::ATTR_SUPERSCRIPT_OFF:
    case qivo::ATTR_SUBSCRIPT_OFF:
      select_size(record_, state_.height, state_.width, state_.script != SCRIPT_NONE);
      size_dirty_ = false;
      return;
    case qivo::ATTR_SLANT_LEFT:
    case qivo::ATTR_SLANT_RIGHT:
      if (record_.lx()) record_.esc(x == qivo::ATTR_SLANT_LEFT ? "(s-20A" : "(s20A");
      return;
    case qivo::ATTR_BOX_START:
      if (box_.open) close_box(span_end_x());
      open_span(box_, 1);
      if (record_.lx()) {
        style_ |= STYLE_BOX;
        send_style(record_, style_);
      }
      return;
    case qivo::ATTR_BOX_END:
      if (box_.open) close_box(span_end_x());
      return;
    case qivo::ATTR_OVERLINE_START:
      if (overline_.open) close_decoration(overline_, OVERLINE_STYLE, span_end_x());
      open_span(overline_, OVERLINE_STYLE);
      return;
    case qivo::ATTR_OVERLINE_END:
      if (overline_.open) close_decoration(overline_, OVERLINE_STYLE, span_end_x());
      return;
    case qivo::ATTR_UNDERLINE_OFF:
      if (underline_.open) close_decoration(underline_, underline_.style, span_end_x());
      return;
    default:
      if (x >= qivo::ATTR_UNDERLINE_FIRST && x <= qivo::ATTR_UNDERLINE_LAST) {
        if (underline_.open) close_decoration(underline_, underline_.style, span_end_x());
        open_span(underline_, x - qivo::ATTR_UNDERLINE_FIRST + 1);
      }
      return;
  }
}

void Qivopcl::apply_decoration(uint8_t x) {
  if (x >= qivo::DECO_BACKGROUND_FIRST && x <= qivo::DECO_BACKGROUND_LAST) {
    if (background_.open) close_background(span_end_x());
    open_span(background_, x - qivo::DECO_BACKGROUND_FIRST);
    if (background_.style == BACKGROUND_BLACK && state_.pattern == PATTERN_SOLID) {
      set_glyph_pattern(PATTERN_WHITE);
      white_for_background_ = true;
    }
  } else if (x == qivo::DECO_BACKGROUND_OFF) {
    if (background_.open) close_background(span_end_x());
  } else if (x >= qivo::DECO_PATTERN_FIRST && x <= qivo::DECO_PATTERN_OFF) {
    set_glyph_pattern(state_.pattern);
  }
}

// line_end_x_ is left alone, so trailing blanks do not count when the line is aligned.
void Qivopcl::put_blank(bool fixed) {
  const int A = advance_a();
  const int s = dots(state_.spacing);
  const int column = table_column_ > 0 ? table_column_ : A;
  if (!(fixed && frame_.soft && seen_other_)) x_ += A / 2 + s;
  if (!fixed) seen_other_ = true;
  grid_x_ += (column + 1) / 2 + s;
  add_shares(1);
  last_was_double_ = false;
}

void Qivopcl::put_ascii(uint8_t c) {
  started_text_ = true;
  seen_other_ = true;
  // Negative spacing or shares never take a character left of the edge.
  x_ = std::max(x_, frame_.left);
  ensure_face(false);
  ensure_size();
  ensure_slant(false);
  const int A = advance_a();
  const int s = dots(state_.spacing);
  const int column = table_column_ > 0 ? table_column_ : A;
  const bool effects = state_.relief > 0 || (state_.hollow && state_.latin_face > 9);
  if (effects && state_.script == SCRIPT_NONE && state_.rotation == ROTATE_NONE) {
    draw_relief_char(&c, 1, true);
  } else {
    record_.position(x_, emit_y(char_y()));
    if (record_.lx() && state_.latin_face > 9) {
      record_.put('\xAA');
      record_.put(static_cast<char>(c + 0x80));
    } else {
      record_.put(static_cast<char>(c));
    }
    if (pdf_on()) draw_char(&c, 1, x_, char_y(), false);
  }
  if (state_.latin_face <= 9) {
    x_ += latin_width(options_.printer_type, state_.latin_face, c) * A / 128 + s;
  } else {
    x_ += A / 2 + s;
  }
  grid_x_ += (column + 1) / 2 + s;
  add_shares(1);
  line_end_x_ = x_;
  last_was_double_ = false;
}

void Qivopcl::put_double(uint8_t lead, uint8_t second) {
  started_text_ = true;
  seen_other_ = true;
  const bool table = is_table_char(lead, second);
  const int A = advance_a();
  const int s = dots(state_.spacing);
  if (table) {
    x_ = grid_x_;
    table_column_ = A;
    table_on_line_ = true;
  }
  x_ = std::max(x_, frame_.left);
  const int column = table_column_ > 0 ? table_column_ : A;
  ensure_face(true);
  ensure_size();
  ensure_slant(table);
  const uint8_t bytes[2] = {lead, second};
  const bool plain_char = !table && state_.script == SCRIPT_NONE;
  const int base = char_y();
  if ((state_.hollow || state_.relief > 0) && plain_char && state_.rotation == ROTATE_NONE) {
    draw_relief_char(bytes, 2, false);
  } else if (state_.rotation != ROTATE_NONE && plain_char) {
    const int f = char_dots();
    const int g = record_.lx() ? 0 : f / 5;
    int dx = 0;
    int dy = 0;
    if (state_.rotation == ROTATE_90) dx = f - g, dy = g;
    if (state_.rotation == ROTATE_180) dx = f, dy = 2 * g - f;
    if (state_.rotation == ROTATE_270) dx = g, dy = g - f;
    record_.position(x_ + dx, emit_y(base) + dy);
    record_.esc("&a", state_.rotation, "P");
    record_.put(static_cast<char>(lead));
    record_.put(static_cast<char>(second));
    record_.esc("&a0P");
    record_.forget_y();
    if (pdf_on()) draw_char(bytes, 2, x_, base, false, glyph_fill_, false, 0, state_.rotation);
  } else {
    record_.position(x_, emit_y(base));
    record_.put(static_cast<char>(lead));
    record_.put(static_cast<char>(second));
    if (pdf_on()) draw_char(bytes, 2, x_, base, false);
  }
  if (table) {
    extend_table_char(second, x_, base);
    table_baseline_ = base;
  }
  x_ += A + 2 * s;
  grid_x_ += column + 2 * s;
  add_shares(2);
  line_end_x_ = x_;
  last_was_double_ = true;
}

void Qivopcl::extend_table_char(uint8_t second, int x, int base) {
  const int A = advance_a();
  const int a = A / 2;
  const int s = dots(state_.spacing);
  const int right = qivo::table_line_arm(second, qivo::ARM_RIGHT);
  const int left = qivo::table_line_arm(second, qivo::ARM_LEFT);
  auto put_line_char = [&](int px, int py, uint8_t which) {
    record_.position(px, emit_y(py));
    record_.put(static_cast<char>(qivo::TABLE_LINE_LEAD));
    record_.put(static_cast<char>(which));
    // The rule carried over the gap is drawing, not text.
    const uint8_t bytes[2] = {qivo::TABLE_LINE_LEAD, which};
    if (pdf_on()) draw_char(bytes, 2, px, py, true);
  };
  if (s > 0 && right != 0) {
    const uint8_t horizontal = right == qivo::ARM_THICK ? HORIZONTAL_THICK : HORIZONTAL_THIN;
    for (int c = 2 * s + a; c > 0; c -= A) {
      put_line_char(left == right ? x + c - a + 1 : x + c + 1, base, horizontal);
    }
  }
  const int hd = dots(state_.height);
  if (hd <= 1) return;
  const int up = qivo::table_line_arm(second, qivo::ARM_UP);
  const int down = qivo::table_line_arm(second, qivo::ARM_DOWN);
  const int r = previous_table_baseline_ != Y_UNKNOWN ? previous_table_baseline_ : frame_.top;
  if (up != 0 && r + hd < base) {
    const uint8_t vertical = up == qivo::ARM_THICK ? VERTICAL_THICK : VERTICAL_THIN;
    for (int y = r + hd / 2; y < base; y += hd) put_line_char(x, y, vertical);
  }
  if (down != 0 && base < frame_.bottom) {
    const uint8_t vertical = down == qivo::ARM_THICK ? VERTICAL_THICK : VERTICAL_THIN;
    for (int y = frame_.bottom; y > base; y -= hd / 2) put_line_char(x, y, vertical);
  }
}

void Qivopcl::put_escape(const qivo::Escape& escape) {
  switch (escape.kind) {
    case qivo::ESC_PAGE_BREAK:
      // Only a body line breaks the page: a "^^" in a running header would
      // otherwise end every page it starts, for ever.
      if (frame_.body) page_break_pending_ = true;
      return;
    case qivo::ESC_RAW:
      record_.position(x_, emit_y(char_y()));
      record_.put(std::string_view(reinterpret_cast<const char*>(escape.raw),
                                   static_cast<size_t>(escape.raw_length)));
      record_.forget_y();
      return;
    case qivo::ESC_BOX:
      draw_cell_figure(escape);
      return;
    case qivo::ESC_IMAGE:
      if (!options_.to_file) print_image(escape);
      return;
    default:
      return;
  }
}

void Qivopcl::close_spans_at_line_end() {
  const int s = dots(state_.spacing);
  const int a = advance_a() / 2;
  if (underline_.open) close_decoration(underline_, underline_.style, span_end_x());
  if (overline_.open) close_decoration(overline_, 8, span_end_x());
  if (background_.open) close_background(span_end_x());
  // The box end is set back by a column, or by half of one after an ASCII character: from x_ = 500
  // with a column of 40 and spacing of 5 it becomes 450 or 475.
  if (box_.open) close_box(last_was_double_ ? x_ - 2 * a - 2 * s : x_ - a - s);
}

int Qivopcl::align_line_output(std::string& record, int left, int column_width, int last_x,
                               int alignment) {
  // Finds the cursor moves ESC * p {n} x|X.
  auto next_move = [&record](size_t from, size_t& digits_at, size_t& digits_end) {
    for (size_t i = from; i + 3 < record.size(); ++i) {
      if (record[i] != ESC || record[i + 1] != '*' || record[i + 2] != 'p') continue;
      size_t j = i + 3;
      if (j < record.size() && record[j] == '-') ++j;
      const size_t start = j;
      while (j < record.size() && record[j] >= '0' && record[j] <= '9') ++j;
      if (j == start || j >= record.size() || (record[j] != 'x' && record[j] != 'X')) continue;
      digits_at = i + 3;
      digits_end = j;
      return true;
    }
    return false;
  };
  size_t at = 0;
  size_t end = 0;
  if (!next_move(0, at, end)) return 0;
  const int first = std::atoi(record.c_str() + at);
  if (last_x - first >= column_width) return 0;
  const int free = column_width - (last_x - first);
  const int shift = alignment == ALIGN_CENTRE ? free / 2 : free;
  size_t from = 0;
  while (next_move(from, at, end)) {
    const int n = std::atoi(record.c_str() + at);
    const std::string moved = std::to_string(std::max(0, left + (n - first) + shift));
    record.replace(at, end - at, moved);
    from = at + moved.size();
  }
  return left - first + shift;
}

}  // namespace qivopcl
