// The PNG of a page of glyphs, by filter and zlib level: the time to write
// it and its size, on pages GLYPHVW drew from the built libraries at 24, 64
// and 256 dots (the settings of page.h are chosen from these figures).
#include <benchmark/benchmark.h>
#include <png.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "font/qivofont.h"
#include "glyphview/glyphview.h"
#include "glyphview/page.h"
#include "tests/harness/harness.h"

namespace {

std::string built(const std::string& name) {
  std::ifstream in(std::string(QIVO_BINARY_DIR) + "/dos/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// 200 characters of GB2312 rows 16 to 55, in lines of 20.
std::string chinese_text() {
  std::string text;
  for (int i = 0; i < 200; ++i) {
    text += static_cast<char>(0xB0 + (i * 7) % 40);
    text += static_cast<char>(0xA1 + (i * 13) % 94);
    if (i % 20 == 19) text += "\r\n";
  }
  return text;
}

// The page GLYPHVW draws at `size`, read back from its PNG.
glyphview::Page page_at(int size) {
  qivo_test::TestMachine tm;
  tm.add_programs([](pc::ProgramRegistry& r) {
    font::register_qivofont(r);
    glyphview::register_glyphview(r);
  });
  for (const char* n : {"HZK16", "QIVOFONT.DAT", "QIVOFONT.CFG", "HZK24S", "HZK24K", "HZKSLSTJ",
                        "HZKSLKTJ", "HZKSLT"})
    tm.write_file(n, built(n), 'Q');
  tm.write_file("T.TXT", chinese_text());
  tm.run_program("GLYPHVW.EXE", " C:T.TXT C:T.PNG /SIZE=" + std::to_string(size));
  const std::string bytes = tm.read_file("T.PNG");
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return {1, 1};
  image.format = PNG_FORMAT_GRAY;
  std::vector<uint8_t> grey(PNG_IMAGE_SIZE(image));
  png_image_finish_read(&image, nullptr, grey.data(), 0, nullptr);
  glyphview::Page page(static_cast<int>(image.width), static_cast<int>(image.height));
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x)
      if (grey[static_cast<size_t>(y) * page.width() + x] < 128) page.set(x, y);
  return page;
}

const glyphview::Page& cached_page(int size) {
  static std::map<int, glyphview::Page> pages;
  auto it = pages.find(size);
  if (it == pages.end()) it = pages.emplace(size, page_at(size)).first;
  return it->second;
}

void BM_Png(benchmark::State& state) {
  const glyphview::Page& page = cached_page(static_cast<int>(state.range(0)));
  glyphview::PngSettings settings;
  settings.filters = static_cast<int>(state.range(1));
  settings.zlib_level = static_cast<int>(state.range(2));
  size_t size = 0;
  for (auto _ : state) {
    auto png = page.png(1, settings);
    size = png ? png->size() : 0;
    benchmark::DoNotOptimize(size);
  }
  state.counters["png_bytes"] = static_cast<double>(size);
  state.counters["us_per_glyph"] =
      benchmark::Counter(200.0 * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void settings(benchmark::internal::Benchmark* b) {
  for (int size : {24, 64, 256})
    for (int filters : {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_ALL_FILTERS})
      for (int level : {1, 3, 6, 9}) b->Args({size, filters, level});
}

BENCHMARK(BM_Png)
    ->Apply(settings)
    ->Unit(benchmark::kMicrosecond)
    ->ArgNames({"size", "filters", "level"});

}  // namespace

BENCHMARK_MAIN();
