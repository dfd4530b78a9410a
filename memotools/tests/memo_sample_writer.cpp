// Writes the sample table and note into a directory:
//   build/tests/memo_sample_writer data/samples
#include <fstream>
#include <iostream>
#include <string>

#include "memotools/tests/memo_sample.h"

namespace {

// Binary mode keeps CR LF and 0x1A as they are. A path that cannot be opened leaves the stream
// failed, which gives false.
bool write(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: memo_sample_writer DIRECTORY\n";
    return 2;
  }
  const std::string directory = argv[1];
  const formats::MemoFiles sample = memo_test::memo_sample();
  // The first failure stops the chain, so later files are not written while earlier ones stay. The
  // exit code is then 1, against 2 for a wrong command line.
  const bool ok = write(directory + "/MEMO.DBF", sample.dbf) &&
                  write(directory + "/MEMO.DBT", sample.dbt) &&
                  write(directory + "/RESUME.TXT", memo_test::memo_sample_note());
  if (!ok) std::cerr << "memo_sample_writer: cannot write into " << directory << "\n";
  return ok ? 0 : 1;
}
