// Every outline reader on a damaged library, then the curve interpreter on
// what it decoded, components included: a missing or partial glyph, never a
// read or write outside the work areas.
//
// The input's first bytes choose the reader, the opener's flags, the
// typeface and the glyph; the rest, repeated, is the library's content (and
// QIVOFONT.DAT's) up to a chosen length, so that the readers' far offsets
// (several megabytes in) see fuzzed bytes too.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "font/detail/library_file.h"
#include "font/detail/outline_draw.h"
#include "font/outline/contours.h"
#include "font/outline/outline_kinds.h"

namespace {

constexpr std::size_t PARAMETERS = 8;
constexpr int BOX_SIDE = 96;

class RepeatingFile : public font::FontFile {
 public:
  RepeatingFile(std::span<const uint8_t> pattern, uint32_t length)
      : pattern_(pattern), length_(length) {}
  std::size_t read_at(uint32_t offset, std::span<uint8_t> buffer) override {
    if (pattern_.empty() || offset >= length_) return 0;
    std::size_t n = std::min<std::size_t>(buffer.size(), length_ - offset);
    for (std::size_t i = 0; i < n; ++i) buffer[i] = pattern_[(offset + i) % pattern_.size()];
    return n;
  }
  uint32_t length() override { return length_; }

 private:
  std::span<const uint8_t> pattern_;
  uint32_t length_;
};

const font::OutlineReader& reader_of(uint8_t choice) {
  switch (choice % 7) {
    case 0:
      return font::vector_reader();
    case 1:
      return font::ucdos_curve_reader();
    case 2:
      return font::wps_curve_reader();
    case 3:
      return font::wps_nt_curve_reader();
    case 4:
      return font::single_byte_reader();
    case 5:
      return font::row_ad_reader();
    default:
      return font::table_line_reader();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < PARAMETERS) return 0;
  static const auto work = std::make_unique<font::OutlineWork>();
  const font::OutlineReader& reader = reader_of(data[0]);
  font::OutlineLibraryFile open;
  open.three_byte_index = data[1] & 1;
  open.king = data[1] & 2;
  open.wps_nt = data[1] & 4;
  for (std::size_t i = 0; i < 4; ++i)
    open.king_wraps[i] = static_cast<uint16_t>(data[2] << 8 | data[3]) * static_cast<uint16_t>(i);
  font::OutlineRequest request;
  request.typeface = data[4] % font::OUTLINE_TYPEFACES;
  request.char_code = static_cast<uint16_t>(data[5] << 8 | data[6]);
  request.glyph_index = (data[5] << 8 | data[6]) % 8000;
  uint32_t length = static_cast<uint32_t>(data[7]) << 15;
  RepeatingFile file(std::span(data + PARAMETERS, size - PARAMETERS), length);
  font::CurveStyle style{168 + data[7] % 64, data[1] & 8 ? 'X' : 'N'};
  font::OutlineSource source{file, &file, open, style, *work};
  font::OutlineData decoded;
  if (reader.read(source, request, decoded) < 0 || decoded.vector) return 0;
  font::OutlineBox box{BOX_SIDE, BOX_SIDE, 0, 0};
  font::OutlineLayout layout = reader.lay_out(request, decoded, box);
  font::interpret_with_retries(work->stream, decoded.stream_bytes, layout.scale, layout.width,
                               BOX_SIDE, decoded.components, work->points);
  return 0;
}
