// Glyphs from resident Chinese systems: our stand-ins (cnsys/) resident in
// the machine, QIVOFONT.CFG switching a system on, and the service asking it
// through the calls of that system. Systems of the tests' own check what the
// service does with answers that make no sense.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cnsys/resident.h"
#include "font/detail/service_state.h"
#include "font/qivofont.h"
#include "font/systems/system_call.h"
#include "font/tests/config_text.h"
#include "fontclient/font_client.h"
#include "fontproto/font_request.h"
#include "pc/dos/dos.h"
#include "tests/harness/harness.h"

namespace {

using font::FontSettings;

constexpr uint16_t SONG_A = 0xB0A1;
constexpr int ROW_BYTES = 8;
constexpr int ROWS = 40;

// An HZK16 library in full layout whose 啊 is a stroke down pixel column 3.
std::string library_with_stroke() {
  std::string lib(94 * 94 * 32, '\0');
  const size_t at = ((0xB0 - 0xA1) * 94 + 0) * 32;
  for (int y = 0; y < 16; ++y) lib[at + static_cast<size_t>(2 * y)] = 0x10;
  return lib;
}

struct Result {
  font::ServiceState state;
  std::vector<std::string> rows;  // '#' and '.' per pixel of the bitmap
  std::vector<uint8_t> guard;     // the block after the bitmap
};

class SystemFonts : public ::testing::Test {
 protected:
  SystemFonts() {
    tm_.add_programs(cnsys::register_standins);
    tm_.add_programs([this](pc::ProgramRegistry& r) {
      font::register_qivofont(r, [this](const font::ServiceState& s) { result_.state = s; });
    });
    tm_.write_file("QIVOFONT.DAT", std::string(70000, '\0'), 'Q');
    tm_.write_file("HZK16", library_with_stroke(), 'Q');
  }
  void configure(const std::function<void(FontSettings&)>& change) {
    FontSettings s;
    // No dot-matrix library of its own: every glyph from the system.
    s.hzk16_file = "_";
    s.hzk16f_file = "_";
    change(s);
    tm_.write_file("QIVOFONT.CFG", font_test::config_text(s), 'Q');
  }
  // Runs the residents, then a client asking for one glyph.
  int request(const std::vector<std::string>& residents, uint16_t code, uint16_t typeface, int w,
              int h, const std::function<void(pc::Machine&)>& after_residents = {}) {
    return tm_.run([&](pc::Process& p) {
      for (const std::string& r : residents) {
        const pc::ExecResult e = p.machine().exec("Q:\\" + r, "");
        if (e.error || !e.resident) return 10;
      }
      if (after_residents) after_residents(p.machine());
      fontclient::FontClient client(p, ROW_BYTES, ROWS);
      const pc::FarPtr guard{p.machine().dos().allocate(4).segment, 0};
      p.machine().memory().fill(guard, 0x5A, 64);
      if (!client.start()) return 11;
      client.call(fontproto::REQ_INIT);
      client.request_glyph(code, typeface, static_cast<uint16_t>(w), static_cast<uint16_t>(h));
      for (int y = 0; y < ROWS; ++y) {
        std::string row;
        for (int x = 0; x < ROW_BYTES * 8; ++x)
          row += p.machine().memory().peek8(client.bitmap() + (y * ROW_BYTES + x / 8)) &
                         (0x80 >> (x % 8))
                     ? '#'
                     : '.';
        result_.rows.push_back(row);
      }
      for (int i = 0; i < 64; ++i) result_.guard.push_back(p.machine().memory().peek8(guard + i));
      client.call(fontproto::REQ_CLOSE);
      return 0;
    });
  }
  // The pixel columns inked in a row of the bitmap.
  std::string inked(int y) const {
    std::string columns;
    for (int x = 0; x < ROW_BYTES * 8; ++x)
      if (result_.rows[static_cast<size_t>(y)][static_cast<size_t>(x)] == '#')
        columns += std::to_string(x) + " ";
    return columns;
  }
  void expect_guard_untouched() { EXPECT_EQ(result_.guard, std::vector<uint8_t>(64, 0x5A)); }

  qivo_test::TestMachine tm_;
  Result result_;
};

// Interrupt 10h DB28h as the service calls it, seen in front of the system.
struct TianhuiCall {
  int calls = 0;
  uint8_t face = 0xFF;
  uint16_t code = 0, width = 0, height = 0;
};
void watch_tianhui(pc::Machine& m, TianhuiCall& seen) {
  m.hook_interrupt(0x10, [&seen](pc::Regs& r, const pc::InterruptChain&) {
    if (r.ax == 0xDB28) {
      ++seen.calls;
      seen.face = r.bh();
      seen.code = r.dx;
      seen.width = r.si;
      seen.height = r.di;
    }
    return pc::HookResult::pass_on;
  });
}

TEST_F(SystemFonts, TianhuiServesAGlyphMappedByItsFaceTable) {
  configure([](FontSettings& s) { s.use_tianhui = "1"; });
  TianhuiCall seen;
  ASSERT_EQ(
      request({"TIANHUI.COM"}, SONG_A, 5, 32, 32, [&](pc::Machine& m) { watch_tianhui(m, seen); }),
      0);
  EXPECT_EQ(result_.state.system_font.kind, font::SystemFontKind::tianhui);
  EXPECT_EQ(result_.state.system_font.value, 0x0300);
  EXPECT_EQ(result_.state.last_route.kind, font::RouteKind::system_font);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.face, 11);  // typeface 5
  EXPECT_EQ(seen.code, SONG_A);
  EXPECT_EQ(seen.width, 32);
  EXPECT_EQ(seen.height, 32);
  // Column 3 of 16 at 32 pixels: columns 6 and 7, in every row.
  for (int y = 0; y < 32; ++y) EXPECT_EQ(inked(y), "6 7 ") << "row " << y;
  EXPECT_EQ(inked(32), "");
  expect_guard_untouched();
}

TEST_F(SystemFonts, TianhuiFaceTable) {
  const int faces[26] = {0,  1,  2,  3,  4,  11, 10, 9,  5,  7,  8,  12, 13,
                         18, 19, 20, 21, 23, 33, 25, 26, 27, 22, 32, 6,  24};
  for (int t = 0; t < 26; ++t) EXPECT_EQ(font::tianhui_face(t), faces[t]) << t;
  EXPECT_EQ(font::tianhui_face(26), 0);
  EXPECT_EQ(font::tianhui_face(400), 0);
}

TEST_F(SystemFonts, OffWithoutItsConfigurationLine) {
  configure([](FontSettings&) {});
  ASSERT_EQ(request({"TIANHUI.COM"}, SONG_A, 0, 16, 16), 0);
  EXPECT_FALSE(result_.state.system_font.in_use());
}

TEST_F(SystemFonts, FirstSystemThatAnswersInOrder) {
  // Tianhui is asked for but not there; Chaoxiang is.
  configure([](FontSettings& s) {
    s.use_tianhui = "1";
    s.use_chaoxiang = "1";
  });
  ASSERT_EQ(request({"CXDOS.COM"}, SONG_A, 0, 16, 16), 0);
  EXPECT_EQ(result_.state.system_font.kind, font::SystemFontKind::chaoxiang);
  for (int y = 0; y < 16; ++y) EXPECT_EQ(inked(y), "3 ") << "row " << y;
}

// Below 56 pixels of width plus height Legend gives its 24 x 24 glyph, in
// columns, where the stroke is pixel column 5 alone: at 48 x 7 it becomes
// columns 10 and 11. From 56 on the glyph is drawn at its size, the stroke
// in columns 9 to 11.
TEST_F(SystemFonts, LegendBelow56UsesItsFixed24Glyph) {
  configure([](FontSettings& s) { s.use_legend = "1"; });
  ASSERT_EQ(request({"LEGEND.COM"}, SONG_A, 0, 48, 7), 0);
  EXPECT_EQ(result_.state.system_font.kind, font::SystemFontKind::legend);
  for (int y = 0; y < 7; ++y) EXPECT_EQ(inked(y), "10 11 ") << "row " << y;
}

TEST_F(SystemFonts, LegendScalableFrom56) {
  configure([](FontSettings& s) { s.use_legend = "1"; });
  ASSERT_EQ(request({"LEGEND.COM"}, SONG_A, 0, 48, 8), 0);
  for (int y = 0; y < 8; ++y) EXPECT_EQ(inked(y), "9 10 11 ") << "row " << y;
}

TEST_F(SystemFonts, ChinaDragonScalable) {
  configure([](FontSettings& s) { s.use_china_dragon = "1"; });
  ASSERT_EQ(request({"CDRAGON.COM"}, SONG_A, 0, 32, 32), 0);
  EXPECT_EQ(result_.state.system_font.kind, font::SystemFontKind::china_dragon);
  EXPECT_EQ(result_.state.system_font.value, 4);
  for (int y = 0; y < 32; ++y) EXPECT_EQ(inked(y), "6 7 ") << "row " << y;
}

TEST_F(SystemFonts, ChinaDragonSmallIsItsFixed16Glyph) {
  configure([](FontSettings& s) { s.use_china_dragon = "1"; });
  ASSERT_EQ(request({"CDRAGON.COM"}, SONG_A, 0, 16, 16), 0);
  for (int y = 0; y < 16; ++y) EXPECT_EQ(inked(y), "3 ") << "row " << y;
}

// China Dragon before version 4: a 20 x 20 request for typeface 2 is the
// 24-dot glyph of face 4.
TEST_F(SystemFonts, ChinaDragonVersion3TakesThe24DotFaceExchanged) {
  configure([](FontSettings& s) { s.use_china_dragon = "1"; });
  int face = -1;
  ASSERT_EQ(request({}, SONG_A, 2, 20, 20,
                    [&](pc::Machine& m) {
                      m.hook_interrupt(0x10, [](pc::Regs& r, const pc::InterruptChain&) {
                        if (r.ax != 0x95FD) return pc::HookResult::pass_on;
                        r.ax = 0x0300;
                        return pc::HookResult::handled;
                      });
                      m.hook_interrupt(0x16, [&face](pc::Regs& r, const pc::InterruptChain&) {
                        if (r.ah() != 0x80) return pc::HookResult::pass_on;
                        face = r.cl();
                        r.carry = true;
                        return pc::HookResult::handled;
                      });
                    }),
            0);
  EXPECT_EQ(result_.state.system_font.value, 3);
  EXPECT_EQ(face, 4);
}

TEST_F(SystemFonts, RowADNeverGoesToTheSystem) {
  configure([](FontSettings& s) { s.use_tianhui = "1"; });
  TianhuiCall seen;
  ASSERT_EQ(
      request({"TIANHUI.COM"}, 0xADA1, 0, 16, 16, [&](pc::Machine& m) { watch_tianhui(m, seen); }),
      0);
  EXPECT_EQ(seen.calls, 0);
  EXPECT_NE(result_.state.last_route.kind, font::RouteKind::system_font);
}

// A Tianhui of the test that claims a glyph and points anywhere, or says
// nothing: the service draws at most into the client's bitmap.
TEST_F(SystemFonts, NonsenseAnswersStayInsideTheClientsBitmap) {
  struct Answer {
    const char* what;
    uint16_t es, di, ax;
  };
  const Answer answers[] = {
      {"the ROM", 0xF000, 0x0000, 0},
      {"the end of memory", 0xFFFF, 0xFFF0, 0},
      {"a failure", 0, 0, 0xFFFF},
  };
  for (const Answer& a : answers) {
    SCOPED_TRACE(a.what);
    result_ = Result{};
    configure([](FontSettings& s) { s.use_tianhui = "1"; });
    ASSERT_EQ(request({}, SONG_A, 0, 600, 600,
                      [&](pc::Machine& m) {
                        m.hook_interrupt(0x10, [a](pc::Regs& r, const pc::InterruptChain&) {
                          if (r.ax == 0xDB10) {
                            r.ax = 0xFFFF;
                            return pc::HookResult::handled;
                          }
                          if (r.ax != 0xDB28) return pc::HookResult::pass_on;
                          r.ax = a.ax;
                          r.es = a.es;
                          r.di = a.di;
                          return pc::HookResult::handled;
                        });
                      }),
              0);
    EXPECT_EQ(result_.state.system_font.kind, font::SystemFontKind::tianhui);
    expect_guard_untouched();
  }
}

// A Chaoxiang of the test, found where the service looks ("\CXDOS\" before
// its handler), that delivers no rows or too many.
TEST_F(SystemFonts, ChaoxiangBandsThatMakeNoSenseDrawNothing) {
  struct Answer {
    const char* what;
    int rows;
    bool changing_width;
  };
  const Answer answers[] = {{"no rows", 0, false}, {"too many rows", 3000, false}};
  for (const Answer& a : answers) {
    SCOPED_TRACE(a.what);
    result_ = Result{};
    configure([](FontSettings& s) { s.use_chaoxiang = "1"; });
    int calls = 0;
    ASSERT_EQ(request({}, SONG_A, 0, 16, 16,
                      [&](pc::Machine& m) {
                        const uint16_t block = m.dos().allocate(0x80).segment;
                        m.memory().write_string(pc::FarPtr{block, 0x100}, "\\CXDOS\\");
                        const pc::FarPtr handler{block, 0x600};
                        m.add_routine_at(handler, [a, &calls](pc::Regs& r) {
                          ++calls;
                          r.ax = static_cast<uint16_t>(a.changing_width ? 8 + calls : 16);
                          r.cx = static_cast<uint16_t>(a.rows);
                          r.bx = 0xF000;
                          r.dx = 0;
                        });
                        m.set_vector(0x7D, handler);
                      }),
              0);
    EXPECT_EQ(result_.state.system_font.kind, font::SystemFontKind::chaoxiang);
    for (int y = 0; y < ROWS; ++y) EXPECT_EQ(inked(y), "") << "row " << y;
    expect_guard_untouched();
  }
}

// A PDOS of the test: found through interrupt 16h DB00h, its font list with
// the outline font at `outline_at`, and glyphs of a stroke down pixel column
// 3 in the client's row length; faces other than 0 refused when asked.
struct PdosStandIn {
  int outline_at = 1;
  bool refuse_faces = false;
  std::vector<std::pair<int, int>> asked;  // face and code page per glyph call

  void install(pc::Machine& m) {
    m.hook_interrupt(0x16, [](pc::Regs& r, const pc::InterruptChain&) {
      if (r.ax != 0xDB00) return pc::HookResult::pass_on;
      r.ax = 0;
      return pc::HookResult::handled;
    });
    m.hook_interrupt(0x16, [&m](pc::Regs& r, const pc::InterruptChain& next) {
      if (r.ax != 0xDB00) return pc::HookResult::pass_on;
      m.memory().write_string(pc::FarPtr{r.es, r.bx} + 2, "PH", false);
      next(r);
      return pc::HookResult::handled;
    });
    m.hook_interrupt(0x10, [this, &m](pc::Regs& r, const pc::InterruptChain&) {
      if (r.ax != 0xDB01) return pc::HookResult::pass_on;
      const pc::FarPtr at{r.es, r.bx};
      switch (r.cx) {
        case 0x0101:
          r.ax = 0;
          r.dx = 3;
          break;
        case 0x0102:
          for (int i = 0; i < 3; ++i) m.memory().poke16(at + 2 * i, static_cast<uint16_t>(40 + i));
          r.ax = 0;
          break;
        case 0x0201:
          m.memory().write_string(at + 6, r.dx == 40 + outline_at ? "HZFOUTLINE" : "HZ16DOT");
          r.ax = 0;
          break;
        case 0x0301: {
          const int face = m.memory().peek16(at + 16);
          const int page = m.memory().peek16(at + 18);
          asked.emplace_back(face, page);
          if (refuse_faces && (face != 0 || page != 936)) {
            r.ax = 0xC202;
            break;
          }
          const int h = m.memory().peek16(at + 6);
          const int row_bytes = m.memory().peek16(at + 32) / 8;
          const pc::FarPtr out{m.memory().peek16(at + 14), m.memory().peek16(at + 12)};
          for (int y = 0; y < h; ++y) m.memory().poke8(out + y * row_bytes, 0x10);
          r.ax = 0;
          break;
        }
        default:
          r.ax = 0;
          break;
      }
      return pc::HookResult::handled;
    });
  }
};

TEST_F(SystemFonts, PdosWithItsOutlineFontFirstCountsAsAbsent) {
  configure([](FontSettings& s) { s.use_pdos = "1"; });
  PdosStandIn pdos;
  pdos.outline_at = 0;
  ASSERT_EQ(request({}, SONG_A, 0, 16, 16, [&](pc::Machine& m) { pdos.install(m); }), 0);
  EXPECT_FALSE(result_.state.system_font.in_use());
}

TEST_F(SystemFonts, PdosGlyphInTheClientsRowLength) {
  configure([](FontSettings& s) { s.use_pdos = "1"; });
  PdosStandIn pdos;
  pdos.outline_at = 2;
  ASSERT_EQ(request({}, SONG_A, 8, 20, 20, [&](pc::Machine& m) { pdos.install(m); }), 0);
  EXPECT_EQ(result_.state.system_font.kind, font::SystemFontKind::pdos);
  EXPECT_EQ(result_.state.system_font.value, 2);
  // Typeface 8: PDOS face 2 of the GB code page.
  EXPECT_EQ(pdos.asked, (std::vector<std::pair<int, int>>{{2, 936}}));
  for (int y = 0; y < 20; ++y) EXPECT_EQ(inked(y), "3 ") << "row " << y;
}

TEST_F(SystemFonts, PdosRefusedFacesFallBackAndAreNotAskedAgain) {
  configure([](FontSettings& s) { s.use_pdos = "1"; });
  PdosStandIn pdos;
  pdos.refuse_faces = true;
  // Typeface 14: face 6 of code page 938; then 936, then face 0.
  ASSERT_EQ(request({}, SONG_A, 14, 20, 20, [&](pc::Machine& m) { pdos.install(m); }), 0);
  EXPECT_EQ(pdos.asked, (std::vector<std::pair<int, int>>{{6, 938}, {6, 936}, {0, 936}}));
  EXPECT_EQ(result_.state.system_faces[14], '0');
  EXPECT_EQ(result_.state.system_faces[13], '1');
  for (int y = 0; y < 20; ++y) EXPECT_EQ(inked(y), "3 ") << "row " << y;
}

TEST_F(SystemFonts, PdosStandInServesAGlyph) {
  configure([](FontSettings& s) { s.use_pdos = "1"; });
  ASSERT_EQ(request({"PDOS.COM"}, SONG_A, 0, 32, 32), 0);
  EXPECT_EQ(result_.state.system_font.kind, font::SystemFontKind::pdos);
  EXPECT_EQ(result_.state.system_font.value, 1);
  for (int y = 0; y < 32; ++y) EXPECT_EQ(inked(y), "6 7 ") << "row " << y;
}

}  // namespace
