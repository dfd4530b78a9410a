#include "fontclient/font_client.h"

#include <cstdio>

#include "pc/dos/dos.h"

namespace fontclient {

using font::FontRequestBlock;
namespace field = font::field;

FontClient::FontClient(pc::Process& client, uint16_t row_bytes, uint16_t rows)
    : machine_(client.machine()), client_(client) {
  pc::Dos& dos = machine_.dos();
  block_ = pc::FarPtr{dos.allocate(8).segment, 0x10};
  uint32_t bitmap_bytes = uint32_t{row_bytes} * rows;
  bitmap_ = pc::FarPtr{dos.allocate(static_cast<uint16_t>((bitmap_bytes + 15) / 16)).segment, 0};
  machine_.memory().fill(block_, 0, font::FONT_REQUEST_BLOCK_SIZE);
  machine_.memory().fill(bitmap_, 0, bitmap_bytes);
  FontRequestBlock b = block();
  b.set(field::out_offset, bitmap_.offset);
  b.set(field::out_segment, bitmap_.segment);
  b.set(field::out_row_bytes, row_bytes);
  b.set(field::out_rows, rows);
  b.set(field::entry_offset, 0);
  b.set(field::entry_segment, 0);
}

std::string FontClient::block_digits() const {
  char digits[9];
  std::snprintf(digits, sizeof digits, "%04x%04x", block_.segment, block_.offset);
  return digits;
}

bool FontClient::start() {
  const std::string& path = client_.program_path();
  std::string dir = path.substr(0, path.find_last_of("\\:") + 1);
  machine_.exec(dir + "QIVOFONT.EXE", block_digits());
  return !block().entry().is_null();
}

void FontClient::call(uint16_t request) {
  block().set(field::request, request);
  pc::Regs regs = machine_.cpu_context();
  regs.ax = 0x1111;
  regs.bx = 0x2222;
  regs.si = 0x3333;
  regs.bp = 0x4444;
  before_ = regs;
  uint16_t arguments[] = {block_.segment, block_.offset};
  machine_.far_call(block().entry(), regs, arguments);
  after_ = regs;
}

void FontClient::request_glyph(uint16_t char_code, uint16_t typeface, uint16_t width,
                               uint16_t height) {
  FontRequestBlock b = block();
  b.set(field::char_code, char_code);
  b.set(field::typeface, typeface);
  b.set(field::width, width);
  b.set(field::height, height);
  b.set(field::draw_key, font::DRAW_KEY_VALUE);
  call(font::REQ_GLYPH);
}

}  // namespace fontclient
