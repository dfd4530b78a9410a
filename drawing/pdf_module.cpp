#include "drawing/pdf_module.h"

extern "C" __attribute__((visibility("default"))) drawing::PdfCanvas* qivo_new_pdf_writer(
    const drawing::PdfSheet* sheet, const drawing::ByteSink* sink, drawing::GlyphSource* glyphs) {
  return new drawing::PdfWriter(*sheet, *sink, *glyphs);
}
