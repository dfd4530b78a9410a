#include "font/detail/glyph_cache.h"

namespace font {

void cache_init(ServiceState& state, uint16_t request) {
  (void)request;
  // Acquiring EMS, XMS or extended memory comes with the cache itself; until
  // then the service holds no cache memory and the cache stays off.
  state.cache = GlyphCacheMemory{};
}

CacheResult cache_lookup(ServiceState& state, FontRequestBlock& block) {
  (void)state;
  (void)block;
  // Without cache memory (slot size 0) no glyph is cacheable.
  return CacheResult{CacheLookup::not_cacheable, -1};
}

void cache_store(ServiceState& state, const FontRequestBlock& block, int slot) {
  (void)state;
  (void)block;
  (void)slot;
}

bool cache_holds_memory(const ServiceState& state) {
  return state.cache.slot_size != 0;
}

void cache_release(ServiceState& state) {
  state.cache = GlyphCacheMemory{};
}

}  // namespace font
