// The glyph cache in expanded or extended memory: set up at init, consulted
// before and fed after every glyph, given back on close. Its memory also
// holds the save area of string mode.
#pragma once

#include <cstdint>
#include <span>

#include "font/detail/service_state.h"
#include "fontproto/font_request.h"

namespace font {

constexpr uint32_t CACHE_REQUEST_KB = 13000;
constexpr uint32_t CACHE_MIN_KB = 500;
constexpr int CACHE_ENTRIES = 1680;
constexpr uint32_t CACHE_ENTRY_BYTES = 12;
constexpr uint32_t CACHE_DIRECTORY_BYTES = CACHE_ENTRIES * CACHE_ENTRY_BYTES;  // 20 160
constexpr uint32_t CACHE_SIGNATURE_BYTES = 136;
constexpr uint32_t CACHE_KEY_BYTES = 8;
// The end of the cache memory kept back for the save area, in KB.
constexpr uint32_t CACHE_SAVE_AREA_KB = 40;
constexpr uint32_t SAVE_AREA_SIZE = 39760;

enum CacheType { CACHE_NONE = 0, CACHE_EMS = 1, CACHE_XMS = 2, CACHE_EXTENDED = 3 };

// The slot size of a cache of `kb` KB (0 when it is too small for one).
uint32_t cache_slot_size(uint32_t kb);
// Bytes a record of a glyph of width x height pixels takes.
uint32_t cache_record_length(uint32_t width, uint32_t height);
// The check byte of an entry's 8 key bytes, seeded with its slot.
uint8_t cache_check_byte(int slot, std::span<const uint8_t> key);

// At the end of the init request; REQ_INIT keeps a valid cache, higher
// codes empty it.
void cache_init(ServiceState& state, uint16_t request);
// Before a glyph is produced: a hit has drawn the glyph already.
CacheResult cache_lookup(ServiceState& state, fontproto::FontRequestBlock& block);
// After a glyph was drawn into the client's bitmap.
void cache_store(ServiceState& state, const fontproto::FontRequestBlock& block, int slot);

enum class CacheDirection { to_cache, from_cache };
// Copies between the service's memory and the cache memory. Errors are not
// reported: what a failed read leaves fails the checks of its reader.
void cache_transfer(ServiceState& state, std::span<uint8_t> buffer, uint32_t offset,
                    CacheDirection direction);

bool cache_holds_memory(const ServiceState& state);
void cache_release(ServiceState& state);

}  // namespace font
