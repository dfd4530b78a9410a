// One outline glyph through the whole request path (the client's far call,
// the index and data read through DOS, decoding, filling, the bitmap written
// back), from a UCDOS curve library and from a vector library, against
// FreeType loading and rendering the same glyph of the face they were built
// from at the same size. Run from the build directory: the libraries are
// taken from build/dos.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdlib>
#include <filesystem>
#include <string>

#include "font/qivofont.h"
#include "fontclient/font_client.h"
#include "fontproto/font_request.h"
#include "tests/harness/harness.h"
#include "tools/outline/outline_glyphs.h"

namespace {

namespace field = fontproto::field;
constexpr uint16_t AH = 0xB0A1;

std::filesystem::path program_files() {
  return std::filesystem::path(QIVO_BENCH_BINARY_DIR) / "dos";
}

void copy_into(qivo_test::TestMachine& tm, const std::string& rel) {
  std::filesystem::path to = std::filesystem::path(tm.host_dir('Q')) / rel;
  std::filesystem::create_directories(to.parent_path());
  std::filesystem::copy_file(program_files() / rel, to,
                             std::filesystem::copy_options::overwrite_existing);
}

void service_glyph(benchmark::State& state, bool curve) {
  int size = static_cast<int>(state.range(0));
  qivo_test::TestMachine tm;
  tm.add_programs([](pc::ProgramRegistry& r) { font::register_qivofont(r); });
  std::string config;
  if (curve) {
    for (const char* f : {"UCDOS/HZKPSSTJ", "UCDOS/HZKPST"}) copy_into(tm, f);
    // Lines 0, 3 and 18 of QIVOFONT.CFG: no vector libraries, the curve directory.
    for (int line = 0; line < 33; ++line)
      config += (line == 0 || line == 3 ? std::string("_")
                 : line == 18           ? std::string("Q:\\UCDOS")
                 : line == 20           ? std::string("ABBBBB")
                 : line == 19           ? std::string("NNNNNN")
                                        : std::string("-")) +
                " x\r\n";
  } else {
    for (const char* f : {"HZKSLSTJ", "HZKSLT"}) copy_into(tm, f);
  }
  if (!config.empty()) tm.write_file("QIVOFONT.CFG", config, 'Q');
  tm.run([&](pc::Process& p) {
    int row_bytes = (size + 7) / 8;
    fontclient::FontClient c(p, static_cast<uint16_t>(row_bytes), static_cast<uint16_t>(size + 3));
    if (!c.start()) {
      state.SkipWithError("the service did not sign on");
      return 1;
    }
    c.call(fontproto::REQ_INIT);
    fontproto::FontRequestBlock b = c.block();
    for (auto _ : state) {
      b.set(field::STATUS, 0);
      c.request_glyph(AH, 0, static_cast<uint16_t>(size), static_cast<uint16_t>(size));
      if (b.get(field::STATUS) != 0) state.SkipWithError("the glyph could not be read");
    }
    c.call(fontproto::REQ_CLOSE);
    return 0;
  });
}

void BM_ServiceCurveGlyph(benchmark::State& state) {
  service_glyph(state, true);
}

void BM_ServiceVectorGlyph(benchmark::State& state) {
  service_glyph(state, false);
}

void BM_FreeTypeGlyph(benchmark::State& state) {
  int size = static_cast<int>(state.range(0));
  FT_Library lib;
  FT_Init_FreeType(&lib);
  FT_Face face;
  if (FT_New_Face(lib, outline_build::SONG_FACE, 0, &face) != 0) {
    state.SkipWithError("no Song face");
    return;
  }
  FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(size), static_cast<FT_UInt>(size));
  FT_UInt index = FT_Get_Char_Index(face, U'啊');
  for (auto _ : state) {
    FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
    FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO);
    benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
}

}  // namespace

BENCHMARK(BM_ServiceCurveGlyph)->Arg(64)->Arg(248)->Arg(560);
BENCHMARK(BM_ServiceVectorGlyph)->Arg(64)->Arg(248)->Arg(560);
BENCHMARK(BM_FreeTypeGlyph)->Arg(64)->Arg(248)->Arg(560);
BENCHMARK_MAIN();
