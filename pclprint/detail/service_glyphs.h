// The Chinese glyphs of the font service for the PDF: QIVOPCL is a client
// of QIVOFONT like the font search, started from the program directory.
#pragma once

#include <algorithm>
#include <cstdint>

#include "drawing/pdf_writer.h"
#include "font/fontreq.h"
#include "fontclient/font_client.h"
#include "pc/machine/machine.h"
#include "pc/machine/memory.h"

namespace qivopcl {

// The largest glyph the PDF asks for, and the service's three rows more.
inline constexpr int GLYPH_MAX = 256;
inline constexpr uint16_t GLYPH_ROW_BYTES = GLYPH_MAX / 8;
inline constexpr uint16_t GLYPH_ROWS = GLYPH_MAX + 3;
inline constexpr uint16_t SMOOTH_ENLARGED = 1;

// The Chinese glyphs of the font service, asked for one at a time.
class ServiceGlyphs : public drawing::GlyphSource {
 public:
  explicit ServiceGlyphs(pc::Process& process)
      : machine_(process.machine()), client_(process, GLYPH_ROW_BYTES, GLYPH_ROWS) {}
  ~ServiceGlyphs() override {
    if (started_) client_.call(font::REQ_CLOSE);
  }

  bool start() {
    if (!client_.start()) return false;
    started_ = true;
    client_.call(font::REQ_INIT);
    return client_.block().get(font::field::status) == 0;
  }

  bool chinese_glyph(uint16_t code, int face, int pixels, drawing::GlyphBitmap& out) override {
    pixels = std::clamp(pixels, 1, GLYPH_MAX);
    // The service sets only the glyph's bits; the rows it may draw are
    // cleared first.
    machine_.memory().fill(client_.bitmap(), 0,
                           static_cast<size_t>(GLYPH_ROW_BYTES) * (pixels + 3));
    font::FontRequestBlock b = client_.block();
    b.set(font::field::rotation, 0);
    b.set(font::field::mirror, 0);
    b.set(font::field::smooth, SMOOTH_ENLARGED);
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
  fontclient::FontClient client_;
  bool started_ = false;
};

}  // namespace qivopcl
