// Fuzzes the memo reader and the three programs on a table and memo file
// made from the input: MEMOOUT lists and copies every memo, MEMOPACK packs,
// MEMOIN puts a text in. Each run must end with one of its exit codes; a
// failed MEMOPACK or MEMOIN leaves both files as they were, a successful one
// keeps every memo's text.
//
// Input: byte 0 chooses the shape. With bit 0 set the table is raw bytes
// (bytes 1-2 its length) to try the header reader; otherwise a valid header
// of (bits 3-5) records and (bits 1-2, plus 1) memo fields is made, each
// memo field taking its 10 bytes from the input. The rest is the .DBT.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "formats/dbt.h"
#include "memotools/memotools.h"
#include "tests/harness/harness.h"

namespace {

void check(bool ok, int line = __builtin_LINE()) {
  if (ok) return;
  std::fprintf(stderr, "check failed at line %d\n", line);
  std::abort();
}

struct Table {
  std::string dbf, dbt;
  bool made = false;  // a header of our own: pointers can be found
  uint32_t records = 0;
  int memo_fields = 0;
};

constexpr size_t NAME_WIDTH = 4;

size_t header_length(int memo_fields) {
  return 32 * static_cast<size_t>(memo_fields + 2) + 1;
}
size_t record_length(int memo_fields) {
  return 1 + NAME_WIDTH + 10 * static_cast<size_t>(memo_fields);
}

Table table_of(const uint8_t* data, size_t size) {
  Table t;
  if (size == 0) return t;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const uint8_t shape = data[0];
  size_t at = 1;
  if (shape & 1) {
    const size_t length = size >= 3 ? (data[1] | data[2] << 8) : 0;
    at = std::min<size_t>(3, size);
    t.dbf = std::string(input.substr(at, length));
    at = std::min(size, at + length);
    t.dbt = std::string(input.substr(at));
    return t;
  }
  t.made = true;
  t.memo_fields = ((shape >> 1) & 3) + 1;
  t.records = (shape >> 3) & 7;
  std::vector<formats::DbfField> fields = {{"NAME", 'C', NAME_WIDTH, 0}};
  for (int f = 0; f < t.memo_fields; ++f) fields.push_back({"M" + std::to_string(f), 'M', 10, 0});
  std::vector<formats::MemoRecord> records(t.records);
  t.dbf = formats::encode_memo_files(fields, records).dbf;
  for (uint32_t r = 0; r < t.records; ++r) {
    for (int f = 0; f < t.memo_fields; ++f) {
      std::string pointer(input.substr(std::min(at, size), 10));
      pointer.resize(10, ' ');
      at += 10;
      t.dbf.replace(header_length(t.memo_fields) + r * record_length(t.memo_fields) + 1 +
                        NAME_WIDTH + 10 * static_cast<size_t>(f),
                    10, pointer);
    }
  }
  t.dbt = std::string(input.substr(std::min(at, size)));
  return t;
}

uint32_t pointer_of(const Table& t, const std::string& dbf, uint32_t record, int field) {
  const size_t at = header_length(t.memo_fields) + (record - 1) * record_length(t.memo_fields) + 1 +
                    NAME_WIDTH + 10 * static_cast<size_t>(field);
  check(at + 10 <= dbf.size());
  return formats::parse_memo_pointer(std::string_view(dbf).substr(at, 10));
}

// The memo's text at a block; false when the block lies past the end.
bool memo_at(const std::string& dbt, uint32_t block, std::string& text) {
  const uint64_t start = static_cast<uint64_t>(block) * formats::MEMO_BLOCK;
  if (block == 0 || start >= dbt.size()) return false;
  const size_t end = dbt.find('\x1A', start);
  text = dbt.substr(start, end == std::string::npos ? std::string::npos : end - start);
  return true;
}

// A machine of its own for each input: every first program of a machine
// adds its standard handles to the system file table, and one input runs
// the programs some fifty times.
std::unique_ptr<qivo_test::TestMachine> current;

void fresh_machine() {
  current.reset();
  current = std::make_unique<qivo_test::TestMachine>();
  current->add_programs(memotools::register_memoin);
  current->add_programs(memotools::register_memoout);
  current->add_programs(memotools::register_memopack);
}

qivo_test::TestMachine& machine() {
  return *current;
}

int run(const std::string& program, const std::string& tail) {
  qivo_test::TestMachine& tm = machine();
  tm.clear_output();
  return tm.run_program(program + ".EXE", tail);
}

bool one_of(int code, std::initializer_list<int> codes) {
  return std::set<int>(codes).count(code) == 1;
}

void copy_every_memo(const Table& t) {
  qivo_test::TestMachine& tm = machine();
  check(one_of(run("MEMOOUT", "T"), {1, 2, 8}));
  const uint32_t records = t.made ? t.records : 3;
  const int fields = t.made ? t.memo_fields : 2;
  for (uint32_t r = 1; r <= records; ++r) {
    for (int f = 0; f < fields; ++f) {
      const std::string memo = "T/" + std::to_string(r) + "/" + std::to_string(f + 1);
      check(one_of(run("MEMOOUT", memo), {0, 1, 2, 4, 5}));
      tm.write_file("OUT.TXT", "old");
      const int code = run("MEMOOUT", memo + " OUT.TXT");
      check(one_of(code, {0, 1, 2, 3, 4, 5}));
      if (code != 0 || !t.made) continue;
      std::string text;
      if (memo_at(t.dbt, pointer_of(t, t.dbf, r, f), text)) {
        check(tm.read_file("OUT.TXT") == text + "\x1A");
      }
    }
  }
}

void pack(const Table& t) {
  qivo_test::TestMachine& tm = machine();
  const int code = run("MEMOPACK", "T");
  check(one_of(code, {0, 1, 2, 3}));
  const std::string dbf = tm.read_file("T.DBF");
  const std::string dbt = tm.read_file("T.DBT");
  if (code != 0) {
    check(dbf == t.dbf && dbt == t.dbt);
    return;
  }
  check(dbf.size() == t.dbf.size());
  check(dbt.size() % formats::MEMO_BLOCK == 0 && dbt.size() >= formats::MEMO_BLOCK);
  check(formats::parse_memo_pointer("") == 0);
  if (!t.made) return;
  for (uint32_t r = 1; r <= t.records; ++r) {
    for (int f = 0; f < t.memo_fields; ++f) {
      const uint32_t old_block = pointer_of(t, t.dbf, r, f);
      const uint32_t new_block = pointer_of(t, dbf, r, f);
      std::string old_text, new_text;
      if (old_block == 0) {
        check(new_block == 0);
        continue;
      }
      check(memo_at(t.dbt, old_block, old_text) && memo_at(dbt, new_block, new_text));
      check(old_text == new_text);
    }
  }
}

void put(const Table& t, const std::string& text) {
  qivo_test::TestMachine& tm = machine();
  const std::string dbf = tm.read_file("T.DBF");
  const std::string dbt = tm.read_file("T.DBT");
  tm.write_file("A.TXT", text);
  const int code = run("MEMOIN", "T/1 A.TXT");
  check(one_of(code, {0, 1, 2, 4, 5, 6}));
  const std::string new_dbf = tm.read_file("T.DBF");
  const std::string new_dbt = tm.read_file("T.DBT");
  if (code != 0) {
    check(new_dbf == dbf && new_dbt == dbt);
    return;
  }
  check(run("MEMOOUT", "T/1 OUT.TXT") == 0);
  check(tm.read_file("OUT.TXT") == text.substr(0, text.find('\x1A')) + "\x1A");
  if (!t.made) return;
  // Every other memo keeps its text.
  for (uint32_t r = 1; r <= t.records; ++r) {
    for (int f = 0; f < t.memo_fields; ++f) {
      if (r == 1 && f == 0) continue;
      std::string before, after;
      if (!memo_at(dbt, pointer_of(t, dbf, r, f), before)) continue;
      check(memo_at(new_dbt, pointer_of(t, new_dbf, r, f), after) && after == before);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Table t = table_of(data, size);
  fresh_machine();
  qivo_test::TestMachine& tm = machine();
  tm.write_file("T.DBF", t.dbf);
  tm.write_file("T.DBT", t.dbt);
  copy_every_memo(t);
  // The text MEMOIN puts in: a piece of the input.
  const std::string text(reinterpret_cast<const char*>(data), std::min<size_t>(size, 700));
  pack(t);
  tm.write_file("T.DBF", t.dbf);
  tm.write_file("T.DBT", t.dbt);
  put(t, text);
  return 0;
}
