// /PDF: the layout's drawings go to a PDF instead of the printer. The
// glyphs of the Chinese characters come from the font service, as the
// configuration of the program directory has it (the user's own libraries,
// or the ones shipped); the file goes through DOS like QIVO.PCL, into a
// name beside QIVO.PDF that takes its place when it is whole.
#include <algorithm>
#include <cstring>

#include "drawing/pdf_writer.h"
#include "pc/dos/dos.h"
#include "pc/dos/stream.h"
#include "pc/machine/charset.h"
#include "pc/machine/machine.h"
#include "pc/machine/memory.h"
#include "pclprint/detail/qivopcl.h"
#include "pclprint/detail/service_glyphs.h"

namespace qivopcl {
namespace {

constexpr const char* PDF_FILE = "QIVO.PDF";
constexpr const char* PDF_WORK_FILE = "QIVOPDF.$$$";
constexpr const char* NO_FONT_SERVICE = "字库接口程序 QIVOFONT 没有启动, 不能输出 QIVO.PDF";

constexpr int INCH_UNITS = 180;

}  // namespace

void Qivopcl::open_pdf() {
  glyphs_ = std::make_unique<ServiceGlyphs>(*process_);
  if (!glyphs_->start()) {
    say(NO_FONT_SERVICE);
    glyphs_.reset();
    print_exit(EXIT_NO_FONTS);
  }
  pdf_file_ = pc::Stream::open(*dos_, PDF_WORK_FILE, "wb");
  if (!pdf_file_) print_exit(EXIT_OUTPUT_FAILED);
  const int type = options_.printer_type;
  const Unprintable offsets = unprintable(type, geometry_.portrait);
  drawing::PdfSheet sheet;
  sheet.width_mm = paper_.width;
  sheet.height_mm = paper_.height;
  sheet.dpi = dots(INCH_UNITS);
  sheet.origin_x = mm_to_dots(type, offsets.left);
  sheet.origin_y = mm_to_dots(type, offsets.top);
  pdf_ = std::make_unique<drawing::PdfWriter>(
      sheet,
      [this](const unsigned char* data, size_t n) {
        if (pdf_write_failed_ || pdf_file_->write(data, n) != n) pdf_write_failed_ = true;
        return !pdf_write_failed_;
      },
      *glyphs_);
}

bool Qivopcl::commit_pdf() {
  if (!pdf_file_) return true;
  bool whole = pdf_->finish() && !pdf_write_failed_;
  pdf_.reset();
  glyphs_.reset();
  whole = pdf_file_->close() == 0 && whole;
  pdf_file_.reset();
  if (!whole) {
    dos_->remove(PDF_WORK_FILE);
    return false;
  }
  // In one step: removing the old QIVO.PDF first left none when the run
  // stopped in between.
  if (dos_->rename_over(PDF_WORK_FILE, PDF_FILE) == 0) return true;
  dos_->remove(PDF_WORK_FILE);
  return false;
}

void Qivopcl::discard_pdf() {
  pdf_.reset();
  glyphs_.reset();
  if (pdf_file_) pdf_file_->close();
  pdf_file_.reset();
  dos_->remove(PDF_WORK_FILE);
}

void Qivopcl::set_glyph_pattern(int pattern) {
  select_glyph_pattern(record_, pattern, char_dots(), style_);
  glyph_fill_ = glyph_pattern_fill(pattern, char_dots());
}

const char* Qivopcl::text_of(uint8_t lead, uint8_t second) {
  if (utf8_of_code_.empty()) utf8_of_code_.assign(0x10000, std::array<char, 5>{'\xFF'});
  std::array<char, 5>& text = utf8_of_code_[static_cast<size_t>(lead) << 8 | second];
  if (text[0] == '\xFF') {
    const std::string bytes = lead < 0x80
                                  ? std::string(1, static_cast<char>(lead))
                                  : std::string{static_cast<char>(lead), static_cast<char>(second)};
    const std::string utf8 = pc::utf8(bytes);
    text.fill('\0');
    if (utf8.size() < text.size()) std::memcpy(text.data(), utf8.data(), utf8.size());
  }
  return text.data();
}

void Qivopcl::draw_char(const uint8_t* bytes, int n, int x, int bottom, bool decoration) {
  draw_char(bytes, n, x, bottom, decoration, glyph_fill_, false, 0, 0);
}

void Qivopcl::draw_char(const uint8_t* bytes, int n, int x, int bottom, bool decoration,
                        drawing::Fill fill, bool bold, int em_dots, int turn) {
  const bool half = state_.script != SCRIPT_NONE;
  const int height = half ? state_.height / 2 : state_.height;
  drawing::TextRun run;
  run.x = x;
  run.bottom = bottom;
  run.fill = fill;
  run.bold = bold;
  run.turn = turn;
  run.decoration = decoration;
  run.italic = printer_italic_;
  if (n == 2) {
    run.script = drawing::Script::CHINESE;
    run.code = static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
    run.face = state_.chinese_face;
    run.width = em_dots > 0 ? em_dots : advance_a();
    run.height = em_dots > 0 ? em_dots : dots(height);
    const char* text = text_of(bytes[0], bytes[1]);
    std::memcpy(run.text, text, sizeof run.text);
  } else {
    run.script = drawing::Script::LATIN;
    run.code = bytes[0];
    run.face = state_.latin_face;
    run.width = run.height = em_dots > 0 ? em_dots : dots(std::min(height, state_.width));
    run.text[0] = static_cast<char>(bytes[0]);
  }
  drawings_.text(run);
}

}  // namespace qivopcl
