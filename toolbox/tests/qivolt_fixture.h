// What the QIVOLT program tests share: QIVOLT in a machine of its own, texts
// written from UTF-8 lines, and one-bit PCX images made from bitmaps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/tests/netpbm_check.h"
#include "tests/harness/harness.h"

namespace toolbox_test {

using Lines = std::vector<std::string>;

// The lines as GB2312 with CR LF line ends (and no end byte).
std::string gb_text(const Lines& utf8_lines);
// A GB2312 text written by the toolbox: lines with CR LF and the 0x1A.
std::string toolbox_text(const Lines& utf8_lines);

// The QIVO60.DAT the build ships.
std::string shipped_qivo60();

class Qivolt {
 public:
  explicit Qivolt(std::string keys = "", qivo_test::Options options = {});
  // Runs QIVOLT with the command tail; standard output of this run in out().
  int run(const std::string& tail);
  std::string out() const;  // as UTF-8
  const std::string& out_bytes() const { return machine_.out(); }
  qivo_test::TestMachine& machine() { return machine_; }
  void write(const std::string& name, const std::string& bytes, char drive = 'C') {
    machine_.write_file(name, bytes, drive);
  }
  std::string read(const std::string& name, char drive = 'C') const {
    return machine_.read_file(name, drive);
  }
  std::string host_path(const std::string& name, char drive = 'C') const;

 private:
  qivo_test::TestMachine machine_;
};

// A one-plane PCX of the bitmap: rows of `bytes_per_line` bytes (0: the
// least that holds the width), each coded by itself; `ymax` -1 means the
// true height.
std::string mono_pcx(const netpbm_check::Bitmap& bitmap, int bytes_per_line = 0, int ymax = -1);
// The bitmap of a one-plane PCX as the suite reads it: width 8 x bytes per
// line, the rows that decode.
netpbm_check::Bitmap read_mono_pcx_bytes(const std::string& file);

uint16_t le16(const std::string& bytes, size_t at);

}  // namespace toolbox_test
