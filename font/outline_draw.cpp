#include "font/detail/outline_draw.h"

#include <algorithm>
#include <memory>

#include "font/outline/decoders.h"
#include "pc/machine/machine.h"

namespace font {
namespace {

constexpr int RAW_FLAG_VECTOR = 0x100;
constexpr int RAW_FLAG_CURVE = 0x200;
constexpr int UNTRANSFORMED_DATA = 0x20;
constexpr int REPORTED_UNIT = 128;

bool has_odd_vector_frame(int unit) {
  return unit == 111 || unit == 115;
}

// Untransformed curve data go out as the client's construction drawing
// reads them: the unit byte (0 for 256), the number of command bytes, then
// the commands as decoded, cut after the last whole command that fits.
constexpr std::size_t CURVE_HEADER_BYTES = 3;

std::size_t whole_commands(std::span<const uint8_t> stream, std::size_t room) {
  std::size_t end = 0;
  while (end < stream.size()) {
    // A command counts only if its byte and all its arguments fit. With commands of 5 bytes, a
    // room of 10 takes two and a room of 9 takes one.
    std::size_t next = end + 1 + static_cast<std::size_t>(curve_command_arguments(stream[end]));
    if (next > stream.size() || next > room) break;
    end = next;
  }
  return end;
}

void curve_data_to_bytes(const OutlineWork& work, const OutlineGlyph& glyph,
                         std::span<uint8_t> bytes) {
  std::span<const uint8_t> stream(work.stream.data(),
                                  std::min(glyph.stream_bytes, work.stream.size()));
  std::size_t length = whole_commands(stream, bytes.size() - CURVE_HEADER_BYTES);
  bytes[0] = static_cast<uint8_t>(glyph.unit & 0xFF);
  // The length goes out low byte first: 300 is stored as 44, 1.
  bytes[1] = static_cast<uint8_t>(length & 0xFF);
  bytes[2] = static_cast<uint8_t>(length >> 8);
  std::copy_n(stream.begin(), length, bytes.begin() + CURVE_HEADER_BYTES);
}

// The 3 200 bytes of the raw output: the contour list, or with flags of
// 0x20 and above the glyph's data as decoded.
void copy_raw_output(ServiceState& state, fontproto::FontRequestBlock& block,
                     const OutlineWork& work, const OutlineGlyph& glyph, int hi) {
  std::array<uint8_t, RAW_OUTPUT_BYTES> bytes{};
  auto words_to_bytes = [&](std::span<const uint16_t> words) {
    for (std::size_t i = 0; i < bytes.size() / 2 && i < words.size(); ++i) {
      bytes[2 * i] = static_cast<uint8_t>(words[i] & 0xFF);
      bytes[2 * i + 1] = static_cast<uint8_t>(words[i] >> 8);
    }
  };
  if (hi < UNTRANSFORMED_DATA)
    words_to_bytes(work.points);
  else if (glyph.vector)
    words_to_bytes(work.vector_list);
  else
    curve_data_to_bytes(work, glyph, bytes);
  state.machine->memory().write(block.out_bitmap(), bytes);
}

OutlinePlacement placement_of(const fontproto::FontRequestBlock& block, int y_base) {
  OutlinePlacement p;
  p.width = block.get(fontproto::field::WIDTH);
  p.height = block.get(fontproto::field::HEIGHT);
  p.rotation = block.get(fontproto::field::ROTATION);
  p.mirror = block.get(fontproto::field::MIRROR);
  p.shift_x = block.get_signed(fontproto::field::SHIFT_X);
  p.y_base = y_base;
  return p;
}

}  // namespace

OutlineWork& outline_work(ServiceState& state) {
  if (!state.outline_work) state.outline_work = std::make_shared<OutlineWork>();
  return *state.outline_work;
}

FillChoice choose_fill_method(const FontSettings& settings, bool vector, char overlap) {
  FillChoice choice;
  if (vector) {
    choice.method =
        settings.vector_fill == FILL_AUTOMATIC ? FILL_CLOSED_FLOW : settings.vector_fill;
    return choice;
  }
  choice.method =
      settings.curve_fill == FILL_AUTOMATIC ? FILL_SINGLE_SCAN_OUTLINE : settings.curve_fill;
  // Overlap X or Y replaces even a method chosen in the settings, unless that method is
  // FILL_CLOSED_FLOW or above.
  if (choice.method < FILL_CLOSED_FLOW && (overlap == 'X' || overlap == 'Y'))
    choice.method = FILL_DOUBLE_SCAN;
  choice.reverse_scans = overlap == 'Y';
  return choice;
}

int fill_outline(ServiceState& state, fontproto::FontRequestBlock& block,
                 const OutlineGlyph& glyph) {
  OutlineWork& work = outline_work(state);
  uint16_t flags = block.get(fontproto::field::FLAGS);
  int hi = flags >> 8;
  int shift_y = block.get_signed(fontproto::field::SHIFT_Y);
  int y_base = glyph.y_base + std::max(shift_y, 0);
  OutlinePlacement placement = placement_of(block, y_base);

  FillChoice choice = choose_fill_method(state.settings, glyph.vector, glyph.overlap);
  if (glyph.vector) {
    int unit = glyph.unit;
    if (hi < UNTRANSFORMED_DATA)
      transform_vector_points(work.vector_list, glyph.unit, placement, work.points);
    else if (has_odd_vector_frame(unit))
      unit = REPORTED_UNIT;
    if (hi != 0)
      block.set(fontproto::field::FLAGS,
                static_cast<uint16_t>(hi << 8 | RAW_FLAG_VECTOR | (unit & 0xFF)));
  } else {
    if (hi < UNTRANSFORMED_DATA) transform_curve_points(work.points, placement);
    if (hi != 0)
      block.set(fontproto::field::FLAGS, static_cast<uint16_t>(hi << 8 | RAW_FLAG_CURVE));
  }

  int band_first = 0;
  int rows = block.get(fontproto::field::HEIGHT);
  if (shift_y < 0) {
    band_first = -shift_y;
    rows = block.get(fontproto::field::OUT_ROWS);
    if (choice.method < FILL_CLOSED_FLOW) choice.method = FILL_CLOSED_FLOW;
  } else {
    block.set(fontproto::field::SHIFT_Y, 0);
  }
  if (block.get(fontproto::field::DRAW_KEY) != fontproto::DRAW_KEY_VALUE) return 0;
  if (hi != 0) {
    copy_raw_output(state, block, work, glyph, hi);
    return 0;
  }

  // The band never reaches past the client's bitmap.
  int stride = block.get(fontproto::field::OUT_ROW_BYTES);
  if (stride == 0) return 0;
  rows = std::min<int>(rows, block.get(fontproto::field::OUT_ROWS));
  rows = std::min<int>(rows, static_cast<int>(FILL_BAND_BYTES) / stride);
  if (rows <= 0) return 0;
  std::size_t bytes = static_cast<std::size_t>(rows) * static_cast<std::size_t>(stride);
  pc::Memory& memory = state.machine->memory();
  std::span<uint8_t> band(work.band.data(), bytes);
  memory.read(block.out_bitmap(), band);
  BitPlane output{work.band.data(), stride, rows};
  BitPlane walls{work.walls.data(), stride, rows};
  FillPlan plan{choice.method, choice.reverse_scans, band_first};
  int result = fill_contours(work.points, plan, output, walls, work.stack);
  if (result < 0) return result;
  if (block.get(fontproto::field::MIRROR) != 0)
    flip_rows(output, (block.get(fontproto::field::WIDTH) + 7) / 8);
  memory.write(block.out_bitmap(), band);
  return 0;
}

}  // namespace font
