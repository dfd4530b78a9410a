// QIVOPCL /PDF against the same job's PCL, read by poppler: the pages, the
// text, the fonts, ink where the PCL puts characters, and table rules where
// the layout put them.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "font/qivofont.h"
#include "pc/machine/charset.h"
#include "pclprint/tests/qivopcl_fixture.h"
#include "tests/harness/host_command.h"

namespace qivopcl_test {
namespace {

constexpr int EXIT_OUTPUT_FAILED = 5;
// Where the HP type's (0, 0) lies on A4: 6 mm from the left, 13 from the
// top, in dots at 300 dpi.
constexpr int ORIGIN_X = 70;
constexpr int ORIGIN_Y = 153;

std::string built(const std::string& name) {
  std::ifstream in(std::string(QIVO_BINARY_DIR) + "/dos/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string sample(const std::string& name) {
  std::ifstream in(std::string(QIVOPCL_SAMPLES_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// QIVOPCL with the font service and the built libraries on the program drive.
class PdfMachine : public Qivopcl {
 public:
  // Without the outline libraries the service draws every glyph from the
  // dot-matrix ones.
  explicit PdfMachine(bool outlines = true) {
    machine().add_programs([](pc::ProgramRegistry& r) { font::register_qivofont(r); });
    // The program drive as the build makes it: the service, its
    // configuration and the libraries it names.
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(QIVO_BINARY_DIR) + "/dos")) {
      if (!entry.is_regular_file()) continue;
      const std::string name = entry.path().filename().string();
      if (!outlines && (name.rfind("HZKSL", 0) == 0 || name.find(".YS") != std::string::npos)) {
        continue;
      }
      machine().write_file(name, built(name), 'Q');
    }
    machine().write_file("QIVOPCL.PAR", sample("QIVOPCL.PAR"));
    machine().write_file("LOGO.PCX", sample("LOGO.PCX"));
  }
  // QIVO.PDF on the host, for poppler.
  std::string pdf_path() { return machine().host_dir('C') + "/QIVO.PDF"; }
};

std::string tool(const std::string& command, const std::string& path,
                 const std::string& tail = "") {
  std::string out;
  EXPECT_TRUE(qivo_test::run_command(command + " " + qivo_test::shell_quoted(path) + tail, out))
      << command << ": " << out;
  return out;
}

int pdf_pages(const std::string& path) {
  std::istringstream info(tool("pdfinfo", path));
  for (std::string line; std::getline(info, line);) {
    if (line.rfind("Pages:", 0) == 0) return std::stoi(line.substr(6));
  }
  return -1;
}

// A page rendered by pdftoppm in grey, one pixel a dot of 300 dpi.
struct Rendered {
  int width = 0;
  int height = 0;
  std::string grey;
  bool ink(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height &&
           static_cast<uint8_t>(grey[static_cast<size_t>(y) * width + x]) < 128;
  }
  bool ink_near(int x, int y, int dx, int dy) const {
    for (int j = y - dy; j <= y + dy; ++j) {
      for (int i = x - dx; i <= x + dx; ++i) {
        if (ink(i, j)) return true;
      }
    }
    return false;
  }
};

Rendered render(const std::string& path, int page) {
  std::string pgm;
  const std::string n = std::to_string(page);
  EXPECT_TRUE(qivo_test::run_command(
      "pdftoppm -gray -r 300 -f " + n + " -l " + n + " " + qivo_test::shell_quoted(path), pgm));
  Rendered r;
  std::istringstream in(pgm);
  std::string magic;
  int max = 0;
  in >> magic >> r.width >> r.height >> max;
  in.get();
  r.grey = pgm.substr(static_cast<size_t>(in.tellg()));
  EXPECT_EQ(magic, "P5");
  EXPECT_EQ(r.grey.size(), static_cast<size_t>(r.width) * r.height);
  return r;
}

pcl_test::PclDocument pcl_of(PdfMachine& q, const std::string& document_options) {
  EXPECT_EQ(q.run(document_options + "/F QIVOPCL.PAR"), 0) << q.out();
  pcl_test::PclDocument d = pcl_test::interpret_pcl(printer_data(q.output_file()));
  for (const std::string& e : d.errors) ADD_FAILURE() << e;
  return d;
}

class QivopclPdfSample : public ::testing::TestWithParam<bool> {};

// With outline libraries (glyphs as paths) and without (as image masks).
TEST_P(QivopclPdfSample, TheSampleAsPdfAndAsPcl) {
  PdfMachine q(GetParam());
  q.machine().write_file("PCLDEMO.TXT", sample("PCLDEMO.TXT"));
  const pcl_test::PclDocument pcl = pcl_of(q, "PCLDEMO.TXT/NP/CP=4");
  ASSERT_EQ(q.run("PCLDEMO.TXT/PDF/NP/CP=4 QIVOPCL.PAR"), 0) << q.out();
  const std::string path = q.pdf_path();
  EXPECT_FALSE(q.machine().exists("QIVOPDF.$$$"));

  // As many pages as the PCL ejects.
  ASSERT_EQ(pdf_pages(path), static_cast<int>(pcl.pages.size()));

  // The text comes back in reading order, Chinese as Unicode, the table in
  // box-drawing characters.
  const std::string text = tool("pdftotext", path, " -");
  for (const char* line : {
           "激光打印机样张",
           "这份样张用来演示 QIVOPCL 怎样把一份 QIVO 文件排到纸上：Latin",
           "字母用打印机的比例字体，中文用打印机的硬字库，行尾仍然落在编辑器",
           "┌──────┬──────┬──────┐",
           "├──────┼──────┼──────┤",
           "└──────┴──────┴──────┘",
           "第二页的页眉与第一页不同：奇数页和偶数页各有自己的页眉，页码",
           "QIVO tools on Linux",
       }) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
  // The table's rows, cell by cell.
  const std::string layout = tool("pdftotext -layout", path, " -");
  for (const char* cell : {"│ 纸 张 │ 规 格 │ 数 量 │", "│ 复印纸 │ A4", "500 张 │"}) {
    EXPECT_NE(layout.find(cell), std::string::npos) << cell << "\n" << layout;
  }

  // The Chinese faces as Type 3 fonts, the Latin ones embedded.
  const std::string fonts = tool("pdffonts", path);
  EXPECT_NE(fonts.find("Type 3"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("LiberationSerif"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("DejaVuSansMono"), std::string::npos) << fonts;
  std::istringstream rows(fonts);
  for (std::string row; std::getline(rows, row);) {
    if (row.find("Type 3") != std::string::npos || row.find("TrueType") != std::string::npos) {
      EXPECT_NE(row.find(" yes "), std::string::npos) << "not embedded: " << row;
    }
  }

  // Ink in the cell of every character the PCL prints.
  for (size_t p = 0; p < pcl.pages.size(); ++p) {
    const Rendered page = render(path, static_cast<int>(p) + 1);
    int checked = 0;
    for (const pcl_test::Glyph& g : pcl.pages[p].glyphs) {
      if (g.bytes == " ") continue;
      // The dot-matrix libraries the build makes have no ・ (A1A4) at any
      // size; the outline ones do.
      if (!GetParam() && g.bytes == "\xA1\xA4") continue;
      // The HP cursor stands a sixth of the em above the cell bottom: the
      // cell of a 40-dot character is 40 dots right and 34 up from it.
      const int x = ORIGIN_X + g.x;
      const int y = ORIGIN_Y + g.y;
      EXPECT_TRUE(page.ink_near(x + 19, y - 14, 19, 19))
          << "page " << p + 1 << " no ink for " << pc::utf8(g.bytes) << " at " << g.x << "," << g.y;
      ++checked;
    }
    EXPECT_GT(checked, 10);
  }
}

INSTANTIATE_TEST_SUITE_P(Glyphs, QivopclPdfSample, ::testing::Values(true, false),
                         [](const auto& run) { return run.param ? "Outlines" : "Bitmaps"; });

// A table with letter spacing and a line gap: every table-line character
// of the PCL, the rules carried over the gaps among them, has its centre
// on a rule in the PDF, and the cell's text stays between the rules.
TEST(QivopclPdf, TableRulesLineUpWithTheLayout) {
  PdfMachine q;
  const std::string spacing = code(0x99, 0xC2);  // 3 units after every character
  const std::string gap = code(0x9B, 0x90);      // a line gap of 24 units
  const std::string table =
      gap + spacing + doc("┏━━┳━━┓\r\n┃甲乙┃丙丁┃\r\n┣━━╋━━┫\r\n┃一二┃三四┃\r\n┗━━┻━━┛\r\n");
  q.machine().write_file("TABLE.TXT", table);
  const pcl_test::PclDocument pcl = pcl_of(q, "TABLE.TXT/NP");
  ASSERT_EQ(q.run("TABLE.TXT/PDF/NP QIVOPCL.PAR"), 0) << q.out();
  ASSERT_EQ(pdf_pages(q.pdf_path()), 1);
  const Rendered page = render(q.pdf_path(), 1);
  ASSERT_EQ(pcl.pages.size(), 1u);
  int rules = 0;
  int vertical_pieces = 0;
  for (const pcl_test::Glyph& g : pcl.pages[0].glyphs) {
    if (static_cast<uint8_t>(g.bytes[0]) != 0xA9) continue;
    // The cell is 40 dots; its centre lies 14 dots above the HP cursor.
    const int cx = ORIGIN_X + g.x + 20;
    const int cy = ORIGIN_Y + g.y - 14;
    EXPECT_TRUE(page.ink_near(cx, cy, 2, 2)) << "no rule at " << g.x << "," << g.y;
    if (g.bytes == "\xA9\xA7") ++vertical_pieces;
    ++rules;
  }
  EXPECT_GT(rules, 20);
  EXPECT_GT(vertical_pieces, 6);  // the rows' own and those over the gaps
  // Between the rows the rules run on without a break: the column of the
  // first vertical rule is inked from the top rule down to the bottom one.
  const pcl_test::Glyph* first = nullptr;
  const pcl_test::Glyph* last = nullptr;
  for (const pcl_test::Glyph& g : pcl.pages[0].glyphs) {
    if (g.bytes == "\xA9\xB3") first = &g;                    // ┏
    if (g.bytes == "\xA9\xBB" && last == nullptr) last = &g;  // ┗
  }
  ASSERT_TRUE(first && last);
  int gaps = 0;
  for (int y = ORIGIN_Y + first->y - 14; y <= ORIGIN_Y + last->y - 14; ++y) {
    if (!page.ink_near(ORIGIN_X + first->x + 20, y, 2, 0)) ++gaps;
  }
  EXPECT_EQ(gaps, 0);
  // No ink of a rule inside a cell's text: 甲 lies clear of the rules.
  const std::string text = tool("pdftotext -layout", q.pdf_path(), " -");
  EXPECT_NE(text.find("┃甲乙┃丙丁┃"), std::string::npos) << text;
}

TEST(QivopclPdf, AHundredPagesStaySmall) {
  PdfMachine q;
  std::string text;
  // Every line other characters, so the pages hold many different glyphs.
  for (int line = 0; line < 100 * 60; ++line) {
    for (int i = 0; i < 30; ++i) {
      const int n = (line * 31 + i * 7) % (40 * 94);
      text += static_cast<char>(0xB0 + n / 94);
      text += static_cast<char>(0xA1 + n % 94);
    }
    text += "\x8d\n";
  }
  q.machine().write_file("BIG.TXT", text);
  const pcl_test::PclDocument pcl = pcl_of(q, "BIG.TXT/NP");
  ASSERT_EQ(q.run("BIG.TXT/PDF/NP QIVOPCL.PAR"), 0) << q.out();
  ASSERT_GE(pcl.pages.size(), 100u);
  EXPECT_EQ(pdf_pages(q.pdf_path()), static_cast<int>(pcl.pages.size()));
  EXPECT_LT(q.machine().read_file("QIVO.PDF").size(), 5u * 1000 * 1000);
}

TEST(QivopclPdf, AFailedWriteLeavesNoPdf) {
  PdfMachine q;
  q.machine().write_file("QIVO.PDF", "the old one");
  q.machine().write_file("PCLDEMO.TXT", sample("PCLDEMO.TXT"));
  q.machine().host_faults().disk_full_after(2000, q.machine().host_dir('C') + "/QIVOPDF.$$$");
  EXPECT_EQ(q.run("PCLDEMO.TXT/PDF/NP QIVOPCL.PAR"), EXIT_OUTPUT_FAILED) << q.out();
  EXPECT_NE(q.out().find("写输出文件QIVO.PDF时出错"), std::string::npos) << q.out();
  EXPECT_EQ(q.machine().read_file("QIVO.PDF"), "the old one");
  EXPECT_FALSE(q.machine().exists("QIVOPDF.$$$"));
}

TEST(QivopclPdf, WithoutTheFontServiceNothingIsWritten) {
  Qivopcl q;
  EXPECT_EQ(q.print(doc("甲\r\n"), "/PDF/NP"), 8) << q.out();
  EXPECT_NE(q.out().find("QIVOFONT"), std::string::npos);
  EXPECT_FALSE(q.machine().exists("QIVO.PDF"));
  EXPECT_FALSE(q.machine().exists("QIVOPDF.$$$"));
}

}  // namespace
}  // namespace qivopcl_test
