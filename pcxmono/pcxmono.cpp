#include "pcxmono/pcxmono.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/textline.h"
#include "formats/pcx.h"
#include "pc/dos/dos.h"
#include "pc/dos/stream.h"
#include "pc/machine/charset.h"
#include "pc/machine/machine.h"

namespace pcxmono {
namespace {

enum ExitCode : int {
  EXIT_DONE = 0,
  EXIT_FILE = 1,           // a file cannot be opened, created or written
  EXIT_NOT_16_COLOUR = 2,  // also an image too large for the output header
  EXIT_DAMAGED = 3,        // no row of the image decodes
  EXIT_USAGE = 9,
};

constexpr const char* USAGE_LINES[] = {
    "本程序用于将16色PCX图象变成8倍单色PCX",
    "用法: PCXMONO 原文件名 新文件名",
};

constexpr int SOURCE_PLANES = 4;
constexpr char WHITE_DOT = '.';

// The output header keeps its bytes per line in 12 bits (the suite's form)
// and its Xmax and Ymax in 16: wider or taller sources cannot be described.
constexpr long OUTPUT_BYTES_PER_LINE_MAX = 0x0FFF;
// 65536 rows give a Ymax of 65535, the largest 16-bit number; at four rows a pixel that is 16384
// source rows.
constexpr long OUTPUT_ROWS_MAX = 0x10000;

// The first character lands in bit 3, so "#.#." gives 8 + 2 = 10. Any character but the white one
// is black, a blank too.
uint8_t dots_of(std::string_view line) {
  uint8_t row = 0;
  // A line shorter than four characters leaves its missing dots white.
  for (int k = 0; k < PATTERN_DOTS; ++k) {
    const bool black = k < static_cast<int>(line.size()) && line[k] != WHITE_DOT;
    if (black) row = static_cast<uint8_t>(row | 0x08 >> k);
  }
  return row;
}

class Converter : public pc::Program {
 public:
  int run(pc::Process& process) override;

 private:
  void read_patterns();
  void open_files(const std::vector<std::string>& arguments);
  void read_source_header();
  int line_bytes(const formats::PcxHeaderBytes& header);
  [[noreturn]] void refuse_damaged();
  void convert_rows();
  void write_row_group(int row_in_pattern);
  void finish();
  [[noreturn]] void fail_writing();
  [[noreturn]] void end(int code);
  void say(std::string_view utf8);
  void print(std::string_view gb2312);

  pc::Process* process_ = nullptr;
  pc::Dos* dos_ = nullptr;
  DotPatterns patterns_{};

  std::string source_name_;
  std::string target_name_;
  std::string work_name_;  // the target while it is written
  std::unique_ptr<pc::Stream> source_;
  // While this is set, end() takes the work file for unfinished and deletes it; finish() resets it
  // to keep the file.
  std::unique_ptr<pc::Stream> work_;

  long width_ = 0;
  long height_ = 0;
  int bytes_per_line_ = 0;
  int output_bytes_ = 0;
  std::array<std::vector<uint8_t>, SOURCE_PLANES> planes_;
  std::vector<uint8_t> colours_;  // of the row being converted
  std::vector<uint8_t> line_;
  std::vector<uint8_t> coded_;
  // Counted from 0 and not reset by run(), so one Converter serves one run.
  long rows_written_ = 0;  // output rows
};

}  // namespace

// Groups belong to colours by position alone: the title is read past, whatever it says. If the
// file ends inside a group, the rows already read stay and the rest are 0.
DotPatterns read_dot_patterns(pc::Stream& file) {
  DotPatterns patterns{};
  char line[qivo::LINE_BUFFER_SIZE];
  for (auto& colour : patterns) {
    if (qivo::read_raw_line(line, file) == qivo::LINE_AT_EOF) break;  // the title
    for (uint8_t& row : colour) {
      if (qivo::read_raw_line(line, file) == qivo::LINE_AT_EOF) return patterns;
      row = dots_of(line);
    }
  }
  return patterns;
}

void register_pcxmono(pc::ProgramRegistry& registry) {
  registry.add(pc::ProgramInfo{
      "PCXMONO.EXE",
      "16-colour PCX images to monochrome ones of 4 x 4 dots a pixel: PCXMONO source target",
      [] { return std::make_unique<Converter>(); },
      "PCXMONO source[.PCX] target[.PCX]\n"
      "  every pixel of a 16-colour image becomes 4 x 4 dots, the patterns of its\n"
      "  colour in PCXMONO.PAD beside the program\n"
      "exit codes: 0 done, 1 a file cannot be opened or written, 2 not 16 colours,\n"
      "  3 no row of the image decodes, 9 usage\n"});
}

namespace {

int Converter::run(pc::Process& process) {
  process_ = &process;
  dos_ = &process.machine().dos();
  // The patterns come before the argument check, so a missing pattern file is reported even when
  // the names are missing too.
  read_patterns();
  const std::vector<std::string> arguments = process.arguments();
  if (arguments.size() < 3) {
    for (const char* text : USAGE_LINES) {
      say(text);
      qivo::print_newline(*dos_);
    }
    end(EXIT_USAGE);
  }
  open_files(arguments);
  read_source_header();
  convert_rows();
  finish();
  return EXIT_DONE;
}

void Converter::read_patterns() {
  const std::string name =
      qivo::set_extension(process_->program_path(), "PAD", qivo::DotRule::last);
  std::unique_ptr<pc::Stream> file = pc::Stream::open(*dos_, name, "rb");
  if (!file) {
    print(name);
    say(" 不存在 ");
    qivo::print_newline(*dos_);
    end(EXIT_DONE);
  }
  patterns_ = read_dot_patterns(*file);
}

void Converter::open_files(const std::vector<std::string>& arguments) {
  source_name_ = qivo::set_extension(arguments[1], "PCX", qivo::DotRule::last);
  target_name_ = qivo::set_extension(arguments[2], "PCX", qivo::DotRule::last);
  source_ = pc::Stream::open(*dos_, source_name_, "rb");
  if (!source_) {
    print(source_name_);
    say("  不存在");
    qivo::print_newline(*dos_);
    end(EXIT_FILE);
  }
  // The image is written beside the target and takes its name when whole, so
  // a failed run never costs an existing target, nor the source itself when
  // both names are one file.
  work_name_ = qivo::set_extension(target_name_, "$$$", qivo::DotRule::last);
  const auto source_path = dos_->truename(source_name_);
  const auto work_path = dos_->truename(work_name_);
  const bool clash = source_path.ok() && work_path.ok() && source_path.value == work_path.value;
  // A directory of the target's name would refuse the image only at the
  // end, after the whole conversion.
  const auto target = dos_->get_attributes(target_name_);
  const bool directory = target.ok() && (target.value & pc::attr::DIRECTORY) != 0;
  if (!clash && !directory) work_ = pc::Stream::open(*dos_, work_name_, "wb");
  if (!work_) {
    print(target_name_);
    say("  不能创建");
    qivo::print_newline(*dos_);
    end(EXIT_FILE);
  }
}

void Converter::read_source_header() {
  formats::PcxHeaderBytes bytes{};
  const bool whole = formats::read_pcx_header(*source_, bytes);
  const formats::PcxHeader header = formats::parse_pcx_header(bytes);
  if (!whole || header.planes != SOURCE_PLANES) {
    source_->close();
    say("文件不是16色图象");
    qivo::print_newline(*dos_);
    end(EXIT_NOT_16_COLOUR);
  }
  // The window need not start at 0: its size is what counts.
  width_ = formats::pcx_width(bytes);
  height_ = formats::pcx_height(bytes);
  bytes_per_line_ = line_bytes(bytes);
  if (width_ == 0 || bytes_per_line_ == 0) refuse_damaged();
  const long output_bytes = (width_ + 1) / 2;
  if (output_bytes > OUTPUT_BYTES_PER_LINE_MAX) {
    source_->close();
    say("图象太宽,不能转换");
    qivo::print_newline(*dos_);
    end(EXIT_NOT_16_COLOUR);
  }
  output_bytes_ = static_cast<int>(output_bytes);
  if (height_ * PATTERN_ROWS > OUTPUT_ROWS_MAX) height_ = OUTPUT_ROWS_MAX / PATTERN_ROWS;

  // Pixels the plane lines do not reach read as colour 0.
  const size_t plane_bytes = std::max<size_t>(bytes_per_line_, (width_ + 7) / 8);
  for (auto& plane : planes_) plane.assign(plane_bytes, 0);
  colours_.assign(static_cast<size_t>(width_) + 1, 0);
  line_.assign(static_cast<size_t>(output_bytes_), 0);
  coded_.assign(static_cast<size_t>(formats::pcx_encoded_max(output_bytes_)), 0);

  // The true height is written at the end, when it is known.
  const formats::PcxHeaderBytes out = formats::make_mono_pcx_header(
      formats::PCX_VERSION_MONO, static_cast<uint16_t>(output_bytes_), 0);
  if (work_->write(out.data(), out.size()) != out.size()) fail_writing();
  source_->seek(formats::PCX_HEADER_SIZE, pc::SeekFrom::start);
}

int Converter::line_bytes(const formats::PcxHeaderBytes& header) {
  if (!formats::pcx_line_bytes_need_data(header)) return formats::pcx_line_bytes(header);
  source_->seek(formats::PCX_HEADER_SIZE, pc::SeekFrom::start);
  const formats::PcxDataSize data{true, formats::pcx_decoded_size(*source_)};
  return formats::pcx_line_bytes(header, data);
}

void Converter::refuse_damaged() {
  source_->close();
  say("图象文件不完整");
  qivo::print_newline(*dos_);
  end(EXIT_DAMAGED);
}

void Converter::convert_rows() {
  for (long y = 0; y < height_; ++y) {
    for (auto& plane : planes_) {
      // A line that fails to decode ends the conversion without an error. Nothing of that row has
      // been written yet, so the output keeps whole pixel rows only.
      if (formats::decode_pcx_line(*source_, plane.data(), bytes_per_line_) != 0) return;
    }
    for (long x = 0; x < width_; ++x) {
      const size_t byte = static_cast<size_t>(x / 8);
      const int bit = 7 - static_cast<int>(x % 8);
      int colour = 0;
      // Plane p supplies bit p of the colour: a pixel set in planes 0 and 2 alone is colour 5.
      for (int p = 0; p < SOURCE_PLANES; ++p) colour |= ((planes_[p][byte] >> bit) & 1) << p;
      colours_[static_cast<size_t>(x)] = static_cast<uint8_t>(colour);
    }
    for (int r = 0; r < PATTERN_ROWS; ++r) write_row_group(r);
  }
}

// Writes a single output row, the given pattern row of every pixel in the source row. Where the
// patterns of three pixels have F, 0 and 8 in that row, the bytes are F0 80.
void Converter::write_row_group(int row_in_pattern) {
  for (int j = 0; j < output_bytes_; ++j) {
    const long left = 2L * j;
    const uint8_t high = patterns_[colours_[static_cast<size_t>(left)]][row_in_pattern];
    // An odd width leaves the last byte's low nibble 0.
    const uint8_t low =
        left + 1 < width_ ? patterns_[colours_[static_cast<size_t>(left + 1)]][row_in_pattern] : 0;
    line_[static_cast<size_t>(j)] = static_cast<uint8_t>(high << 4 | low);
  }
  const int n = formats::encode_pcx_line(coded_.data(), line_.data(), output_bytes_);
  if (work_->write(coded_.data(), static_cast<size_t>(n)) != static_cast<size_t>(n)) {
    fail_writing();
  }
  ++rows_written_;
}

void Converter::finish() {
  // Not one row decoded: there is no image to call done.
  if (rows_written_ == 0) refuse_damaged();
  source_->close();
  uint8_t ymax[2] = {0, 0};
  if (rows_written_ > 0) {
    ymax[0] = static_cast<uint8_t>((rows_written_ - 1) & 0xFF);
    ymax[1] = static_cast<uint8_t>((rows_written_ - 1) >> 8);
  }
  if (work_->seek(formats::PCX_OFFSET_YMAX, pc::SeekFrom::start) != 0 ||
      work_->write(ymax, 2) != 2 || work_->close() != 0) {
    fail_writing();
  }
  work_.reset();
  // In one step: removing the old target first left no image under the
  // name when the run stopped in between.
  if (dos_->rename_over(work_name_, target_name_) != 0) {
    dos_->remove(work_name_);
    print(target_name_);
    say("  不能创建");
    qivo::print_newline(*dos_);
    process_->exit(EXIT_FILE);
  }
  end(EXIT_DONE);
}

// Drops work_ before end() is called, so the file is closed and removed just once. The old target
// is untouched at this point, as finish() removes it only after the last write has succeeded.
void Converter::fail_writing() {
  if (work_) work_->close();
  work_.reset();
  dos_->remove(work_name_);
  print(target_name_);
  say("  写盘失败");
  qivo::print_newline(*dos_);
  end(EXIT_FILE);
}

void Converter::end(int code) {
  if (work_) {
    work_->close();
    work_.reset();
    dos_->remove(work_name_);
  }
  process_->exit(code);
}

// For the messages in this source, which are UTF-8. File names go straight to print(), which
// passes their bytes on unconverted.
void Converter::say(std::string_view utf8) {
  print(pc::gb(utf8));
}

void Converter::print(std::string_view gb2312) {
  qivo::print_str(*dos_, gb2312);
}

}  // namespace
}  // namespace pcxmono
