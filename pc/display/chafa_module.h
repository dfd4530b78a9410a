// The door of the chafa module (libqivo_chafa.so): chafa and the GLib it
// stands on are loaded only when a graphics screen is shown in a terminal
// as a scaled image or as symbols. One C function makes the renderer; the
// pictures go in as RGBA rows, 4 bytes a pixel.
#pragma once

#include <cstdint>
#include <string>

namespace pc {

inline constexpr const char* CHAFA_MODULE = "chafa";
inline constexpr const char* CHAFA_RENDERER_FACTORY = "qivo_chafa_renderer";

enum class ChafaImage { sixel, kitty, iterm };
enum class ChafaSymbols { blocks, braille };

struct ChafaPicture {
  const uint8_t* rgba = nullptr;
  int width = 0, height = 0;
};

class ChafaRenderer {
 public:
  virtual ~ChafaRenderer() = default;
  // The picture scaled into `columns` x `rows` cells of `cell_width` x
  // `cell_height` pixels, as the image protocol's sequence.
  virtual std::string image(ChafaImage protocol, const ChafaPicture& picture, int columns, int rows,
                            int cell_width, int cell_height) = 0;
  // For a white-on-black picture of `columns` x `rows` cells, the symbol
  // that draws each cell, row by row into `out` (columns * rows of them).
  virtual void symbols(ChafaSymbols set, const ChafaPicture& picture, int columns, int rows,
                       int cell_width, int cell_height, char32_t* out) = 0;
};

}  // namespace pc

extern "C" {
// The module's renderer, one for the process (never freed: the module stays).
using QivoChafaRenderer = pc::ChafaRenderer* (*)();
pc::ChafaRenderer* qivo_chafa_renderer();
}
