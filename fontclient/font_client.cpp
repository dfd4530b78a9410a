#include "fontclient/font_client.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "fontclient/glyph_effects.h"
#include "pc/dos/dos.h"

namespace fontclient {

using fontproto::FontRequestBlock;
namespace field = fontproto::field;

FontClient::FontClient(pc::Process& client, uint16_t row_bytes, uint16_t rows)
    : machine_(client.machine()), client_(client), row_bytes_(row_bytes), rows_(rows) {
  pc::Dos& dos = machine_.dos();
  block_ = pc::FarPtr{dos.allocate(8).segment, 0x10};
  uint32_t bitmap_bytes = uint32_t{row_bytes} * rows;
  bitmap_ = pc::FarPtr{dos.allocate(static_cast<uint16_t>((bitmap_bytes + 15) / 16)).segment, 0};
  machine_.memory().fill(block_, 0, fontproto::FONT_REQUEST_BLOCK_SIZE);
  machine_.memory().fill(bitmap_, 0, bitmap_bytes);
  FontRequestBlock b = block();
  b.set(field::OUT_OFFSET, bitmap_.offset);
  b.set(field::OUT_SEGMENT, bitmap_.segment);
  b.set(field::OUT_ROW_BYTES, row_bytes);
  b.set(field::OUT_ROWS, rows);
  b.set(field::ENTRY_OFFSET, 0);
  b.set(field::ENTRY_SEGMENT, 0);
}

std::string FontClient::block_digits() const {
  char digits[9];
  std::snprintf(digits, sizeof digits, "%04x%04x", block_.segment, block_.offset);
  return digits;
}

bool FontClient::start() {
  const std::string& path = client_.program_path();
  // Without a backslash or colon the search gives npos, and npos + 1 wraps to 0, so dir stays
  // empty and the bare file name is used.
  std::string dir = path.substr(0, path.find_last_of("\\:") + 1);
  machine_.exec(dir + "QIVOFONT.EXE", block_digits());
  return !block().entry().is_null();
}

void FontClient::call(uint16_t request) {
  block().set(field::REQUEST, request);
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
  b.set(field::CHAR_CODE, char_code);
  b.set(field::TYPEFACE, typeface);
  b.set(field::WIDTH, width);
  b.set(field::HEIGHT, height);
  b.set(field::DRAW_KEY, fontproto::DRAW_KEY_VALUE);
  call(fontproto::REQ_GLYPH);
}

namespace {

constexpr char DEFAULT_PROGRAM_DIR[] = "C:\\QIVO\\";

struct TrailRange {
  uint8_t lead, first, last;
};
// Dashes, brackets, arrows and the like keep their direction when the text
// is turned.
constexpr TrailRange UNTURNED_SYMBOLS[] = {
    {0xA1, 0xAA, 0xAD}, {0xA1, 0xB2, 0xBF}, {0xA1, 0xFA, 0xFD}, {0xA3, 0xA8, 0xA9},
    {0xA3, 0xBC, 0xBE}, {0xA3, 0xDB, 0xDD}, {0xA3, 0xFB, 0xFE},
};

constexpr uint8_t TABLE_LINE_LEAD = 0xA9;

}  // namespace

std::string font_service_path(std::string_view program_path) {
  // Only a backslash counts, so `C:EDIT.EXE` gets the default directory, whereas start() would
  // keep `C:`.
  std::size_t slash = program_path.find_last_of('\\');
  std::string dir = slash == std::string_view::npos
                        ? std::string(DEFAULT_PROGRAM_DIR)
                        : std::string(program_path.substr(0, slash + 1));
  return dir + "QIVOFONT.EXE";
}

std::string far_address_digits(uint16_t segment, uint16_t offset) {
  char digits[9];
  std::snprintf(digits, sizeof digits, "%04x%04x", segment, offset);
  return digits;
}

// Both ends of a range belong to it: 0xA1AB lies in 0xAA to 0xAD under lead 0xA1 and gives false,
// while 0xB7A8 matches no range and gives true.
bool may_rotate(uint16_t char_code) {
  uint8_t hi = static_cast<uint8_t>(char_code >> 8);
  uint8_t lo = static_cast<uint8_t>(char_code & 0xFF);
  if (hi == 0) return false;
  for (const TrailRange& r : UNTURNED_SYMBOLS)
    if (hi == r.lead && lo >= r.first && lo <= r.last) return false;
  return true;
}

int FontClient::start_font_service(const ClientProfile& profile) {
  profile_ = profile;
  FontRequestBlock b = block();
  machine_.memory().fill(block_, 0, fontproto::FONT_REQUEST_PROPER_SIZE);
  b.set(field::REQUEST, fontproto::REQ_INIT);
  b.set(field::CHAR_CODE, CLIENT_FIRST_CHAR);
  b.set(field::TYPEFACE, profile.typeface);
  b.set(field::OUT_OFFSET, bitmap_.offset);
  b.set(field::OUT_SEGMENT, bitmap_.segment);
  b.set(field::OUT_ROW_BYTES, row_bytes_);
  b.set(field::OUT_ROWS, std::min(profile.out_rows, rows_));
  b.set(field::WIDTH, profile.width);
  b.set(field::HEIGHT, profile.height);
  b.set(field::HOLLOW, profile.hollow);
  b.set(field::THICKNESS, profile.thickness);
  b.set(field::SPARE_1E, profile.spare_1e);
  b.set(field::FLAGS, CLIENT_FLAGS);
  b.set(field::STYLE, profile.style);
  b.set(field::SMOOTH, profile.smooth);
  b.set(field::ENTRY_OFFSET, 0);
  b.set(field::ENTRY_SEGMENT, 0);
  // The child's exit code says nothing: a service that signed on has
  // written its entry into the block.
  machine_.exec(font_service_path(client_.program_path()),
                far_address_digits(block_.segment, block_.offset));
  if (b.entry().is_null()) return -1;
  b.set(field::REQUEST, fontproto::REQ_INIT);
  int16_t kind = 0;
  if (request_glyph(kind) != 0) return -1;
  b.set(field::REQUEST, fontproto::REQ_GLYPH);
  return 0;
}

void FontClient::release_font_service() {
  block().set(field::REQUEST, fontproto::REQ_CLOSE);
  int16_t kind = 0;
  request_glyph(kind);
}

int16_t FontClient::request_glyph(int16_t& kind) {
  FontRequestBlock b = block();
  int width = b.get(field::WIDTH);
  int height = b.get(field::HEIGHT);
  uint16_t char_code = b.get(field::CHAR_CODE);
  uint8_t hi = static_cast<uint8_t>(char_code >> 8);
  bool half_width = hi == 0;
  FontRequestBlock::Proper saved = b.save_proper();
  auto saved_word = [&](uint16_t offset) {
    return static_cast<uint16_t>(saved[offset] | saved[offset + 1u] << 8);
  };
  b.set(field::SHIFT_X, 0);
  b.set(field::SHIFT_Y, 0);
  b.set(field::HOLLOW, 0);
  b.set(field::BOLD, 0);
  b.set(field::STYLE, 0);
  b.set(field::DRAW_KEY, fontproto::DRAW_KEY_VALUE);
  if (!profile_.applies_effects) kind = KIND_BITMAP;

  if (!may_rotate(char_code)) b.set(field::ROTATION, 0);
  int thickness = std::min<int>(saved_word(field::THICKNESS), MAX_SHADOW_THICKNESS);
  if (hi == TABLE_LINE_LEAD) thickness = 0;
  bool hollow = saved_word(field::HOLLOW) != 0;
  if (hollow) {
    if (width < 24 || height < 24) thickness = 0;
    width -= thickness;
    height -= thickness;
    if (half_width) width -= thickness;
    b.set(field::WIDTH, static_cast<uint16_t>(width));
    b.set(field::HEIGHT, static_cast<uint16_t>(height));
  }

  pc::Regs regs = machine_.cpu_context();
  uint16_t arguments[] = {block_.segment, block_.offset};
  machine_.far_call(b.entry(), regs, arguments);

  int16_t result = 0;
  if (saved_word(field::REQUEST) != fontproto::REQ_GLYPH) {
    result = static_cast<int16_t>(b.get(field::STATUS));
    if (profile_.applies_effects) kind = KIND_NOT_A_GLYPH;
  } else {
    int service_width = b.get(field::WIDTH);
    uint16_t flags = b.get(field::FLAGS);
    bool bitmap = (flags & (KIND_VECTOR_DATA | KIND_CURVE_DATA)) == 0;
    if (half_width) {
      int advance = b.get(field::ADVANCE);
      int half = advance != 0 ? advance : (service_width + 1) / 2;
      // Mirrored left to right in the service's box, the glyph lies at its
      // right end: moved to the left edge it is placed and hollowed by its
      // own width, as the unmirrored one is.
      if (bitmap && saved_word(field::MIRROR) == 1 && half < service_width)
        move_left(service_width - half, b.get(field::HEIGHT));
      // A service that reports no width leaves nothing to scale by.
      width = service_width == 0
                  ? 0
                  : static_cast<int>(static_cast<int32_t>(width) * half / service_width);
    }
    if (!bitmap) {
      kind = static_cast<int16_t>(flags & KIND_MASK);
    } else {
      kind = KIND_BITMAP;
      if (profile_.applies_effects)
        apply_effects(width, height, hi, thickness, saved_word(field::BOLD),
                      saved_word(field::STYLE), hollow);
    }
    result = static_cast<int16_t>(width);
  }
  b.restore_proper(saved);
  return result;
}

void FontClient::apply_effects(int& width, int& height, uint8_t hi, int thickness, int bold,
                               int style, bool hollow) {
  // The block's out_rows may exceed the reservation, so rows_ keeps the copy inside the bitmap.
  uint16_t rows = std::min(b_rows(), rows_);
  std::vector<uint8_t> copy(static_cast<std::size_t>(row_bytes_) * rows);
  machine_.memory().read(bitmap_, copy);
  GlyphBuffer buffer{copy, row_bytes_};
  // Bold runs first so that hollowing sees the thickened strokes; table line characters get bold
  // alone.
  for (int pass = 1; pass <= bold; ++pass) bold_pass(buffer, width, height, pass);
  if (hi != TABLE_LINE_LEAD) {
    if (hollow) {
      hollow_with_shadow(buffer, width, height, thickness, style);
      width += thickness;
      height += thickness;
    } else if (style != 0) {
      fill_pattern(buffer, width, height, style);
    }
  }
  machine_.memory().write(bitmap_, copy);
}

void FontClient::move_left(int pixels, int rows) {
  rows = std::min<int>(rows, std::min(b_rows(), rows_));
  std::vector<uint8_t> row(row_bytes_);
  for (int y = 0; y < rows; ++y) {
    pc::FarPtr at = bitmap_ + static_cast<int>(y * row_bytes_);
    machine_.memory().read(at, row);
    std::vector<uint8_t> moved(row_bytes_, 0);
    for (int x = pixels; x < 8 * row_bytes_; ++x)
      if ((row[static_cast<std::size_t>(x / 8)] >> (7 - x % 8)) & 1)
        moved[static_cast<std::size_t>((x - pixels) / 8)] |=
            static_cast<uint8_t>(0x80 >> ((x - pixels) % 8));
    machine_.memory().write(at, moved);
  }
}

uint16_t FontClient::b_rows() {
  return block().get(field::OUT_ROWS);
}

}  // namespace fontclient
