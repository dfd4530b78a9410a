// The dBASE III layout: the header a new table gets, and what it accepts of an
// existing table's header.
#include "formats/dbf.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "pc/dos/stream.h"
#include "pc/machine/machine.h"
#include "tests/harness/harness.h"

namespace formats {
namespace {

// The casts to uint8_t matter where char is signed: a byte such as 0x81 would otherwise extend its
// sign into the upper bits.
uint32_t le16(const std::string& bytes, size_t at) {
  return static_cast<uint8_t>(bytes[at]) |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8;
}
uint32_t le32(const std::string& bytes, size_t at) {
  return le16(bytes, at) | le16(bytes, at + 2) << 16;
}

std::string as_string(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// The expected sizes follow from the fields: 32 bytes of file header, 3 descriptors of 32 and one
// end byte make 129; a record is one leading byte plus 10 + 8 + 4, which is 23.
TEST(DbfHeaderTest, ThreeFieldsOfTenEightAndFour) {
  const std::vector<DbfField> fields = {
      {"NAME", 'C', 10, 0}, {"BORN", 'D', 8, 0}, {"PAY", 'N', 4, 1}};
  const std::string h = as_string(encode_dbf_header(fields, 0x1234));
  ASSERT_EQ(h.size(), 129u);
  EXPECT_EQ(h[0], 3);
  EXPECT_EQ(h.substr(1, 3), std::string("\x5E\x0B\x05", 3)) << "94-11-05";
  EXPECT_EQ(le32(h, 4), 0x1234u);
  EXPECT_EQ(le16(h, 8), 129u);
  EXPECT_EQ(le16(h, 10), 23u);
  EXPECT_EQ(h.substr(12, 20), std::string(20, '\0'));

  // Offsets count from the start of the record, whose byte 0 is the deletion flag: 1, then 1 + 10
  // = 11, then 11 + 8 = 19.
  const struct {
    const char* name;
    char type;
    uint32_t offset, width, decimals;
  } descriptors[] = {{"NAME", 'C', 1, 10, 0}, {"BORN", 'D', 11, 8, 0}, {"PAY", 'N', 19, 4, 1}};
  for (size_t i = 0; i < 3; ++i) {
    const std::string d = h.substr(32 * (i + 1), 32);
    SCOPED_TRACE(descriptors[i].name);
    std::string name(descriptors[i].name);
    name.resize(11, '\0');
    EXPECT_EQ(d.substr(0, 11), name);
    EXPECT_EQ(d[11], descriptors[i].type);
    EXPECT_EQ(le16(d, 12), descriptors[i].offset);
    EXPECT_EQ(le16(d, 14), 0u);
    EXPECT_EQ(static_cast<uint8_t>(d[16]), descriptors[i].width);
    EXPECT_EQ(static_cast<uint8_t>(d[17]), descriptors[i].decimals);
    EXPECT_EQ(d.substr(18), std::string(14, '\0'));
  }
  EXPECT_EQ(h[128], '\x0D');
}

// Ten letters are the longest name that still leaves the eleventh byte for a NUL. The explicit
// length makes the expected string include that NUL.
TEST(DbfHeaderTest, ATenByteNameFillsItsPlace) {
  const std::string h =
      as_string(encode_dbf_header(std::vector<DbfField>{{"ABCDEFGHIJ", 'C', 1, 0}}, 0));
  EXPECT_EQ(h.substr(32, 11), std::string("ABCDEFGHIJ\0", 11));
}

// An existing header, written into a file and read back.
struct HeaderCase {
  const char* what;
  std::string bytes;
  DbfReadStatus status;
};

// The header takes 32 + 2 x 32 + 1 = 97 bytes and each record 9: a blank flag, "abc" and "12.50".
// Two records make 115 bytes. The type letter of the first field is lower case on purpose, for the
// check of upper-casing below.
std::string good_table(uint32_t records) {
  std::string t = as_string(
      encode_dbf_header(std::vector<DbfField>{{"A", 'c', 3, 0}, {"B", 'N', 5, 2}}, records));
  for (uint32_t i = 0; i < records; ++i) t += " abc12.50";
  return t;
}

// Takes the bytes by value, so each case alters its own copy and the good table stays intact.
std::string with16(std::string bytes, size_t at, uint16_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>(value >> 8);
  return bytes;
}

// Each case departs from the good table in one respect. The padded header gains a byte at 97 and a
// length of 98 to match, so its records still fit. Cutting at 96 removes just the end byte of the
// descriptor list. A count of 3 would need 97 + 27 = 124 bytes, more than the 115 there are.
TEST(DbfHeaderTest, ReadingAcceptsWhatAddsUpAndNothingElse) {
  const std::string good = good_table(2);
  const HeaderCase cases[] = {
      {"a table as written here", good, DbfReadStatus::ok},
      {"a table with an end-of-file byte", good + "\x1A", DbfReadStatus::ok},
      {"a header padded beyond its descriptors",
       with16(good.substr(0, 97) + '\0' + good.substr(97), 8, 98), DbfReadStatus::ok},
      {"an empty file", "", DbfReadStatus::truncated},
      {"a cut file header", good.substr(0, 20), DbfReadStatus::truncated},
      {"a descriptor list cut inside a descriptor", good.substr(0, 70), DbfReadStatus::truncated},
      {"a descriptor list without its end", good.substr(0, 96), DbfReadStatus::truncated},
      {"a record length that is not the widths", with16(good, 10, 10), DbfReadStatus::bad_lengths},
      {"a header length inside the descriptors", with16(good, 8, 64), DbfReadStatus::bad_lengths},
      {"a header length past the file", with16(good, 8, 4000), DbfReadStatus::bad_lengths},
      {"a count of more records than there are", with16(good, 4, 3), DbfReadStatus::bad_lengths},
  };
  qivo_test::TestMachine tm;
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.what);
    tm.write_file("T.DBF", c.bytes);
    tm.run([&](pc::Process& p) -> int {
      auto stream = pc::Stream::open(p.machine().dos(), "T.DBF", "rb");
      EXPECT_TRUE(stream);
      DbfHeader header;
      std::vector<DbfField> fields;
      // The file's length is passed in separately; it is what the header's lengths and record
      // count are measured against.
      EXPECT_EQ(read_dbf_header(*stream, static_cast<long>(c.bytes.size()), header, fields),
                c.status);
      if (c.status == DbfReadStatus::ok) {
        EXPECT_EQ(header.record_count, 2u);
        EXPECT_EQ(header.record_length, 9u);
        EXPECT_EQ(fields.size(), 2u);
        // EXPECT_EQ goes on after a failure, so this return keeps the lines below from indexing
        // missing fields. ASSERT_EQ cannot stand here, because it returns no value and the lambda
        // must return an int.
        if (fields.size() != 2) return 0;
        EXPECT_EQ(fields[0].name, "A");
        EXPECT_EQ(fields[0].type, 'C') << "type letters are upper-cased";
        EXPECT_EQ(fields[1].width, 5);
        EXPECT_EQ(fields[1].decimals, 2);
      }
      return 0;
    });
  }
}

}  // namespace
}  // namespace formats
