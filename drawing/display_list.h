// A canvas that keeps what is drawn, in order, to be drawn later on another
// canvas: a layout that inserts a span's background under text already laid
// out, or moves a whole line for centring, works on the list before it goes
// out.
#pragma once

#include <cstddef>
#include <variant>
#include <vector>

#include "drawing/canvas.h"

namespace drawing {

class DisplayList : public Canvas {
 public:
  void text(const TextRun& run) override { ops_.emplace_back(run); }
  void rectangle(int x, int y, int w, int h, Fill fill) override {
    ops_.emplace_back(Rectangle{x, y, w, h, fill});
  }
  void path(const std::vector<Point>& points, int width) override {
    ops_.emplace_back(Path{points, width});
  }
  void image(int x, int y, const Raster& raster, int dpi) override {
    ops_.emplace_back(Image{x, y, raster, dpi});
  }
  void end_page() override { ops_.emplace_back(PageEnd{}); }

  // Where the next drawing goes; a later insert() at this mark puts its
  // drawings before everything drawn since.
  size_t mark() const { return ops_.size(); }
  void insert(size_t at, DisplayList&& other);
  // Moves every drawing from `from` on by dx dots to the right.
  void shift_x(size_t from, int dx);
  void replay(Canvas& to) const;
  void clear() { ops_.clear(); }
  bool empty() const { return ops_.empty(); }
  size_t size() const { return ops_.size(); }

 private:
  struct Rectangle {
    int x, y, w, h;
    Fill fill;
  };
  struct Path {
    std::vector<Point> points;
    int width;
  };
  struct Image {
    int x, y;
    Raster raster;
    int dpi;
  };
  struct PageEnd {};
  using Op = std::variant<TextRun, Rectangle, Path, Image, PageEnd>;
  std::vector<Op> ops_;
};

}  // namespace drawing
