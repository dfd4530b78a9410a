#include "exports/picture.h"

#include <png.h>

#include <vector>

#include "formats/pcx.h"

namespace exports {
namespace {

constexpr int MAX_SIDE = 16384;
constexpr int MAX_PLANES = 4;
constexpr int PALETTE_OFFSET = 16;  // the header's 16-colour palette

}  // namespace

std::optional<std::string> pcx_to_png(pc::Stream& stream) {
  formats::PcxHeaderBytes bytes;
  if (!formats::read_pcx_header(stream, bytes)) return std::nullopt;
  const formats::PcxHeader h = formats::parse_pcx_header(bytes);
  if (h.manufacturer != formats::PCX_MANUFACTURER || h.bits_per_pixel != 1 || h.planes < 1 ||
      h.planes > MAX_PLANES || h.xmax < h.xmin || h.ymax < h.ymin) {
    return std::nullopt;
  }
  const int width = h.xmax - h.xmin + 1;
  const int height = h.ymax - h.ymin + 1;
  const int line_bytes = h.bytes_per_line;
  if (width > MAX_SIDE || height > MAX_SIDE || line_bytes * 8 < width) return std::nullopt;

  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  std::vector<uint8_t> plane(static_cast<size_t>(line_bytes) * h.planes);
  for (int y = 0; y < height; ++y) {
    for (int p = 0; p < h.planes; ++p) {
      if (formats::decode_pcx_line(stream, plane.data() + p * line_bytes, line_bytes) ==
          formats::PCX_LINE_SHORT) {
        return std::nullopt;
      }
    }
    for (int x = 0; x < width; ++x) {
      int index = 0;
      for (int p = 0; p < h.planes; ++p) {
        const bool bit = (plane[p * line_bytes + x / 8] >> (7 - x % 8)) & 1;
        index |= bit << p;
      }
      uint8_t* out = &rgb[(static_cast<size_t>(y) * width + x) * 3];
      if (h.planes == 1) {
        // A one-plane picture is black ink (0) on white paper (1).
        out[0] = out[1] = out[2] = index ? 0xFF : 0x00;
      } else {
        for (int k = 0; k < 3; ++k) out[k] = bytes[PALETTE_OFFSET + 3 * index + k];
      }
    }
  }

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr)) {
    return std::nullopt;
  }
  std::string png(size, '\0');
  if (!png_image_write_to_memory(&image, png.data(), &size, 0, rgb.data(), 0, nullptr)) {
    return std::nullopt;
  }
  png.resize(size);
  return png;
}

}  // namespace exports
