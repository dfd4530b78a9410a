// The rows of an embedded image, one bit per dot, the most significant bit
// leftmost: PCX files through the suite's PCX line coding, and the raw
// layouts chosen by the sixth number of the image escape.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace pc {
class Stream;
}

namespace qivopcl {

struct ImageParams {
  int numbers[7] = {};
};

inline constexpr int IMAGE_ROW_MIN = 6;
inline constexpr int IMAGE_ROW_MAX = 18000;

class ImageSource {
 public:
  virtual ~ImageSource() = default;
  // Bytes of one row as delivered (after the planes are combined).
  virtual int row_bytes() const = 0;
  // The next row; false at the end of the data.
  virtual bool next_row(std::vector<uint8_t>& row) = 0;
};

// The source for the file, or nothing when its row length is out of range.
// For the raw layouts the bytes skipped at the left (the second number) move
// the data's start, and the second number is then cleared.
std::unique_ptr<ImageSource> open_image_source(pc::Stream& file, std::string_view name,
                                               ImageParams& params);
// A PCX file: planes and bytes per line from its header, rows through the
// PCX line coding.
std::unique_ptr<ImageSource> open_pcx_source(pc::Stream& file, const ImageParams& params);

// Every bit twice: the row at double width.
std::vector<uint8_t> double_row_bits(const std::vector<uint8_t>& row);

}  // namespace qivopcl
