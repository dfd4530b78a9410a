#include "drawing/pdf_writer.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <map>
#include <numbers>
#include <string>
#include <tuple>

namespace drawing {
namespace {

constexpr double POINTS_PER_INCH = 72.0;
constexpr double MM_PER_INCH = 25.4;
// Bitmap glyphs (typefaces without outlines) are asked for at one and a
// half times the size the printer would draw them, at least 56 dots, so
// that they stay smooth on a screen. Twice cost a fifth more time and a
// tenth more file.
constexpr double GLYPH_OVERSAMPLE = 1.5;
constexpr int MIN_GLYPH_PIXELS = 56;
constexpr int MAX_GLYPH_PIXELS = 256;
constexpr double ITALIC_SHEAR = 0.2;
// A Latin baseline stands this part of the em above the cell's bottom.
constexpr double LATIN_DESCENT = 1.0 / 6;
// A heavier stroke: one more copy this part of the em to the right.
constexpr double BOLD_OFFSET = 1.0 / 24;
constexpr int HATCH_CELL = 12;  // dots
constexpr double HATCH_LINE = 2.0;
constexpr int HATCH_PATTERNS = 6;
constexpr int LATIN_FACES_COUNT = 11;

struct LatinFace {
  const char* family;
  bool italic;
  bool bold;
};
// The printers' Latin faces by the free faces of the same role: Times by
// Liberation Serif, Arial and Univers by Liberation Sans, the script face
// by Liberation Sans Narrow Italic, the half-width Chinese forms by DejaVu
// Sans Mono.
constexpr LatinFace LATIN_FACES[LATIN_FACES_COUNT] = {
    {"Liberation Serif", false, false},      {"Liberation Serif", true, false},
    {"Liberation Serif", false, true},       {"Liberation Sans", false, true},
    {"Liberation Serif", true, false},       {"Liberation Serif", false, false},
    {"Liberation Sans", false, false},       {"Liberation Sans", true, false},
    {"Liberation Sans Narrow", true, false}, {"Liberation Serif", false, false},
    {"DejaVu Sans Mono", false, false},
};

uint8_t reversed_bits(uint8_t b) {
  b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
  return static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

// cairo's A1 format keeps the first pixel in the least significant bit on a
// little-endian machine.
cairo_surface_t* a1_surface(int width, int height, int row_bytes, const uint8_t* bits) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A1, width, height);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) return s;
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  const int copy = std::min(row_bytes, stride);
  for (int y = 0; y < height; ++y) {
    unsigned char* to = data + static_cast<ptrdiff_t>(y) * stride;
    std::memset(to, 0, static_cast<size_t>(stride));
    const uint8_t* from = bits + static_cast<ptrdiff_t>(y) * row_bytes;
    for (int i = 0; i < copy; ++i) {
      to[i] = std::endian::native == std::endian::little ? reversed_bits(from[i]) : from[i];
    }
  }
  cairo_surface_mark_dirty(s);
  return s;
}

bool same_matrix(const cairo_matrix_t& a, const cairo_matrix_t& b) {
  return a.xx == b.xx && a.yx == b.yx && a.xy == b.xy && a.yy == b.yy;
}

const cairo_user_data_key_t FACE_KEY{};

// Outline points closer than this part of the em to the line through their
// neighbours are left out: the flattened curves of outline libraries carry
// many, and every point is text in the file.
constexpr double OUTLINE_TOLERANCE = 2.0 / 512;

double distance_to_line(const Point& p, const Point& a, const Point& b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double length = std::hypot(dx, dy);
  if (length == 0) return std::hypot(p.x - a.x, p.y - a.y);
  return std::fabs(dy * (p.x - a.x) - dx * (p.y - a.y)) / length;
}

// Douglas-Peucker on an open run of points: keeps the ends.
void simplify(const std::vector<Point>& in, size_t first, size_t last, double tolerance,
              std::vector<bool>& keep) {
  std::vector<std::pair<size_t, size_t>> runs{{first, last}};
  while (!runs.empty()) {
    const auto [a, b] = runs.back();
    runs.pop_back();
    double farthest = 0;
    size_t at = a;
    for (size_t i = a + 1; i < b; ++i) {
      const double d = distance_to_line(in[i], in[a], in[b]);
      if (d > farthest) farthest = d, at = i;
    }
    if (farthest > tolerance) {
      keep[at] = true;
      runs.push_back({a, at});
      runs.push_back({at, b});
    }
  }
}

std::vector<Point> simplified(const std::vector<Point>& contour, double tolerance) {
  if (contour.size() <= 4) return contour;
  // A closed contour as two runs between its first point and the point
  // farthest from it.
  size_t far = 0;
  double best = -1;
  for (size_t i = 1; i < contour.size(); ++i) {
    const double d = std::hypot(contour[i].x - contour[0].x, contour[i].y - contour[0].y);
    if (d > best) best = d, far = i;
  }
  std::vector<Point> ring(contour);
  ring.push_back(contour[0]);
  std::vector<bool> keep(ring.size(), false);
  keep[0] = keep[far] = keep[ring.size() - 1] = true;
  simplify(ring, 0, far, tolerance, keep);
  simplify(ring, far, ring.size() - 1, tolerance, keep);
  std::vector<Point> out;
  for (size_t i = 0; i + 1 < ring.size(); ++i) {
    if (keep[i]) out.push_back(ring[i]);
  }
  return out;
}

}  // namespace

struct PdfWriter::Impl {
  PdfSheet sheet;
  ByteSink sink;
  GlyphSource& glyphs;
  bool write_failed = false;
  bool finished = false;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  int pages = 0;
  bool drawn = false;  // on the current sheet

  struct ChineseFace {
    Impl* impl;
    int face;
  };
  std::map<int, std::pair<cairo_font_face_t*, ChineseFace*>> chinese_faces;
  std::array<cairo_font_face_t*, LATIN_FACES_COUNT> latin_faces{};
  std::array<std::array<int, 256>, LATIN_FACES_COUNT> latin_index{};
  std::map<std::tuple<int, int, int>, cairo_surface_t*> masks;  // face, code, pixels
  std::map<std::pair<int, int>, GlyphOutline> outlines;         // face, code; size 0: none
  std::array<cairo_pattern_t*, HATCH_PATTERNS + 1> hatches{};

  // The characters waiting to go out in one text operation: same font,
  // same matrix, same fill.
  cairo_font_face_t* batch_face = nullptr;
  cairo_matrix_t batch_matrix{};
  Fill batch_fill;
  std::vector<cairo_glyph_t> batch_glyphs;
  std::string batch_text;
  std::vector<cairo_text_cluster_t> batch_clusters;

  Impl(const PdfSheet& s, ByteSink k, GlyphSource& g) : sheet(s), sink(std::move(k)), glyphs(g) {
    for (auto& face : latin_index) face.fill(-1);
    const double w = sheet.width_mm / MM_PER_INCH * POINTS_PER_INCH;
    const double h = sheet.height_mm / MM_PER_INCH * POINTS_PER_INCH;
    surface = cairo_pdf_surface_create_for_stream(&Impl::write, this, w, h);
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "QIVOPCL");
    cr = cairo_create(surface);
    cairo_scale(cr, POINTS_PER_INCH / sheet.dpi, POINTS_PER_INCH / sheet.dpi);
    cairo_translate(cr, sheet.origin_x, sheet.origin_y);
  }

  ~Impl() {
    close();
    for (auto& [n, face] : chinese_faces) {
      cairo_font_face_destroy(face.first);
      delete face.second;
    }
    for (cairo_font_face_t* f : latin_faces) {
      if (f) cairo_font_face_destroy(f);
    }
    for (auto& [key, mask] : masks) {
      if (mask) cairo_surface_destroy(mask);
    }
    for (cairo_pattern_t* p : hatches) {
      if (p) cairo_pattern_destroy(p);
    }
  }

  bool close() {
    if (finished) return !write_failed;
    finished = true;
    flush();
    if (drawn) {
      cairo_show_page(cr);
      ++pages;
      drawn = false;
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS && !write_failed;
    cairo_surface_destroy(surface);
    cr = nullptr;
    surface = nullptr;
    return ok;
  }

  static cairo_status_t write(void* closure, const unsigned char* data, unsigned int length) {
    Impl* impl = static_cast<Impl*>(closure);
    if (impl->write_failed || !impl->sink(data, length)) {
      impl->write_failed = true;
      return CAIRO_STATUS_WRITE_ERROR;
    }
    return CAIRO_STATUS_SUCCESS;
  }

  // --- Chinese glyphs: a user font per typeface, its glyphs image masks ---

  static int glyph_pixels(double em_dots) {
    return std::clamp(static_cast<int>(std::lround(em_dots * GLYPH_OVERSAMPLE)), MIN_GLYPH_PIXELS,
                      MAX_GLYPH_PIXELS);
  }

  cairo_surface_t* mask_for(int face, uint16_t code, int pixels) {
    const auto key = std::make_tuple(face, static_cast<int>(code), pixels);
    if (const auto found = masks.find(key); found != masks.end()) return found->second;
    GlyphBitmap bitmap;
    cairo_surface_t* mask = nullptr;
    if (glyphs.chinese_glyph(code, face, pixels, bitmap) && bitmap.width > 0 && bitmap.height > 0 &&
        bitmap.bits.size() >= static_cast<size_t>(bitmap.row_bytes) * bitmap.height) {
      mask = a1_surface(bitmap.width, bitmap.height, bitmap.row_bytes, bitmap.bits.data());
      if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(mask);
        mask = nullptr;
      }
    }
    masks.emplace(key, mask);
    return mask;
  }

  const GlyphOutline& outline_for(int face, uint16_t code) {
    const auto key = std::make_pair(face, static_cast<int>(code));
    if (const auto found = outlines.find(key); found != outlines.end()) return found->second;
    GlyphOutline outline;
    if (!glyphs.chinese_outline(code, face, outline) || outline.size <= 0) outline = {};
    for (std::vector<Point>& contour : outline.contours) {
      contour = simplified(contour, OUTLINE_TOLERANCE * outline.size);
    }
    return outlines.emplace(key, std::move(outline)).first->second;
  }

  // The glyph in the square (0, -1) .. (1, 0) of cr: its outline filled, or
  // its bitmap as a mask, in the source cr has.
  void draw_glyph(cairo_t* to, int face, uint16_t code, double em_dots) {
    const GlyphOutline& outline = outline_for(face, code);
    if (outline.size > 0) {
      cairo_save(to);
      cairo_translate(to, 0, -1);
      cairo_scale(to, 1.0 / outline.size, 1.0 / outline.size);
      cairo_new_path(to);
      for (const std::vector<Point>& contour : outline.contours) {
        if (contour.size() < 2) continue;
        cairo_move_to(to, contour[0].x, contour[0].y);
        for (size_t i = 1; i < contour.size(); ++i) cairo_line_to(to, contour[i].x, contour[i].y);
        cairo_close_path(to);
      }
      cairo_restore(to);
      cairo_set_fill_rule(to, CAIRO_FILL_RULE_WINDING);
      cairo_fill(to);
      return;
    }
    const int pixels = glyph_pixels(em_dots);
    cairo_surface_t* mask = mask_for(face, code, pixels);
    if (!mask) return;
    cairo_save(to);
    cairo_scale(to, 1.0 / pixels, 1.0 / pixels);
    cairo_mask_surface(to, mask, 0, -pixels);
    cairo_restore(to);
  }

  static cairo_status_t init_chinese(cairo_scaled_font_t*, cairo_t*,
                                     cairo_font_extents_t* extents) {
    extents->ascent = 1;
    extents->descent = 0;
    extents->height = 1;
    extents->max_x_advance = 1;
    extents->max_y_advance = 0;
    return CAIRO_STATUS_SUCCESS;
  }

  static cairo_status_t render_chinese(cairo_scaled_font_t* scaled, unsigned long glyph,
                                       cairo_t* cr, cairo_text_extents_t* extents) {
    auto* data = static_cast<ChineseFace*>(
        cairo_font_face_get_user_data(cairo_scaled_font_get_font_face(scaled), &FACE_KEY));
    extents->x_bearing = 0;
    extents->y_bearing = -1;
    extents->width = 1;
    extents->height = 1;
    extents->x_advance = 1;
    extents->y_advance = 0;
    if (!data) return CAIRO_STATUS_SUCCESS;
    cairo_matrix_t m;
    cairo_scaled_font_get_scale_matrix(scaled, &m);
    const double em_points = std::sqrt(std::fabs(m.xx * m.yy - m.xy * m.yx));
    data->impl->draw_glyph(cr, data->face, static_cast<uint16_t>(glyph),
                           em_points * data->impl->sheet.dpi / POINTS_PER_INCH);
    return CAIRO_STATUS_SUCCESS;
  }

  cairo_font_face_t* chinese_face(int face) {
    if (const auto found = chinese_faces.find(face); found != chinese_faces.end()) {
      return found->second.first;
    }
    cairo_font_face_t* f = cairo_user_font_face_create();
    cairo_user_font_face_set_init_func(f, &Impl::init_chinese);
    cairo_user_font_face_set_render_glyph_func(f, &Impl::render_chinese);
    auto* data = new ChineseFace{this, face};
    cairo_font_face_set_user_data(f, &FACE_KEY, data, nullptr);
    chinese_faces.emplace(face, std::make_pair(f, data));
    return f;
  }

  // --- Latin faces through fontconfig ---

  cairo_font_face_t* latin_face(int face) {
    cairo_font_face_t*& f = latin_faces[static_cast<size_t>(face)];
    if (!f) {
      const LatinFace& l = LATIN_FACES[face];
      f = cairo_toy_font_face_create(l.family,
                                     l.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                                     l.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    }
    return f;
  }

  // The glyph of an ASCII character in the face (the font set on cr).
  int latin_glyph(int face, uint8_t c) {
    int& index = latin_index[static_cast<size_t>(face)][c];
    if (index >= 0) return index;
    const char text[2] = {static_cast<char>(c), '\0'};
    cairo_glyph_t* found = nullptr;
    int n = 0;
    index = 0;
    if (cairo_scaled_font_text_to_glyphs(cairo_get_scaled_font(cr), 0, 0, text, 1, &found, &n,
                                         nullptr, nullptr, nullptr) == CAIRO_STATUS_SUCCESS &&
        n > 0) {
      index = static_cast<int>(found[0].index);
    }
    cairo_glyph_free(found);
    return index;
  }

  // --- fills ---

  cairo_pattern_t* hatch(int k) {
    k = std::clamp(k, 1, HATCH_PATTERNS);
    cairo_pattern_t*& p = hatches[static_cast<size_t>(k)];
    if (p) return p;
    cairo_surface_t* cell = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, HATCH_CELL, HATCH_CELL);
    cairo_t* c = cairo_create(cell);
    cairo_set_source_rgb(c, 0, 0, 0);
    cairo_set_line_width(c, HATCH_LINE);
    const double n = HATCH_CELL;
    const double mid = n / 2;
    if (k == 1 || k == 5) cairo_move_to(c, 0, mid), cairo_line_to(c, n, mid);
    if (k == 2 || k == 5) cairo_move_to(c, mid, 0), cairo_line_to(c, mid, n);
    if (k == 3 || k == 6) {
      cairo_move_to(c, -1, n + 1), cairo_line_to(c, n + 1, -1);
    }
    if (k == 4 || k == 6) {
      cairo_move_to(c, -1, -1), cairo_line_to(c, n + 1, n + 1);
    }
    cairo_stroke(c);
    cairo_destroy(c);
    p = cairo_pattern_create_for_surface(cell);
    cairo_surface_destroy(cell);
    cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(p, CAIRO_FILTER_NEAREST);
    return p;
  }

  // A printer's shading is a pattern of black dots whose gaps let through
  // what lies under it: a shaded rectangle is black, partly transparent.
  void set_area_fill(Fill fill) {
    if (fill.kind == Fill::SHADE) {
      cairo_set_source_rgba(cr, 0, 0, 0, std::clamp(fill.value, 0, 100) / 100.0);
    } else {
      set_fill(fill);
    }
  }

  void set_fill(Fill fill) {
    switch (fill.kind) {
      case Fill::BLACK:
        cairo_set_source_rgb(cr, 0, 0, 0);
        return;
      case Fill::WHITE:
        cairo_set_source_rgb(cr, 1, 1, 1);
        return;
      case Fill::SHADE: {
        const double grey = 1.0 - std::clamp(fill.value, 0, 100) / 100.0;
        cairo_set_source_rgb(cr, grey, grey, grey);
        return;
      }
      case Fill::HATCH:
        cairo_set_source(cr, hatch(fill.value));
        return;
    }
  }

  // --- text ---

  void flush() {
    if (batch_glyphs.empty()) return;
    cairo_set_font_face(cr, batch_face);
    cairo_set_font_matrix(cr, &batch_matrix);
    set_fill(batch_fill);
    cairo_show_text_glyphs(cr, batch_text.data(), static_cast<int>(batch_text.size()),
                           batch_glyphs.data(), static_cast<int>(batch_glyphs.size()),
                           batch_clusters.data(), static_cast<int>(batch_clusters.size()),
                           static_cast<cairo_text_cluster_flags_t>(0));
    batch_glyphs.clear();
    batch_text.clear();
    batch_clusters.clear();
    drawn = true;
  }

  void queue(cairo_font_face_t* face, const cairo_matrix_t& m, Fill fill, unsigned long index,
             double x, double y, const char* text) {
    if (!batch_glyphs.empty() &&
        (face != batch_face || !same_matrix(m, batch_matrix) || !(fill == batch_fill))) {
      flush();
    }
    batch_face = face;
    batch_matrix = m;
    batch_fill = fill;
    batch_glyphs.push_back(cairo_glyph_t{index, x, y});
    const size_t n = std::strlen(text);
    batch_text.append(text, n);
    batch_clusters.push_back(cairo_text_cluster_t{static_cast<int>(n), 1});
  }

  // The glyph's matrix: the cell's size, the slant, the turn.
  static cairo_matrix_t glyph_matrix(double w, double h, bool italic, int turn) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, w, 0, italic ? -ITALIC_SHEAR * h : 0, h, 0, 0);
    if (turn != 0) {
      cairo_matrix_t r;
      // Counter-clockwise on the sheet, whose y runs down.
      cairo_matrix_init_rotate(&r, -turn * std::numbers::pi / 180.0);
      cairo_matrix_multiply(&m, &m, &r);
    }
    return m;
  }

  void chinese_text(const TextRun& run) {
    const double w = run.width;
    const double h = run.height;
    const cairo_matrix_t m = glyph_matrix(w, h, run.italic, run.turn);
    // The glyph square (0..1, -1..0) turns about the cell's centre.
    double cx = 0.5;
    double cy = -0.5;
    cairo_matrix_transform_distance(&m, &cx, &cy);
    const double ox = run.x + w / 2 - cx;
    const double oy = run.bottom + 1 - h / 2 - cy;
    const double bold_dx = run.bold ? std::max(1.0, std::min(w, h) * BOLD_OFFSET) : 0;
    if (!run.decoration) {
      queue(chinese_face(run.face), m, run.fill, run.code, ox, oy, run.text);
    }
    if (run.decoration || run.bold) {
      flush();
      set_fill(run.fill);
      std::vector<double> offsets;
      if (run.decoration) offsets.push_back(0);
      if (run.bold) offsets.push_back(bold_dx);
      for (const double dx : offsets) {
        cairo_save(cr);
        cairo_translate(cr, ox + dx, oy);
        cairo_transform(cr, &m);
        draw_glyph(cr, run.face, run.code, std::max(w, h));
        cairo_restore(cr);
      }
      drawn = true;
    }
  }

  void latin_text(const TextRun& run) {
    const int face = std::clamp(run.face, 0, LATIN_FACES_COUNT - 1);
    const double em = run.height;
    const bool shear = run.italic && !LATIN_FACES[face].italic;
    cairo_matrix_t m;
    cairo_matrix_init(&m, em, 0, shear ? -ITALIC_SHEAR * em : 0, em, 0, 0);
    cairo_font_face_t* f = latin_face(face);
    cairo_set_font_face(cr, f);
    cairo_set_font_matrix(cr, &m);
    const unsigned long index =
        static_cast<unsigned long>(latin_glyph(face, static_cast<uint8_t>(run.code)));
    const double x = run.x;
    const double y = run.bottom + 1 - em * LATIN_DESCENT;
    if (!run.decoration) queue(f, m, run.fill, index, x, y, run.text);
    if (run.decoration || run.bold) {
      flush();
      cairo_set_font_face(cr, f);
      cairo_set_font_matrix(cr, &m);
      set_fill(run.fill);
      const double bold_dx = run.bold ? std::max(1.0, em * BOLD_OFFSET) : 0;
      cairo_glyph_t g{index, x + (run.decoration ? 0 : bold_dx), y};
      cairo_glyph_path(cr, &g, 1);
      if (run.decoration && run.bold) {
        g.x += bold_dx;
        cairo_glyph_path(cr, &g, 1);
      }
      cairo_fill(cr);
      drawn = true;
    }
  }
};

PdfWriter::PdfWriter(const PdfSheet& sheet, ByteSink sink, GlyphSource& glyphs)
    : impl_(std::make_unique<Impl>(sheet, std::move(sink), glyphs)) {}

PdfWriter::~PdfWriter() = default;

void PdfWriter::text(const TextRun& run) {
  if (impl_->finished || run.width <= 0 || run.height <= 0) return;
  if (run.script == Script::CHINESE) {
    impl_->chinese_text(run);
  } else {
    impl_->latin_text(run);
  }
}

void PdfWriter::rectangle(int x, int y, int w, int h, Fill fill) {
  if (impl_->finished || w <= 0 || h <= 0) return;
  impl_->flush();
  cairo_t* cr = impl_->cr;
  impl_->set_area_fill(fill);
  cairo_rectangle(cr, x, y, w, h);
  cairo_fill(cr);
  impl_->drawn = true;
}

void PdfWriter::path(const std::vector<Point>& points, int width) {
  if (impl_->finished || points.size() < 2) return;
  impl_->flush();
  cairo_t* cr = impl_->cr;
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, std::max(width, 1));
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_move_to(cr, points[0].x, points[0].y);
  for (size_t i = 1; i < points.size(); ++i) cairo_line_to(cr, points[i].x, points[i].y);
  cairo_stroke(cr);
  impl_->drawn = true;
}

void PdfWriter::image(int x, int y, const Raster& raster, int dpi) {
  const int rows = raster.rows();
  if (impl_->finished || rows <= 0 || raster.width <= 0 || dpi <= 0) return;
  impl_->flush();
  cairo_t* cr = impl_->cr;
  cairo_surface_t* s = a1_surface(raster.width, rows, raster.row_bytes, raster.bits.data());
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    const double scale = static_cast<double>(impl_->sheet.dpi) / dpi;
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, scale, scale);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_mask_surface(cr, s, 0, 0);
    cairo_restore(cr);
    impl_->drawn = true;
  }
  cairo_surface_destroy(s);
}

void PdfWriter::end_page() {
  if (impl_->finished) return;
  impl_->flush();
  cairo_show_page(impl_->cr);
  ++impl_->pages;
  impl_->drawn = false;
}

bool PdfWriter::finish() {
  return impl_->close();
}

int PdfWriter::pages() const {
  return impl_->pages;
}

}  // namespace drawing

// cairo resolves its toy font faces through fontconfig, which keeps some of
// the patterns it made for them unreachable to the end of the process: no
// leak of ours, and not one a run grows with. The sanitizer builds are told.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
#endif
