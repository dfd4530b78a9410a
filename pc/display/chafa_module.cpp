// chafa behind the door of chafa_module.h; built into libqivo_chafa.so and
// nothing else, so that a plain start never maps chafa and GLib.
#include "pc/display/chafa_module.h"

#include <chafa.h>

#include <memory>

namespace pc {
namespace {

// Owners of chafa's reference-counted objects.
struct ChafaDeleter {
  void operator()(ChafaCanvasConfig* p) const { chafa_canvas_config_unref(p); }
  void operator()(ChafaCanvas* p) const { chafa_canvas_unref(p); }
  void operator()(ChafaSymbolMap* p) const { chafa_symbol_map_unref(p); }
  void operator()(ChafaTermInfo* p) const { chafa_term_info_unref(p); }
};
template <typename T>
using ChafaPtr = std::unique_ptr<T, ChafaDeleter>;

ChafaPixelMode pixel_mode_of(ChafaImage protocol) {
  switch (protocol) {
    case ChafaImage::kitty:
      return CHAFA_PIXEL_MODE_KITTY;
    case ChafaImage::iterm:
      return CHAFA_PIXEL_MODE_ITERM2;
    case ChafaImage::sixel:
      break;
  }
  return CHAFA_PIXEL_MODE_SIXELS;
}

void draw(ChafaCanvas* canvas, const ChafaPicture& picture) {
  chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, picture.rgba, picture.width,
                               picture.height, picture.width * 4);
}

std::string print_canvas(ChafaCanvas* canvas) {
  // The default database is chafa's own; the fallback info is ours to free.
  ChafaPtr<ChafaTermInfo> info(chafa_term_db_get_fallback_info(chafa_term_db_get_default()));
  GString* printed = chafa_canvas_print(canvas, info.get());
  std::string out(printed->str, printed->len);
  g_string_free(printed, TRUE);
  return out;
}

class Renderer : public ChafaRenderer {
 public:
  std::string image(ChafaImage protocol, const ChafaPicture& picture, int columns, int rows,
                    int cell_width, int cell_height) override {
    ChafaPtr<ChafaCanvasConfig> config(chafa_canvas_config_new());
    chafa_canvas_config_set_pixel_mode(config.get(), pixel_mode_of(protocol));
    chafa_canvas_config_set_geometry(config.get(), columns, rows);
    chafa_canvas_config_set_cell_geometry(config.get(), cell_width, cell_height);
    chafa_canvas_config_set_dither_mode(config.get(), CHAFA_DITHER_MODE_NONE);
    ChafaPtr<ChafaCanvas> canvas(chafa_canvas_new(config.get()));
    draw(canvas.get(), picture);
    return print_canvas(canvas.get());
  }

  void symbols(ChafaSymbols set, const ChafaPicture& picture, int columns, int rows, int cell_width,
               int cell_height, char32_t* out) override {
    ChafaPtr<ChafaSymbolMap> map(chafa_symbol_map_new());
    chafa_symbol_map_add_by_tags(
        map.get(), set == ChafaSymbols::braille
                       ? ChafaSymbolTags(CHAFA_SYMBOL_TAG_BRAILLE | CHAFA_SYMBOL_TAG_SPACE)
                       : ChafaSymbolTags(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_QUAD |
                                         CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_SOLID));
    ChafaPtr<ChafaCanvasConfig> config(chafa_canvas_config_new());
    chafa_canvas_config_set_canvas_mode(config.get(), CHAFA_CANVAS_MODE_FGBG);
    chafa_canvas_config_set_geometry(config.get(), columns, rows);
    chafa_canvas_config_set_cell_geometry(config.get(), cell_width, cell_height);
    chafa_canvas_config_set_symbol_map(config.get(), map.get());
    chafa_canvas_config_set_dither_mode(config.get(), CHAFA_DITHER_MODE_NONE);
    chafa_canvas_config_set_preprocessing_enabled(config.get(), FALSE);
    ChafaPtr<ChafaCanvas> canvas(chafa_canvas_new(config.get()));
    draw(canvas.get(), picture);
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < columns; ++x)
        *out++ = static_cast<char32_t>(chafa_canvas_get_char_at(canvas.get(), x, y));
  }
};

}  // namespace
}  // namespace pc

extern "C" __attribute__((visibility("default"))) pc::ChafaRenderer* qivo_chafa_renderer() {
  static pc::Renderer renderer;
  return &renderer;
}
