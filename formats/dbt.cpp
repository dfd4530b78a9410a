/*
 * Finds the memo fields of a dBASE table, reads and writes the block numbers they hold, and keeps
 * the header counts of the memo file those numbers point into. open_memo_table() must succeed
 * first, as it fills in the offsets from which memo_pointer_offset() computes each place for the
 * pointer functions. The memo file is handled separately through a stream the caller supplies, and
 * most helpers move that stream. encode_memo_files() builds both files in memory from the same
 * encoders.
 */
#include "formats/dbt.h"

#include <algorithm>
#include <cstring>

#include "pc/dos/dos.h"
#include "pc/dos/dos_error.h"
#include "pc/dos/stream.h"

namespace formats {
namespace {

constexpr char MEMO_TYPE = 'M';
constexpr uint8_t MEMO_FIELD_WIDTH = MEMO_POINTER_WIDTH;

void put32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>((value >> (8 * i)) & 0xFF);
}

uint32_t get32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) |
         (static_cast<uint32_t>(at[2]) << 16) | (static_cast<uint32_t>(at[3]) << 24);
}

char upper_ascii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool read_exactly(pc::Stream& stream, long offset, uint8_t* bytes, size_t size) {
  return stream.seek(offset, pc::SeekFrom::start) == 0 && stream.read(bytes, size) == size;
}

// The flush belongs to the check: a failure to pass on buffered bytes shows up here and not at
// some later call.
bool write_exactly(pc::Stream& stream, long offset, const void* bytes, size_t size) {
  if (stream.seek(offset, pc::SeekFrom::start) != 0) return false;
  return stream.write(bytes, size) == size && stream.flush() == 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// The table

int open_memo_table(pc::Dos& dos, MemoTable& table, std::string_view name, MemoTableMode mode) {
  // Resetting first drops any table held before, along with its stream and memo offsets.
  table = MemoTable{};
  table.dbf =
      pc::Stream::open(dos, name, mode == MemoTableMode::update ? "r+b" : "rb", &table.open_error);
  if (!table.dbf) return MEMO_TABLE_CANNOT_OPEN;

  const long size = stream_size(*table.dbf);
  DbfHeader header;
  std::vector<DbfField> fields;
  // stream_size() leaves the stream at its end, so it must return to the start before the header
  // is read.
  const bool read = size >= 0 && table.dbf->seek(0, pc::SeekFrom::start) == 0 &&
                    read_dbf_header(*table.dbf, size, header, fields) == DbfReadStatus::ok;
  uint32_t offset = 0;
  bool widths_fit = true;
  for (const DbfField& field : fields) {
    // Memo fields past the twentieth are not recorded, but their widths still count. The offsets
    // leave out the deletion flag: a 20-byte field followed by a memo field puts the memo at 20.
    if (field.type == MEMO_TYPE && table.memo_count < MAX_MEMO_FIELDS) {
      table.memo_offsets[static_cast<size_t>(table.memo_count++)] = offset;
      if (field.width != MEMO_FIELD_WIDTH) widths_fit = false;
    }
    offset += field.width;
  }
  if (!read || !widths_fit) {
    close_memo_table(table);
    return MEMO_TABLE_BAD_HEADER;
  }
  if (table.memo_count == 0) {
    close_memo_table(table);
    return MEMO_TABLE_NO_MEMO_FIELD;
  }
  table.record_count = header.record_count;
  table.record_length = header.record_length;
  // The added 1 skips record 1's deletion flag. With a header of 97 bytes the data starts at 98.
  table.data_start = static_cast<uint32_t>(header.header_length) + 1;
  return MEMO_TABLE_OK;
}

const char* memo_table_message(const MemoTable& table, int result) {
  switch (result) {
    case MEMO_TABLE_CANNOT_OPEN:
      // A table that is there but may not be written (a read-only file or
      // drive) is no missing table.
      if (table.open_error == pc::dos_error::FILE_NOT_FOUND ||
          table.open_error == pc::dos_error::PATH_NOT_FOUND) {
        return "数据库不存在";
      }
      return "数据库不能打开";
    case MEMO_TABLE_BAD_HEADER:
      return "非.DBF数据库";
    case MEMO_TABLE_NO_MEMO_FIELD:
      return "数据库中无MEMO字段";
    default:
      return "";
  }
}

void close_memo_table(MemoTable& table) {
  if (table.dbf) table.dbf->close();
  table.dbf.reset();
}

// Records count from 1. With data_start 98, record length 31 and a memo offset of 20, record 3
// gives 2 * 31 + 98 + 20 = 180. The record length includes the flag, so one step lands on the same
// field of the next record.
long memo_pointer_offset(const MemoTable& table, uint32_t record, int field) {
  if (record == 0 || record > table.record_count) return -1;
  if (field < 0 || field >= table.memo_count) field = 0;
  return static_cast<long>(record - 1) * table.record_length + static_cast<long>(table.data_start) +
         static_cast<long>(table.memo_offsets[static_cast<size_t>(field)]);
}

uint32_t read_memo_pointer(MemoTable& table, uint32_t record, int field) {
  const long offset = memo_pointer_offset(table, record, field);
  if (offset < 0 || !table.dbf) return 1;
  uint8_t bytes[MEMO_POINTER_WIDTH];
  // A failed read gives 0, which callers cannot tell from a field without a memo.
  if (!read_exactly(*table.dbf, offset, bytes, sizeof bytes)) return 0;
  return parse_memo_pointer(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
}

bool write_memo_pointer(MemoTable& table, uint32_t record, int field, uint32_t block) {
  const long offset = memo_pointer_offset(table, record, field);
  if (offset < 0 || !table.dbf) return false;
  const auto text = encode_memo_pointer(block);
  return write_exactly(*table.dbf, offset, text.data(), text.size());
}

uint32_t parse_memo_pointer(std::string_view field) {
  size_t i = 0;
  while (i < field.size() && field[i] == ' ') ++i;
  uint64_t value = 0;
  for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
    // Capping at every digit keeps the value within 32 bits, so the next multiplication by 10
    // cannot overflow 64 bits however long the input is.
    value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(field[i] - '0'), 0xFFFFFFFFu);
  }
  return static_cast<uint32_t>(value);
}

std::array<char, MEMO_POINTER_WIDTH> encode_memo_pointer(uint32_t block) {
  std::array<char, MEMO_POINTER_WIDTH> text;
  text.fill(' ');
  size_t at = text.size();
  // The loop runs at least once, so block 0 becomes nine blanks and a "0" and not an empty field.
  // The largest 32-bit number has ten digits and just fits.
  do {
    text[--at] = static_cast<char>('0' + block % 10);
    block /= 10;
  } while (block != 0 && at > 0);
  return text;
}

// ---------------------------------------------------------------------------
// The memo file

bool read_dbt_header(pc::Stream& dbt, DbtHeader& header) {
  header = DbtHeader{};
  uint8_t bytes[4];
  if (!read_exactly(dbt, DBT_NEXT_FREE_OFFSET, bytes, sizeof bytes)) return false;
  header.next_free = get32(bytes);
  if (read_exactly(dbt, DBT_DEAD_BLOCKS_OFFSET, bytes, sizeof bytes)) {
    header.dead_blocks = get32(bytes);
  }
  // The second read may have run into the end of a short file. Clearing that state lets the caller
  // go on using the stream.
  dbt.clear_error();
  return true;
}

std::array<uint8_t, MEMO_BLOCK> encode_dbt_header(const DbtHeader& header) {
  std::array<uint8_t, MEMO_BLOCK> block{};
  put32(block.data() + DBT_NEXT_FREE_OFFSET, header.next_free);
  put32(block.data() + DBT_DEAD_BLOCKS_OFFSET, header.dead_blocks);
  return block;
}

// The stream should stand at the first byte of a memo's block. It reads block by block until one
// holds the end byte or comes up short, and leaves the stream at the end of the file.
uint32_t memo_span(pc::Stream& dbt) {
  const long start = dbt.tell();
  uint8_t block[MEMO_BLOCK];
  uint64_t count = 0;
  uint64_t position = static_cast<uint64_t>(std::max(start, 0L));
  for (;;) {
    const size_t got = dbt.read(block, sizeof block);
    position += got;
    if (got < sizeof block) break;
    count += MEMO_BLOCK;
    if (std::memchr(block, MEMO_END, sizeof block) != nullptr) break;
  }
  const long size = stream_size(dbt);
  // A memo whose last block is also the file's last counts as reaching the end, even when its end
  // byte was found. In a 2048-byte file, a memo at 1024 that ends in its first block gives 512,
  // but one that ends in its second gives MEMO_AT_END.
  const uint64_t reached = static_cast<uint64_t>(blocks_for(position)) * MEMO_BLOCK;
  if (size < 0 || reached >= static_cast<uint64_t>(size)) return MEMO_AT_END;
  // The cap keeps a real size from being mistaken for MEMO_AT_END.
  return static_cast<uint32_t>(std::min<uint64_t>(count, MEMO_AT_END - 1));
}

bool add_dead_blocks(pc::Stream& dbt, uint32_t n) {
  uint8_t bytes[4] = {0, 0, 0, 0};
  if (!read_exactly(dbt, DBT_DEAD_BLOCKS_OFFSET, bytes, sizeof bytes)) {
    // A header cut short before its dead-block count: the count was 0.
    std::memset(bytes, 0, sizeof bytes);
    dbt.clear_error();
  }
  put32(bytes, get32(bytes) + n);
  return write_exactly(dbt, DBT_DEAD_BLOCKS_OFFSET, bytes, sizeof bytes);
}

uint64_t effective_next_free(const DbtHeader& header, long file_size) {
  if (header.next_free != 0) return header.next_free;
  // A file of 1025 bytes gives 3 blocks, as a started block counts whole. A negative size counts
  // as 0.
  return blocks_for(static_cast<uint64_t>(std::max(file_size, 0L)));
}

uint32_t dead_space_percent(const DbtHeader& header, long file_size) {
  const uint64_t next_free = effective_next_free(header, file_size);
  if (next_free == 0) return 0;
  // The product is taken in 64 bits so that a large dead count cannot wrap. 3 dead blocks with
  // next-free 12 give 25; inconsistent counts can give more than 100.
  return static_cast<uint32_t>(
      std::min<uint64_t>(static_cast<uint64_t>(header.dead_blocks) * 100 / next_free, 0xFFFFFFFF));
}

long stream_size(pc::Stream& stream) {
  if (stream.seek(0, pc::SeekFrom::end) != 0) return -1;
  return stream.tell();
}

// ---------------------------------------------------------------------------
// Writing from scratch

MemoFiles encode_memo_files(std::span<const DbfField> fields, std::span<const MemoRecord> records) {
  MemoFiles files;
  const std::vector<uint8_t> header =
      encode_dbf_header(fields, static_cast<uint32_t>(records.size()));
  files.dbf.assign(header.begin(), header.end());
  // encode_dbf_header() sets the version for a table without memos, so it is replaced here.
  files.dbf[0] = static_cast<char>(DBF_VERSION_WITH_MEMO);
  // Block 0 is set aside for the header. The first memo therefore gets block 1, and 0 stays free
  // to mean no memo.
  files.dbt.assign(MEMO_BLOCK, '\0');

  for (const MemoRecord& record : records) {
    files.dbf.push_back(DBF_RECORD_LIVE);
    for (size_t i = 0; i < fields.size(); ++i) {
      // A record with fewer values than fields gets empty ones for the rest.
      const std::string value = i < record.values.size() ? record.values[i] : std::string();
      if (upper_ascii(fields[i].type) != MEMO_TYPE) {
        std::string cell = value.substr(0, fields[i].width);
        cell.resize(fields[i].width, ' ');
        files.dbf += cell;
        continue;
      }
      uint32_t block = 0;
      if (!value.empty()) {
        // The memo data is a whole number of blocks here, so the division is exact. A 600-byte
        // text and its end byte fill blocks 1 and 2, and the next memo starts at 3.
        block = static_cast<uint32_t>(files.dbt.size() / MEMO_BLOCK);
        files.dbt += value;
        files.dbt.push_back(static_cast<char>(MEMO_END));
        files.dbt.resize(static_cast<size_t>(blocks_for(files.dbt.size())) * MEMO_BLOCK, '\0');
      }
      // Ten bytes are appended whatever the field's declared width, so a memo field must be
      // declared 10 wide for the records to match the header.
      const auto pointer = encode_memo_pointer(block);
      files.dbf.append(pointer.data(), pointer.size());
    }
  }
  files.dbf.push_back(static_cast<char>(MEMO_END));
  // The next free block is known only once all memos are placed, so the header goes over the
  // reserved block last.
  const auto dbt_header =
      encode_dbt_header({static_cast<uint32_t>(files.dbt.size() / MEMO_BLOCK), 0});
  std::copy(dbt_header.begin(), dbt_header.end(), files.dbt.begin());
  return files;
}

}  // namespace formats
