/*
 * Encodes and decodes the header block of a dBASE table and writes its fixed-length records
 * through a DOS handle. The encoder and the reader share the offsets below, so a header made by
 * one can be parsed by the other. In the writer, add() gathers records, flush() sends them out and
 * works out how many arrived whole, and finish() trims the file and stores that count. A short
 * write sets failed_, after which add() and flush() refuse, while finish() still stores a true
 * count. The constructor does not move the handle, so it must already stand at the first record.
 */
#include "formats/dbf.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "pc/dos/dos.h"
#include "pc/dos/stream.h"

namespace formats {
namespace {

// Offsets within the file header and within a field descriptor.
constexpr int HEADER_DATE = 1;
constexpr int HEADER_LENGTH = 8;
constexpr int HEADER_RECORD_LENGTH = 10;
constexpr int DESCRIPTOR_TYPE = 11;
constexpr int DESCRIPTOR_OFFSET = 12;
constexpr int DESCRIPTOR_WIDTH = 16;
constexpr int DESCRIPTOR_DECIMALS = 17;

// The buffer of the record writer: big enough that a table of short records
// costs one DOS write per thousand records or so.
constexpr size_t WRITE_BLOCK = 32768;

void put16(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value & 0xFF);
  at[1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

uint16_t get16(const uint8_t* at) {
  return static_cast<uint16_t>(at[0] | (at[1] << 8));
}

uint32_t get32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) |
         (static_cast<uint32_t>(at[2]) << 16) | (static_cast<uint32_t>(at[3]) << 24);
}

char upper_ascii(uint8_t c) {
  return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
}

// A ten-byte name has no terminating zero within its limit, so strnlen stops at DBF_NAME_MAX. The
// type is upper-cased so that later comparisons need only one case. The offset stored in the
// descriptor is not used.
DbfField decode_descriptor(const uint8_t* d) {
  DbfField field;
  const auto* name = reinterpret_cast<const char*>(d);
  field.name.assign(name, strnlen(name, DBF_NAME_MAX));
  field.type = upper_ascii(d[DESCRIPTOR_TYPE]);
  field.width = d[DESCRIPTOR_WIDTH];
  field.decimals = d[DESCRIPTOR_DECIMALS];
  return field;
}

}  // namespace

// The sum is narrowed to 16 bits. 128 fields of 254 bytes give 1 + 32512 = 32513, so nothing is
// lost within the format's limits.
uint16_t dbf_record_length(std::span<const DbfField> fields) {
  uint32_t length = 1;
  for (const DbfField& f : fields) length += f.width;
  return static_cast<uint16_t>(length);
}

void encode_record_count(uint32_t record_count, uint8_t out[4]) {
  put16(out, record_count & 0xFFFF);
  put16(out + 2, record_count >> 16);
}

std::vector<uint8_t> encode_dbf_header(std::span<const DbfField> fields, uint32_t record_count) {
  // The block starts as zeros, which pads short names and leaves the bytes not set below at 0.
  std::vector<uint8_t> bytes(dbf_header_length(fields.size()), 0);
  bytes[0] = DBF_VERSION;
  std::copy(std::begin(DBF_UPDATE_DATE), std::end(DBF_UPDATE_DATE), bytes.begin() + HEADER_DATE);
  encode_record_count(record_count, bytes.data() + DBF_COUNT_OFFSET);
  put16(bytes.data() + HEADER_LENGTH, dbf_header_length(fields.size()));
  put16(bytes.data() + HEADER_RECORD_LENGTH, dbf_record_length(fields));

  // Offsets count from the deletion flag at 0. Fields of widths 10 and 8 therefore get offsets 1
  // and 11.
  uint32_t offset = 1;
  uint8_t* d = bytes.data() + DBF_BLOCK_SIZE;
  for (const DbfField& f : fields) {
    std::memcpy(d, f.name.data(), std::min<size_t>(f.name.size(), DBF_NAME_MAX));
    d[DESCRIPTOR_TYPE] = static_cast<uint8_t>(f.type);
    put16(d + DESCRIPTOR_OFFSET, offset);
    d[DESCRIPTOR_WIDTH] = f.width;
    d[DESCRIPTOR_DECIMALS] = f.decimals;
    offset += f.width;
    d += DBF_BLOCK_SIZE;
  }
  *d = DBF_DESCRIPTORS_END;
  return bytes;
}

DbfReadStatus read_dbf_header(pc::Stream& stream, long file_size, DbfHeader& header,
                              std::vector<DbfField>& fields) {
  std::array<uint8_t, DBF_BLOCK_SIZE> block{};
  if (stream.read(block.data(), block.size()) != block.size()) return DbfReadStatus::truncated;
  header.record_count = get32(block.data() + DBF_COUNT_OFFSET);
  header.header_length = get16(block.data() + HEADER_LENGTH);
  header.record_length = get16(block.data() + HEADER_RECORD_LENGTH);

  fields.clear();
  while (fields.size() < DBF_MAX_FIELDS) {
    // The first byte is read alone because the end byte may be the last one in the file. Asking
    // for a whole descriptor there would report an empty table as truncated.
    if (stream.read(block.data(), 1) != 1) return DbfReadStatus::truncated;
    if (block[0] == DBF_DESCRIPTORS_END) break;
    if (stream.read(block.data() + 1, block.size() - 1) != block.size() - 1) {
      return DbfReadStatus::truncated;
    }
    fields.push_back(decode_descriptor(block.data()));
  }

  uint32_t widths = 1;
  for (const DbfField& f : fields) widths += f.width;
  if (header.record_length != widths) return DbfReadStatus::bad_lengths;
  // The records must start after the descriptors, and the records the count
  // claims must be there: appending after a count that lies would leave a
  // gap of garbage records or overwrite real ones.
  if (header.header_length < dbf_header_length(fields.size())) return DbfReadStatus::bad_lengths;
  // A 32-bit count times a 16-bit length can exceed 32 bits, so the product is taken in 64. Bytes
  // after the last record are accepted, since only an end past the file is refused.
  const long long end = static_cast<long long>(header.header_length) +
                        static_cast<long long>(header.record_count) * header.record_length;
  if (end > file_size) return DbfReadStatus::bad_lengths;
  return DbfReadStatus::ok;
}

DbfRecordWriter::DbfRecordWriter(pc::Dos& dos, uint16_t handle, const DbfHeader& layout,
                                 uint32_t first_record)
    : dos_(dos),
      handle_(handle),
      layout_(layout),
      capacity_(std::max<size_t>(WRITE_BLOCK, layout.record_length)),
      buffer_first_(first_record),
      position_(first_record),
      committed_(first_record),
      extent_(first_record) {
  buffer_.reserve(capacity_);
}

long DbfRecordWriter::record_offset(uint32_t index) const {
  return static_cast<long>(layout_.header_length) +
         static_cast<long>(index) * static_cast<long>(layout_.record_length);
}

// On failure `written` still includes the bytes of the short write, which flush() needs to find
// the last whole record. An empty span makes no DOS call at all.
bool DbfRecordWriter::write_all(std::span<const uint8_t> bytes, size_t& written) {
  written = 0;
  while (written < bytes.size()) {
    const size_t chunk = std::min<size_t>(bytes.size() - written, 0xFFFF);
    const auto result = dos_.write(handle_, bytes.subspan(written, chunk));
    if (!result.ok()) return false;
    written += result.value;
    if (result.value < chunk) return false;  // the disk is full
  }
  return true;
}

// The record must be exactly record_length bytes, because flush() turns bytes into records by
// division. With 100-byte records the 32768-byte buffer takes 327, and the 328th causes a flush
// first.
bool DbfRecordWriter::add(std::string_view record) {
  if (failed_) return false;
  if (buffer_.size() + record.size() > capacity_ && !flush()) return false;
  buffer_.insert(buffer_.end(), record.begin(), record.end());
  ++position_;
  return true;
}

bool DbfRecordWriter::flush() {
  if (failed_) return false;
  if (buffer_.empty()) return true;
  size_t written = 0;
  const bool ok = write_all(buffer_, written);
  const size_t length = layout_.record_length;
  // With 100-byte records, 250 bytes written make 2 whole records and 3 touched ones. If the
  // buffer began at record 10, committed_ becomes 12 and extent_ at least 13.
  const auto whole = static_cast<uint32_t>(written / length);
  const auto touched = static_cast<uint32_t>((written + length - 1) / length);
  committed_ = buffer_first_ + whole;
  extent_ = std::max(extent_, buffer_first_ + touched);
  buffer_.clear();
  if (!ok) {
    failed_ = true;
    // The queued records that did not arrive whole are gone from the buffer, so the position falls
    // back to the first of them.
    position_ = committed_;
    return false;
  }
  buffer_first_ = position_;
  return true;
}

bool DbfRecordWriter::seek_record(uint32_t index) {
  // Queued records belong at the old position and must go out before the handle moves.
  if (!flush()) return false;
  const long offset = record_offset(index);
  const auto result = dos_.seek(handle_, static_cast<int32_t>(offset), pc::SeekFrom::start);
  if (!result.ok() || result.value != static_cast<uint32_t>(offset)) return false;
  // Moving back lowers committed_ but leaves extent_ alone. After 12 records, a seek to 9 followed
  // by finish() cuts the file to 9 records.
  buffer_first_ = position_ = committed_ = index;
  return true;
}

bool DbfRecordWriter::finish() {
  bool ok = flush();
  if (extent_ > committed_) {
    // A write of no bytes cuts the file at its position.
    const long end = record_offset(committed_);
    const auto moved = dos_.seek(handle_, static_cast<int32_t>(end), pc::SeekFrom::start);
    // The call goes straight to DOS because write_all() would do nothing for an empty span.
    if (!moved.ok() || !dos_.write(handle_, {}).ok()) ok = false;
    extent_ = committed_;
  }
  uint8_t count[4];
  encode_record_count(committed_, count);
  // The handle is left just after the count, so any further record needs seek_record() first.
  const auto moved = dos_.seek(handle_, DBF_COUNT_OFFSET, pc::SeekFrom::start);
  size_t written = 0;
  if (!moved.ok() || !write_all(count, written)) ok = false;
  return ok;
}

}  // namespace formats
