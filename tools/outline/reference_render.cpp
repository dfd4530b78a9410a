#include "tools/outline/reference_render.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <png.h>

#include <cstdio>

namespace outline_build {

namespace {

// The glyph in a cell of width x height, drawn `margin` pixels in from the
// edges of a canvas that much larger on every side.
PixelImage render_with_margin(const Face& face, char32_t code, int width, int height, int margin) {
  int canvas_width = width + 2 * margin, canvas_height = height + 2 * margin;
  PixelImage img{canvas_width, canvas_height,
                 std::vector<uint8_t>(static_cast<std::size_t>(canvas_width * canvas_height))};
  FT_Face f = static_cast<FT_Face>(face.freetype_face());
  FT_UInt index = FT_Get_Char_Index(f, code);
  if (index == 0 || FT_Load_Glyph(f, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) return img;
  FT_Outline* outline = &f->glyph->outline;
  UnitMapping m = face.mapping(1.0);
  double sx = width * m.scale_x, sy = height * m.scale_y;
  FT_Matrix matrix{static_cast<FT_Fixed>(sx * 64 * 65536), 0, 0,
                   static_cast<FT_Fixed>(sy * 64 * 65536)};
  FT_Outline_Transform(outline, &matrix);
  FT_Outline_Translate(outline, static_cast<FT_Pos>((margin - m.left * sx) * 64),
                       static_cast<FT_Pos>((margin + height - m.top * sy) * 64));
  std::vector<uint8_t> gray(static_cast<std::size_t>(canvas_width * canvas_height));
  FT_Bitmap bitmap{};
  bitmap.rows = static_cast<unsigned>(canvas_height);
  bitmap.width = static_cast<unsigned>(canvas_width);
  bitmap.pitch = canvas_width;
  bitmap.buffer = gray.data();
  bitmap.num_grays = 256;
  bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
  FT_Library lib = f->glyph->library;
  FT_Outline_Get_Bitmap(lib, outline, &bitmap);
  for (std::size_t i = 0; i < gray.size(); ++i) img.ink[i] = gray[i] >= 128;
  return img;
}

}  // namespace

PixelImage freetype_render(const Face& face, char32_t code, int width, int height) {
  return render_with_margin(face, code, width, height, 0);
}

long ink_outside(const Face& face, char32_t code, int width, int height, int margin) {
  PixelImage img = render_with_margin(face, code, width, height, margin);
  long outside = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      if (img.at(x, y) && (x < margin || y < margin || x >= margin + width || y >= margin + height))
        ++outside;
  return outside;
}

PixelImage from_bitmap(const std::vector<uint8_t>& bits, int row_bytes, int width, int height) {
  PixelImage img{width, height, std::vector<uint8_t>(static_cast<std::size_t>(width * height))};
  // row_bytes may exceed the packed width, so padded rows work. Pixel 10 is in byte 1 of its row,
  // shifted down by 5.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      img.ink[static_cast<std::size_t>(y * width + x)] =
          (bits[static_cast<std::size_t>(y * row_bytes + x / 8)] >> (7 - x % 8)) & 1;
  return img;
}

InkDifference compare(const PixelImage& reference, const PixelImage& ours) {
  InkDifference d;
  for (int y = 0; y < reference.height && y < ours.height; ++y)
    for (int x = 0; x < reference.width && x < ours.width; ++x) {
      bool r = reference.at(x, y), o = ours.at(x, y);
      d.pixels++;
      d.ink += r;
      d.differing += r != o;
    }
  return d;
}

bool write_side_by_side_png(const char* path, const PixelImage& left, const PixelImage& right) {
  FILE* fp = std::fopen(path, "wb");
  if (!fp) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here, so a failure in the calls below ends in this
  // cleanup.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(fp);
    return false;
  }
  png_init_io(png, fp);
  int gap = 8;
  int w = left.width + gap + right.width, h = std::max(left.height, right.height);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
               PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<uint8_t> row(static_cast<std::size_t>(w));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      bool ink = false;
      if (x < left.width)
        ink = y < left.height && left.at(x, y);
      else if (x >= left.width + gap)
        ink = y < right.height && right.at(x - left.width - gap, y);
      // The gap is grey to set the images apart from white paper: with two images 50 wide, columns
      // 50 to 57 are grey and column 58 is the right image's first.
      row[static_cast<std::size_t>(x)] =
          ink ? 0 : (x >= left.width && x < left.width + gap ? 160 : 255);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(fp);
  return true;
}

}  // namespace outline_build
