// PCX images for QIVOPCL, through the suite's PCX header and line coding.
#include <vector>

#include "formats/pcx.h"
#include "pc/dos/stream.h"
#include "pclprint/image_source.h"

namespace qivopcl {
namespace {

constexpr uint8_t FOUR_PLANES_BIT = 0x04;
constexpr int FOUR_PLANES = 4;

// Borrows the stream, which must outlive it. Rows come strictly in file order, as each call
// decodes on from where the last one stopped.
class PcxSource : public ImageSource {
 public:
  PcxSource(pc::Stream& file, int planes, int bytes_per_line, uint8_t plane_mask)
      : file_(file), planes_(planes), bytes_(bytes_per_line), mask_(plane_mask) {}

  int row_bytes() const override { return bytes_; }

  // The planes of a row ORed into one.
  bool next_row(std::vector<uint8_t>& row) override {
    row.assign(static_cast<size_t>(bytes_), 0);
    line_.resize(static_cast<size_t>(bytes_));
    for (int plane = 0; plane < planes_; ++plane) {
      if (formats::decode_pcx_line(file_, line_.data(), bytes_) == formats::PCX_LINE_SHORT) {
        return false;
      }
      // Skipped only after decoding: a plane the mask leaves out must still be read, or the next
      // plane would be taken from its data.
      if ((mask_ & (1 << plane)) == 0) continue;
      for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(row[i] | line_[i]);
    }
    return true;
  }

 private:
  pc::Stream& file_;
  int planes_;
  int bytes_;
  uint8_t mask_;
  std::vector<uint8_t> line_;
};

}  // namespace

std::unique_ptr<ImageSource> open_pcx_source(pc::Stream& file, const ImageParams& params) {
  formats::PcxHeaderBytes header{};
  if (file.seek(0, pc::SeekFrom::start) != 0 || !formats::read_pcx_header(file, header)) {
    return nullptr;
  }
  const int planes = (header[formats::PCX_OFFSET_PLANES] & FOUR_PLANES_BIT) ? FOUR_PLANES : 1;
  // A standard file of 256 bytes a line or more is told by its width.
  const int bytes_per_line = formats::pcx_line_bytes(header);
  if (bytes_per_line < IMAGE_ROW_MIN || bytes_per_line > IMAGE_ROW_MAX) return nullptr;
  const int mask = (params.numbers[4] >> 8) & 0xFF;
  return std::make_unique<PcxSource>(file, planes, bytes_per_line,
                                     static_cast<uint8_t>(mask == 0 ? 0xFF : mask));
}

}  // namespace qivopcl
