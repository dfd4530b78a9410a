// Fuzzes QIVOPCL with documents of any bytes: the first byte picks the
// printer type, page-number position, folding and paper; the rest is the
// document. The run must end with code 0 and its QIVO.PCL must be
// well-formed PCL (every escape known, modes closed) with the prologue's and
// the final reset.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pclprint/qivopcl.h"
#include "pclprint/tests/pcl_reader.h"
#include "tests/harness/harness.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

std::string paper_line(int code, int height, int width) {
  std::string line(76, ' ');
  line.replace(2, 2, "#2");
  line.replace(6, 1, std::to_string(code));
  const int values[] = {height, width, 20, 20, 20, 20};
  for (int k = 0; k < 6; ++k) {
    const std::string v = std::to_string(values[k]);
    line.replace(static_cast<size_t>(40 + 6 * k), v.size(), v);
  }
  return line + "\r\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t choice = data[0];
  const std::string options = "/F/NP/PRN=" + std::to_string(1 + choice % 5) +
                              "/CP=" + std::to_string((choice >> 3) % 9) +
                              ((choice & 0x40) ? "/MM=6" : "") + ((choice & 0x80) ? "/PS=2" : "");
  qivo_test::TestMachine machine;
  machine.add_programs(qivopcl::register_qivopcl);
  machine.write_file("PAPER.PAR", paper_line(1, 297, 210) + paper_line(2, 210, 297));
  machine.write_file("DOC.TXT", std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  check(machine.run_program("QIVOPCL.EXE", "DOC.TXT" + options + " PAPER.PAR") == 0);
  std::string file = machine.read_file("QIVO.PCL");
  check(!file.empty() && file.back() == '\x1a');
  file.pop_back();
  const pcl_test::PclDocument d = pcl_test::interpret_pcl(file);
  check(d.errors.empty());
  check(d.resets == 2);
  return 0;
}
