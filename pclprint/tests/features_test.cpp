// Folded printing, character effects, merge rows from the caller's memory,
// old documents, and the LX family's drawings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "pc/dos/dos.h"
#include "pc/machine/machine.h"
#include "pc/machine/memory.h"
#include "pclprint/tests/qivopcl_fixture.h"

namespace qivopcl_test {
namespace {

using pcl_test::Glyph;
using pcl_test::Page;
using pcl_test::PclDocument;

constexpr int LEFT = 165;

PclDocument printed(Qivopcl& q, const std::string& document, const std::string& options) {
  EXPECT_EQ(q.print(document, options), 0) << q.out();
  PclDocument d = pcl_test::interpret_pcl(printer_data(q.output_file()));
  for (const std::string& e : d.errors) ADD_FAILURE() << e;
  return d;
}

std::vector<Glyph> glyphs_of(const Page& page, const std::string& bytes) {
  std::vector<Glyph> found;
  std::copy_if(page.glyphs.begin(), page.glyphs.end(), std::back_inserter(found),
               [&](const Glyph& g) { return g.bytes == bytes; });
  return found;
}

std::string numbered_lines(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) text += doc("行") + std::to_string(i) + "\r\n";
  return text;
}

bool has_text(const Page& page, const char* utf8) {
  return pcl_test::page_text(page).find(utf8) != std::string::npos;
}

TEST(QivopclFolded, PortraitColumnsShareOnePageNumber) {
  Qivopcl q;
  const PclDocument d = printed(q, numbered_lines(150), "/F/NP/MM=10/CP=4");
  ASSERT_EQ(d.pages.size(), 2u);
  EXPECT_TRUE(has_text(d.pages[0], "・1・"));
  EXPECT_FALSE(has_text(d.pages[0], "・2・"));
  EXPECT_TRUE(has_text(d.pages[1], "・2・"));
  // 59 lines a column (the page number takes 48 units); line 60 opens the
  // second column: the half is (2007 - 200) / 2 wide.
  const auto first = glyphs_of(d.pages[0], doc("行"));
  ASSERT_EQ(first.size(), 118u);
  EXPECT_EQ(first[0].x, LEFT);
  EXPECT_EQ(first[59].x, LEFT + 903 + 200);
  EXPECT_EQ(first[59].y, first[0].y);
}

TEST(QivopclFolded, LandscapeHalvesArePagesOfTheirOwn) {
  Qivopcl q;
  const PclDocument d = printed(q, numbered_lines(100), "/F/NP/MM=10/CP=4/PS=2");
  ASSERT_EQ(d.pages.size(), 2u);
  EXPECT_EQ(d.ejects, 1);
  EXPECT_TRUE(has_text(d.pages[0], "・1・"));
  EXPECT_TRUE(has_text(d.pages[0], "・2・"));
  EXPECT_TRUE(has_text(d.pages[1], "・3・"));
  // Each number is centred in its own half: the halves are (3035 - 200) / 2
  // wide and 200 apart.
  const auto dots = glyphs_of(d.pages[0], doc("・"));
  ASSERT_EQ(dots.size(), 4u);
  EXPECT_EQ(dots[2].x - dots[0].x, 1417 + 200);
}

TEST(QivopclEffects, ReliefHollowRotationAndScripts) {
  struct Case {
    const char* name;
    std::string text;
    std::string bytes;  // expected in the record
    size_t copies;      // of the character
  };
  const Case cases[] = {
      {"relief on a small Chinese character: hollow style", code(0x95, 0x8A) + doc("浮"),
       "\x1b(s1p9V\x1b(s6B\x1b*c100G\x1b*v2T", 3},
      {"hollow ASCII in the half-width face", code(0x94, 0x80) + "A", "\x1b(s6B", 2},
      {"hollow ASCII in a proportional face prints plainly",
       code(0x96, 0x80) + code(0x94, 0x80) + "A", "\x1b(Z", 1},
      {"rotation", code(0x94, 0x8A) + doc("转"), "\x1b&a90P", 1},
      {"superscript", code(0x94, 0x86) + doc("上"), "\x1b(s1p5V", 1},
      {"grey", code(0x94, 0x84) + doc("灰"), "\x1b*c90G\x1b*v2T", 1},
      {"glyph pattern 4 at a large size", code(0x93, 0x84) + code(0x95, 0x93) + doc("大"),
       "\x1b*c5G\x1b*v3T", 1},
  };
  for (const Case& c : cases) {
    Qivopcl q;
    const PclDocument d = printed(q, doc("前") + c.text + "\r\n", "/F/NP");
    ASSERT_EQ(d.pages.size(), 1u) << c.name;
    const std::string bytes = printer_data(q.output_file());
    EXPECT_NE(bytes.find(c.bytes), std::string::npos) << c.name;
    const std::string last = d.pages[0].glyphs.back().bytes;
    EXPECT_EQ(glyphs_of(d.pages[0], last).size(), c.copies) << c.name;
  }
}

TEST(QivopclEffects, RotationAndSuperscriptPositions) {
  Qivopcl q;
  const PclDocument plain = printed(q, doc("前转\r\n"), "/F/NP");
  const PclDocument turned = printed(q, doc("前") + code(0x94, 0x8A) + doc("转\r\n"), "/F/NP");
  const PclDocument raised = printed(q, doc("前") + code(0x94, 0x86) + doc("转\r\n"), "/F/NP");
  const Glyph p = glyphs_of(plain.pages.at(0), doc("转")).at(0);
  const Glyph t = glyphs_of(turned.pages.at(0), doc("转")).at(0);
  const Glyph r = glyphs_of(raised.pages.at(0), doc("转")).at(0);
  // 90 degrees: f = 40, g = 8: moved by (32, 8).
  EXPECT_EQ(t.x - p.x, 32);
  EXPECT_EQ(t.y - p.y, 8);
  EXPECT_EQ(t.rotation, 90);
  // Raised by half its height; the HP offset of a half size is 20 / 6.
  EXPECT_EQ(r.y, p.y - 20 + 40 / 6 - 20 / 6);
}

TEST(QivopclMerge, RowFromTheCallersMemory) {
  Qivopcl q;
  q.machine().write_file("DOC.TXT", doc("姓名：^1    单位：^2\r\n"));
  const int code = q.machine().run([&](pc::Process& process) {
    pc::Machine& machine = process.machine();
    const auto block = machine.dos().allocate(8);
    const uint16_t segment = block.segment;
    machine.memory().write_string(pc::FarPtr{segment, 0x10}, doc("│王五  │北京大学│\r\n"));
    char address[16];
    std::snprintf(address, sizeof address, "%04x:0010", segment);
    return machine.exec("Q:\\QIVOPCL.EXE", std::string(" DOC.TXT/F/NP PAPER.PAR ") + address)
        .exit_code;
  });
  ASSERT_EQ(code, 0) << q.out();
  const PclDocument d = pcl_test::interpret_pcl(printer_data(q.output_file()));
  ASSERT_EQ(d.pages.size(), 1u);
  EXPECT_EQ(pcl_test::page_text(d.pages[0]), "姓名：王五单位：北京大学");
}

TEST(QivopclDocuments, OldHeaderVersions) {
  std::string header(1024, '\0');
  header[1] = '\xff';
  const std::string body = doc("甲") + code(0x9A, 0x90) + "\r\n" + doc("乙\r\n");
  struct Case {
    char version;
    int distance;  // dots between the two lines
  };
  // Version 3: 0x9A is the old line gap, 16 * 36 / 24 = 24 units (40 dots);
  // without the header 0x9A means nothing.
  for (const Case c : {Case{3, 40 + 40}, Case{0, 40 + 10}}) {
    header[0] = c.version;
    Qivopcl q;
    const std::string text = c.version == 0 ? body : header + body;
    const PclDocument d = printed(q, text, "/F/NP");
    ASSERT_EQ(d.pages.size(), 1u);
    const int y1 = glyphs_of(d.pages[0], doc("甲")).at(0).y;
    const int y2 = glyphs_of(d.pages[0], doc("乙")).at(0).y;
    EXPECT_EQ(y2 - y1, c.distance) << int(c.version);
  }
}

TEST(QivopclLx, DrawingsOfTheLxFamily) {
  // Box line escapes as raster lines, only to the printer.
  Qivopcl q;
  q.machine().set_variable("QIVO_LPT1", q.machine().host_dir() + "/LPT1.OUT");
  ASSERT_EQ(q.print(doc("甲^\\(2,3)\r\n"), "/NP/PRN=2"), 0);
  const pcl_test::PclParse parse = pcl_test::parse_pcl(q.machine().printer_output());
  EXPECT_TRUE(parse.errors.empty());
  const auto rows = std::count_if(parse.tokens.begin(), parse.tokens.end(), [](const auto& t) {
    return t.kind == pcl_test::PclToken::RASTER_ROW;
  });
  EXPECT_EQ(rows, 2 * (40 + 10));
  EXPECT_NE(q.machine().printer_output().find("\x1b*t300R"), std::string::npos);

  // A framed span: the style word with 0x400 from its start, without at its end.
  const PclDocument framed = printed(
      q, doc("前") + code(0x94, 0x82) + doc("框") + code(0x94, 0x83) + "\r\n", "/F/NP/PRN=2");
  const std::string bytes = printer_data(q.output_file());
  EXPECT_NE(bytes.find("\x1b(s-1024S"), std::string::npos);
  EXPECT_LT(bytes.find("\x1b(s-1024S"), bytes.find(doc("框")));
  EXPECT_GT(bytes.rfind("\x1b(s-0S"), bytes.find(doc("框")));
  EXPECT_TRUE(framed.pages.at(0).rects.empty());
  // The raster line is not in the file.
  printed(q, doc("甲^\\(2,3)\r\n"), "/F/NP/PRN=2");
  EXPECT_EQ(q.output_file().find("\x1b*r1A"), std::string::npos);
}

TEST(QivopclDecorations, Backgrounds) {
  Qivopcl q;
  const PclDocument rules =
      printed(q, code(0x95, 0x85) + doc("两道线") + code(0x95, 0x87) + "\r\n", "/F/NP");
  ASSERT_EQ(rules.pages.at(0).rects.size(), 2u);
  EXPECT_EQ(rules.pages[0].rects[0].height, 3);
  EXPECT_EQ(rules.pages[0].rects[0].width, 120 + 1);
  const PclDocument black =
      printed(q, code(0x95, 0x86) + doc("反白") + code(0x95, 0x87) + doc("黑") + "\r\n", "/F/NP");
  ASSERT_EQ(black.pages.at(0).rects.size(), 1u);
  EXPECT_EQ(black.pages[0].rects[0].fill, "0P");
  const std::string bytes = printer_data(q.output_file());
  // White glyphs inside, solid again after the span.
  EXPECT_LT(bytes.find("\x1b*v1T"), bytes.find(doc("反")));
  EXPECT_GT(bytes.rfind("\x1b*v0T"), bytes.find(doc("白")));
  EXPECT_LT(bytes.rfind("\x1b*v0T"), bytes.find(doc("黑")));
  const PclDocument shaded = printed(q, code(0x95, 0x80) + doc("底纹") + "\r\n", "/F/NP");
  ASSERT_EQ(shaded.pages.at(0).rects.size(), 1u);
  EXPECT_EQ(shaded.pages[0].rects[0].fill, "35g2P");
}

}  // namespace
}  // namespace qivopcl_test

namespace qivopcl_test {
namespace {

// Documents made of every kind of unit in random order, with random
// parameters: whatever they hold, the output is well-formed PCL with its
// resets, and no cursor position lies above, left of or below the paper.
// QIVOPCL_DUMP=1 keeps each round's document and output in /tmp.
TEST(QivopclDocuments, RandomDocumentsGiveWellFormedPcl) {
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  const std::vector<std::string> pieces = {
      doc("中"), doc("文"), "a",       "W",         " ",      "\x7f",        doc("，"),
      ".",       doc("。"), doc("┼"),  doc("│"),    doc("─"), doc("┌"),      doc("┘"),
      "^^",      "^@x",     "^*(1,2)", "^\\(2,-3)", "^$ab$^", "^*(-3,-4,7)", "^&(NONE.PCX,1,2,3)",
      "^1",      "\t",      "^",
  };
  for (int round = 0; round < 60; ++round) {
    std::string text;
    const int lines = 1 + static_cast<int>(next(40));
    for (int l = 0; l < lines; ++l) {
      const int units = static_cast<int>(next(30));
      for (int u = 0; u < units; ++u) {
        if (next(3) == 0) {
          const auto lead = static_cast<char>(0x80 + next(0x21));
          const auto x = static_cast<char>(0x80 + next(0x80));
          text += std::string{lead, x};
        } else {
          text += pieces[next(static_cast<uint32_t>(pieces.size()))];
        }
      }
      text += next(3) == 0 ? "\x8d\n" : "\r\n";
    }
    const int printer = round % 2 ? 2 + round % 4 : 1;
    const int dpi = printer == 3 ? 400 : printer == 5 ? 600 : 300;
    const std::string options = std::string("/F/NP") +
                                (round % 2 ? "/PRN=" + std::to_string(printer) : "") +
                                (round % 3 == 0 ? "/CP=" + std::to_string(1 + round % 8) : "") +
                                (round % 5 == 0 ? "/MM=8" : "") + (round % 7 == 0 ? "/PS=2" : "");
    Qivopcl q;
    ASSERT_EQ(q.print(text, options), 0) << "round " << round << q.out();
    const PclDocument d = pcl_test::interpret_pcl(printer_data(q.output_file()));
    for (const std::string& e : d.errors) ADD_FAILURE() << "round " << round << ": " << e;
    EXPECT_EQ(d.resets, 2) << "round " << round;
    if (getenv("QIVOPCL_DUMP")) {
      std::ofstream(std::string("/tmp/round_") + std::to_string(round) + ".pcl") << q.output_file();
      std::ofstream(std::string("/tmp/round_") + std::to_string(round) + ".txt") << text;
    }
    for (const Page& p : d.pages) {
      if (!p.any_position) continue;
      EXPECT_GE(p.min_x, 0) << "round " << round;
      EXPECT_GE(p.min_y, 0) << "round " << round;
      // Within the height of the paper; lines wider than the paper are the
      // document's own.
      EXPECT_LT(p.max_y, 297 * dpi * 10 / 254) << "round " << round;
    }
  }
}

}  // namespace
}  // namespace qivopcl_test

namespace qivopcl_test {
namespace {

TEST(QivopclEffects, AGlyphPatternOutlivesThePageStart) {
  Qivopcl q;
  // Grey from the first page on, across the page break and its page number.
  const PclDocument d = printed(q, code(0x94, 0x84) + doc("灰^^\r\n灰\r\n"), "/F/NP/CP=1");
  ASSERT_EQ(d.pages.size(), 2u);
  const std::string bytes = printer_data(q.output_file());
  const size_t second_page = bytes.find("\x1b&l0H");
  // The page start sets the pattern solid for the page number ...
  const size_t solid = bytes.find("\x1b*v0T", second_page);
  // ... and grey goes again before the second page's character.
  const size_t grey_again = bytes.find("\x1b*c90G\x1b*v2T", solid);
  ASSERT_NE(solid, std::string::npos);
  ASSERT_NE(grey_again, std::string::npos);
  EXPECT_LT(grey_again, bytes.find(doc("灰"), second_page));
}

}  // namespace
}  // namespace qivopcl_test

namespace qivopcl_test {
namespace {

TEST(QivopclEffects, ReliefAtALargeSizeAndOnTheLx) {
  Qivopcl q;
  // 192 units (320 dots), depth 2: o = 15, steps of 6, three copies, the
  // lower two in shades 100 (capped) and 16 * 110 / 15 ... 10 * 110 / 15.
  const PclDocument hp = printed(q, code(0x93, 0x84) + code(0x95, 0x89) + doc("浮\r\n"), "/F/NP");
  std::string bytes = printer_data(q.output_file());
  EXPECT_NE(bytes.find("\x1b(s1p76V\x1b*c100G\x1b*v2T"), std::string::npos);
  EXPECT_NE(bytes.find("\x1b*c73G\x1b*v2T"), std::string::npos);
  EXPECT_NE(bytes.find("\x1b*v1T"), std::string::npos);  // the top copy white
  EXPECT_EQ(bytes.find("\x1b(s6B"), std::string::npos);  // not hollow at this size
  ASSERT_EQ(hp.pages.size(), 1u);
  const auto copies = glyphs_of(hp.pages[0], doc("浮"));
  ASSERT_EQ(copies.size(), 3u);
  EXPECT_EQ(copies[0].x - copies[1].x, 6);
  EXPECT_EQ(copies[0].y - copies[1].y, 3);

  // LX: the size less o = 1 unit, the shadow command, the style word 13 * 32.
  printed(q, code(0x95, 0x89) + doc("浮\r\n"), "/F/NP/PRN=2");
  bytes = printer_data(q.output_file());
  EXPECT_NE(bytes.find("\x1b(s-38v-38H\x1b(s3y1Z"), std::string::npos);
  EXPECT_NE(bytes.find("\x1b(s-416S" + doc("浮") + "\x1b(s-0S"), std::string::npos);
}

}  // namespace
}  // namespace qivopcl_test
