// The Chinese glyphs of the font service for the PDF: QIVOPCL is a client
// of QIVOFONT like the font search, started from the program directory.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "drawing/pdf_writer.h"
#include "fontclient/font_client.h"
#include "fontproto/font_request.h"
#include "pc/machine/machine.h"
#include "pc/machine/memory.h"

namespace qivopcl {

// The largest glyph the PDF asks for, and the service's three rows more.
inline constexpr int GLYPH_MAX = 256;
inline constexpr uint16_t GLYPH_ROW_BYTES = GLYPH_MAX / 8;
inline constexpr uint16_t GLYPH_ROWS = GLYPH_MAX + 3;
inline constexpr uint16_t SMOOTH_ENLARGED = 1;
// Outlines are asked for at this size (the contour list's coordinates are
// output pixels) and scaled by the PDF.
inline constexpr int OUTLINE_SIZE = 512;
// Flags of a request for the transformed contour list instead of pixels,
// and the bits of the answer that say the buffer holds one.
inline constexpr uint16_t RAW_CONTOURS = 0x1000;
inline constexpr uint16_t OUTLINE_KINDS =
    fontclient::KIND_VECTOR_DATA | fontclient::KIND_CURVE_DATA;
inline constexpr size_t CONTOUR_LIST_BYTES = 3200;
inline constexpr int16_t RECTANGLE_CONTOUR = -4;

// The Chinese glyphs of the font service, asked for one at a time.
class ServiceGlyphs : public drawing::GlyphSource {
 public:
  explicit ServiceGlyphs(pc::Process& process)
      : machine_(process.machine()), client_(process, GLYPH_ROW_BYTES, GLYPH_ROWS) {}
  ~ServiceGlyphs() override {
    if (started_) client_.call(fontproto::REQ_CLOSE);
  }

  bool start() {
    if (!client_.start()) return false;
    started_ = true;
    client_.call(fontproto::REQ_INIT);
    return client_.block().get(fontproto::field::STATUS) == 0;
  }

  // A typeface whose glyph came back as pixels has no outline library:
  // it is asked for bitmaps from then on.
  bool chinese_outline(uint16_t code, int face, drawing::GlyphOutline& out) override {
    if (face < 0 || face >= FACES || bitmap_faces_[static_cast<size_t>(face)]) return false;
    machine_.memory().fill(client_.bitmap(), 0, CONTOUR_LIST_BYTES);
    fontproto::FontRequestBlock b = client_.block();
    const uint16_t flags = b.get(fontproto::field::FLAGS);
    b.set(fontproto::field::ROTATION, 0);
    b.set(fontproto::field::MIRROR, 0);
    b.set(fontproto::field::FLAGS, RAW_CONTOURS);
    client_.request_glyph(code, static_cast<uint16_t>(face), OUTLINE_SIZE, OUTLINE_SIZE);
    const uint16_t answer = b.get(fontproto::field::FLAGS);
    b.set(fontproto::field::FLAGS, flags);
    if ((answer & OUTLINE_KINDS) == 0) {
      bitmap_faces_[static_cast<size_t>(face)] = true;
      return false;
    }
    std::vector<uint8_t> list(CONTOUR_LIST_BYTES);
    machine_.memory().read(client_.bitmap(), list);
    out = {};
    out.size = OUTLINE_SIZE;
    auto word = [&list](size_t i) {
      return static_cast<int16_t>(list[2 * i] | list[2 * i + 1] << 8);
    };
    const size_t words = list.size() / 2;
    for (size_t at = 0; at < words;) {
      const int16_t count = word(at++);
      if (count == 0) break;
      const size_t n = count == RECTANGLE_CONTOUR ? 4 : static_cast<size_t>(std::abs(count));
      if (at + 2 * n > words) break;
      std::vector<drawing::Point> contour(n);
      for (size_t p = 0; p < n; ++p) contour[p] = {word(at + 2 * p), word(at + 2 * p + 1)};
      out.contours.push_back(std::move(contour));
      at += 2 * n;
    }
    return true;
  }

  bool chinese_glyph(uint16_t code, int face, int pixels, drawing::GlyphBitmap& out) override {
    pixels = std::clamp(pixels, 1, GLYPH_MAX);
    // The service sets only the glyph's bits; the rows it may draw are
    // cleared first.
    machine_.memory().fill(client_.bitmap(), 0,
                           static_cast<size_t>(GLYPH_ROW_BYTES) * (pixels + 3));
    fontproto::FontRequestBlock b = client_.block();
    b.set(fontproto::field::ROTATION, 0);
    b.set(fontproto::field::MIRROR, 0);
    b.set(fontproto::field::SMOOTH, SMOOTH_ENLARGED);
    client_.request_glyph(code, static_cast<uint16_t>(face), static_cast<uint16_t>(pixels),
                          static_cast<uint16_t>(pixels));
    out.width = pixels;
    out.height = pixels;
    out.row_bytes = GLYPH_ROW_BYTES;
    out.bits.resize(static_cast<size_t>(GLYPH_ROW_BYTES) * pixels);
    machine_.memory().read(client_.bitmap(), out.bits);
    return true;
  }

 private:
  pc::Machine& machine_;
  static constexpr int FACES = 256;
  fontclient::FontClient client_;
  bool started_ = false;
  std::array<bool, FACES> bitmap_faces_{};
};

}  // namespace qivopcl
