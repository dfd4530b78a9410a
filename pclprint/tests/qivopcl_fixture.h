// What the QIVOPCL tests share: a machine with QIVOPCL on it, a parameter
// file with paper lines, documents written from UTF-8 with the codes as
// bytes, and the runs' output.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pclprint/tests/pcl_reader.h"
#include "tests/harness/harness.h"

namespace qivopcl_test {

// GB2312 bytes of a UTF-8 text.
std::string doc(std::string_view utf8);
// A formatting code of two bytes.
std::string code(uint8_t lead, uint8_t x);

// One paper line of a parameter file (bytes 2-3 "#2", the code at 6, the
// set-up string at 24, the six numbers at 40, 46, ... 70).
std::string paper_line(int code, std::string_view setup, int height, int width, int top, int bottom,
                       int left, int right);

// A4 portrait as code 1, A4 landscape as code 2, A5 portrait as code 3.
std::string standard_parameter_file();

class Qivopcl {
 public:
  explicit Qivopcl(qivo_test::Options options = {});
  // Writes the document as DOC.TXT and runs "DOC.TXT<options> PAPER.PAR".
  int print(std::string_view document, std::string_view options = "/F/NP");
  int run(const std::string& tail);
  qivo_test::TestMachine& machine() { return machine_; }
  std::string output_file() const;  // QIVO.PCL
  std::string out() const;          // standard output as UTF-8

 private:
  qivo_test::TestMachine machine_;
};

// The printer data of a QIVO.PCL file: without its final 0x1A.
std::string printer_data(std::string_view file);
// For comparing with the port: a QIVO.PCL file: the CR LF after every record and
// the final 0x1A removed, as they would be absent on the port.
std::string file_as_port_bytes(std::string_view file);
// The bytes the port got, without the NULs the waits send and with every
// CR LF removed as from the file (so the two compare).
std::string port_without_nuls(std::string_view port);

}  // namespace qivopcl_test
