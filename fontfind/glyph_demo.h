// The glyph demonstration: every character of a text in turn, full screen
// in 640 x 480 graphics, as a bitmap with the client's effects, as its
// contour list, or as the construction of its curves; and the VGA drawing
// it needs.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/console.h"
#include "fontclient/font_client.h"

namespace pc {
class Machine;
class Stream;
}  // namespace pc

namespace fontfind {

// Mode 12h drawing through the graphics controller, write mode 0 with
// set/reset on all four planes.
class Vga {
 public:
  explicit Vga(pc::Machine& machine) : machine_(machine) {}
  void pixel(int x, int y, int colour);
  void marker(int x, int y, int colour);  // the 8 pixels around a point
  void cross(int x, int y, int colour);   // the 4 pixels next to a point
  // A negative colour draws the line without the cross at its start.
  void line(int x0, int y0, int x1, int y1, int colour);
  void rectangle(int x0, int y0, int x1, int y1, int colour);
  void clear();
  // Rows of a bitmap from byte column `column`: set bits in the colour.
  void bitmap(std::span<const uint8_t> rows, int row_bytes, int row_count, int column, int colour);

 private:
  void masked_write(uint32_t offset, uint8_t mask, int colour);
  pc::Machine& machine_;
};

// A contour list (count, points; negative counts by their size; 0 ends) as
// closed polylines offset by (x, y).
void draw_contours(Vga& vga, std::span<const uint8_t> list, int x, int y);

// Interprets raw curve data (unit byte, command count, command stream) and
// draws its construction: lines, control polygons, flattened curves and
// their points. The words of the contour list it built, -3 for bad data,
// -5 when the data stay too large even with coarser curves.
int draw_curve_construction(Vga& vga, qivo::Console& console, std::span<const uint8_t> data,
                            int width, int height, int x, int y);

// The built-in text, GB2312 with the demo's face codes.
std::string builtin_demo_text();

struct DemoSettings {
  int mode = 0;  // 0 contours/construction, 1 contours, 2 bitmap, 3 plain, 4 fill
  bool mirror = false;
  int ticks = 4;  // wait per character
};

class GlyphDemo {
 public:
  GlyphDemo(pc::Machine& machine, qivo::Console& console, fontclient::FontClient& client)
      : machine_(machine), con_(console), client_(client), vga_(machine) {}
  // Shows one line; false when a key ended the demo.
  bool show_line(const std::string& line, const DemoSettings& settings);
  // The file line by line (or the built-in text when it is null).
  void run(pc::Stream* text, const DemoSettings& settings);

 private:
  bool show_char(uint16_t char_code, uint16_t face, bool half_width, const DemoSettings& settings);
  void walk_cursor();

  pc::Machine& machine_;
  qivo::Console& con_;
  fontclient::FontClient& client_;
  Vga vga_;
  int chinese_face_ = 2;
  int latin_face_ = 0;
  int colour_ = 10;
  int step_ = 0;
};

}  // namespace fontfind
