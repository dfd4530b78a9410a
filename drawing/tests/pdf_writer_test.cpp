// The PDF writer's files as poppler reads them: pages, fonts, text, ink.
#include "drawing/pdf_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "tests/harness/host_command.h"

namespace {

// Every glyph a solid square with a notch, and a count of the requests.
class SquareGlyphs : public drawing::GlyphSource {
 public:
  std::map<std::pair<uint16_t, int>, int> asked;
  bool chinese_glyph(uint16_t code, int face, int pixels, drawing::GlyphBitmap& out) override {
    ++asked[{code, face * 1000 + pixels}];
    out.width = out.height = pixels;
    out.row_bytes = (pixels + 7) / 8;
    out.bits.assign(static_cast<size_t>(out.row_bytes) * pixels, 0xFF);
    return true;
  }
};

class PdfFile {
 public:
  PdfFile() {
    char name[] = "/tmp/qivo_pdf_XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    path_ = name;
  }
  ~PdfFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }
  void write(const std::string& bytes) const { std::ofstream(path_, std::ios::binary) << bytes; }
  std::string tool(const std::string& command, const std::string& tail = "") const {
    std::string out;
    EXPECT_TRUE(qivo_test::run_command(
        command + " " + qivo_test::shell_quoted(path_) + tail + " 2>&1", out))
        << command << ": " << out;
    return out;
  }

 private:
  std::string path_;
};

drawing::TextRun chinese(int x, int bottom, uint16_t code, const char* text) {
  drawing::TextRun r;
  r.x = x;
  r.bottom = bottom;
  r.width = r.height = 40;
  r.code = code;
  std::snprintf(r.text, sizeof r.text, "%s", text);
  return r;
}

drawing::TextRun latin(int x, int bottom, char c) {
  drawing::TextRun r;
  r.x = x;
  r.bottom = bottom;
  r.width = r.height = 40;
  r.script = drawing::Script::LATIN;
  r.code = static_cast<uint8_t>(c);
  r.text[0] = c;
  return r;
}

TEST(PdfWriter, PagesFontsTextAndInk) {
  std::string bytes;
  SquareGlyphs glyphs;
  drawing::PdfSheet sheet;  // A4 at 300 dpi
  {
    drawing::PdfWriter pdf(
        sheet,
        [&](const unsigned char* d, size_t n) {
          bytes.append(reinterpret_cast<const char*>(d), n);
          return true;
        },
        glyphs);
    // 中文 twice on the first sheet; "Ab" beside it; a rule under it.
    for (const int y : {300, 400}) {
      pdf.text(chinese(300, y, 0xD6D0, "中"));
      pdf.text(chinese(340, y, 0xCEC4, "文"));
    }
    pdf.text(latin(380, 300, 'A'));
    pdf.text(latin(404, 300, 'b'));
    pdf.rectangle(300, 420, 600, 4, drawing::Fill::black());
    // The same characters again as a drawn line piece: no text.
    drawing::TextRun piece = chinese(600, 300, 0xD6D0, "中");
    piece.decoration = true;
    pdf.text(piece);
    pdf.end_page();
    pdf.text(chinese(300, 300, 0xD6D0, "中"));
    ASSERT_TRUE(pdf.finish());
    EXPECT_EQ(pdf.pages(), 2);
  }
  // Each glyph of a size asked for once, however often it is used.
  for (const auto& [key, count] : glyphs.asked) EXPECT_EQ(count, 1);
  PdfFile file;
  file.write(bytes);
  EXPECT_NE(file.tool("pdfinfo").find("Pages:           2"), std::string::npos);
  const std::string fonts = file.tool("pdffonts");
  EXPECT_NE(fonts.find("Type 3"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("LiberationSerif"), std::string::npos) << fonts;
  const std::string text = file.tool("pdftotext -f 1 -l 1", " -");
  EXPECT_NE(text.find("中文Ab"), std::string::npos) << text;
  EXPECT_NE(text.find("中文"), text.rfind("中文")) << text;
  // Three 中 on the first page's text layer would mean the piece had text.
  size_t count = 0;
  for (size_t at = text.find("中"); at != std::string::npos; at = text.find("中", at + 1)) ++count;
  EXPECT_EQ(count, 2u) << text;

  // Ink where the glyph is: page 1 at 75 dpi (a quarter of the dots).
  std::string pgm;
  ASSERT_TRUE(qivo_test::run_command("pdftoppm -gray -r 75 -f 1 -l 1 " +
                                         qivo_test::shell_quoted(file.path()) +
                                         " | pnmtopnm -plain",
                                     pgm));
  int w = 0, h = 0, max = 0;
  std::istringstream in(pgm.substr(2));
  in >> w >> h >> max;
  std::vector<int> grey(static_cast<size_t>(w) * h);
  for (int& g : grey) in >> g;
  auto at = [&](int x, int y) { return grey[static_cast<size_t>(y / 4 * w + x / 4)]; };
  EXPECT_LT(at(320, 280), 64);   // inside 中 (300..340, 261..300)
  EXPECT_GT(at(320, 350), 192);  // between the lines
  EXPECT_LT(at(620, 280), 64);   // the piece
  EXPECT_LT(at(700, 421), 128);  // the rule
}

// A typeface with outlines: a frame of two squares, the inner one a hole
// (drawn the other way round), as a path; no bitmap is asked for.
class FrameOutlines : public SquareGlyphs {
 public:
  bool chinese_outline(uint16_t, int, drawing::GlyphOutline& out) override {
    out.size = 100;
    out.contours = {{{0, 0}, {100, 0}, {100, 100}, {0, 100}},
                    {{25, 25}, {25, 75}, {75, 75}, {75, 25}}};
    return true;
  }
};

TEST(PdfWriter, OutlinesAreFilledPaths) {
  std::string bytes;
  FrameOutlines glyphs;
  {
    drawing::PdfWriter pdf(
        drawing::PdfSheet{},
        [&](const unsigned char* d, size_t n) {
          bytes.append(reinterpret_cast<const char*>(d), n);
          return true;
        },
        glyphs);
    drawing::TextRun big = chinese(400, 800, 0xD6D0, "中");
    big.width = big.height = 400;
    pdf.text(big);
    ASSERT_TRUE(pdf.finish());
  }
  EXPECT_TRUE(glyphs.asked.empty());
  PdfFile file;
  file.write(bytes);
  EXPECT_NE(file.tool("pdftotext", " -").find("中"), std::string::npos);
  std::string pgm;
  ASSERT_TRUE(qivo_test::run_command(
      "pdftoppm -gray -r 75 " + qivo_test::shell_quoted(file.path()) + " | pnmtopnm -plain", pgm));
  int w = 0, h = 0, max = 0;
  std::istringstream in(pgm.substr(2));
  in >> w >> h >> max;
  std::vector<int> grey(static_cast<size_t>(w) * h);
  for (int& g : grey) in >> g;
  auto at = [&](int x, int y) { return grey[static_cast<size_t>(y / 4 * w + x / 4)]; };
  // The cell is (400, 401) .. (800, 801): the frame inked, its hole not.
  EXPECT_LT(at(440, 440), 64);
  EXPECT_GT(at(600, 600), 192);
  EXPECT_LT(at(760, 760), 64);
}

TEST(PdfWriter, AFailedWriteIsReported) {
  SquareGlyphs glyphs;
  size_t taken = 0;
  drawing::PdfWriter pdf(
      drawing::PdfSheet{},
      [&](const unsigned char*, size_t n) {
        taken += n;
        return taken < 200;
      },
      glyphs);
  pdf.text(chinese(300, 300, 0xD6D0, "中"));
  EXPECT_FALSE(pdf.finish());
}

}  // namespace
