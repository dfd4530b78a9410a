// Every dot-matrix reader on a damaged library, then the placement of what
// it read: a partial or empty glyph, never a read or write outside the
// work area or the destination.
//
// The input's first bytes choose the library, its flags, the character,
// the size and the turn; the rest, repeated, is the library's content up to
// a chosen length, so that the readers' far offsets (several megabytes in)
// see fuzzed bytes too.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "font/detail/library_file.h"
#include "font/detail/placement.h"
#include "font/detail/reader_catalogue.h"

namespace {

constexpr std::size_t PARAMETERS = 12;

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

constexpr int ROTATIONS[] = {0, 90, 180, 270};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < PARAMETERS) return 0;
  int library = data[0] % 48;
  font::DotLibraryFile open;
  // Any record, or none (the library's first): a record that does not
  // serve the library gives no reader.
  const auto drivers = font::dot_drivers();
  const std::size_t pick = data[1] % (drivers.size() + 1);
  open.driver = pick < drivers.size() ? drivers[pick] : nullptr;
  open.layout_213 = (data[1] & 0x10) != 0;
  open.hzk16_variant = data[2] % 3;
  uint16_t code = static_cast<uint16_t>(data[3] << 8 | data[4]);
  int size_class = data[5] % 5;
  int typeface = data[6] % 6;
  uint32_t length = (uint32_t{data[7]} << 16 | uint32_t{data[8]} << 8) % 4000000u;
  int rotation = ROTATIONS[data[9] % 4];
  int mirror = (data[9] >> 2) % 3;
  bool smooth = (data[9] & 0x10) != 0;
  int W = 1 + data[10] % 96;
  int H = 1 + data[11] % 96;

  const font::DotReader* reader = font::dot_reader_for(library, open.driver);
  if (!reader) return 0;
  RepeatingFile file(std::span(data + PARAMETERS, size - PARAMETERS), length);
  font::DotSource source{file, open};
  font::DotReadRequest request{code, typeface, library, size_class};
  std::vector<uint8_t> work(font::WORK_AREA_SIZE);
  // Two reads: the second finds the code table of the first loaded.
  for (int pass = 0; pass < 2; ++pass) {
    std::optional<font::DotGlyph> glyph = reader->read(source, request, work);
    if (!glyph) continue;
    font::SourceBitmap bitmap{work, glyph->row_bytes, glyph->width, glyph->height};
    if (glyph->orientation != font::GlyphOrientation::horizontal)
      std::swap(bitmap.width, bitmap.height);
    font::prepare_source(bitmap, glyph->orientation_code(), rotation, mirror);
    int stride = (W + 7) / 8;
    std::vector<uint8_t> out(static_cast<std::size_t>(stride * H));
    font::DestBitmap dest{out, stride, W, H};
    font::draw_scaled(bitmap, dest, W, H, smooth);
    request.typeface = (typeface + 1) % 6;
  }
  return 0;
}
