// Glyph requests per second through the whole request path (a client's far
// call, the dispatcher, the library read through DOS, placement into the
// client's bitmap), with the libraries the build wrote; and FreeType
// rendering the same glyph at the same size, for comparison.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <fstream>
#include <iterator>
#include <string>

#include "font/qivofont.h"
#include "fontclient/font_client.h"
#include "fontproto/font_request.h"
#include "tests/harness/harness.h"

namespace {

namespace field = fontproto::field;

constexpr uint16_t YONG = 0xD3C0;  // 永
constexpr char32_t YONG_UNICODE = 0x6C38;
const char* const SONG = "/usr/share/fonts/truetype/arphic-gbsn00lp/gbsn00lp.ttf";
const char* const BITMAP_SONG = "/usr/share/fonts/X11/misc/wenquanyi_12pt.pcf";

std::string built(const std::string& name) {
  std::ifstream in(std::string(QIVO_BINARY_DIR) + "/dos/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void glyph_requests(benchmark::State& state, const char* library, int size, bool smooth) {
  qivo_test::TestMachine tm;
  tm.add_programs([](pc::ProgramRegistry& r) { font::register_qivofont(r); });
  for (const char* n : {"QIVOFONT.DAT", "QIVOFONT.CFG", library}) tm.write_file(n, built(n), 'Q');
  uint16_t row_bytes = static_cast<uint16_t>((size + 7) / 8);
  uint16_t rows = static_cast<uint16_t>(size + 3);
  int code = tm.run([&](pc::Process& p) {
    fontclient::FontClient c(p, row_bytes, rows);
    if (!c.start()) return 1;
    c.call(fontproto::REQ_INIT);
    for (auto _ : state) {
      c.block().set(field::SMOOTH, smooth ? 1 : 0);
      c.request_glyph(YONG, 0, static_cast<uint16_t>(size), static_cast<uint16_t>(size));
    }
    c.call(fontproto::REQ_CLOSE);
    return 0;
  });
  if (code != 0) state.SkipWithError("the service did not start");
  state.SetItemsProcessed(state.iterations());
}

// With 16 MB of XMS the service keeps a cache there: the same glyph again
// is a hit; a walk through more characters than the cache has entries
// misses every time, and pays for the lookup and the store.
void cached_requests(benchmark::State& state, const char* library, int size, bool hits) {
  qivo_test::TestMachine tm;
  tm.set_variable("QIVO_XMS", "16M");
  tm.add_programs([](pc::ProgramRegistry& r) { font::register_qivofont(r); });
  for (const char* n : {"QIVOFONT.DAT", "QIVOFONT.CFG", library}) tm.write_file(n, built(n), 'Q');
  uint16_t row_bytes = static_cast<uint16_t>((size + 7) / 8);
  uint16_t rows = static_cast<uint16_t>(size + 3);
  int code = tm.run([&](pc::Process& p) {
    fontclient::FontClient c(p, row_bytes, rows);
    if (!c.start()) return 1;
    c.call(fontproto::REQ_INIT);
    int n = 0;
    for (auto _ : state) {
      // 3 000 characters from row 0xB0 on, twice the cache's 1 680 entries.
      int k = hits ? 0 : n++ % 3000;
      uint16_t code_word = static_cast<uint16_t>((0xB0 + k / 94) << 8 | (0xA1 + k % 94));
      c.request_glyph(code_word, 0, static_cast<uint16_t>(size), static_cast<uint16_t>(size));
    }
    c.call(fontproto::REQ_CLOSE);
    return 0;
  });
  if (code != 0) state.SkipWithError("the service did not start");
  state.SetItemsProcessed(state.iterations());
}

void freetype_render(benchmark::State& state, const char* path, int size) {
  FT_Library lib;
  FT_Face face;
  if (FT_Init_FreeType(&lib) || FT_New_Face(lib, path, 0, &face)) {
    state.SkipWithError("no FreeType face");
    return;
  }
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
  for (auto _ : state) {
    FT_Load_Char(face, YONG_UNICODE, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME);
    benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK_CAPTURE(glyph_requests, hzk16_16_to_16, "HZK16", 16, false);
BENCHMARK_CAPTURE(freetype_render, bitmap_song_16, BITMAP_SONG, 16);
BENCHMARK_CAPTURE(glyph_requests, hzk24s_24_to_64_smoothed, "HZK24S", 64, true);
BENCHMARK_CAPTURE(freetype_render, song_64, SONG, 64);
BENCHMARK_CAPTURE(glyph_requests, hzk48s_48_to_248_smoothed, "HZK48S", 248, true);
BENCHMARK_CAPTURE(freetype_render, song_248, SONG, 248);
BENCHMARK_CAPTURE(cached_requests, cache_miss_24_to_64_smoothed, "HZK24S", 64, false);
BENCHMARK_CAPTURE(cached_requests, cache_hit_24_to_64_smoothed, "HZK24S", 64, true);
BENCHMARK_CAPTURE(cached_requests, cache_miss_48_to_248_smoothed, "HZK48S", 248, false);
BENCHMARK_CAPTURE(cached_requests, cache_hit_48_to_248_smoothed, "HZK48S", 248, true);
BENCHMARK_CAPTURE(glyph_requests, hzk48s_48_to_560_smoothed, "HZK48S", 560, true);
BENCHMARK_CAPTURE(freetype_render, song_560, SONG, 560);

}  // namespace

BENCHMARK_MAIN();
