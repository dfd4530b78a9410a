/*
 * Builds the inputs for QIVOPCL runs and puts their results into comparable form. The constructor
 * registers the program and writes PAPER.PAR, which print names on the command line after storing
 * the document. Each run clears the captured output first, so out tells of the latest run alone.
 * The free functions at the end bring file bytes and port bytes to the same shape.
 */
#include "pclprint/tests/qivopcl_fixture.h"

#include "pc/machine/charset.h"
#include "pclprint/qivopcl.h"

namespace qivopcl_test {

std::string doc(std::string_view utf8) {
  return pc::gb(utf8);
}

std::string code(uint8_t lead, uint8_t x) {
  return std::string{static_cast<char>(lead), static_cast<char>(x)};
}

std::string paper_line(int code, std::string_view setup, int height, int width, int top, int bottom,
                       int left, int right) {
  // Each replace swaps equal lengths, so the columns stay put; the set-up string is cut to 14
  // bytes and so ends at 37, before the first number at 40.
  std::string line(76, ' ');
  line.replace(2, 2, "#2");
  const std::string c = std::to_string(code);
  line.replace(6, c.size(), c);
  line.replace(24, std::min<size_t>(setup.size(), 14), setup.substr(0, 14));
  const int values[] = {height, width, top, bottom, left, right};
  for (int k = 0; k < 6; ++k) {
    const std::string v = std::to_string(values[k]);
    line.replace(static_cast<size_t>(40 + 6 * k), v.size(), v);
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line + "\r\n";
}

std::string standard_parameter_file() {
  return "; paper sizes\r\n" + paper_line(1, "\x1b&l26A", 297, 210, 20, 20, 20, 20) +
         paper_line(2, "\x1b&l26a1O", 210, 297, 15, 15, 20, 20) +
         paper_line(3, "\x1b&l25A", 210, 148, 15, 15, 15, 15) + "\x1a";
}

Qivopcl::Qivopcl(qivo_test::Options options) : machine_(std::move(options)) {
  machine_.add_programs(qivopcl::register_qivopcl);
  machine_.write_file("PAPER.PAR", standard_parameter_file());
}

int Qivopcl::print(std::string_view document, std::string_view options) {
  machine_.write_file("DOC.TXT", document);
  // The options follow the file name with no blank between, so they must bring their own
  // separator, as "/F/NP" does.
  return run("DOC.TXT" + std::string(options) + " PAPER.PAR");
}

int Qivopcl::run(const std::string& tail) {
  machine_.clear_output();
  return machine_.run_program("QIVOPCL.EXE", tail);
}

std::string Qivopcl::output_file() const {
  return machine_.exists("QIVO.PCL") ? machine_.read_file("QIVO.PCL") : std::string();
}

std::string Qivopcl::out() const {
  return pc::utf8(machine_.out());
}

std::string printer_data(std::string_view file) {
  if (!file.empty() && file.back() == '\x1a') file.remove_suffix(1);
  return std::string(file);
}

std::string file_as_port_bytes(std::string_view file) {
  std::string bytes(file);
  if (!bytes.empty() && bytes.back() == '\x1a') bytes.pop_back();
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      ++i;
      continue;
    }
    out.push_back(bytes[i]);
  }
  return out;
}

std::string port_without_nuls(std::string_view port) {
  std::string out;
  for (size_t i = 0; i < port.size(); ++i) {
    if (port[i] == '\0') continue;
    // The pair is sought in the raw bytes: CR LF goes, but CR NUL LF leaves both the CR and the
    // LF.
    if (port[i] == '\r' && i + 1 < port.size() && port[i + 1] == '\n') {
      ++i;
      continue;
    }
    out.push_back(port[i]);
  }
  return out;
}

}  // namespace qivopcl_test
