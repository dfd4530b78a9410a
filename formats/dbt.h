// dBASE III memo files (.DBT) and the memo fields of a table that point into
// them. A .DBT is made of 512-byte blocks: block 0 is the header (the next
// free block at offset 0, the count of dead blocks at offset 508, both 32-bit
// little-endian), and a memo starts at the first byte of its block and ends
// at its first 0x1A, taking whole blocks up to the one that holds the 0x1A.
// A record's memo field holds the number of the memo's first block in
// decimal, right-aligned in 10 bytes; blanks or 0 mean no memo.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/dbf.h"

namespace pc {
class Dos;
class Stream;
}  // namespace pc

namespace formats {

inline constexpr int MEMO_BLOCK = 512;
inline constexpr int MAX_MEMO_FIELDS = 20;
// memo_span's answer for a memo that reaches the end of the file.
inline constexpr uint32_t MEMO_AT_END = 99999999;
inline constexpr int MEMO_POINTER_WIDTH = 10;
inline constexpr uint8_t MEMO_END = 0x1A;
inline constexpr int DBT_NEXT_FREE_OFFSET = 0;
inline constexpr int DBT_DEAD_BLOCKS_OFFSET = 508;
// The version byte of a dBASE III table that has a memo file.
inline constexpr uint8_t DBF_VERSION_WITH_MEMO = 0x83;

// ---------------------------------------------------------------------------
// The table.

enum class MemoTableMode { read, update };

// Results of open_memo_table.
enum MemoTableResult : int {
  MEMO_TABLE_OK = 0,
  MEMO_TABLE_CANNOT_OPEN = 1,
  MEMO_TABLE_BAD_HEADER = 2,
  MEMO_TABLE_NO_MEMO_FIELD = 3,
};

struct MemoTable {
  std::unique_ptr<pc::Stream> dbf;
  uint32_t record_count = 0;
  uint16_t record_length = 0;
  // The file offset of record 1's first byte after its deletion flag.
  uint32_t data_start = 0;
  // Each memo field's offset within a record's data, in column order.
  std::array<uint32_t, MAX_MEMO_FIELDS> memo_offsets{};
  int memo_count = 0;
  // The DOS error when the table could not be opened (file not found ...).
  uint16_t open_error = 0;
};

// Opens the .DBF `name` (its extension already set) for reading or update,
// reads its header and finds its memo fields. On failure the table is
// closed again. Beyond the record length, a header is refused when its
// lengths or count point past the file, or when a memo field is not 10 bytes
// wide (its pointer would spill into the next field).
int open_memo_table(pc::Dos& dos, MemoTable& table, std::string_view name, MemoTableMode mode);
// The message a failed open_memo_table prints (UTF-8).
const char* memo_table_message(const MemoTable& table, int result);
void close_memo_table(MemoTable& table);

// The file offset of a memo field; `field` is 0-based, an index not below
// memo_count counts as 0. -1 when the record is not in the table.
long memo_pointer_offset(const MemoTable& table, uint32_t record, int field);
// The block number in a record's memo field (1 for a record past the end of
// the table, as the tools always had it; they check the number first).
uint32_t read_memo_pointer(MemoTable& table, uint32_t record, int field);
// False when the record is not in the table or the write failed.
bool write_memo_pointer(MemoTable& table, uint32_t record, int field, uint32_t block);

// A memo field's 10 bytes as a block number: leading blanks skipped, digits
// up to the first other byte. A sign, no digits, garbage: 0 (no memo). A
// number beyond 32 bits gives the largest one (past any file's end).
uint32_t parse_memo_pointer(std::string_view field);
// The block number right-aligned in 10 bytes, blanks in front.
std::array<char, MEMO_POINTER_WIDTH> encode_memo_pointer(uint32_t block);

// ---------------------------------------------------------------------------
// The memo file.

struct DbtHeader {
  uint32_t next_free = 0;
  uint32_t dead_blocks = 0;
};

// Reads the header of a .DBT stream (moves it). False when the file does not
// even hold the next-free value; a file shorter than the dead-block count's
// place has no dead blocks.
bool read_dbt_header(pc::Stream& dbt, DbtHeader& header);
// The 512 bytes of a header block as MEMOPACK writes it: zero but the two
// counts.
std::array<uint8_t, MEMO_BLOCK> encode_dbt_header(const DbtHeader& header);

// The size in bytes of the memo the stream stands at, rounded up to whole
// blocks, or MEMO_AT_END when it reaches the end of the file.
uint32_t memo_span(pc::Stream& dbt);
// Adds n to the dead-block count at offset 508; false when it could not be
// read or written.
bool add_dead_blocks(pc::Stream& dbt, uint32_t n);

// Whole blocks that `bytes` take.
constexpr uint32_t blocks_for(uint64_t bytes) {
  return static_cast<uint32_t>((bytes + MEMO_BLOCK - 1) / MEMO_BLOCK);
}
// Dead blocks x 100 div next-free. A next-free of 0 cannot be: the file's own
// size in blocks stands for it (0 % for a file of no blocks at all).
uint32_t dead_space_percent(const DbtHeader& header, long file_size);
// The next-free value, or the file's size in blocks when the value is 0.
uint64_t effective_next_free(const DbtHeader& header, long file_size);

// A stream's length (the stream is left at its end); -1 when it cannot seek.
long stream_size(pc::Stream& stream);

// ---------------------------------------------------------------------------
// Writing a table with memos from scratch (the sample, the tests, benchmarks).

struct MemoRecord {
  std::vector<std::string> values;  // one per field; a memo field's value is its text
};

struct MemoFiles {
  std::string dbf;
  std::string dbt;
};

// A .DBF (version 0x83) and its .DBT: memo fields (type M, width 10) get
// their text written as memos in record order, each ending in one 0x1A and
// padded to whole blocks; an empty text is no memo. Other values are
// blank-padded to their field's width. The .DBF ends with 0x1A, as dBASE
// leaves it.
MemoFiles encode_memo_files(std::span<const DbfField> fields, std::span<const MemoRecord> records);

}  // namespace formats
