/*
 * Runs QIVOLT in a test machine and builds or reads the byte strings its tests compare. The
 * machine gets its keys when it is constructed and has the programs registered next, so a test
 * writes its files, calls run() and then looks at the exit code, the output and the files left
 * behind. Output is kept in the machine's own bytes and turned into UTF-8 on request. The image
 * helpers pack a bitmap into a PCX in memory and unpack one again, without touching a drive.
 */
#include "toolbox/tests/qivolt_fixture.h"

#include <fstream>
#include <iterator>
#include <span>

#include "formats/pcx.h"
#include "pc/machine/charset.h"
#include "toolbox/qivolt.h"

namespace toolbox_test {

std::string gb_text(const Lines& utf8_lines) {
  std::string out;
  for (const std::string& line : utf8_lines) out += pc::gb(line) + "\r\n";
  return out;
}

std::string toolbox_text(const Lines& utf8_lines) {
  return gb_text(utf8_lines) + "\x1A";
}

// A file that cannot be opened gives an empty string and no error, so a test that indexes into the
// bytes has to check the size first.
std::string shipped_qivo60() {
  std::ifstream in(QIVO60_SHIPPED, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Qivolt::Qivolt(std::string keys, qivo_test::Options options)
    : machine_([&] {
        options.keys = std::move(keys);
        return options;
      }()) {
  machine_.add_programs(toolbox::register_qivolt);
}

int Qivolt::run(const std::string& tail) {
  // Files stay from one run to the next; the output is dropped, so out() does not mix two runs.
  machine_.clear_output();
  return machine_.run_program("QIVOLT.EXE", tail);
}

std::string Qivolt::out() const {
  return pc::utf8(machine_.out());
}

std::string Qivolt::host_path(const std::string& name, char drive) const {
  return machine_.host_dir(drive) + "/" + name;
}

std::string mono_pcx(const netpbm_check::Bitmap& bitmap, int bytes_per_line, int ymax) {
  if (bytes_per_line == 0) bytes_per_line = (bitmap.width + 7) / 8;
  formats::PcxHeaderBytes header =
      formats::make_mono_pcx_header(5, static_cast<uint16_t>(bytes_per_line),
                                    static_cast<uint16_t>(ymax < 0 ? bitmap.height - 1 : ymax));
  // The right edge comes from the true width: 100 pixels give 99, even when lines of 14 bytes
  // could hold 112.
  formats::set_pcx_u16(header, formats::PCX_OFFSET_XMAX, static_cast<uint16_t>(bitmap.width - 1));
  std::string file(header.begin(), header.end());
  std::vector<uint8_t> row(static_cast<size_t>(bytes_per_line));
  // In the worst case each byte needs a count byte before it, so the coded line can be twice as
  // long as the row.
  std::vector<uint8_t> coded(row.size() * 2);
  for (int y = 0; y < bitmap.height; ++y) {
    std::fill(row.begin(), row.end(), 0);
    for (int x = 0; x < bitmap.width; ++x) {
      // The leftmost pixel is the top bit: x = 10 sets 0x20 in byte 1. Bits are only added, hence
      // the clearing of the row above.
      if (bitmap.at(x, y)) row[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
    const int n = formats::encode_pcx_line(coded.data(), row.data(), bytes_per_line);
    file.append(reinterpret_cast<const char*>(coded.data()), static_cast<size_t>(n));
  }
  return file;
}

netpbm_check::Bitmap read_mono_pcx_bytes(const std::string& file) {
  netpbm_check::Bitmap b;
  if (file.size() < formats::PCX_HEADER_SIZE) return b;
  formats::PcxHeaderBytes header;
  std::copy_n(file.begin(), formats::PCX_HEADER_SIZE, header.begin());
  const int bytes_per_line = formats::pcx_bytes_per_line(header);
  formats::PcxMemorySource source(
      std::span(reinterpret_cast<const uint8_t*>(file.data()), file.size())
          .subspan(formats::PCX_HEADER_SIZE));
  b.width = 8 * bytes_per_line;
  std::vector<uint8_t> row(static_cast<size_t>(bytes_per_line));
  // The height comes from the data, not from the header, so a test can hold the two against each
  // other.
  while (formats::decode_pcx_line(source, row.data(), bytes_per_line) == 0) {
    for (int x = 0; x < b.width; ++x)
      b.set.push_back((row[static_cast<size_t>(x / 8)] >> (7 - x % 8)) & 1);
    ++b.height;
  }
  return b;
}

uint16_t le16(const std::string& bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1])
                                                                     << 8);
}

}  // namespace toolbox_test
