// What the memo tool tests share: a machine with MEMOIN, MEMOOUT and
// MEMOPACK on it, tables with memos written from scratch, the .DBT's
// numbers, and the tables read back by python3-dbfread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/dbt.h"
#include "tests/harness/dbfread_table.h"
#include "tests/harness/harness.h"

namespace memo_test {

class MemoMachine {
 public:
  explicit MemoMachine(qivo_test::Options options = {});
  // Runs "MEMOIN", "MEMOOUT" or "MEMOPACK" with the command tail.
  int run(const std::string& program, const std::string& tail);
  // Standard output of the last run, as UTF-8.
  std::string out() const;
  qivo_test::TestMachine& machine() { return machine_; }
  std::string read(const std::string& name, char drive = 'C') const {
    return machine_.read_file(name, drive);
  }
  void write(const std::string& name, const std::string& bytes, char drive = 'C') {
    machine_.write_file(name, bytes, drive);
  }
  bool exists(const std::string& name, char drive = 'C') const {
    return machine_.exists(name, drive);
  }
  std::string host_path(const std::string& name, char drive = 'C') const {
    return machine_.host_dir(drive) + "/" + name;
  }
  // Writes NAME.DBF and NAME.DBT.
  void write_table(const std::string& name, const formats::MemoFiles& files, char drive = 'C');

 private:
  qivo_test::TestMachine machine_;
};

// A table of a name (C, 8) and `memo_fields` memo fields; record i gets the
// texts texts[i] (an empty text: no memo).
formats::MemoFiles memo_table(const std::vector<std::vector<std::string>>& texts,
                              int memo_fields = 1);

// The pointer in record `record` (from 1), memo field `field` (from 0) of a
// table made by memo_table with `memo_fields` memo fields.
uint32_t pointer_of(const std::string& dbf, uint32_t record, int field = 0, int memo_fields = 1);
// The .DBT header's numbers.
uint32_t next_free_of(const std::string& dbt);
uint32_t dead_blocks_of(const std::string& dbt);
// The memo at a block: its bytes up to the first 0x1A (or the end).
std::string memo_at(const std::string& dbt, uint32_t block);

// A table as python3-dbfread reads it: each record's values as bytes; None
// becomes "~".
using qivo_test::DbfReadTable;
bool dbfread_available(std::string& why);
DbfReadTable read_with_dbfread(const std::string& host_path);
// Reads the table with dbfread and compares each record's memos (the values
// of its memo fields, "~" for none, which follow `other_fields` values);
// skips the test when dbfread is missing.
void expect_dbfread_memos(const std::string& host_path,
                          const std::vector<std::vector<std::string>>& memos,
                          size_t other_fields = 1);

}  // namespace memo_test
