#include "memotools/tests/memo_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "memotools/memotools.h"
#include "pc/machine/charset.h"
#include "tests/harness/host_command.h"

namespace memo_test {
namespace {

constexpr int NAME_WIDTH = 8;

const qivo_test::CheckingScript& dbfread_script() {
  static const qivo_test::CheckingScript script(MEMO_DBFREAD_SCRIPT);
  return script;
}

// Little-endian, built from the highest byte down: 05 00 00 00 gives 5. Fewer than four bytes at
// `at` give 0xFFFFFFFF.
uint32_t le32(const std::string& bytes, size_t at) {
  if (at + 4 > bytes.size()) return 0xFFFFFFFF;
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

}  // namespace

MemoMachine::MemoMachine(qivo_test::Options options) : machine_(std::move(options)) {
  machine_.add_programs(memotools::register_memoin);
  machine_.add_programs(memotools::register_memoout);
  machine_.add_programs(memotools::register_memopack);
}

int MemoMachine::run(const std::string& program, const std::string& tail) {
  // Cleared first, so that out() shows this run alone.
  machine_.clear_output();
  return machine_.run_program(program + ".EXE", tail);
}

std::string MemoMachine::out() const {
  return pc::utf8(machine_.out());
}

void MemoMachine::write_table(const std::string& name, const formats::MemoFiles& files,
                              char drive) {
  machine_.write_file(name + ".DBF", files.dbf, drive);
  machine_.write_file(name + ".DBT", files.dbt, drive);
}

formats::MemoFiles memo_table(const std::vector<std::vector<std::string>>& texts, int memo_fields) {
  std::vector<formats::DbfField> fields = {{"NAME", 'C', NAME_WIDTH, 0}};
  for (int i = 1; i <= memo_fields; ++i) fields.push_back({"NOTE" + std::to_string(i), 'M', 10, 0});
  std::vector<formats::MemoRecord> records;
  for (size_t i = 0; i < texts.size(); ++i) {
    formats::MemoRecord record;
    record.values.push_back("R" + std::to_string(i + 1));
    for (int f = 0; f < memo_fields; ++f) {
      // A row with fewer texts than memo fields is filled up with empty ones.
      record.values.push_back(static_cast<size_t>(f) < texts[i].size() ? texts[i][f] : "");
    }
    records.push_back(record);
  }
  return formats::encode_memo_files(fields, records);
}

uint32_t pointer_of(const std::string& dbf, uint32_t record, int field, int memo_fields) {
  // 32 bytes for the table, 32 for NAME, 32 for each memo field and one closing byte: 97 with one
  // memo field. A record is then 1 + 8 + 10 = 19 bytes, the first being the deletion flag, so
  // record 2's pointer starts at 97 + 19 + 9 = 125.
  const size_t header = 32 * static_cast<size_t>(memo_fields + 2) + 1;
  const size_t length = 1 + NAME_WIDTH + 10 * static_cast<size_t>(memo_fields);
  const size_t at =
      header + (record - 1) * length + 1 + NAME_WIDTH + 10 * static_cast<size_t>(field);
  if (at + 10 > dbf.size()) return 0xFFFFFFFF;
  return formats::parse_memo_pointer(std::string_view(dbf).substr(at, 10));
}

uint32_t next_free_of(const std::string& dbt) {
  return le32(dbt, 0);
}

uint32_t dead_blocks_of(const std::string& dbt) {
  return le32(dbt, 508);
}

std::string memo_at(const std::string& dbt, uint32_t block) {
  const size_t start = static_cast<size_t>(block) * formats::MEMO_BLOCK;
  if (start >= dbt.size()) return "<past the end>";
  const size_t end = dbt.find('\x1A', start);
  return dbt.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool dbfread_available(std::string& why) {
  if (dbfread_script().available()) return true;
  why =
      "python3-dbfread is not installed (apt-get install python3-dbfread): "
      "the memos are not read back by an independent reader";
  return false;
}

DbfReadTable read_with_dbfread(const std::string& host_path) {
  return qivo_test::read_with_dbfread(dbfread_script(), host_path);
}

void expect_dbfread_memos(const std::string& host_path,
                          const std::vector<std::vector<std::string>>& memos, size_t other_fields) {
  std::string why;
  // GTEST_SKIP and ASSERT_EQ return from this function alone; the caller's remaining lines still
  // run.
  if (!dbfread_available(why)) GTEST_SKIP() << why;
  const DbfReadTable table = read_with_dbfread(host_path);
  ASSERT_EQ(table.error, "") << host_path;
  std::vector<std::vector<std::string>> read;
  for (const auto& record : table.records) {
    const size_t skipped = std::min(other_fields, record.size());
    read.emplace_back(record.begin() + static_cast<long>(skipped), record.end());
  }
  EXPECT_EQ(read, memos) << host_path;
}

}  // namespace memo_test
