// Each dot-matrix family through the whole request path: named in
// QIVOFONT.CFG, opened under its family's names, read by the reader the
// catalogue names and placed into the client's bitmap. The miniature
// library holds one glyph, a stroke down pixel column 3, stored the way
// the family stores it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "font/detail/service_state.h"
#include "font/qivofont.h"
#include "font/tests/config_text.h"
#include "fontclient/font_client.h"
#include "fontproto/font_request.h"
#include "tests/harness/harness.h"

namespace {

using font::FontSettings;

constexpr uint16_t SONG_A = 0xB0A1;  // 啊: index 0 where the Chinese rows start

enum class Storage { rows, columns, columns_213, strips };

// One glyph of `pixels` with column 3 inked, as stored.
std::string stroke_glyph(int pixels, Storage storage) {
  int row_bytes = pixels / 8;
  std::string g(static_cast<size_t>(row_bytes * pixels), '\0');
  for (int i = 0; i < pixels; ++i) {
    if (storage == Storage::rows) g[static_cast<size_t>(i * row_bytes)] = 0x10;
    // Strips: strip 0 first, one byte a pixel row.
    if (storage == Storage::strips) g[static_cast<size_t>(i)] = 0x10;
  }
  if (storage == Storage::columns)
    for (int b = 0; b < row_bytes; ++b) g[static_cast<size_t>(3 * row_bytes + b)] = '\xff';
  if (storage == Storage::columns_213) {
    // Every column's leading bytes first, then every column's last three.
    int head = row_bytes - 3;
    for (int b = 0; b < head; ++b) g[static_cast<size_t>(3 * head + b)] = '\xff';
    for (int b = 0; b < 3; ++b) g[static_cast<size_t>(pixels * head + 3 * 3 + b)] = '\xff';
  }
  return g;
}

TEST(DotFamiliesThroughTheService, EachFamilyDrawsItsGlyph) {
  struct Case {
    const char* what;
    std::string host_file;
    char drive;
    std::function<void(FontSettings&)> configure;
    std::size_t offset;
    int pixels;
    Storage storage;
    int library;
  };
  const Case cases[] = {
      // A short HZK16 lacks the rows 0xAA-0xAF.
      {"HZK16", "HZK16", 'Q', [](FontSettings& s) { s.hzk16_file = "Q:\\HZK16"; }, 9 * 94 * 32, 16,
       Storage::rows, 7},
      {"UCDOS 24 by columns", "HZK24S", 'Q', [](FontSettings& s) { s.ucdos_name_head = "HZK"; }, 0,
       24, Storage::columns, 10},
      {"UCDOS 32 by rows", "HZK32S", 'Q', [](FontSettings& s) { s.ucdos_name_head = "HZK"; }, 0, 32,
       Storage::rows, 15},
      {"2.13 32 by columns", "213/HZK32S", 'C',
       [](FontSettings& s) { s.ucdos_name_head = "C:\\213\\HZK"; }, 0, 32, Storage::columns_213,
       15},
      {"Tianhui 32 by rows", "GBJD32S", 'Q', [](FontSettings& s) { s.ucdos_name_head = "_"; }, 0,
       32, Storage::rows, 15},
      {"WMDOS 24 by rows", "GJ24S.DAT", 'Q', [](FontSettings& s) { s.wmdos_name_head = "GJ"; },
       15 * 94 * 72, 24, Storage::rows, 29},
      {"24-dot Song by columns", "CLIBS.DOT", 'Q',
       [](FontSettings& s) { s.song24_file = "Q:\\CLIBS.DOT"; }, 15 * 94 * 72, 24, Storage::columns,
       3},
      {"WPS NT 24 in strips", "XSVI.DOT", 'Q',
       [](FontSettings& s) { s.wps_nt_file = "Q:\\XSVI.DOT"; }, 372632 + 11 * 94 * 72, 24,
       Storage::strips, 1},
      {"WPS 6.0 24 in strips", "WPS6/CLIB24J.DOT", 'C',
       [](FontSettings& s) { s.wps6_dir = "C:\\WPS6"; }, 11 * 94 * 72, 24, Storage::strips, 42},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qivo_test::TestMachine m;
    font::ServiceState state;
    m.add_programs([&](pc::ProgramRegistry& r) {
      font::register_qivofont(r, [&](const font::ServiceState& s) { state = s; });
    });
    m.write_file("QIVOFONT.DAT", std::string(70000, '\0'), 'Q');
    std::string library(c.offset, '\0');
    library += stroke_glyph(c.pixels, c.storage);
    m.write_file(c.host_file, library, c.drive);
    FontSettings settings;
    c.configure(settings);
    m.write_file("QIVOFONT.CFG", font_test::config_text(settings), 'Q');
    std::string drawn;
    int library_used = -1;
    int code = m.run([&](pc::Process& p) {
      fontclient::FontClient client(p, 8, 40);
      if (!client.start()) return 1;
      client.call(fontproto::REQ_INIT);
      client.request_glyph(SONG_A, 0, static_cast<uint16_t>(c.pixels),
                           static_cast<uint16_t>(c.pixels));
      library_used = state.last_route.library;
      for (int y = 0; y < c.pixels; ++y) {
        uint8_t b = p.machine().memory().peek8(client.bitmap() + y * 8);
        drawn += b == 0x10 ? '|' : '?';
      }
      client.call(fontproto::REQ_CLOSE);
      return 0;
    });
    ASSERT_EQ(code, 0);
    EXPECT_EQ(library_used, c.library);
    EXPECT_EQ(drawn, std::string(static_cast<size_t>(c.pixels), '|'));
  }
}

}  // namespace
