// The glyph cache in expanded or extended memory: set up at init, consulted
// before and fed after every glyph, given back on close.
#pragma once

#include <cstdint>

#include "font/detail/service_state.h"
#include "font/fontreq.h"

namespace font {

// At the end of the init request; REQ_INIT keeps a valid cache, higher
// codes empty it.
void cache_init(ServiceState& state, uint16_t request);
// Before a glyph is produced: a hit has drawn the glyph already.
CacheResult cache_lookup(ServiceState& state, FontRequestBlock& block);
// After a glyph was drawn into the client's bitmap.
void cache_store(ServiceState& state, const FontRequestBlock& block, int slot);
bool cache_holds_memory(const ServiceState& state);
void cache_release(ServiceState& state);

}  // namespace font
