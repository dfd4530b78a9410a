// Tool 8: a black-and-white PCX turned a quarter turn left or right, in
// place of the source. The image never has to fit in memory: the source is
// read once per vertical strip of 128 pixels, and each strip becomes 128 rows
// of the result in the one strip buffer.
//
//   QIVOLT 8 [source [direction]]
#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "common/textline.h"
#include "formats/pcx.h"
#include "pc/bios/bios.h"
#include "pc/dos/console.h"
#include "pc/dos/dos.h"
#include "pc/dos/stream.h"
#include "pc/machine/machine.h"
#include "toolbox/detail/qivolt.h"

namespace toolbox {
namespace {

constexpr size_t SOURCE_ARGUMENT = 2;
constexpr size_t DIRECTION_ARGUMENT = 3;
constexpr int KEY_ESC = 27;

constexpr int STRIP_PIXELS = 128;
constexpr int STRIP_BYTES = STRIP_PIXELS / 8;
constexpr int SOURCE_ROWS_MAX = 3264;
constexpr int ROW_BYTES_MAX = SOURCE_ROWS_MAX / 8;                                       // 408
constexpr size_t STRIP_BUFFER_SIZE = static_cast<size_t>(STRIP_PIXELS) * ROW_BYTES_MAX;  // 52224
constexpr int PROGRESS_COLUMN_OFFSET = 38;
constexpr char PROGRESS_MARKS[] = "-\\|/";

// The source read in blocks through its DOS handle, one byte at a time: the
// image is decoded once per strip, and a call into the C-runtime stream per
// byte was most of the time. Every strip seeks first, so what the stream
// has buffered of the header does not matter.
class BlockSource {
 public:
  BlockSource(pc::Dos& dos, uint16_t handle) : dos_(dos), handle_(handle) {}
  int getc() {
    if (position_ == length_ && !refill()) return -1;
    return block_[position_++];
  }
  bool seek(long offset) {
    position_ = length_ = 0;
    return dos_.seek(handle_, static_cast<int32_t>(offset), pc::SeekFrom::start).ok();
  }
  bool failed() const { return failed_; }

 private:
  bool refill() {
    const auto got = dos_.read(handle_, std::span<uint8_t>(block_));
    if (!got.ok()) failed_ = true;
    position_ = 0;
    length_ = got.ok() ? got.value : 0;
    return length_ > 0;
  }
  static constexpr size_t BLOCK_SIZE = 4096;
  pc::Dos& dos_;
  uint16_t handle_;
  std::array<uint8_t, BLOCK_SIZE> block_{};
  size_t position_ = 0;
  size_t length_ = 0;
  bool failed_ = false;
};

bool is_blank(const uint8_t* row, int count) {
  for (int k = 0; k < count; ++k) {
    if (row[k] != 0) return false;
  }
  return true;
}

// ORs the pixels of one source row's slice into the strip: pixel p of the
// slice becomes output row 127 - p (left turn) or p (right turn), source row
// y its bit y of that row, from the left (left turn) or from the low bit of
// each byte (right turn, whose rows are reversed bytewise when written).
void scatter_slice(const uint8_t* slice, int y, bool right, uint8_t* strip) {
  const size_t byte = static_cast<size_t>(y / 8);
  const auto mask = static_cast<uint8_t>(right ? 1 << (y % 8) : 0x80 >> (y % 8));
  for (int k = 0; k < STRIP_BYTES; ++k) {
    unsigned bits = slice[k];
    while (bits != 0) {
      const int b = __builtin_ctz(bits);
      bits &= bits - 1;
      const int p = 8 * k + 7 - b;
      const int row = right ? p : STRIP_PIXELS - 1 - p;
      strip[static_cast<size_t>(row) * ROW_BYTES_MAX + byte] |= mask;
    }
  }
}

// The bytes a source row has: the header's field in the reading its width,
// or else its data, show to be meant.
int line_bytes(const formats::PcxHeaderBytes& header, BlockSource& rows) {
  if (!formats::pcx_line_bytes_need_data(header)) return formats::pcx_line_bytes(header);
  if (!rows.seek(formats::PCX_HEADER_SIZE)) return formats::pcx_bytes_per_line(header);
  return formats::pcx_line_bytes(header, {true, formats::pcx_decoded_size(rows)});
}

}  // namespace

void Qivolt::rotate_pcx() {
  say_line("图象文件(.PCX)转置");
  newline();
  // The extension is the file name's own: with the first '.' anywhere, a
  // name like ..\PIC lost its directory.
  const std::string name = qivo::set_extension(
      ask_file_name("被转换的源文件之文件名 ", SOURCE_ARGUMENT), "PCX", qivo::DotRule::last);
  print(name);
  newline();
  std::unique_ptr<pc::Stream> source = pc::Stream::open(*dos_, name, "rb");
  if (!source) toolbox_exit(EXIT_NO_SOURCE);
  const std::string temporary = qivo::set_extension(name, "P_X", qivo::DotRule::last);
  print(temporary);
  newline();
  std::unique_ptr<pc::Stream> out = pc::Stream::open(*dos_, temporary, "w+b");
  // Without the temporary file nothing can be turned: end before asking.
  if (!out) toolbox_exit(EXIT_BAD_NAME);
  // From here on the temporary file goes again whenever the source stays.
  const auto keep_source = [&](int code) {
    out.reset();
    dos_->remove(temporary);
    toolbox_exit(code);
  };

  int direction = 0;
  if (has_argument(DIRECTION_ARGUMENT)) {
    direction = arguments_[DIRECTION_ARGUMENT].empty() ? 0 : arguments_[DIRECTION_ARGUMENT][0];
  } else {
    say("请选择: L--左转  R--右转");
    direction = keys_->read_key();
    newline();
  }
  if (direction == KEY_ESC || direction == -1) keep_source(EXIT_OK);
  const bool right = direction == 'R' || direction == 'r';

  std::vector<uint8_t> strip(STRIP_BUFFER_SIZE);
  std::array<uint8_t, static_cast<size_t>(formats::pcx_encoded_max(ROW_BYTES_MAX))> coded{};

  formats::PcxHeaderBytes header{};
  const bool header_whole = formats::read_pcx_header(*source, header);
  if (!header_whole || header[formats::PCX_OFFSET_PLANES] != 1) {
    if (!header_whole) keep_source(EXIT_DAMAGED);
    keep_source(EXIT_OK);
  }
  const formats::PcxHeader fields = formats::parse_pcx_header(header);
  // One plane of 8 bits a pixel is a 256-colour image: its bytes taken
  // for dots would make a meaningless picture of the original.
  if (fields.bits_per_pixel != 1) keep_source(EXIT_NOT_MONOCHROME);
  BlockSource rows(*dos_, source->handle());
  const int width = line_bytes(header, rows);
  if (width == 0) keep_source(EXIT_DAMAGED);
  // Rows the header promises; with the placeholder height, as many as there are.
  const long promised = fields.ymax >= fields.ymin ? fields.ymax - fields.ymin + 1L : 0;
  const int last = (width - 1) / STRIP_BYTES * STRIP_BYTES;

  // The progress mark: 38 columns right of the cursor, on the row just printed.
  pc::Bios& bios = process_->machine().bios();
  const bool on_screen = process_->machine().console().screen_taken();
  const pc::CursorPosition cursor = bios.cursor();
  const int mark_x = cursor.x + PROGRESS_COLUMN_OFFSET;
  const int mark_y = cursor.y > 0 ? cursor.y - 1 : 0;
  int progress = 0;

  int g = 0;  // output bytes a row, from the first strip
  long rows_written = 0;
  uint8_t slice[formats::PCX_SLICE_BYTES];
  for (int step = 0; step <= last / STRIP_BYTES; ++step) {
    const int s = right ? step * STRIP_BYTES : last - step * STRIP_BYTES;
    progress = (progress + 1) % 4;
    if (on_screen) {
      bios.set_cursor(mark_x, mark_y);
      print(std::string(1, PROGRESS_MARKS[progress]));
      bios.set_cursor(0, mark_y);
    } else {
      print(std::string(1, PROGRESS_MARKS[progress]) + "\b");
    }

    if (!rows.seek(formats::PCX_HEADER_SIZE)) keep_source(EXIT_DAMAGED);
    std::fill(strip.begin(), strip.end(), 0);
    int y = 0;
    for (; y < SOURCE_ROWS_MAX; ++y) {
      bool started = false;
      if (formats::decode_row_slice(rows, slice, s, width, &started) != formats::PCX_ROW_OK) {
        // A row cut short or overrunning, where the header promises more
        // rows, is damage: turning the rows before it would lose the rest.
        if ((started && y < promised) || rows.failed()) keep_source(EXIT_DAMAGED);
        break;
      }
      scatter_slice(slice, y, right, strip.data());
    }
    if (step == 0) {
      g = (y + 7) / 8;
      if (g == 0) keep_source(EXIT_DAMAGED);
      const formats::PcxHeaderBytes out_header = formats::make_mono_pcx_header(
          formats::PCX_VERSION_ROTATED, static_cast<uint16_t>(g), formats::PCX_PLACEHOLDER_YMAX);
      out->write(out_header.data(), out_header.size());
    }
    for (int r = 0; r < STRIP_PIXELS; ++r) {
      uint8_t* row = strip.data() + static_cast<size_t>(r) * ROW_BYTES_MAX;
      if (rows_written == 0 && is_blank(row, g)) continue;
      if (right) std::reverse(row, row + g);
      const int n = formats::encode_pcx_line(coded.data(), row, g);
      out->write(coded.data(), static_cast<size_t>(n));
      ++rows_written;
    }
    if (out->error()) keep_source(EXIT_WRITE_FAILED);
  }
  source.reset();

  const long ymax = rows_written > 0 ? rows_written - 1 : 0;
  const uint8_t ymax_bytes[2] = {static_cast<uint8_t>(ymax & 0xFF),
                                 static_cast<uint8_t>(ymax >> 8)};
  if (out->seek(formats::PCX_OFFSET_YMAX, pc::SeekFrom::start) != 0 ||
      out->write(ymax_bytes, 2) != 2 || out->close() != 0) {
    keep_source(EXIT_WRITE_FAILED);
  }
  out.reset();
  // The turned image replaces the source in one step (read-only or not):
  // deleting first left no image under the name if the run stopped there.
  if (dos_->rename_over(temporary, name) != 0) keep_source(EXIT_WRITE_FAILED);
  toolbox_exit(EXIT_OK);
}

}  // namespace toolbox
