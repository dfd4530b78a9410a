// The request block of the font service, shared by QIVOFONT and its clients.
//
// The block is 70 bytes of 16-bit little-endian words in the client's own
// memory; the service touches it only while a request runs. It is therefore
// not a C++ object but a view over machine memory: field offsets, and an
// accessor that reads and writes the words at a far address.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "pc/machine/memory.h"

namespace font {

// Request codes (the word at offset 0).
constexpr uint16_t REQ_GLYPH = 8;        // draw one glyph (or a component string)
constexpr uint16_t REQ_CLOSE = 18;       // give everything back; the last request
constexpr uint16_t REQ_BANNER = 68;      // print the banner (the service's own use)
constexpr uint16_t REQ_INIT = 88;        // initialise, keeping a valid glyph cache
constexpr uint16_t REQ_INIT_RESET = 89;  // this and every higher code: also empty the cache

// The service writes pixels only when `draw_key` holds this value, so a
// client that forgets to set it anew for a request gets no drawing.
constexpr uint16_t DRAW_KEY_VALUE = 0x5146;

// Field offsets. The words without a name in the interface carry the
// clients' own effect settings; the service only clears some of them.
namespace field {
constexpr uint16_t request = 0x00;
constexpr uint16_t char_code = 0x02;  // lead byte high, trail byte low; 0xFFFF = string mode
constexpr uint16_t typeface = 0x04;
constexpr uint16_t out_offset = 0x06;
constexpr uint16_t out_segment = 0x08;
constexpr uint16_t out_row_bytes = 0x0A;
constexpr uint16_t out_rows = 0x0C;
constexpr uint16_t shift_x = 0x0E;  // signed
constexpr uint16_t shift_y = 0x10;  // signed; negative = render a band from row -shift_y
constexpr uint16_t width = 0x12;
constexpr uint16_t height = 0x14;
constexpr uint16_t rotation = 0x16;
constexpr uint16_t client_word_18 = 0x18;   // never read by the service
constexpr uint16_t effect_word_1a = 0x1A;   // cleared after every glyph request
constexpr uint16_t effect_words_1c = 0x1C;  // 0x1C to 0x22, never read by the service
constexpr uint16_t service_word_24 = 0x24;  // cleared after every glyph request
constexpr uint16_t flags = 0x26;
constexpr uint16_t mirror = 0x28;
constexpr uint16_t status = 0x2A;  // string mode: segment of the text
constexpr uint16_t draw_key = 0x2C;
constexpr uint16_t advance = 0x2E;         // string mode: offset of the text
constexpr uint16_t effect_word_30 = 0x30;  // cleared after every glyph request
constexpr uint16_t smooth = 0x32;
constexpr uint16_t cache_report = 0x34;  // reserved; the cache's outcome when asked (below)
constexpr uint16_t caller_sp = 0x36;
constexpr uint16_t caller_ss = 0x38;
constexpr uint16_t service_sp = 0x3A;
constexpr uint16_t service_ss = 0x3C;
constexpr uint16_t service_bp = 0x3E;
constexpr uint16_t service_ds = 0x40;
constexpr uint16_t entry_offset = 0x42;
constexpr uint16_t entry_segment = 0x44;
}  // namespace field

// `char_code` of a glyph composed from a component string: `status` holds
// the segment and `advance` the offset of the text, of which the service
// reads at most STRING_TEXT_BYTES bytes before its zero.
constexpr uint16_t STRING_MODE_CHAR = 0xFFFF;
constexpr std::size_t STRING_TEXT_BYTES = 159;

// A client that wants to know where a glyph came from puts CACHE_REPORT_ASK
// into `cache_report` before the glyph request; the service replaces it by
// the outcome of its cache lookup. Any other value there is left alone: the
// word is reserved, and for clients that do not ask the service neither
// reads nor writes it.
constexpr uint16_t CACHE_REPORT_ASK = 0x4352;
constexpr uint16_t CACHE_REPORT_NOT_CACHED = 0;  // not looked up (no cache, too large, shifted ...)
constexpr uint16_t CACHE_REPORT_DRAWN = 1;  // not in the cache or failed its check: drawn, stored
constexpr uint16_t CACHE_REPORT_HIT = 2;    // drawn from the cache

// Size of the whole block, and of the request proper (offsets 0x00..0x33)
// that clients save before a call and restore after it.
constexpr uint16_t FONT_REQUEST_BLOCK_SIZE = 70;
constexpr uint16_t FONT_REQUEST_PROPER_SIZE = 52;

// `flags` bits 12-13: take width and height as given and bypass the cache.
constexpr uint16_t FLAG_EXACT_SIZE = 0x3000;
// `flags` bits 8-15: deliver outline data instead of a bitmap.
constexpr uint16_t FLAG_OUTLINE_DATA = 0xFF00;

// A view of a request block at a far address in machine memory.
class FontRequestBlock {
 public:
  using Proper = std::array<uint8_t, FONT_REQUEST_PROPER_SIZE>;

  FontRequestBlock(pc::Memory& memory, pc::FarPtr address) : memory_(memory), address_(address) {}

  pc::FarPtr address() const { return address_; }

  uint16_t get(uint16_t offset) const { return memory_.peek16(address_ + offset); }
  int16_t get_signed(uint16_t offset) const { return static_cast<int16_t>(get(offset)); }
  void set(uint16_t offset, uint16_t value) { memory_.poke16(address_ + offset, value); }

  pc::FarPtr out_bitmap() const { return {get(field::out_segment), get(field::out_offset)}; }
  pc::FarPtr entry() const { return {get(field::entry_segment), get(field::entry_offset)}; }

  // The 52 bytes of the request proper, as the clients save and restore them.
  Proper save_proper() const {
    Proper bytes{};
    memory_.read(address_, bytes);
    return bytes;
  }
  void restore_proper(const Proper& bytes) { memory_.write(address_, bytes); }

 private:
  pc::Memory& memory_;
  pc::FarPtr address_;
};

}  // namespace font
