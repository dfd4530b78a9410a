#include "glyphview/page.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>

namespace glyphview {
namespace {

// A grey sample of a 1-bit picture: 0 is black (ink), 1 white.
constexpr int BITS_PER_PIXEL = 1;

void append_to(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void no_flush(png_structp) {}

// libpng reports errors by longjmp; nothing with a destructor lives in this
// frame between setjmp and the calls that may jump.
bool encode(const std::vector<uint8_t>& packed, int width, int height, PngSettings settings,
            std::vector<uint8_t>& out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, append_to, no_flush);
  png_set_compression_level(png, settings.zlib_level);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, settings.filters);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
               BITS_PER_PIXEL, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
               PNG_FILTER_TYPE_BASE);
  png_write_info(png, info);
  const size_t stride = (static_cast<size_t>(width) + 7) / 8;
  for (int y = 0; y < height; ++y)
    png_write_row(png, const_cast<png_bytep>(packed.data() + static_cast<size_t>(y) * stride));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

void Page::set_row(int x, int y, const uint8_t* bits, int count) {
  if (y < 0 || y >= height_ || x < 0) return;
  count = std::min(count, width_ - x);
  if (count <= 0) return;
  uint8_t* at = rows_.data() + static_cast<size_t>(y) * stride_ + static_cast<size_t>(x) / 8;
  const int shift = x % 8;
  for (int i = 0; i < (count + 7) / 8; ++i) {
    uint8_t ink = bits[i];
    if (8 * i + 8 > count) ink &= static_cast<uint8_t>(0xFF00u >> (count - 8 * i));
    // Each byte of dots lands across two bytes of the page unless x is a
    // multiple of 8; the second gets only dots that lie on the page.
    at[i] &= static_cast<uint8_t>(~(ink >> shift));
    const auto spill = static_cast<uint8_t>(ink << (8 - shift));
    if (shift != 0 && spill != 0) at[i + 1] &= static_cast<uint8_t>(~spill);
  }
}

std::vector<uint8_t> Page::zoomed_rows(int zoom) const {
  const size_t w = static_cast<size_t>(width_) * zoom;
  const size_t stride = (w + 7) / 8;
  std::vector<uint8_t> zoomed(stride * static_cast<size_t>(height_) * zoom, 0xFF);
  for (int y = 0; y < height_; ++y) {
    uint8_t* row = zoomed.data() + static_cast<size_t>(y) * zoom * stride;
    for (int x = 0; x < width_; ++x) {
      if (!ink(x, y)) continue;
      for (int z = 0; z < zoom; ++z) {
        const size_t px = static_cast<size_t>(x) * zoom + z;
        row[px / 8] &= static_cast<uint8_t>(~(0x80u >> (px % 8)));
      }
    }
    for (int z = 1; z < zoom; ++z)
      std::copy(row, row + stride, row + static_cast<size_t>(z) * stride);
  }
  return zoomed;
}

std::optional<std::vector<uint8_t>> Page::png(int zoom, PngSettings settings) const {
  std::vector<uint8_t> bytes;
  const bool ok = zoom == 1
                      ? encode(rows_, width_, height_, settings, bytes)
                      : encode(zoomed_rows(zoom), width_ * zoom, height_ * zoom, settings, bytes);
  if (!ok) return std::nullopt;
  return bytes;
}

}  // namespace glyphview
