#include "font/detail/string_glyph.h"

#include "font/detail/glyph_cache.h"

namespace font {

void compose_string_glyph(ServiceState& state, FontRequestBlock& block) {
  (void)block;
  // Composition keeps its work in the cache's save area: without cache memory
  // there is no string mode.
  if (!cache_holds_memory(state)) return;
  // Composing the components comes with string mode itself.
}

}  // namespace font
