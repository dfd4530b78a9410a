// The request block of the font service: the contract between QIVOFONT and
// its clients, defined here once for both sides.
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

namespace fontproto {

// Request codes (the word at offset 0).
constexpr uint16_t REQ_GLYPH = 8;        // draw one glyph (or a component string)
constexpr uint16_t REQ_CLOSE = 18;       // give everything back; the last request
constexpr uint16_t REQ_BANNER = 68;      // print the banner (the service's own use)
constexpr uint16_t REQ_INIT = 88;        // initialise, keeping a valid glyph cache
constexpr uint16_t REQ_INIT_RESET = 89;  // this and every higher code: also empty the cache

// The service writes pixels only when `draw_key` holds this value, so a
// client that forgets to set it anew for a request gets no drawing.
constexpr uint16_t DRAW_KEY_VALUE = 0x5146;

// Field offsets. The words 0x1A to 0x22 and 0x30 carry the clients' own glyph
// effect settings: the service never reads them and only clears some of them.
namespace field {
constexpr uint16_t REQUEST = 0x00;
constexpr uint16_t CHAR_CODE = 0x02;  // lead byte high, trail byte low; 0xFFFF = string mode
constexpr uint16_t TYPEFACE = 0x04;
constexpr uint16_t OUT_OFFSET = 0x06;
constexpr uint16_t OUT_SEGMENT = 0x08;
constexpr uint16_t OUT_ROW_BYTES = 0x0A;
constexpr uint16_t OUT_ROWS = 0x0C;
constexpr uint16_t SHIFT_X = 0x0E;  // signed
constexpr uint16_t SHIFT_Y = 0x10;  // signed; negative = render a band from row -shift_y
constexpr uint16_t WIDTH = 0x12;
constexpr uint16_t HEIGHT = 0x14;
constexpr uint16_t ROTATION = 0x16;
constexpr uint16_t CLIENT_WORD_18 = 0x18;   // never read by the service
constexpr uint16_t HOLLOW = 0x1A;           // nonzero: hollow glyph with a shadow; cleared
                                            // after every glyph request
constexpr uint16_t THICKNESS = 0x1C;        // shadow thickness, at most 7
constexpr uint16_t SPARE_1E = 0x1E;         // set at the start, read by nobody
constexpr uint16_t BOLD = 0x20;             // bold passes
constexpr uint16_t EFFECT_WORD_22 = 0x22;   // never read by the service
constexpr uint16_t SERVICE_WORD_24 = 0x24;  // cleared after every glyph request
constexpr uint16_t FLAGS = 0x26;
constexpr uint16_t MIRROR = 0x28;
constexpr uint16_t STATUS = 0x2A;  // string mode: segment of the text
constexpr uint16_t DRAW_KEY = 0x2C;
constexpr uint16_t ADVANCE = 0x2E;  // string mode: offset of the text
constexpr uint16_t STYLE = 0x30;    // texture with hollow, fill pattern without;
                                    // cleared after every glyph request
constexpr uint16_t SMOOTH = 0x32;
constexpr uint16_t CACHE_REPORT = 0x34;  // reserved; the cache's outcome when asked (below)
constexpr uint16_t CALLER_SP = 0x36;
constexpr uint16_t CALLER_SS = 0x38;
constexpr uint16_t SERVICE_SP = 0x3A;
constexpr uint16_t SERVICE_SS = 0x3C;
constexpr uint16_t SERVICE_BP = 0x3E;
constexpr uint16_t SERVICE_DS = 0x40;
constexpr uint16_t ENTRY_OFFSET = 0x42;
constexpr uint16_t ENTRY_SEGMENT = 0x44;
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

  pc::FarPtr out_bitmap() const { return {get(field::OUT_SEGMENT), get(field::OUT_OFFSET)}; }
  pc::FarPtr entry() const { return {get(field::ENTRY_SEGMENT), get(field::ENTRY_OFFSET)}; }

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

}  // namespace fontproto
