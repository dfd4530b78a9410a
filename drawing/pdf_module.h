// The door of the PDF module (libqivo_pdf.so): one C function that makes a
// PdfWriter, found by name after the module is loaded. The caller owns the
// writer; the module stays loaded while it lives.
#pragma once

#include "drawing/pdf_writer.h"

namespace drawing {

inline constexpr const char* PDF_MODULE = "pdf";
inline constexpr const char* PDF_WRITER_FACTORY = "qivo_new_pdf_writer";

}  // namespace drawing

extern "C" {
// A new writer for `sheet` writing through `sink` (copied), its Chinese
// glyphs from `glyphs` (which must outlive the writer).
using QivoNewPdfWriter = drawing::PdfCanvas* (*)(const drawing::PdfSheet* sheet,
                                                 const drawing::ByteSink* sink,
                                                 drawing::GlyphSource* glyphs);
drawing::PdfCanvas* qivo_new_pdf_writer(const drawing::PdfSheet* sheet,
                                        const drawing::ByteSink* sink,
                                        drawing::GlyphSource* glyphs);
}
