/*
 * Renders the ink of a page as an enlarged grey PNG held in memory.
 */
#include "glyphview/page.h"

#include <png.h>

namespace glyphview {

std::optional<std::vector<uint8_t>> Page::png(int zoom) const {
  int w = width_ * zoom;
  int h = height_ * zoom;
  std::vector<uint8_t> grey(static_cast<size_t>(w) * h, 0xFF);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (ink(x / zoom, y / zoom)) grey[static_cast<size_t>(y) * w + x] = 0;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = PNG_FORMAT_GRAY;
  png_alloc_size_t size = 0;
  // With no buffer libpng only works out the size needed; the second call writes into a vector of
  // that size, which is then cut to the bytes written.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, grey.data(), 0, nullptr))
    return std::nullopt;
  std::vector<uint8_t> bytes(size);
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, grey.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  bytes.resize(size);
  return bytes;
}

}  // namespace glyphview
