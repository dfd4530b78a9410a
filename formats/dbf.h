// The dBASE III table file as TBLDBF writes and reads it: the 32-byte file
// header, one 32-byte descriptor per field, the 0x0D that ends them, then
// fixed-length records (a deletion flag and the field values, blank-padded).
// All numbers little-endian. No end-of-file byte follows the last record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pc {
class Dos;
class Stream;
}  // namespace pc

namespace formats {

// Fields of one database at most.
inline constexpr int DBF_MAX_FIELDS = 128;

inline constexpr int DBF_BLOCK_SIZE = 32;  // the file header and each descriptor
inline constexpr int DBF_NAME_MAX = 10;    // bytes of a field name
inline constexpr int DBF_MAX_WIDTH = 254;  // the widest field dBASE III keeps
inline constexpr uint8_t DBF_VERSION = 3;  // dBASE III table without memo
inline constexpr uint8_t DBF_DESCRIPTORS_END = 0x0D;
// The date of last update is always this one (year - 1900, month, day).
inline constexpr uint8_t DBF_UPDATE_DATE[3] = {94, 11, 5};
inline constexpr int DBF_COUNT_OFFSET = 4;
inline constexpr char DBF_RECORD_LIVE = ' ';

struct DbfField {
  std::string name;  // at most DBF_NAME_MAX bytes, GB2312
  char type = 'C';   // C, N, D or L when made here; any letter when read
  uint8_t width = 0;
  uint8_t decimals = 0;
};

struct DbfHeader {
  // dBASE keeps 32 bits at offset 4; tables of more than 65 535 records need
  // all of them.
  uint32_t record_count = 0;
  uint16_t header_length = 0;
  uint16_t record_length = 0;
};

// 32 x (fields + 1) + 1: the descriptors and their end byte.
constexpr uint16_t dbf_header_length(size_t field_count) {
  return static_cast<uint16_t>(DBF_BLOCK_SIZE * (field_count + 1) + 1);
}
// 1 + the sum of the widths (the deletion flag comes first).
uint16_t dbf_record_length(std::span<const DbfField> fields);

// The whole header block of a new table: file header, descriptors, 0x0D.
std::vector<uint8_t> encode_dbf_header(std::span<const DbfField> fields, uint32_t record_count);

// The 32-bit count as it stands at offset 4.
void encode_record_count(uint32_t record_count, uint8_t out[4]);

enum class DbfReadStatus {
  ok,
  truncated,    // the file ends inside the header or the descriptor list
  bad_lengths,  // header or record length, or the count, do not add up
};

// Reads the header and descriptors of an existing table from a binary stream
// positioned at its start. `file_size` is the table file's length: a header
// whose lengths or count point past it does not add up either.
DbfReadStatus read_dbf_header(pc::Stream& stream, long file_size, DbfHeader& header,
                              std::vector<DbfField>& fields);

// Writes records through a DOS handle in blocks and keeps track of which
// records are known to be complete on the disk, so that a full disk never
// passes for success and the count stored at the end is true. Records are
// numbered from 0 in the file.
class DbfRecordWriter {
 public:
  DbfRecordWriter(pc::Dos& dos, uint16_t handle, const DbfHeader& layout, uint32_t first_record);

  // Queues one record (record_length bytes); false once a write has failed.
  bool add(std::string_view record);
  // Writes what is queued; false when the disk took less.
  bool flush();
  // Flushes and moves so that the next record becomes record `index`.
  bool seek_record(uint32_t index);
  // Flushes, cuts off what this writer left past the last committed record
  // (records it took back, a record the disk took only in part) and stores
  // the committed count at offset 4. False when any of it failed.
  bool finish();

  // The index the next record gets.
  uint32_t position() const { return position_; }
  // Records before this index are complete on the disk (valid after flush).
  uint32_t committed() const { return committed_; }
  bool failed() const { return failed_; }

 private:
  bool write_all(std::span<const uint8_t> bytes, size_t& written);
  long record_offset(uint32_t index) const;

  pc::Dos& dos_;
  uint16_t handle_;
  DbfHeader layout_;
  std::vector<uint8_t> buffer_;
  size_t capacity_;
  uint32_t buffer_first_;  // index of the first queued record
  uint32_t position_;
  uint32_t committed_;
  uint32_t extent_;  // records this writer has touched on the disk, whole or not
  bool failed_ = false;
};

}  // namespace formats
