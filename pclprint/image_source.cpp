/*
 * Delivers the rows of an image file as packed dots, one row for each call. open_image_source
 * chooses the reader: a name containing .PCX goes to open_pcx_source, other names get a RawSource,
 * set up from the escape's numbers and, for layouts 1 to 4, from a width read out of the file.
 * next_row then reads the plane rows in file order, ORs them together and packs byte-per-pixel
 * data into bits. A RawSource relies on the stream's position, so the stream must outlive it and
 * must not be moved between rows.
 */
#include "pclprint/image_source.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "pc/dos/stream.h"

namespace qivopcl {
namespace {

constexpr int FLAG_FOUR_PLANES = 0x04;
constexpr int FLAG_BYTE_PIXELS = 0x08;

// Little-endian. A failed seek or a short read gives 0, which leads to a row length of 0 and so to
// a refusal by the range check in open_image_source.
uint16_t read_word(pc::Stream& file, long at) {
  uint8_t b[2] = {};
  if (file.seek(at, pc::SeekFrom::start) != 0 || file.read(b, 2) != 2) return 0;
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint8_t pixel_mask(const ImageParams& p) {
  const int mask = (p.numbers[4] >> 8) & 0xFF;
  return static_cast<uint8_t>(mask == 0 ? 0xFF : mask);
}

// Rows of a fixed length straight from the file.
class RawSource : public ImageSource {
 public:
  // Rows of `stored` bytes in the file, of which the first `length` count;
  // with `planes` 4 each row is four such plane rows, ORed by the mask.
  RawSource(pc::Stream& file, long start, int stored, int length, int planes, bool byte_pixels,
            uint8_t mask)
      : file_(file),
        stored_(stored),
        length_(length),
        planes_(planes),
        byte_pixels_(byte_pixels),
        mask_(mask) {
    file_.seek(start, pc::SeekFrom::start);
  }
  int row_bytes() const override { return byte_pixels_ ? (length_ + 7) / 8 : length_; }
  bool next_row(std::vector<uint8_t>& row) override {
    if (!read_planes()) return false;
    if (!byte_pixels_) {
      row = raw_;
      return true;
    }
    row.assign(static_cast<size_t>(row_bytes()), 0);
    for (size_t i = 0; i < raw_.size(); ++i) {
      // A pixel is set when one of its masked bits is on; pixel 10 lands in byte 1 as 0x20.
      if (raw_[i] & mask_) row[i / 8] = static_cast<uint8_t>(row[i / 8] | (0x80 >> (i % 8)));
    }
    return true;
  }

 private:
  bool read_planes() {
    raw_.assign(static_cast<size_t>(length_), 0);
    plane_.resize(static_cast<size_t>(stored_));
    for (int plane = 0; plane < planes_; ++plane) {
      // The whole stored row is read even where only its first part counts, so that the next read
      // begins at the next row. A short read drops the incomplete row.
      if (file_.read(plane_.data(), plane_.size()) != plane_.size()) return false;
      // A plane that is masked out has still been read above, since the planes follow one another
      // in the file. Byte-per-pixel data skips this test because its mask applies to pixel bits in
      // next_row.
      if (planes_ > 1 && !byte_pixels_ && (mask_ & (1 << plane)) == 0) continue;
      for (size_t i = 0; i < raw_.size(); ++i) raw_[i] = static_cast<uint8_t>(raw_[i] | plane_[i]);
    }
    return true;
  }

  pc::Stream& file_;
  int stored_;
  int length_;
  int planes_;
  bool byte_pixels_;
  uint8_t mask_;
  std::vector<uint8_t> raw_;
  std::vector<uint8_t> plane_;
};

bool names_pcx(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper.find(".PCX") != std::string::npos;
}

}  // namespace

std::unique_ptr<ImageSource> open_image_source(pc::Stream& file, std::string_view name,
                                               ImageParams& params) {
  if (names_pcx(name)) return open_pcx_source(file, params);
  const int flags = params.numbers[4];
  const bool byte_pixels = (flags & FLAG_BYTE_PIXELS) != 0;
  const int layout = params.numbers[5];
  const int given_start = params.numbers[6];
  int length = 0;
  int stored = 0;
  long start = 0;
  switch (layout) {
    case 1:
      length = (read_word(file, 0) + 7) / 8;
      start = given_start != 0 ? given_start : 4;
      break;
    case 2: {
      const int value = read_word(file, 30);
      length = byte_pixels ? value : value / 8;
      start = given_start != 0 ? given_start : byte_pixels ? 1712 : 106;
      break;
    }
    case 3:
      // Rows of the low byte plus 2; the last two bytes of each are dropped.
      length = read_word(file, 17) & 0xFF;
      stored = length + 2;
      start = given_start != 0 ? given_start : 16;
      break;
    case 4:
      length = read_word(file, 34) / 8;
      start = given_start != 0 ? given_start : 64;
      break;
    default:
      length = layout;
      start = given_start;
      break;
  }
  if (stored == 0) stored = length;
  if (length < IMAGE_ROW_MIN || length > IMAGE_ROW_MAX) return nullptr;
  // The bytes skipped at the left move the start of the data instead.
  start += params.numbers[1];
  // Cleared so that print_image, which skips this many bytes of each row itself, does not skip
  // them a second time.
  params.numbers[1] = 0;
  const int planes = (flags & FLAG_FOUR_PLANES) != 0 ? 4 : 1;
  // With one byte a pixel the high byte masks pixel bits; with planes, planes.
  const uint8_t mask = byte_pixels || planes > 1 ? pixel_mask(params) : 0xFF;
  return std::make_unique<RawSource>(file, start, stored, length, planes, byte_pixels, mask);
}

// Bit i goes to bits 2i and 2i + 1, so the byte 0x81 becomes 0xC0 0x03.
std::vector<uint8_t> double_row_bits(const std::vector<uint8_t>& row) {
  std::vector<uint8_t> out(row.size() * 2, 0);
  for (size_t i = 0; i < row.size() * 8; ++i) {
    if (row[i / 8] & (0x80 >> (i % 8))) {
      for (size_t k = 2 * i; k < 2 * i + 2; ++k) {
        out[k / 8] = static_cast<uint8_t>(out[k / 8] | (0x80 >> (k % 8)));
      }
    }
  }
  return out;
}

}  // namespace qivopcl
