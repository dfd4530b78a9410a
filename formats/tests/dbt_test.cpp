// The memo layout: where a record's memo pointer lies, how pointers read and
// write, which tables open, how far a memo reaches, the dead-block count.
#include "formats/dbt.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pc/dos/stream.h"
#include "pc/machine/machine.h"
#include "tests/harness/harness.h"

namespace formats {
namespace {

// Builds the value from the highest byte down: the bytes 04 01 00 00 give 0x104. The cast keeps a
// byte of 0x80 or more from widening as a negative number and setting the upper bits.
uint32_t le32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

// Runs `body` with the machine's DOS inside a program.
void with_dos(qivo_test::TestMachine& tm, const std::function<void(pc::Dos&)>& body) {
  tm.run([&](pc::Process& p) {
    body(p.machine().dos());
    return 0;
  });
}

// Only the fifth of six records has a memo, so its text lands in block 1, right after the header
// block. A record is 1 + 8 + 20 + 10 = 39 bytes and the header 32 * (3 + 1) + 1 = 129.
MemoFiles three_field_table() {
  const std::vector<DbfField> fields = {
      {"CODE", 'C', 8, 0}, {"NAME", 'C', 20, 0}, {"NOTE", 'm', 10, 0}};
  std::vector<MemoRecord> records;
  for (int i = 1; i <= 6; ++i) {
    records.push_back({{"C" + std::to_string(i), "N", i == 5 ? "fifth" : ""}});
  }
  return encode_memo_files(fields, records);
}

TEST(MemoTableTest, TheMemoOfRecordFiveAfterFieldsOfEightAndTwenty) {
  qivo_test::TestMachine tm;
  const MemoFiles files = three_field_table();
  tm.write_file("T.DBF", files.dbf);
  with_dos(tm, [&](pc::Dos& dos) {
    MemoTable table;
    ASSERT_EQ(open_memo_table(dos, table, "T.DBF", MemoTableMode::read), MEMO_TABLE_OK);
    EXPECT_EQ(table.record_count, 6u);
    EXPECT_EQ(table.record_length, 39u);
    // data_start lies past the first record's deletion flag, so field offsets such as the 28 below
    // (8 + 20) count from the first field. For record 5 the pointer is at 4 * 39 + 130 + 28 = 314.
    EXPECT_EQ(table.data_start, 129u + 1);
    ASSERT_EQ(table.memo_count, 1) << "a lower-case m is a memo field too";
    EXPECT_EQ(memo_pointer_offset(table, 5, 0), 4 * 39 + 129 + 1 + 28);
    EXPECT_EQ(read_memo_pointer(table, 5, 0), 1u);
    EXPECT_EQ(read_memo_pointer(table, 4, 0), 0u) << "blanks and 0: no memo";
    // A record past the last one answers 1, not the 0 that stands for no memo. Record numbers
    // start at 1, so record 0 has no offset and gives -1.
    EXPECT_EQ(read_memo_pointer(table, 7, 0), 1u) << "past the table";
    EXPECT_EQ(memo_pointer_offset(table, 0, 0), -1);
  });
}

TEST(MemoTableTest, OnlyTwentyMemoFieldsAreReachable) {
  std::vector<DbfField> fields;
  for (int i = 0; i < 21; ++i) fields.push_back({"M" + std::to_string(i), 'M', 10, 0});
  std::vector<MemoRecord> records(2);
  // Record 1 keeps no values. Each memo of record 2 fits in one block, so the memo at index i lies
  // in block i + 1.
  for (int i = 0; i < 21; ++i) records[1].values.push_back("memo " + std::to_string(i));
  const MemoFiles files = encode_memo_files(fields, records);
  qivo_test::TestMachine tm;
  tm.write_file("T.DBF", files.dbf);
  with_dos(tm, [&](pc::Dos& dos) {
    MemoTable table;
    ASSERT_EQ(open_memo_table(dos, table, "T.DBF", MemoTableMode::update), MEMO_TABLE_OK);
    EXPECT_EQ(table.memo_count, 20);
    EXPECT_EQ(table.memo_offsets[19], 190u);
    EXPECT_EQ(read_memo_pointer(table, 2, 19), 20u);
    EXPECT_EQ(read_memo_pointer(table, 2, 20), 1u) << "an index past the fields is field 1";

    ASSERT_TRUE(write_memo_pointer(table, 2, 3, 1234567));
    EXPECT_EQ(read_memo_pointer(table, 2, 3), 1234567u);
    EXPECT_FALSE(write_memo_pointer(table, 3, 0, 5)) << "no record 3";
    close_memo_table(table);
  });
  const std::string dbf = tm.read_file("T.DBF");
  EXPECT_EQ(dbf.size(), files.dbf.size());
  // 705 header bytes, 211 for record 1, the deletion flag and three fields of ten: the pointer
  // starts at byte 947.
  const size_t at = (32 * 22 + 1) + 211 + 1 + 3 * 10;  // record 2, field 4
  EXPECT_EQ(dbf.substr(at, 10), "   1234567");
  EXPECT_EQ(dbf.substr(0, at) + dbf.substr(at + 10),
            files.dbf.substr(0, at) + files.dbf.substr(at + 10));
}

TEST(MemoTableTest, PointersReadAsDecimalNumbers) {
  // Leading blanks are skipped and digits read up to the first other character, so 12ab is 12,
  // while letters or a minus sign in front give 0. A number too big for 32 bits stops at
  // 0xFFFFFFFF instead of wrapping.
  const struct {
    std::string field;
    uint32_t block;
  } cases[] = {
      {"          ", 0},           {"         0", 0},          {"        12", 12},
      {"0000000012", 12},          {"  12ab    ", 12},         {"12        ", 12},
      {"        -5", 0},           {"abc       ", 0},          {std::string(10, '\0'), 0},
      {"4294967295", 4294967295u}, {"9999999999", 0xFFFFFFFF},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_memo_pointer(c.field), c.block) << '"' << c.field << '"';
  }
  const struct {
    uint32_t block;
    const char* text;
  } written[] = {{0, "         0"}, {7, "         7"}, {4294967295u, "4294967295"}};
  for (const auto& w : written) {
    const auto text = encode_memo_pointer(w.block);
    EXPECT_EQ(std::string(text.data(), text.size()), w.text);
  }
}

TEST(MemoTableTest, TablesThatCannotBeUsed) {
  const MemoFiles good = three_field_table();
  std::string bad_length = good.dbf;
  // Byte 10 is the low byte of the record length; 40 no longer equals the 39 that the flag and the
  // field widths add up to.
  bad_length[10] = 40;
  std::string short_count = good.dbf;
  // Byte 4 is the low byte of the record count. Sixty records would need 2340 bytes after the
  // header, where the file has 6 * 39 = 234 and an end mark.
  short_count[4] = 60;
  std::string narrow_memo =
      encode_memo_files(std::vector<DbfField>{{"A", 'C', 2, 0}, {"NOTE", 'M', 8, 0}},
                        std::vector<MemoRecord>(1))
          .dbf;
  const std::string no_memo =
      encode_memo_files(std::vector<DbfField>{{"A", 'C', 2, 0}}, std::vector<MemoRecord>(1)).dbf;
  const struct {
    const char* what;
    const char* name;
    std::string bytes;
    int result;
    const char* message;
  } cases[] = {
      {"no such table", "NONE.DBF", "", MEMO_TABLE_CANNOT_OPEN, "数据库不存在"},
      {"a record length that is not the widths", "T.DBF", bad_length, MEMO_TABLE_BAD_HEADER,
       "非.DBF数据库"},
      {"a count past the file", "T.DBF", short_count, MEMO_TABLE_BAD_HEADER, "非.DBF数据库"},
      {"a memo field of 8 bytes", "T.DBF", narrow_memo, MEMO_TABLE_BAD_HEADER, "非.DBF数据库"},
      {"a header cut short", "T.DBF", good.dbf.substr(0, 40), MEMO_TABLE_BAD_HEADER,
       "非.DBF数据库"},
      {"no memo field", "T.DBF", no_memo, MEMO_TABLE_NO_MEMO_FIELD, "数据库中无MEMO字段"},
  };
  qivo_test::TestMachine tm;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty string means that no file is written, which leaves NONE.DBF missing. The other
    // cases each replace T.DBF.
    if (!c.bytes.empty()) tm.write_file(c.name, c.bytes);
    with_dos(tm, [&](pc::Dos& dos) {
      MemoTable table;
      EXPECT_EQ(open_memo_table(dos, table, c.name, MemoTableMode::update), c.result);
      EXPECT_EQ(table.dbf, nullptr) << "closed again";
      // The message depends on the table as well as the code: MEMO_TABLE_CANNOT_OPEN has one text
      // here for a missing file and another in the next test for a file that exists.
      EXPECT_STREQ(memo_table_message(table, c.result), c.message);
    });
  }
}

TEST(MemoTableTest, ATableOnAReadOnlyDriveOpensForReadingOnly) {
  qivo_test::Options options;
  options.drives = {{'D', pc::DriveKind::cdrom}};
  qivo_test::TestMachine tm(options);
  tm.write_file("T.DBF", three_field_table().dbf, 'D');
  with_dos(tm, [&](pc::Dos& dos) {
    MemoTable table;
    const int result = open_memo_table(dos, table, "D:T.DBF", MemoTableMode::update);
    EXPECT_EQ(result, MEMO_TABLE_CANNOT_OPEN);
    EXPECT_STREQ(memo_table_message(table, result), "数据库不能打开");
    EXPECT_EQ(open_memo_table(dos, table, "D:T.DBF", MemoTableMode::read), MEMO_TABLE_OK);
  });
}

// A .DBT of memos of the given byte lengths (text and 0x1A), each padded to
// whole blocks except the last, which ends where its text ends.
std::string dbt_of(const std::vector<size_t>& lengths, bool pad_last = false) {
  std::string dbt(MEMO_BLOCK, '\0');
  for (size_t i = 0; i < lengths.size(); ++i) {
    dbt += std::string(lengths[i] - 1, 'x') + '\x1A';
    // The whole file is padded, not the memo alone: 512 + 601 = 1113 bytes grow to 1536, and the
    // next memo starts at block 3.
    if (i + 1 < lengths.size() || pad_last) dbt.resize(blocks_for(dbt.size()) * MEMO_BLOCK, '\0');
  }
  return dbt;
}

TEST(MemoFileTest, SpansInWholeBlocksUnlessAtTheEnd) {
  // A span is the memo and its end mark rounded up to blocks: 601 bytes give 1024, 512 give 512.
  // When no block follows, the answer is MEMO_AT_END, padded or not. Byte 512 + 9 is the first
  // memo's end mark; without it the scan runs on to the mark in block 2, hence 1024.
  const struct {
    const char* what;
    std::string dbt;
    long block;
    uint32_t span;
  } cases[] = {
      {"600 bytes and the end mark, in the middle", dbt_of({601, 10}), 1, 1024},
      {"600 bytes and the end mark, the last memo", dbt_of({10, 601}), 2, MEMO_AT_END},
      {"the last memo padded to its block", dbt_of({10, 601}, true), 2, MEMO_AT_END},
      {"an end mark as the last byte of a block", dbt_of({512, 10}), 1, 512},
      {"a memo without end mark runs into the next one",
       dbt_of({10, 10, 10}).replace(512 + 9, 1, "x"), 1, 1024},
      {"a block past the end", dbt_of({10}), 7, MEMO_AT_END},
  };
  qivo_test::TestMachine tm;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tm.write_file("T.DBT", c.dbt);
    with_dos(tm, [&](pc::Dos& dos) {
      auto dbt = pc::Stream::open(dos, "T.DBT", "rb");
      ASSERT_TRUE(dbt);
      // memo_span starts at the stream's current position, so the seek must come first. Seeking
      // past the end still succeeds, which the block 7 case relies on.
      ASSERT_EQ(dbt->seek(c.block * MEMO_BLOCK, pc::SeekFrom::start), 0);
      EXPECT_EQ(memo_span(*dbt), c.span);
    });
  }
}

TEST(MemoFileTest, HeaderAndDeadBlocks) {
  qivo_test::TestMachine tm;
  std::string dbt = dbt_of({10, 700});
  dbt[0] = 4;
  // The dead-block count sits in the last four bytes of the header block. The 4 at byte 0 is the
  // next free block, as the memos fill block 1 and blocks 2 to 3.
  dbt[508] = 3;
  tm.write_file("T.DBT", dbt);
  tm.write_file("SHORT.DBT", std::string("\x05\0\0\0\0\0", 6));
  tm.write_file("TINY.DBT", "\x05\0");
  with_dos(tm, [&](pc::Dos& dos) {
    auto stream = pc::Stream::open(dos, "T.DBT", "r+b");
    ASSERT_TRUE(stream);
    DbtHeader header;
    ASSERT_TRUE(read_dbt_header(*stream, header));
    EXPECT_EQ(header.next_free, 4u);
    EXPECT_EQ(header.dead_blocks, 3u);
    EXPECT_TRUE(add_dead_blocks(*stream, 0x101));
    EXPECT_EQ(stream->close(), 0);

    stream = pc::Stream::open(dos, "SHORT.DBT", "r+b");
    // `header` still holds 3 dead blocks from T.DBT, so a missing count has to be set to 0, not
    // left alone.
    ASSERT_TRUE(read_dbt_header(*stream, header));
    EXPECT_EQ(header.next_free, 5u);
    EXPECT_EQ(header.dead_blocks, 0u) << "no count in a header cut short";
    EXPECT_TRUE(add_dead_blocks(*stream, 2));
    EXPECT_EQ(stream->close(), 0);

    stream = pc::Stream::open(dos, "TINY.DBT", "rb");
    EXPECT_FALSE(read_dbt_header(*stream, header));
  });
  const std::string after = tm.read_file("T.DBT");
  EXPECT_EQ(le32(after, 508), 0x104u);
  EXPECT_EQ(after.substr(0, 508), dbt.substr(0, 508));
  EXPECT_EQ(after.substr(512), dbt.substr(512));
  const std::string short_after = tm.read_file("SHORT.DBT");
  // Adding to the six-byte file stretches it to a full header block. The size is asserted first
  // because le32 reads up to byte 511.
  ASSERT_EQ(short_after.size(), 512u);
  EXPECT_EQ(le32(short_after, 508), 2u);
  EXPECT_EQ(le32(short_after, 0), 5u);
}

TEST(MemoFileTest, DeadSpacePercentage) {
  // The result is dead blocks * 100 / blocks in the file, rounded down: 5120 bytes are 10 blocks,
  // so 1 dead block is 10, and 900 / 7 gives 128, not capped at 100. An empty file gives 0 instead
  // of dividing by zero, and a result too big for 32 bits stays at 0xFFFFFFFF.
  const struct {
    DbtHeader header;
    long size;
    uint32_t percent;
  } cases[] = {
      {{10, 1}, 5120, 10}, {{10, 3}, 5120, 30},
      {{3, 0}, 1536, 0},   {{0, 2}, 2048, 50},
      {{0, 0}, 0, 0},      {{0, 5}, 0, 0},
      {{7, 9}, 3584, 128}, {{1, 0xFFFFFFFF}, 512, 0xFFFFFFFF},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dead_space_percent(c.header, c.size), c.percent)
        << c.header.next_free << " " << c.header.dead_blocks << " " << c.size;
  }
}

TEST(MemoFileTest, TablesWrittenFromScratch) {
  const std::vector<DbfField> fields = {{"NAME", 'C', 4, 0}, {"NOTE", 'M', 10, 0}};
  const std::vector<MemoRecord> records = {
      {{"A", std::string(600, 'a')}}, {{"B", ""}}, {{"C", "c"}}};
  const MemoFiles files = encode_memo_files(fields, records);
  EXPECT_EQ(static_cast<uint8_t>(files.dbf[0]), DBF_VERSION_WITH_MEMO);
  const auto record = [](const char* name, const char* pointer) {
    return std::string(" ") + name + "   " + pointer;
  };
  // The header ends at 32 * 3 + 1 = 97. A's 601 bytes take blocks 1 and 2, B's empty memo takes
  // none and gets pointer 0, so C starts at block 3.
  EXPECT_EQ(files.dbf.substr(97), record("A", "         1") + record("B", "         0") +
                                      record("C", "         3") + "\x1A");
  ASSERT_EQ(files.dbt.size(), 4u * MEMO_BLOCK);
  EXPECT_EQ(le32(files.dbt, 0), 4u);
  EXPECT_EQ(le32(files.dbt, 508), 0u);
  EXPECT_EQ(files.dbt.substr(512, 601), std::string(600, 'a') + '\x1A');
  EXPECT_EQ(files.dbt.substr(1113, 1536 - 1113), std::string(1536 - 1113, '\0'));
  EXPECT_EQ(files.dbt.substr(1536, 2), "c\x1A");
}

}  // namespace
}  // namespace formats
