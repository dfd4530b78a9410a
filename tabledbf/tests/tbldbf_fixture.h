// What the TBLDBF tests share: tables drawn from UTF-8 cells, a machine with
// TBLDBF on it, and the tables read back by python3-dbfread.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/harness/dbfread_table.h"
#include "tests/harness/harness.h"

namespace tbldbf_test {

// Cell widths in bytes (a Chinese character counts two).
using Widths = std::vector<int>;

// A rule across the columns, e.g. rule(w, "├", "┼", "┤").
std::string rule(const Widths& widths, std::string_view left, std::string_view middle,
                 std::string_view right);
std::string top(const Widths& widths);
std::string middle(const Widths& widths);
std::string bottom(const Widths& widths);
// A row of cells, each padded with blanks to its width.
std::string row(const Widths& widths, std::initializer_list<std::string_view> cells);
std::string row(const Widths& widths, const std::vector<std::string>& cells);
// The lines as a GB2312 text with CR LF line ends.
std::string gb_text(const std::vector<std::string>& utf8_lines);

// TBLDBF in a machine of its own; `keys` is what the user types (a key
// script); `options.input` is the host's standard input.
class Tbldbf {
 public:
  explicit Tbldbf(std::string keys = "", qivo_test::Options options = {});
  int run(const std::string& tail);
  // Standard output of the last run, as UTF-8.
  std::string out() const;
  qivo_test::TestMachine& machine() { return machine_; }
  void write_text(const std::string& name, const std::vector<std::string>& utf8_lines,
                  char drive = 'C');
  std::string host_path(const std::string& name, char drive = 'C') const;

 private:
  qivo_test::TestMachine machine_;
};

// A table as python3-dbfread reads it, texts in UTF-8.
using qivo_test::DbfReadField;
using qivo_test::DbfReadTable;

// False (with the reason) when python3 with dbfread cannot be run here.
bool dbfread_available(std::string& why);
DbfReadTable read_with_dbfread(const std::string& host_path);

// What a table file must hold, as the independent reader sees it: field
// names, types and widths (and decimals), and each record's values.
struct ExpectedTable {
  std::vector<DbfReadField> fields;
  std::vector<std::vector<std::string>> records;
};
// Reads the file with python3-dbfread and compares; marks the test skipped
// (the checks before and after still count) when the reader is missing.
void expect_dbfread_reads(const std::string& host_path, const ExpectedTable& expected);

// The little-endian numbers of a file's bytes.
uint32_t le16(const std::string& bytes, size_t at);
uint32_t le32(const std::string& bytes, size_t at);

}  // namespace tbldbf_test
