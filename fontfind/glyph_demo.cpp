#include "fontfind/glyph_demo.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "common/keys.h"
#include "common/textline.h"
#include "fontproto/font_request.h"
#include "pc/dos/stream.h"
#include "pc/machine/charset.h"
#include "pc/machine/machine.h"

namespace fontfind {
namespace {

namespace field = fontproto::field;

constexpr uint16_t GRAPHICS_INDEX = 0x3CE;
constexpr uint8_t SET_RESET = 0;
constexpr uint8_t ENABLE_SET_RESET = 1;
constexpr uint8_t BIT_MASK = 8;
constexpr uint16_t VGA_SEGMENT = 0xA000;
constexpr int SCREEN_WIDTH = 640;
constexpr int SCREEN_HEIGHT = 480;
constexpr int BYTES_PER_LINE = 80;
// More than the 38400 bytes of a full screen of 80 x 480: 497 rows of 80 bytes.
constexpr std::size_t CLEARED_BUFFER_BYTES = 39760;

constexpr uint8_t CODE_CHINESE_FONT = 0x91;
constexpr uint8_t CODE_LATIN_FONT = 0x96;
constexpr uint8_t CHINESE_FACE_LAST = 0x98;
constexpr uint8_t LATIN_FACE_LAST = 0x96;
constexpr uint8_t TABLE_LINE_LEAD = 0xA9;

constexpr uint16_t RAW_CONTOURS = 0x1000;
constexpr uint16_t RAW_OUTLINE_DATA = 0x2000;
constexpr int FIRST_BITMAP_COLOUR = 10;
constexpr int LAST_BITMAP_COLOUR = 15;
constexpr int CONTOUR_COLOURS[] = {12, 15, 10, 13, 14};
// The border has 80 + 24 + 79 + 23 = 206 cells when no corner is counted twice.
constexpr int CURSOR_STEPS = 206;

// Reads a signed word, low byte first, by word number: FE FF is -2. Past the end it gives 0, which
// draw_contours takes as the end of the list.
int16_t word_at(std::span<const uint8_t> bytes, std::size_t word) {
  std::size_t at = 2 * word;
  if (at + 1 >= bytes.size()) return 0;
  return static_cast<int16_t>(bytes[at] | bytes[at + 1] << 8);
}

// a + step * delta / length, rounded half away from zero.
int along(int a, int step, int delta, int length) {
  // The length must not be 0; line() deals with single points before it calls this. With a = 10
  // and an offset of 1.5 the result is 12, with -1.5 it is 8, so lines look the same in both
  // directions.
  double v = static_cast<double>(step) * delta / length;
  return a + static_cast<int>(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5));
}

}  // namespace

// Paints the pixels set in mask, leaving the others in the byte alone. With set/reset enabled on
// all four planes the colour comes from the register, so the value of the byte written does not
// matter. The read before it is essential: the bits outside the mask are written back from the
// latches.
void Vga::masked_write(uint32_t offset, uint8_t mask, int colour) {
  machine_.out(GRAPHICS_INDEX, SET_RESET);
  machine_.out(GRAPHICS_INDEX + 1, static_cast<uint8_t>(colour & 0x0F));
  machine_.out(GRAPHICS_INDEX, ENABLE_SET_RESET);
  machine_.out(GRAPHICS_INDEX + 1, 0x0F);
  machine_.out(GRAPHICS_INDEX, BIT_MASK);
  machine_.out(GRAPHICS_INDEX + 1, mask);
  pc::FarPtr at{VGA_SEGMENT, static_cast<uint16_t>(offset)};
  uint8_t latch = machine_.memory().peek8(at);  // loads the latches
  machine_.memory().poke8(at, latch);
  // Back to a full mask and no set/reset, the state that clear() and plain writes to video memory
  // count on.
  machine_.out(GRAPHICS_INDEX, BIT_MASK);
  machine_.out(GRAPHICS_INDEX + 1, 0xFF);
  machine_.out(GRAPHICS_INDEX, ENABLE_SET_RESET);
  machine_.out(GRAPHICS_INDEX + 1, 0);
}

// Clips here, so the other shapes may run off the screen. Pixel (10, 2) is byte 2 * 80 + 1 = 161
// with mask 0x20, the leftmost pixel being the top bit.
void Vga::pixel(int x, int y, int colour) {
  if (x < 0 || y < 0 || x >= SCREEN_WIDTH || y >= SCREEN_HEIGHT) return;
  masked_write(static_cast<uint32_t>(y * BYTES_PER_LINE + x / 8),
               static_cast<uint8_t>(0x80 >> (x % 8)), colour);
}

// The centre is left out, so the point itself stays visible inside the ring.
void Vga::marker(int x, int y, int colour) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (dx != 0 || dy != 0) pixel(x + dx, y + dy, colour);
}

void Vga::cross(int x, int y, int colour) {
  pixel(x - 1, y, colour);
  pixel(x + 1, y, colour);
  pixel(x, y - 1, colour);
  pixel(x, y + 1, colour);
}

// The sign of colour is a switch: 12 draws in colour 12 with a cross round the start point, -12
// draws the same line without it.
void Vga::line(int x0, int y0, int x1, int y1, int colour) {
  bool with_cross = colour >= 0;
  colour = std::abs(colour);
  if (with_cross) cross(x0, y0, colour);
  int dx = x1 - x0;
  int dy = y1 - y0;
  // Without this the division by the length in along() would be by zero.
  if (dx == 0 && dy == 0) {
    pixel(x0, y0, colour);
    return;
  }
  // Steps along the longer axis, both ends included, so the line has no gaps. For dx = 4 and dy =
  // 2 the y offsets are 0, 1, 1, 2, 2.
  if (std::abs(dx) >= std::abs(dy)) {
    int sign = dx > 0 ? 1 : -1;
    for (int s = 0; s <= std::abs(dx); ++s)
      pixel(x0 + sign * s, along(y0, s, dy, std::abs(dx)), colour);
  } else {
    int sign = dy > 0 ? 1 : -1;
    for (int s = 0; s <= std::abs(dy); ++s)
      pixel(along(x0, s, dx, std::abs(dy)), y0 + sign * s, colour);
  }
}

// Goes round in one direction, so each corner starts one side and gets its cross.
void Vga::rectangle(int x0, int y0, int x1, int y1, int colour) {
  line(x0, y0, x1, y0, colour);
  line(x1, y0, x1, y1, colour);
  line(x1, y1, x0, y1, colour);
  line(x0, y1, x0, y0, colour);
}

// Writes colour 0 through set/reset into all four planes. It does not set the bit mask itself and
// needs it at 0xFF, as masked_write leaves it.
void Vga::clear() {
  machine_.out(GRAPHICS_INDEX, SET_RESET);
  machine_.out(GRAPHICS_INDEX + 1, 0);
  machine_.out(GRAPHICS_INDEX, ENABLE_SET_RESET);
  machine_.out(GRAPHICS_INDEX + 1, 0x0F);
  for (uint32_t k = 0; k < SCREEN_HEIGHT * BYTES_PER_LINE; ++k)
    machine_.memory().poke8(pc::FarPtr{VGA_SEGMENT, static_cast<uint16_t>(k)}, 0);
  machine_.out(GRAPHICS_INDEX, ENABLE_SET_RESET);
  machine_.out(GRAPHICS_INDEX + 1, 0);
}

void Vga::bitmap(std::span<const uint8_t> rows, int row_bytes, int row_count, int column,
                 int colour) {
  // Each glyph byte serves as the mask, so its 1 bits are painted and its 0 bits keep what is on
  // the screen. The column counts bytes, that is steps of 8 pixels; what passes the right or
  // bottom edge is cut off.
  for (int r = 0; r < row_count && r < SCREEN_HEIGHT; ++r)
    for (int k = 0; k < row_bytes && column + k < BYTES_PER_LINE; ++k) {
      std::size_t at = static_cast<std::size_t>(r * row_bytes + k);
      if (at >= rows.size()) return;
      if (rows[at] != 0)
        masked_write(static_cast<uint32_t>(r * BYTES_PER_LINE + column + k), rows[at], colour);
    }
}

// The list is a run of contours, each a count word followed by that many x, y pairs; the sign of
// the count is ignored. A count of 0 or a contour longer than the rest of the list ends the
// drawing. Three points take 1 + 6 words.
void draw_contours(Vga& vga, std::span<const uint8_t> list, int x, int y) {
  std::size_t words = list.size() / 2;
  std::size_t at = 0;
  std::size_t colour = 0;
  while (at < words) {
    int count = std::abs(static_cast<int>(word_at(list, at++)));
    if (count == 0 || at + 2 * static_cast<std::size_t>(count) > words) return;
    for (int p = 0; p < count; ++p) {
      // Wraps to the first point, which closes the contour: with 3 points the last line runs from
      // 2 to 0.
      int q = (p + 1) % count;
      int x0 = word_at(list, at + 2 * static_cast<std::size_t>(p));
      int y0 = word_at(list, at + 2 * static_cast<std::size_t>(p) + 1);
      int x1 = word_at(list, at + 2 * static_cast<std::size_t>(q));
      int y1 = word_at(list, at + 2 * static_cast<std::size_t>(q) + 1);
      // Negative, so line() draws no crosses. The colour runs on from one contour to the next.
      vga.line(x + x0, y + y0, x + x1, y + y1, -CONTOUR_COLOURS[colour]);
      colour = (colour + 1) % std::size(CONTOUR_COLOURS);
    }
    at += 2 * static_cast<std::size_t>(count);
  }
}

namespace {

constexpr int CURVE_ROOM_WORDS = 1588;
constexpr int CURVE_LOW_ROOM = 12;
constexpr int CURVE_RETRIES = 5;
constexpr int RETRY_BEEP_HZ = 3200;
constexpr int RETRY_BEEP_MS = 50;
constexpr int TOO_LARGE = -5;
constexpr int DATA_ERROR = -3;

enum CurveColour {
  BROWN = 6,
  GREEN = 2,
  LIGHT_BLUE = 9,
  LIGHT_GREEN = 10,
  LIGHT_CYAN = 11,
  RED = 12,
  LIGHT_MAGENTA = 13,
  YELLOW = 14,
  WHITE = 15,
};

struct Point {
  int x = 0, y = 0;
};

// Plays a command stream onto the screen and counts in words_ the room its contours would take as
// a point list. The points themselves are not kept. An instance serves one run, since the counters
// are not reset.
class CurveConstruction {
 public:
  CurveConstruction(Vga& vga, int width, int height, int unit, int x, int y, int decimation)
      : vga_(vga),
        width_(width),
        height_(height),
        unit_(unit),
        x_(x),
        y_(y),
        decimation_(decimation) {}

  // false when the room ran out.
  bool run(std::span<const uint8_t> stream, bool& bad) {
    std::size_t i = 0;
    // Checks that the operands are there but does not step over them; each command does that
    // itself. Cut-off data sets bad and still returns true from run(), as false is kept for lack
    // of room.
    auto take = [&](std::size_t n) {
      if (i + n > stream.size()) {
        bad = true;
        return false;
      }
      return true;
    };
    while (i < stream.size()) {
      // Stops once 1577 of the 1588 words are counted, which tells the caller to try again with
      // fewer points.
      if (CURVE_ROOM_WORDS - words_ < CURVE_LOW_ROOM) return false;
      uint8_t command = stream[i++];
      switch (command) {
        case 0:
          if (!take(2)) return true;
          move(sx(stream[i]), sy(stream[i + 1]));
          i += 2;
          break;
        case 1:
          if (!take(1)) return true;
          straight({sx(stream[i]), current_.y}, RED);
          i += 1;
          break;
        case 2:
          if (!take(1)) return true;
          straight({current_.x, sy(stream[i])}, RED);
          i += 1;
          break;
        case 3:
          if (!take(2)) return true;
          straight({sx(stream[i]), sy(stream[i + 1])}, LIGHT_MAGENTA);
          i += 2;
          break;
        case 4:
          if (!take(4)) return true;
          bezier({current_, at(stream, i), at(stream, i + 2)}, 3);
          i += 4;
          break;
        case 5:
          if (!take(6)) return true;
          bezier({current_, at(stream, i), at(stream, i + 2), at(stream, i + 4)}, 4);
          i += 6;
          break;
        case 6: {
          if (!take(4)) return true;
          Point a = at(stream, i), b = at(stream, i + 2);
          vga_.rectangle(x_ + a.x, y_ + a.y, x_ + b.x, y_ + b.y, LIGHT_GREEN);
          vga_.marker(x_ + a.x, y_ + a.y, RED);
          // One count word and four corners of two words each; the current point does not move.
          words_ += 9;
          i += 4;
          break;
        }
        case 7:
          i += 2;
          break;
        case 254:
        case 255:
          i += 5;
          break;
        default:
          i += 4;
          break;  // a component: not expanded here
      }
    }
    return true;
  }
  int words() const { return words_; }

 private:
  // Scales from the unit square to pixels, rounded to nearest in whole numbers: 1 of 256 on a
  // height of 480 is 1.875, computed as (960 + 256) / 512 = 2.
  int scale(int c, int size) const { return (2 * c * size + unit_) / (2 * unit_); }
  int sx(uint8_t c) const { return scale(c, width_); }
  int sy(uint8_t c) const { return scale(c, height_); }
  Point at(std::span<const uint8_t> s, std::size_t i) const { return {sx(s[i]), sy(s[i + 1])}; }

  void store() {
    if (open_points_ == 0) words_ += 1;  // the contour's count
    words_ += 2;
    ++open_points_;
  }
  // Clearing open_points_ makes the next stored point pay for a new count word. The white marker
  // needs an earlier contour with points, so the first move draws none.
  void move(int x, int y) {
    if (moved_ && open_points_ > 0) vga_.marker(x_ + x, y_ + y, WHITE);
    moved_ = true;
    open_points_ = 0;
    current_ = {x, y};
  }
  void straight(Point to, int colour) {
    vga_.line(x_ + current_.x, y_ + current_.y, x_ + to.x, y_ + to.y, colour);
    // After the line, so that the ring covers the cross line() has put there.
    vga_.marker(x_ + current_.x, y_ + current_.y, RED);
    current_ = to;
    store();
  }
  // Draws the control polygon, then the curve over it. p holds n points, starting with the current
  // one: 3 for a quadratic curve, 4 for a cubic.
  void bezier(std::vector<Point> p, int n) {
    int polygon = n == 3 ? BROWN : GREEN;
    int curve = n == 3 ? YELLOW : LIGHT_CYAN;
    vga_.line(x_ + p[1].x, y_ + p[1].y, x_ + p[0].x, y_ + p[0].y, polygon);
    for (int k = 2; k < n; ++k)
      vga_.line(x_ + p[k].x, y_ + p[k].y, x_ + p[k - 1].x, y_ + p[k - 1].y, polygon);
    vga_.marker(x_ + p[0].x, y_ + p[0].y, RED);
    for (int k = 1; k + 1 < n; ++k)
      vga_.marker(x_ + p[k].x, y_ + p[k].y, n == 3 ? LIGHT_BLUE : LIGHT_CYAN);
    int length = 0;
    for (int k = 1; k < n; ++k)
      length += std::max(std::abs(p[k].x - p[k - 1].x), std::abs(p[k].y - p[k - 1].y));
    // About one step for 4 pixels of the polygon, and at least 3: (0,0), (40,0), (40,40) has
    // length 80 and gets 20 steps.
    int steps = std::max(length / 4, 3);
    Point previous = p[0];
    Point drawn_from = p[0];
    int produced = 0;
    for (int s = 1; s <= steps; ++s) {
      double t = static_cast<double>(s) / steps;
      double u = 1 - t;
      double fx, fy;
      if (n == 3) {
        fx = u * u * p[0].x + 2 * u * t * p[1].x + t * t * p[2].x;
        fy = u * u * p[0].y + 2 * u * t * p[1].y + t * t * p[2].y;
      } else {
        fx = u * u * u * p[0].x + 3 * u * u * t * p[1].x + 3 * u * t * t * p[2].x +
             t * t * t * p[3].x;
        fy = u * u * u * p[0].y + 3 * u * u * t * p[1].y + 3 * u * t * t * p[2].y +
             t * t * t * p[3].y;
      }
      Point q{static_cast<int>(std::lround(std::clamp(fx, 0.0, 32767.0))),
              static_cast<int>(std::lround(std::clamp(fy, 0.0, 32767.0)))};
      // Small steps can round to the same pixel; such repeats are neither counted nor drawn.
      if (q.x == previous.x && q.y == previous.y) continue;
      previous = q;
      // With decimation_ 2 the 2nd, 4th and 6th new points are used. A new point from the last
      // step passes whatever its number, as it is the curve's end.
      if (++produced % decimation_ != 0 && s != steps) continue;
      vga_.line(x_ + drawn_from.x, y_ + drawn_from.y, x_ + q.x, y_ + q.y, curve);
      drawn_from = q;
      store();
    }
    current_ = p[static_cast<std::size_t>(n - 1)];
    if (previous.x != current_.x || previous.y != current_.y) store();
  }

  Vga& vga_;
  int width_, height_, unit_, x_, y_, decimation_;
  Point current_{};
  bool moved_ = false;
  int open_points_ = 0;
  int words_ = 0;
};

// The limits belong to the finer step: a sum of 500 gives 1, 501 gives 2. The demo's 630 x 480
// makes 1110 and gives 3.
int decimation_for(int width, int height) {
  int s = width + height;
  return s <= 500 ? 1 : s <= 1000 ? 2 : s <= 1500 ? 3 : 4;
}

}  // namespace

// Returns the number of words counted, or a negative code. The data starts with the unit and a
// two-byte length, low byte first.
int draw_curve_construction(Vga& vga, qivo::Console& console, std::span<const uint8_t> data,
                            int width, int height, int x, int y) {
  if (data.size() < 3) return DATA_ERROR;
  // A byte can't hold 256, so 0 stands for it; this also keeps scale() from dividing by zero.
  int unit = data[0] == 0 ? 256 : data[0];
  std::size_t length = static_cast<std::size_t>(data[1] | data[2] << 8);
  if (length > data.size() - 3) return DATA_ERROR;
  std::span<const uint8_t> stream = data.subspan(3, length);
  int decimation = decimation_for(width, height);
  // Up to six runs, each keeping fewer curve points than the one before: 3 to 8 as decimation for
  // the demo's size. A retry beeps and draws over the earlier attempt.
  for (int attempt = 0; attempt <= CURVE_RETRIES; ++attempt) {
    if (attempt > 0) console.beep(RETRY_BEEP_HZ, RETRY_BEEP_MS);
    CurveConstruction c(vga, width, height, unit, x, y, decimation + attempt);
    bool bad = false;
    if (c.run(stream, bad)) return bad ? DATA_ERROR : c.words();
  }
  return TOO_LARGE;
}

std::string builtin_demo_text() {
  std::string t;
  // Appends a typeface switch as show_line reads it: 0x96 0x83 selects Latin face 3 for the
  // letters that follow.
  auto code = [&](uint8_t a, uint8_t b) {
    t += static_cast<char>(a);
    t += static_cast<char>(b);
  };
  t += 'Q';
  code(CODE_LATIN_FONT, 0x83);
  t += 'I';
  code(CODE_LATIN_FONT, 0x82);
  t += 'V';
  code(CODE_LATIN_FONT, 0x81);
  t += 'O';
  code(CODE_CHINESE_FONT, 0x80);
  t += pc::gb("研制人");
  code(CODE_CHINESE_FONT, 0x82);
  t += pc::gb("QIVO tools on Linux");
  code(CODE_CHINESE_FONT, 0x81);
  t += pc::gb("向各位用户问好,");
  code(CODE_CHINESE_FONT, 0x85);
  t += pc::gb("祝大家心想事成,");
  code(CODE_CHINESE_FONT, 0x86);
  t += pc::gb("万事如意!");
  return t;
}

// The cursor walks the screen border: along row 1, down column 80, back
// along row 25 and up column 1.
void GlyphDemo::walk_cursor() {
  // Runs from 1 to 206 and starts over. Step 81 is row 2 of column 80, 105 is column 79 of row 25,
  // 184 is row 24 of column 1, and 206 is row 2, just below the start.
  step_ = step_ % CURSOR_STEPS + 1;
  int s = step_;
  if (s <= 80)
    con_.cursor_to(s, 1);
  else if (s <= 104)
    con_.cursor_to(80, s - 79);
  else if (s <= 183)
    con_.cursor_to(184 - s, 25);
  else
    con_.cursor_to(1, 208 - s);
}

bool GlyphDemo::show_char(uint16_t char_code, uint16_t face, bool half_width,
                          const DemoSettings& settings) {
  fontproto::FontRequestBlock b = client_.block();
  b.set(field::CHAR_CODE, char_code);
  b.set(field::TYPEFACE, face);
  b.set(field::FLAGS, settings.mode == 0   ? RAW_OUTLINE_DATA
                      : settings.mode == 1 ? RAW_CONTOURS
                                           : 0);
  if (settings.mode >= 3) {
    b.set(field::HOLLOW, 0);
    b.set(field::STYLE, 0);
  }
  if (settings.mode == 4) {
    b.set(field::SMOOTH, 0);
    b.set(field::STYLE, 8);
  }
  machine_.memory().fill(client_.bitmap(), 0, CLEARED_BUFFER_BYTES);
  int16_t kind = 0;
  int width = client_.request_glyph(kind);
  if (kind < 0) return true;
  if ((kind & 0x300) == fontclient::KIND_VECTOR_DATA) {
    b.set(field::FLAGS, RAW_CONTOURS);
    width = client_.request_glyph(kind);
    if (kind < 0) return true;
    b.set(field::FLAGS, settings.mode == 0 ? RAW_OUTLINE_DATA : RAW_CONTOURS);
  }
  walk_cursor();
  vga_.clear();
  int x = half_width ? std::max((SCREEN_WIDTH - width) / 2, 0) : 0;
  std::vector<uint8_t> buffer(CLEARED_BUFFER_BYTES);
  machine_.memory().read(client_.bitmap(), buffer);
  if ((kind & 0x300) == fontclient::KIND_VECTOR_DATA || (kind & RAW_CONTOURS)) {
    draw_contours(vga_, buffer, x, 0);
  } else if ((kind & 0x300) == fontclient::KIND_CURVE_DATA) {
    draw_curve_construction(vga_, con_, buffer, 630, 480, x, 0);
  } else {
    std::vector<uint8_t> rows(static_cast<std::size_t>(BYTES_PER_LINE) * SCREEN_HEIGHT);
    machine_.memory().read(client_.bitmap(), rows);
    vga_.bitmap(rows, BYTES_PER_LINE, SCREEN_HEIGHT, x / 8, colour_);
    colour_ = colour_ == LAST_BITMAP_COLOUR ? FIRST_BITMAP_COLOUR : colour_ + 1;
  }
  uint16_t key = con_.wait_key(-settings.ticks);
  return key == qivo::KEY_TIMEOUT;
}

bool GlyphDemo::show_line(const std::string& line, const DemoSettings& settings) {
  // Two zero bytes, so that the loop finds its end and reading text[i + 1] stays inside the
  // string.
  std::string text = line + std::string(2, '\0');
  for (std::size_t i = 0; text[i] != '\0'; ++i) {
    uint8_t c = static_cast<uint8_t>(text[i]);
    if (c < 0x21 || c == 0x7F) continue;
    if (c < 0x7F) {
      if (!show_char(c, static_cast<uint16_t>(latin_face_), true, settings)) return false;
      continue;
    }
    uint8_t next = static_cast<uint8_t>(text[i + 1]);
    // A lead byte with nothing after it ends the line.
    if (next == 0) break;
    ++i;
    // Lead bytes up to 0xA0 are codes, not characters. Both bytes are consumed even if the code is
    // unknown or its face is out of range. A chosen face stays in force for the following lines.
    if (c <= 0xA0) {
      if (c == CODE_CHINESE_FONT && next >= 0x80 && next <= CHINESE_FACE_LAST)
        chinese_face_ = next - 0x80;
      else if (c == CODE_LATIN_FONT && next >= 0x80 && next <= LATIN_FACE_LAST)
        latin_face_ = next - 0x80;
      continue;
    }
    if (c == TABLE_LINE_LEAD) continue;
    uint16_t code = static_cast<uint16_t>(c << 8 | next);
    if (!show_char(code, static_cast<uint16_t>(chinese_face_), false, settings)) return false;
  }
  return true;
}

void GlyphDemo::run(pc::Stream* text, const DemoSettings& settings) {
  if (settings.mirror) client_.block().set(field::MIRROR, 1);
  if (text == nullptr) {
    show_line(builtin_demo_text(), settings);
    return;
  }
  std::string line;
  while (qivo::read_raw_line(line, *text) != qivo::LINE_AT_EOF)
    if (!show_line(line, settings)) return;
}

}  // namespace fontfind
