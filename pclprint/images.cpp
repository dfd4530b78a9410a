// Embedded images as PCL raster graphics: PCX files and the raw layouts
// chosen by the escape's sixth number.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/textline.h"
#include "pc/dos/stream.h"
#include "pc/machine/charset.h"
#include "pclprint/detail/qivopcl.h"
#include "pclprint/image_source.h"

namespace qivopcl {
namespace {

constexpr int ROW_ROOM_BYTES = 560;  // a row may reach this far right, in bytes of 8 dots
constexpr int DOTS_PER_SCREEN_DOT = 100;

// Mirrors the whole row: the byte order and the bits in each byte must both turn, so 0xC0 0x01
// becomes 0x80 0x03.
void reverse_bits_in_row(std::vector<uint8_t>& row) {
  std::reverse(row.begin(), row.end());
  for (uint8_t& b : row) {
    uint8_t r = 0;
    for (int i = 0; i < 8; ++i) r = static_cast<uint8_t>(r | (((b >> i) & 1) << (7 - i)));
    b = r;
  }
}

}  // namespace

void Qivopcl::print_image(const qivo::Escape& escape) {
  qivo::print_str(*dos_, pc::gb("输出图象"));
  qivo::print_str(*dos_, escape.file_name);
  qivo::print_newline(*dos_);
  std::unique_ptr<pc::Stream> file = pc::Stream::open(*dos_, escape.file_name, "rb");
  if (!file) {
    qivo::print_str(*dos_, pc::gb("图象文件"));
    qivo::print_str(*dos_, escape.file_name);
    qivo::print_str(*dos_, pc::gb("没找到!"));
    qivo::print_newline(*dos_);
    return;
  }
  ImageParams p;
  std::copy(std::begin(escape.numbers), std::end(escape.numbers), p.numbers);
  std::unique_ptr<ImageSource> source = open_image_source(*file, escape.file_name, p);
  if (!source) return;

  const int skip_rows = p.numbers[0];
  const int skip_bytes = p.numbers[1];
  const int rows_wanted = p.numbers[2];
  const int bytes_wanted = p.numbers[3];
  const int flags = p.numbers[4];
  const bool invert = (flags & 1) != 0;
  const int doubling = flags & 0xFF;
  const bool doubled = doubling == 2 || doubling == 3;

  const int room = std::max(ROW_ROOM_BYTES - x_ / 8, 0);
  int row_bytes = source->row_bytes() - std::min(skip_bytes, source->row_bytes());
  if (bytes_wanted != 0) row_bytes = std::min(row_bytes, std::abs(bytes_wanted));
  row_bytes = std::min(row_bytes, doubled ? room / 2 : room);
  const bool mirrored = bytes_wanted < 0;
  const int max_rows = 2 * (geometry_.bottom - frame_.top) + 1;

  record_.position(x_, frame_.top);
  record_.esc("*v0T");
  record_.esc("*t", options_.image_dpi, "R");
  record_.esc("*r0F");
  std::vector<uint8_t> row;
  std::vector<uint8_t> out;
  drawing::Raster raster;
  for (int i = 0; i < skip_rows && source->next_row(row); ++i) {
  }
  int printed = 0;
  int taken = 0;
  while ((rows_wanted == 0 || taken < rows_wanted) && printed < max_rows && source->next_row(row)) {
    ++taken;
    out.assign(row.begin() + std::min<size_t>(static_cast<size_t>(skip_bytes), row.size()),
               row.end());
    out.resize(static_cast<size_t>(std::max(row_bytes, 0)), 0);
    if (mirrored) reverse_bits_in_row(out);
    if (invert) {
      for (uint8_t& b : out) b = static_cast<uint8_t>(~b);
    }
    if (doubled) out = double_row_bits(out);
    size_t n = out.size();
    while (n > 0 && out[n - 1] == 0) --n;
    for (int copy = 0; copy < (doubled ? 2 : 1) && printed < max_rows; ++copy) {
      record_.esc("*r1A");
      record_.esc("*b0Y");
      record_.esc("*b0m", static_cast<int>(n), "W");
      record_.put(std::string_view(reinterpret_cast<const char*>(out.data()), n));
      if (pdf_on()) {
        raster.row_bytes = static_cast<int>(out.size());
        raster.width = raster.row_bytes * 8;
        raster.bits.insert(raster.bits.end(), out.begin(), out.end());
      }
      ++printed;
      if (printed % DOTS_PER_SCREEN_DOT == 0) qivo::print_str(*dos_, ".");
    }
  }
  record_.esc("*rB");
  record_.forget_y();
  if (pdf_on() && raster.rows() > 0) drawings_.image(x_, frame_.top, raster, options_.image_dpi);
  qivo::print_newline(*dos_);
  pattern_resend_ = state_.pattern;
}

}  // namespace qivopcl
