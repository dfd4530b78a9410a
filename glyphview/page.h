// The picture the viewer draws the glyphs into, and its PNG form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace glyphview {

// Ink pixels on a white page, one byte a pixel (1 = ink).
class Page {
 public:
  Page(int width, int height)
      : width_(width), height_(height), ink_(static_cast<size_t>(width) * height) {}
  int width() const { return width_; }
  int height() const { return height_; }
  void set(int x, int y) {
    if (x >= 0 && y >= 0 && x < width_ && y < height_)
      ink_[static_cast<size_t>(y) * width_ + x] = 1;
  }
  bool ink(int x, int y) const { return ink_[static_cast<size_t>(y) * width_ + x] != 0; }

  // An 8-bit grey PNG of the page, each pixel `zoom` x `zoom`; nothing when
  // libpng fails.
  std::optional<std::vector<uint8_t>> png(int zoom) const;

 private:
  int width_;
  int height_;
  std::vector<uint8_t> ink_;
};

}  // namespace glyphview
