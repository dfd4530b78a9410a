// The far-call side of a font service client (the editor, QIVOFD, QIVOZZ):
// it keeps a request block and a glyph bitmap in the client's own memory,
// starts QIVOFONT.EXE from the program directory with the block's address
// and calls the service's far entry once per request.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "fontproto/font_request.h"
#include "pc/machine/machine.h"
#include "pc/machine/program.h"

namespace fontclient {

// What a client puts into its block before it starts the service (the
// effect words are `fontproto::field::HOLLOW` to `STYLE`), and
// whether its request routine applies the glyph effects.
struct ClientProfile {
  uint16_t typeface = 0;
  uint16_t out_rows = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  uint16_t hollow = 0;
  uint16_t thickness = 0;
  uint16_t spare_1e = 0;
  uint16_t style = 0;
  uint16_t smooth = 0;
  bool applies_effects = false;
};

// The font search: a 630 x 480 Kai glyph, hollow with shadow 4 and texture 4.
inline constexpr ClientProfile QIVOFD_PROFILE{2, 643, 630, 480, 1, 4, 4, 4, 1, true};
// The character maker: plain 16 x 16 Song glyphs.
inline constexpr ClientProfile QIVOZZ_PROFILE{0, 497, 16, 16, 0, 1, 1, 0, 2, false};

inline constexpr uint16_t CLIENT_ROW_BYTES = 80;
inline constexpr uint16_t CLIENT_FIRST_CHAR = 0xB7A8;
inline constexpr uint16_t CLIENT_FLAGS = 1;

// The service's program file for a client started as `program_path`: its
// directory up to the last backslash, or C:\QIVO\ when it has none.
std::string font_service_path(std::string_view program_path);
// The eight lowercase digits of a far address, segment first.
std::string far_address_digits(uint16_t segment, uint16_t offset);
// Whether the service may turn this character: never a single-byte one, nor
// the GB2312 dashes, brackets and arrows that read the same either way.
bool may_rotate(uint16_t char_code);

// What request_glyph says about the buffer beside its width.
constexpr int16_t KIND_BITMAP = 0;
constexpr int16_t KIND_NOT_A_GLYPH = -1;
constexpr uint16_t KIND_MASK = 0x33FF;
constexpr uint16_t KIND_VECTOR_DATA = 0x100;
constexpr uint16_t KIND_CURVE_DATA = 0x200;

class FontClient {
 public:
  // Reserves the block and a bitmap of row_bytes x rows in the client's
  // memory and fills in the request fields with entry 0.
  explicit FontClient(pc::Process& client, uint16_t row_bytes = 80, uint16_t rows = 160);

  // Starts the service; false when it did not sign on (entry still 0).
  bool start();
  // The eight digits of the block's address, as the client passes them.
  std::string block_digits() const;

  fontproto::FontRequestBlock block() {
    return fontproto::FontRequestBlock(machine_.memory(), block_);
  }
  pc::FarPtr bitmap() const { return bitmap_; }

  // One far call of the entry with the request code as it stands.
  void call(uint16_t request);
  // A glyph request with the draw key set, as a client sends it.
  void request_glyph(uint16_t char_code, uint16_t typeface, uint16_t width, uint16_t height);

  // --- the client's request routine, as the suite's programs use it ---
  // Fills the block as `profile` says, starts the service from the
  // program's own directory and sends the init request: 0 when the service
  // is usable, -1 otherwise. Afterwards `request` is 8.
  int start_font_service(const ClientProfile& profile);
  // Sends the request as the block holds it and gives the width of what is
  // in the buffer (or, for a request other than a glyph, the status);
  // `kind` tells a bitmap (0) from outline data, or -1 for no glyph. Bytes
  // 0x00 to 0x33 of the block read the same afterwards.
  int16_t request_glyph(int16_t& kind);
  // The close request; no request may follow.
  void release_font_service();

  // The registers as they were before and after the last call.
  const pc::Regs& regs_before() const { return before_; }
  const pc::Regs& regs_after() const { return after_; }

 private:
  void apply_effects(int& width, int& height, uint8_t hi, int thickness, int bold, int style,
                     bool hollow);
  uint16_t b_rows();
  void move_left(int pixels, int rows);

  pc::Machine& machine_;
  pc::Process& client_;
  pc::FarPtr block_{};
  pc::FarPtr bitmap_{};
  pc::Regs before_{}, after_{};
  uint16_t row_bytes_ = 0;
  uint16_t rows_ = 0;
  ClientProfile profile_{};
};

}  // namespace fontclient
