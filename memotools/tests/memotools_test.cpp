// MEMOIN, MEMOOUT and MEMOPACK as a user runs them: tables with memos on a
// drive, the files the programs leave, read back byte for byte and by
// python3-dbfread, their messages and exit codes.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "memotools/tests/memo_fixture.h"
#include "memotools/tests/memo_sample.h"
#include "pc/dos/dos.h"
#include "pc/host/faulty_files.h"
#include "pc/machine/charset.h"
#include "pc/machine/program.h"
#include "tests/harness/killed_run.h"

namespace memo_test {
namespace {

using Texts = std::vector<std::vector<std::string>>;

// Runs through 26 characters from `first` and starts over, so a text cut or shifted by a few bytes
// no longer matches; letters(28) ends in "zab".
std::string letters(size_t count, char first = 'a') {
  std::string text;
  for (size_t i = 0; i < count; ++i) text.push_back(static_cast<char>(first + i % 26));
  return text;
}

// Four records: a one-block memo, a two-block memo in the middle of the file
// (700 bytes), another one-block memo, and none. Blocks 1, 2-3 and 4; the
// next free block is 5.
const std::string FIRST = "first memo\r\n";
const std::string MIDDLE = letters(699);
const std::string THIRD = "third memo\r\n";
Texts four_records() {
  return {{FIRST}, {MIDDLE}, {THIRD}, {""}};
}

// A GB2312 text as the editor writes it: hard and soft line ends, a
// full-width blank, the closing 0x1A.
std::string editor_text() {
  return pc::gb("第一段的文字，") + "\x8D\x0A" + pc::gb("接着写。") + "\r\n" +
         pc::gb("　　第二段\t有制表符") + "\r\n\x1A";
}

// Both files of a table as raw bytes. The defaulted comparison lets a test ask in one step whether
// a run changed either of them.
struct Files {
  std::string dbf, dbt;
  bool operator==(const Files&) const = default;
};
Files files_of(MemoMachine& m, const std::string& name = "T", char drive = 'C') {
  return {m.read(name + ".DBF", drive), m.read(name + ".DBT", drive)};
}

// ---------------------------------------------------------------------------
// MEMOIN

TEST(MemoInTest, WrongCommandLinesShowTheUsage) {
  MemoMachine m;
  m.write_table("T", memo_table(four_records()));
  for (const char* tail : {"", "T/1", "T/1 A.TXT B.TXT", "T A.TXT", "T/0 A.TXT", "T/X A.TXT"}) {
    SCOPED_TRACE(tail);
    EXPECT_EQ(m.run("MEMOIN", tail), 9);
    // rfind from position 0 can match only at the start, so a result of 0 means that the output
    // begins with this line.
    EXPECT_EQ(m.out().rfind("本程序用于将一个文件送入.DBT记录中\r\n", 0), 0u) << m.out();
    EXPECT_NE(m.out().find("用法: MEMOIN DBT文件名/n1[/n2] 文本文件名[/D]"), std::string::npos);
  }
}

TEST(MemoInTest, WhatCannotBeDone) {
  MemoMachine m;
  m.write_table("T", memo_table(four_records()));
  m.write("A.TXT", "text");
  m.write("PLAIN.DBF", formats::encode_memo_files(std::vector<formats::DbfField>{{"A", 'C', 4, 0}},
                                                  std::vector<formats::MemoRecord>(1))
                           .dbf);
  const Files before = files_of(m);
  // Each case is refused before anything is written, so one snapshot serves them all. With /D a
  // missing text is no error in itself, yet the record number is still checked: T/5 NONE.TXT/D
  // ends with 4, not 6.
  const struct {
    const char* tail;
    int code;
    const char* message;
  } cases[] = {
      {"T/1 NONE.TXT", 6, "文本文件 NONE.TXT 不存在"},
      {"NONE/1 A.TXT", 1, "数据库不存在"},
      {"PLAIN/1 A.TXT", 1, "数据库中无MEMO字段"},
      {"T/5 A.TXT", 4, "记录号超出数据库的记录数"},
      {"T/1/2 A.TXT", 5, "MEMO字段号超出数据库中MEMO字段的个数"},
      {"T/5 NONE.TXT/D", 4, "记录号超出数据库的记录数"},
      {"T/1 文本.TXT", 6, "文本文件 文本.TXT 不存在"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    EXPECT_EQ(m.run("MEMOIN", qivo_test::gb(c.tail)), c.code);
    EXPECT_EQ(m.out(), std::string(c.message) + "\r\n");
    EXPECT_EQ(files_of(m), before);
  }
}

struct PutCase {
  const char* what;
  std::string tail;
  std::string text;
  uint32_t record;
  uint32_t block;      // where the memo lands
  uint32_t next_free;  // afterwards
  uint32_t dead;       // afterwards
};

TEST(MemoInTest, AppendedOrRewrittenInPlace) {
  // The size that counts is the text plus its end mark, in 512-byte blocks. 1023 letters make 1024
  // bytes and still fit the two old blocks; 1024 letters make 1025, need three and go to block 5,
  // which leaves two dead blocks and next free 8. A shorter text stays in place and gives up what
  // it no longer needs: 300 letters leave one of two blocks dead. The last memo can grow where it
  // is, as nothing follows it: 2001 bytes take blocks 4 to 7 and none is dead.
  const PutCase cases[] = {
      {"100 bytes into a record without memo", "T/4 A.TXT", letters(100), 4, 5, 6, 0},
      {"a longer text over the two-block memo in the middle", "T/2 A.TXT", letters(1100), 2, 5, 8,
       2},
      {"a one-block text over the two-block memo", "T/2 A.TXT", letters(300), 2, 2, 5, 1},
      {"a two-block text over the two-block memo", "T/2/1 A.TXT", letters(1023), 2, 2, 5, 0},
      {"two blocks and an end mark over it", "T/2 A.TXT", letters(1024), 2, 5, 8, 2},
      {"a text over the last memo grows it in place", "T/3 A.TXT", letters(2000), 3, 4, 8, 0},
      {"a field number out of range is field 1", "T/4/21 A.TXT", "x", 4, 5, 6, 0},
  };
  for (const PutCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new machine for each case, as the expected blocks all start from the same untouched table.
    MemoMachine m;
    const formats::MemoFiles table = memo_table(four_records());
    m.write_table("T", table);
    m.write("A.TXT", c.text);
    ASSERT_EQ(m.run("MEMOIN", c.tail), 0) << m.out();
    EXPECT_EQ(m.out(), "");
    const Files after = files_of(m);
    EXPECT_EQ(pointer_of(after.dbf, c.record), c.block);
    EXPECT_EQ(memo_at(after.dbt, c.block), c.text);
    EXPECT_EQ(after.dbt[c.block * 512 + c.text.size()], '\x1A');
    EXPECT_EQ(next_free_of(after.dbt), c.next_free);
    EXPECT_EQ(dead_blocks_of(after.dbt), c.dead);
    // An upper bound only, because the file may end right after the last end mark instead of at a
    // block boundary.
    EXPECT_LE(after.dbt.size(), c.next_free * 512u);
    // Every other memo is as it was.
    for (uint32_t r = 1; r <= 3; ++r) {
      if (r == c.record) continue;
      EXPECT_EQ(memo_at(after.dbt, pointer_of(after.dbf, r)),
                memo_at(table.dbt, pointer_of(table.dbf, r)));
    }
    // The loop above leaves out record 4, which has no memo to compare; its pointer must still be
    // 0.
    if (c.record != 4) {
      EXPECT_EQ(pointer_of(after.dbf, 4), 0u);
    }
    // The same result seen from outside: the replaced text in its record, the others unchanged,
    // and "~" for a record without memo.
    Texts memos = {{FIRST}, {MIDDLE}, {THIRD}, {"~"}};
    memos[c.record - 1][0] = c.text;
    expect_dbfread_memos(m.host_path("T.DBF"), memos);
  }
}

TEST(MemoInTest, TheTextEndsAtItsFirstEndMark) {
  MemoMachine m;
  m.write_table("T", memo_table(four_records()));
  m.write("A.TXT", std::string("kept\r\n\x1A") + "after the end mark");
  m.write("EMPTY.TXT", "");
  ASSERT_EQ(m.run("MEMOIN", "t/4 a.txt"), 0) << "names in any case";
  ASSERT_EQ(m.run("MEMOIN", "T/1 EMPTY.TXT"), 0);
  const Files after = files_of(m);
  // Read to the end of the file, so this also shows that nothing from behind the end mark was
  // stored.
  EXPECT_EQ(after.dbt.substr(5 * 512), "kept\r\n\x1A");
  EXPECT_EQ(pointer_of(after.dbf, 1), 1u);
  // An empty text is still a memo: a lone end mark over the first byte of block 1. The pointer
  // stays 1 and the old bytes behind the mark are left, so the second one is still FIRST's.
  EXPECT_EQ(after.dbt.substr(512, 2), std::string("\x1A") + FIRST[1]);
  EXPECT_EQ(dead_blocks_of(after.dbt), 0u);
  expect_dbfread_memos(m.host_path("T.DBF"), {{""}, {MIDDLE}, {THIRD}, {"kept\r\n"}});
}

TEST(MemoInTest, ATextThatIsNotGb2312GoesInWithAWarning) {
  MemoMachine m;
  m.write_table("T", memo_table(four_records()));
  m.write("U.TXT", "第一行\r\n");  // UTF-8, as a modern editor saves it
  ASSERT_EQ(m.run("MEMOIN", "T/4 U.TXT"), 0);
  // The warning goes to standard error and the run still ends with 0, so a script that reads only
  // the exit code does not notice it.
  EXPECT_EQ(pc::utf8(m.machine().err()),
            "警告: 文件 U.TXT 第 1 行起不是GB2312文字, 可能是UTF-8编码; 转换: "
            "iconv -f UTF-8 -t GB2312 U.TXT > 新文件名\r\n");
  EXPECT_EQ(memo_at(m.read("T.DBT"), 5), "第一行\r\n") << "the bytes as they are";
  m.machine().clear_output();
  m.write("G.TXT", pc::gb("第一行\r\n"));
  ASSERT_EQ(m.run("MEMOIN", "T/4 G.TXT"), 0);
  EXPECT_EQ(m.machine().err(), "");
}

TEST(MemoInTest, DeleteMode) {
  MemoMachine m;
  m.write_table("T", memo_table(four_records()));
  const Files before = files_of(m);
  // Without a text file the memo is cleared; nothing else is touched.
  m.write("A.BAK", "backup");
  ASSERT_EQ(m.run("MEMOIN", "T/2 A.TXT/D"), 0) << m.out();
  Files after = files_of(m);
  EXPECT_EQ(pointer_of(after.dbf, 2), 0u);
  // Record 2's pointer field starts at 97 + 19 + 9: the header, one record, the deletion flag and
  // the name. A cleared pointer is a 0 set to the right in ten columns.
  EXPECT_EQ(after.dbf.substr(97 + 19 + 9, 10), "         0");
  // Clearing works on the table alone. The old blocks stay in the .DBT and its dead count does not
  // rise.
  EXPECT_EQ(after.dbt, before.dbt);
  // The backup goes only together with a text that was put in; without A.TXT it is left alone.
  EXPECT_TRUE(m.exists("A.BAK"));

  // With one, the memo goes in and the text and its backup go.
  m.write("A.TXT", "new text");
  // The option is taken in either case.
  ASSERT_EQ(m.run("MEMOIN", "T/2 A.TXT/d"), 0) << m.out();
  after = files_of(m);
  EXPECT_EQ(memo_at(after.dbt, pointer_of(after.dbf, 2)), "new text");
  EXPECT_FALSE(m.exists("A.TXT"));
  EXPECT_FALSE(m.exists("A.BAK"));
}

TEST(MemoInTest, AMemoAnotherRecordPointsIntoIsNotOverwritten) {
  MemoMachine m;
  formats::MemoFiles table = memo_table(four_records());
  // Record 4 points at the second block of record 2's memo, record 1 shares
  // record 3's memo.
  table.dbf.replace(97 + 3 * 19 + 9, 10, "         3");
  table.dbf.replace(97 + 0 * 19 + 9, 10, "         4");
  m.write_table("T", table);
  m.write("A.TXT", "short");
  // Five letters would fit the old blocks, but record 4 reads from block 3 and record 1 from block
  // 4. Writing in place would change their memos too, so both texts are appended, at blocks 5 and
  // 6.
  ASSERT_EQ(m.run("MEMOIN", "T/2 A.TXT"), 0);
  ASSERT_EQ(m.run("MEMOIN", "T/3 A.TXT"), 0);
  const Files after = files_of(m);
  // Blocks 1 to 4, without the header, whose numbers do change.
  EXPECT_EQ(after.dbt.substr(0, 5 * 512).substr(512), table.dbt.substr(512, 4 * 512))
      << "the old memos stay where they are";
  EXPECT_EQ(pointer_of(after.dbf, 2), 5u);
  EXPECT_EQ(pointer_of(after.dbf, 3), 6u);
  EXPECT_EQ(dead_blocks_of(after.dbt), 0u) << "their blocks are still in use";
  EXPECT_EQ(next_free_of(after.dbt), 7u);
}

// Record 2's memo starts at block 1 without an end mark and runs on to the
// end of the file, through block 2, the last and partial block, where record
// 1's memo starts. Rewriting record 1's memo in place (the last memo of the
// file) made record 2's memo run on into the new text (514 bytes before,
// 1213 after): a memo that runs into the blocks shares them too.
TEST(MemoInTest, AMemoAnotherMemoRunsIntoIsNotOverwritten) {
  MemoMachine m;
  formats::MemoFiles table = memo_table({{"x"}, {"y"}});
  table.dbf.replace(97 + 0 * 19 + 9, 10, "         2");
  table.dbf.replace(97 + 1 * 19 + 9, 10, "         1");
  const auto header = formats::encode_dbt_header({3, 0});
  table.dbt = std::string(header.begin(), header.end()) + std::string(512, 'B') + "CC";
  m.write_table("T", table);
  ASSERT_EQ(memo_at(table.dbt, 1).size(), 514u);
  m.write("A.TXT", letters(700));
  ASSERT_EQ(m.run("MEMOIN", "T/1 A.TXT"), 0) << m.out();
  const Files after = files_of(m);
  EXPECT_EQ(memo_at(after.dbt, 1), std::string(512, 'B') + "CC") << "record 2 keeps its text";
  const uint32_t moved = pointer_of(after.dbf, 1);
  EXPECT_GE(moved, 3u) << "appended";
  EXPECT_EQ(memo_at(after.dbt, moved), letters(700));
  EXPECT_EQ(pointer_of(after.dbf, 2), 1u);
  EXPECT_EQ(dead_blocks_of(after.dbt), 0u) << "the old blocks are still in use";
}

// ---------------------------------------------------------------------------
// MEMOOUT

TEST(MemoOutTest, ATextComesBackByteForByte) {
  MemoMachine m;
  m.write_table("T", memo_table(four_records()));
  // The zero byte and the letters lie behind the editor's end mark; they are there to be left out.
  const std::string text = editor_text() + std::string(1, '\0') + letters(1500);
  m.write("IN.TXT", text);
  ASSERT_EQ(m.run("MEMOIN", "T/3 IN.TXT"), 0);
  ASSERT_EQ(m.run("MEMOOUT", "T/3 OUT.TXT"), 0) << m.out();
  EXPECT_EQ(m.out(), "");
  EXPECT_EQ(m.read("OUT.TXT"), editor_text()) << "up to the first 0x1A, and one 0x1A";
  // The reader gives the memo without its end mark, so the last byte of the editor's text is taken
  // off for the comparison.
  expect_dbfread_memos(
      m.host_path("T.DBF"),
      {{FIRST}, {MIDDLE}, {editor_text().substr(0, editor_text().size() - 1)}, {"~"}});

  // A text without end mark gets one.
  m.write("IN.TXT", "no end mark");
  ASSERT_EQ(m.run("MEMOIN", "T/1 IN.TXT"), 0);
  ASSERT_EQ(m.run("MEMOOUT", "T/1 OUT.TXT"), 0);
  EXPECT_EQ(m.read("OUT.TXT"), "no end mark\x1A");
  // The first MEMOOUT wrote OUT.TXT, the second moved it to OUT.BAK before writing its own.
  EXPECT_EQ(m.read("OUT.BAK"), editor_text()) << "the file it replaced";
}

TEST(MemoOutTest, ToADevice) {
  MemoMachine m;
  m.write_table("T", memo_table(four_records()));
  ASSERT_EQ(m.run("MEMOOUT", "T/1 CON"), 0);
  EXPECT_EQ(m.out(), FIRST + "\x1A");
  // No printer attached: the failure is reported.
  EXPECT_EQ(m.run("MEMOOUT", "T/3 PRN"), 3);
  EXPECT_EQ(m.out(), "写输出文件 PRN 时出错\r\n");
  EXPECT_EQ(m.run("MEMOOUT", "T/2 NUL"), 0);
  // A device is no file to be moved aside, so no backup of it may appear.
  EXPECT_FALSE(m.exists("CON.BAK"));

  MemoMachine printing;
  // This variable connects the machine's printer to a host file, so the same command that failed
  // above now succeeds.
  printing.machine().set_variable("QIVO_LPT1", printing.host_path("LPT1.OUT"));
  printing.write_table("T", memo_table(four_records()));
  ASSERT_EQ(printing.run("MEMOOUT", "T/3 PRN"), 0) << printing.out();
  EXPECT_EQ(printing.machine().printer_output(), THIRD + "\x1A");
}

TEST(MemoOutTest, AnEmptyMemoOnlyMovesTheOldOutputAside) {
  MemoMachine m;
  m.write_table("T", memo_table(four_records()));
  m.write("OUT.TXT", "old output");
  m.write("OUT.BAK", "old backup");
  ASSERT_EQ(m.run("MEMOOUT", "T/4 OUT.TXT"), 0);
  // With no memo to copy, the old output still becomes the backup, replacing the earlier one, and
  // no new file is made. A caller therefore has to expect a missing output file after exit code 0.
  EXPECT_FALSE(m.exists("OUT.TXT"));
  EXPECT_EQ(m.read("OUT.BAK"), "old output");
  ASSERT_EQ(m.run("MEMOOUT", "T/4"), 0);
  EXPECT_EQ(m.out(), "");
}

TEST(MemoOutTest, OnTheScreen) {
  MemoMachine m;
  // A line of 100 letters, one with a Chinese character across column 79,
  // codes, soft and hard line ends, a full-width blank.
  const std::string wide = letters(78) + pc::gb("汉字");
  const std::string memo = letters(100) + "\r\n" + wide + "\r\n" + pc::gb("加") + "\x82\xB1" +
                           pc::gb("粗") + "\x8D\x0A" + pc::gb("　接") + "\r\n";
  m.write_table("T", memo_table({{memo}}));
  ASSERT_EQ(m.run("MEMOOUT", "T/1"), 0);
  // The 100 letters are cut to 79. In the second line the first Chinese character would need
  // columns 79 and 80, so the line stops after 78. The two code bytes 82 B1 vanish, the soft line
  // end becomes an ordinary one, and the full-width blank turns into two spaces.
  EXPECT_EQ(m.out(), letters(79) + "\r\n" + letters(78) + "\r\n加粗\r\n  接\r\n");
}

TEST(MemoOutTest, WhatCannotBeDone) {
  MemoMachine m;
  m.write_table("T", memo_table(four_records()));
  m.write("OUT.TXT", "old output");
  const struct {
    const char* tail;
    int code;
    const char* message;
  } cases[] = {
      {"", 9, "本程序用于读出.DBT中的一个文件"},
      {"T/1 A B", 9, "本程序用于读出.DBT中的一个文件"},
      {"NONE/1 OUT.TXT", 1, "数据库不存在"},
      {"T/5 OUT.TXT", 4, "记录号超出数据库的记录数"},
      {"T/1/2", 5, "MEMO字段号超出数据库中MEMO字段的个数"},
      {"T/1 T.DBT", 3, "输出文件不能是数据库本身"},
      {"T/1 .\\t.dbf", 3, "输出文件不能是数据库本身"},
  };
  // The last two cases name the table's own files as output, one through another path and in lower
  // case. They must be recognized before the old output is moved aside, or the table itself would
  // be renamed.
  const Files before = files_of(m);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    EXPECT_EQ(m.run("MEMOOUT", c.tail), c.code);
    EXPECT_EQ(m.out().rfind(std::string(c.message) + "\r\n", 0), 0u) << m.out();
    EXPECT_EQ(files_of(m), before);
    EXPECT_EQ(m.read("OUT.TXT"), "old output");
  }
}

TEST(MemoOutTest, TheListOfPointers) {
  MemoMachine m;
  Texts texts;
  for (int r = 0; r < 3; ++r) {
    std::vector<std::string> fields;
    // Memos and gaps alternate like a chessboard, and the texts grow by 600 bytes a field, so
    // memos take from 1 to 10 blocks and a wrong column or record shows in the numbers.
    for (int f = 0; f < 9; ++f) fields.push_back((r + f) % 2 == 0 ? letters(10 + 600 * f) : "");
    texts.push_back(fields);
  }
  formats::MemoFiles table = memo_table(texts, 9);
  // The low byte of the dead count at offset 508. Setting it is enough, since the listing reports
  // the header's number and does not work it out from the pointers.
  table.dbt[508] = 3;  // dead blocks
  m.write_table("T", table);
  ASSERT_EQ(m.run("MEMOOUT", "T"), 8) << m.out();
  // Record 1's memos: 11 bytes in block 1, 1211 in blocks 2-4, 2411 in 5-9,
  // 3611 in 10-17 (field 9 is not shown).
  std::string expected_lines =
      "        1         0         2         0         5         0        10         0\r\n";
  for (uint32_t r = 2; r <= 3; ++r) {
    std::string line;
    for (int f = 0; f < 8; ++f) {
      char column[16];
      std::snprintf(column, sizeof column, "%10u", pointer_of(table.dbf, r, f, 9));
      line += column;
    }
    // The first column is nine wide, the others ten, so one leading blank is dropped.
    expected_lines += line.substr(1) + "\r\n";
  }
  const uint32_t next_free = next_free_of(table.dbt);
  // Records 1 and 3 take 1 + 3 + 5 + 8 + 10 = 27 blocks each and record 2 takes 2 + 4 + 6 + 9 =
  // 21. With the header that is 76 blocks, or 38912 bytes. The 1536 dead bytes are 3.9 percent of
  // it, shown as 3.
  ASSERT_EQ(next_free, 76u);
  EXPECT_EQ(m.out(),
            expected_lines + ".DBT文件中作废空间( 1536 字节)占文件大小( 38912 字节)的 3 ％\r\n");

  // A record number of 0 lists too; the listing then needs the memo file.
  m.machine().machine().dos().remove("T.DBT");
  // The pointers come from the table and are printed before the .DBT is needed, so they appear
  // even though the run ends with 2.
  EXPECT_EQ(m.run("MEMOOUT", "T/0 OUT.TXT"), 2);
  EXPECT_EQ(m.out(), expected_lines + ".DBT文件不能打开\r\n");
}

// ---------------------------------------------------------------------------
// MEMOPACK

// Four records after three replacements of record 2's memo, each time by a
// longer text, and a memo of record 4 appended after the first two: record 2
// ends in blocks 15-19, record 4 in 13-14, and blocks 2-3, 5-7, 8 and 9-12
// are dead.
const std::string REPLACED = letters(2100, 'A');
MemoMachine& replaced_three_times(MemoMachine& m) {
  m.write_table("T", memo_table(four_records()));
  const struct {
    const char* tail;
    size_t length;
  } steps[] = {{"T/2", 1100}, {"T/4", 100}, {"T/2", 1600}, {"T/4", 700}, {"T/2", 2100}};
  // In blocks, end mark included: 1101 bytes take 5-7, 101 take 8, 1601 take 9-12, 701 take 13-14
  // and 2101 take 15-19. Each move leaves the old blocks dead, 2 + 3 + 1 + 4 = 10, and the next
  // free block is 20. Many tests below rest on these numbers.
  for (const auto& step : steps) {
    // Record 2 gets capitals and record 4 small letters, so a mix-up of the two shows in the text.
    m.write("A.TXT", letters(step.length, step.tail[2] == '2' ? 'A' : 'a'));
    EXPECT_EQ(m.run("MEMOIN", std::string(step.tail) + " A.TXT"), 0) << m.out();
  }
  return m;
}

TEST(MemoPackTest, ThreeReplacementsShowAsDeadAndPackingBringsThemBack) {
  MemoMachine m;
  replaced_three_times(m);
  // A listing ends with 8, not 0, even when all went well.
  ASSERT_EQ(m.run("MEMOOUT", "T"), 8);
  EXPECT_EQ(m.out(),
            "        1\r\n       15\r\n        4\r\n       13\r\n"
            ".DBT文件中作废空间( 5120 字节)占文件大小( 10240 字节)的 50 ％\r\n");

  ASSERT_EQ(m.run("MEMOPACK", "T"), 0) << m.out();
  // Each progress line ends in a bare CR, so the next one overwrites it on the screen; the last is
  // closed with CR LF.
  EXPECT_EQ(m.out().rfind("  正在整理第 0000000001 条记录的第 001 个 MEMO 字段......\r", 0), 0u);
  EXPECT_NE(m.out().find("\r  正在整理第 0000000004 条记录的第 001 个 MEMO 字段......\r\n"),
            std::string::npos);
  const Files after = files_of(m);
  EXPECT_EQ(dead_blocks_of(after.dbt), 0u);
  // Each memo directly after the one before, in record order.
  EXPECT_EQ(pointer_of(after.dbf, 1), 1u);
  EXPECT_EQ(pointer_of(after.dbf, 2), 2u);
  EXPECT_EQ(pointer_of(after.dbf, 3), 7u);
  EXPECT_EQ(pointer_of(after.dbf, 4), 8u);
  // 1 + 5 + 1 + 2 blocks of memos behind the header block.
  EXPECT_EQ(next_free_of(after.dbt), 10u);
  EXPECT_EQ(after.dbt.size(), 10u * 512);
  EXPECT_EQ(after.dbt.substr(4, 504), std::string(504, '\0'));
  EXPECT_EQ(memo_at(after.dbt, 2), REPLACED);
  // The names used while packing: T.T_K for the old .DBT, T.T_N and T.D_N for the new pair. A
  // finished run leaves none of them.
  EXPECT_FALSE(m.exists("T.T_K"));
  EXPECT_FALSE(m.exists("T.T_N"));
  EXPECT_FALSE(m.exists("T.D_N"));
  ASSERT_EQ(m.run("MEMOOUT", "T/2 OUT.TXT"), 0);
  EXPECT_EQ(m.read("OUT.TXT"), REPLACED + "\x1A");
  expect_dbfread_memos(m.host_path("T.DBF"), {{FIRST}, {REPLACED}, {THIRD}, {letters(700)}});

  ASSERT_EQ(m.run("MEMOOUT", "T"), 8);
  EXPECT_NE(m.out().find("作废空间( 0 字节)占文件大小( 5120 字节)的 0 ％"), std::string::npos);
}

TEST(MemoPackTest, TheLimitAndTheBackup) {
  MemoMachine m;
  // 1 dead block of 10: 10 %.
  formats::MemoFiles table = memo_table(four_records());
  // Only low bytes are set, which is enough for values below 256. The next free block is raised
  // from 5 to 10 and the file padded to match, so one dead block is exactly 10 percent.
  table.dbt[0] = 10;
  table.dbt[508] = 1;
  table.dbt.resize(10 * 512, '\0');
  m.write_table("T", table);
  EXPECT_EQ(m.run("MEMOPACK", "T /30"), 18);
  EXPECT_EQ(m.out(), ".DBT文件中作废空间占 10 ％，小于比例界限 30 ％，未整理\r\n");
  EXPECT_EQ(m.run("MEMOPACK", "T TBK/99"), 18) << "a limit above 50 is 50";
  EXPECT_NE(m.out().find("小于比例界限 50 ％"), std::string::npos);
  EXPECT_EQ(files_of(m), (Files{table.dbf, table.dbt}));

  // 10 percent against a limit of 10 is packed, since only a share below the limit is refused.
  ASSERT_EQ(m.run("MEMOPACK", "T tbk/10"), 0) << m.out();
  EXPECT_EQ(m.read("T.TBK"), table.dbt);
  EXPECT_EQ(next_free_of(m.read("T.DBT")), 5u);

  // Without TBK the old file is not kept; an old .TBK stays as it is.
  ASSERT_EQ(m.run("MEMOPACK", "T"), 0);
  EXPECT_FALSE(m.exists("T.T_K"));
  EXPECT_EQ(m.read("T.TBK"), table.dbt);

  for (const char* tail : {"", "T TBK X"}) {
    // Unlike the other two programs, MEMOPACK ends with 0 after showing its usage.
    EXPECT_EQ(m.run("MEMOPACK", tail), 0);
    EXPECT_EQ(m.out().rfind("本程序用于整理.DBT文件，回收作废的空间\r\n", 0), 0u);
  }
}

TEST(MemoPackTest, TheTableStaysAsItWasButForItsPointers) {
  MemoMachine m;
  // The memos already lie in record order in blocks 1 to 3, so packing finds the same pointers
  // again and the whole table can be compared byte for byte.
  formats::MemoFiles table = memo_table({{"one", "", "three"}, {"", "five", ""}}, 3);
  // A deleted record, bytes after the records, a header padded past its
  // descriptors: all of it is kept.
  table.dbf[8] = static_cast<char>(table.dbf[8] + 2);
  table.dbf.insert(161, 2, '\0');
  table.dbf[163 + 39] = '*';
  table.dbf += "trailer";
  table.dbt[508] = 7;
  m.write_table("T", table);
  ASSERT_EQ(m.run("MEMOPACK", "T"), 0) << m.out();
  const Files after = files_of(m);
  EXPECT_EQ(after.dbf, table.dbf);
  EXPECT_EQ(dead_blocks_of(after.dbt), 0u);
  EXPECT_EQ(after.dbt.substr(512), table.dbt.substr(512));
}

// ---------------------------------------------------------------------------
// Damaged files

TEST(MemoDamageTest, AMissingMemoFile) {
  MemoMachine m;
  m.write_table("T", memo_table(four_records()));
  m.machine().machine().dos().remove("T.DBT");
  m.write("A.TXT", "text");
  const std::string dbf = m.read("T.DBF");
  EXPECT_EQ(m.run("MEMOIN", "T/1 A.TXT"), 2);
  EXPECT_EQ(m.out(), ".DBT文件不能打开\r\n");
  EXPECT_EQ(m.run("MEMOOUT", "T/1 OUT.TXT"), 2);
  EXPECT_EQ(m.run("MEMOPACK", "T"), 2);
  EXPECT_EQ(m.read("T.DBF"), dbf);
  // A run that cannot open the memo file must not make a new, empty one in its place.
  EXPECT_FALSE(m.exists("T.DBT"));
  // A memo field without a memo needs no memo file.
  EXPECT_EQ(m.run("MEMOOUT", "T/4 OUT.TXT"), 0);
}

TEST(MemoDamageTest, AMemoFileShorterThanItsHeaderClaims) {
  MemoMachine m;
  formats::MemoFiles table = memo_table(four_records());
  // The header still gives 5 as the next free block, while the file ends after 1124 bytes. Record
  // 2 keeps 100 letters without an end mark, and record 3's block 4, from byte 2048, is gone.
  table.dbt.resize(2 * 512 + 100);  // cut inside record 2's memo
  m.write_table("T", table);
  m.write("A.TXT", "new");
  const Files before = files_of(m);
  // Appending at block 5 would hide the gap behind new data, so MEMOIN refuses.
  EXPECT_EQ(m.run("MEMOIN", "T/4 A.TXT"), 2);
  EXPECT_EQ(m.out(), ".DBT文件比其文件头所记的短，可能不完整\r\n");
  // Only record 3 stops the packing. Record 2's memo is cut too, but it starts inside the file,
  // and that is treated as a memo to be closed.
  EXPECT_EQ(m.run("MEMOPACK", "T"), 2);
  EXPECT_NE(m.out().find("\r\n第 3 条记录的第 1 个MEMO字段的MEMO指针超出.DBT文件，未整理\r\n"),
            std::string::npos)
      << m.out();
  EXPECT_EQ(files_of(m), before);

  // What is there can still be read.
  ASSERT_EQ(m.run("MEMOOUT", "T/2 OUT.TXT"), 0);
  EXPECT_EQ(m.read("OUT.TXT"), MIDDLE.substr(0, 100) + "\x1A");
  EXPECT_EQ(m.run("MEMOOUT", "T/3 OUT.TXT"), 2);
  EXPECT_EQ(m.out(), "第 3 条记录的第 1 个MEMO字段的MEMO指针超出.DBT文件\r\n");

  // The way out: the lost memo's pointer cleared, the file packed, which
  // keeps the rest of the cut memo and closes it.
  ASSERT_EQ(m.run("MEMOIN", "T/3 NONE.TXT/D"), 0);
  ASSERT_EQ(m.run("MEMOPACK", "T"), 0) << m.out();
  EXPECT_NE(m.out().find("\r\n第 2 条记录的第 1 个MEMO字段到.DBT文件结束处也无结束标记，"
                         "可能不完整，已补上结束标记\r\n"),
            std::string::npos)
      << m.out();
  ASSERT_EQ(m.run("MEMOIN", "T/4 A.TXT"), 0) << m.out();
  expect_dbfread_memos(m.host_path("T.DBF"), {{FIRST}, {MIDDLE.substr(0, 100)}, {"~"}, {"new"}});

  // A header cut before its next-free value is no header.
  m.write("T.DBT", std::string("\x05\0", 2));
  EXPECT_EQ(m.run("MEMOIN", "T/4 A.TXT"), 2);
  EXPECT_EQ(m.out(), ".DBT文件头不正确\r\n");
  EXPECT_EQ(m.run("MEMOPACK", "T"), 2);
}

TEST(MemoDamageTest, PointersPastTheEnd) {
  MemoMachine m;
  formats::MemoFiles table = memo_table(four_records());
  // Record 4's pointer field, 97 + 3 * 19 + 9, set to a block far behind the end.
  table.dbf.replace(97 + 3 * 19 + 9, 10, "     99999");
  m.write_table("T", table);
  EXPECT_EQ(m.run("MEMOPACK", "T"), 2);
  EXPECT_NE(m.out().find("\r\n第 4 条记录的第 1 个MEMO字段的MEMO指针超出.DBT文件，未整理\r\n"),
            std::string::npos)
      << m.out();
  EXPECT_EQ(files_of(m), (Files{table.dbf, table.dbt}));
  EXPECT_FALSE(m.exists("T.T_N"));
  EXPECT_FALSE(m.exists("T.D_N"));
  EXPECT_EQ(m.run("MEMOOUT", "T/4"), 2);

  // MEMOIN puts a memo there as into a record without one.
  m.write("A.TXT", "new");
  ASSERT_EQ(m.run("MEMOIN", "T/4 A.TXT"), 0);
  const Files after = files_of(m);
  EXPECT_EQ(pointer_of(after.dbf, 4), 5u);
  // Five blocks and "new" with its end mark.
  EXPECT_EQ(after.dbt.size(), 5u * 512 + 4) << "nothing written out at block 99999";
  // The bad pointer owned no blocks, so replacing it adds none to the dead count.
  EXPECT_EQ(dead_blocks_of(after.dbt), 0u);
  EXPECT_EQ(m.run("MEMOPACK", "T"), 0);
}

TEST(MemoDamageTest, MemosWithoutEndMarks) {
  MemoMachine m;
  formats::MemoFiles table = memo_table({{"first"}, {"second"}});
  // The last memo ends with the file, without its 0x1A, half a block long;
  // the records point to it first.
  table.dbt.resize(2 * 512 + 6);
  // The pointers are swapped so that packing in record order has to put the unclosed memo first,
  // with another one behind it.
  table.dbf.replace(97 + 9, 10, "         2");
  table.dbf.replace(97 + 19 + 9, 10, "         1");
  m.write_table("T", table);
  ASSERT_EQ(m.run("MEMOPACK", "T"), 0) << m.out();
  const Files after = files_of(m);
  EXPECT_EQ(after.dbt.size(), 3u * 512);
  EXPECT_EQ(after.dbt.substr(512, 7), "second\x1A");
  EXPECT_EQ(after.dbt.substr(519, 512 - 7), std::string(512 - 7, '\0'))
      << "filled up, so the next memo starts on its block";
  EXPECT_EQ(after.dbt.substr(1024, 6), "first\x1A");
  expect_dbfread_memos(m.host_path("T.DBF"), {{"second"}, {"first"}});
}

TEST(MemoDamageTest, AMemoAppendedAfterALastMemoWithoutEndMark) {
  // The last memo lacks its 0x1A, ending inside its block or with it.
  for (const size_t length : {size_t{6}, size_t{512}}) {
    SCOPED_TRACE(length);
    MemoMachine m;
    formats::MemoFiles table = memo_table({{"first"}, {"x"}});
    const std::string last = letters(length);
    table.dbt.resize(2 * 512);
    table.dbt += last;
    table.dbf.replace(97 + 19 + 9, 10, "         2");
    table.dbt.replace(512 * 2 - 512, 6, "first\x1A");
    m.write_table("T", table);
    m.write("A.TXT", "new");
    ASSERT_EQ(m.run("MEMOIN", "T/1 A.TXT"), 0);
    const Files after = files_of(m);
    // memo_at reads on to the next end mark or the end of the file, so bytes added straight behind
    // the old text would show here.
    EXPECT_EQ(memo_at(after.dbt, 2), last) << "it keeps its text";
    expect_dbfread_memos(m.host_path("T.DBF"), {{"new"}, {last}});
  }
}

TEST(MemoDamageTest, AMalformedNextFreeValue) {
  MemoMachine m;
  formats::MemoFiles table = memo_table(four_records());
  // Makes the next-free value 0 with one dead block. Taken literally, it would send the next memo
  // to block 0 and over the header.
  table.dbt[0] = 0;
  table.dbt[508] = 1;
  m.write_table("T", table);
  ASSERT_EQ(m.run("MEMOOUT", "T"), 8);
  EXPECT_NE(m.out().find("作废空间( 512 字节)占文件大小( 2560 字节)的 20 ％"), std::string::npos)
      << "the file's own size stands for a next-free value of 0";
  m.write("A.TXT", "new");
  ASSERT_EQ(m.run("MEMOIN", "T/4 A.TXT"), 0);
  const Files after = files_of(m);
  // The file fills five blocks, header included, so block 5 is the first one behind it. The header
  // then gets a usable value again, 6.
  EXPECT_EQ(pointer_of(after.dbf, 4), 5u) << "never block 0, the header";
  EXPECT_EQ(after.dbt.substr(512, 4 * 512), table.dbt.substr(512, 4 * 512));
  EXPECT_EQ(next_free_of(after.dbt), 6u);
}

TEST(MemoDamageTest, AReadOnlyDrive) {
  qivo_test::Options options;
  // D is a second drive the programs cannot write to. The harness puts the table there, and the
  // runs then reach it as D:T.
  options.drives = {{'D', pc::DriveKind::cdrom}};
  MemoMachine m(options);
  replaced_three_times(m);
  const Files before = files_of(m);
  m.write("T.DBF", before.dbf, 'D');
  m.write("T.DBT", before.dbt, 'D');
  m.write("A.TXT", "text");
  // The table is opened for writing before the memo file, so the exit code is 1 here. Further
  // down, where only the .DBT is read-only, it is 2.
  EXPECT_EQ(m.run("MEMOIN", "D:T/1 A.TXT"), 1);
  EXPECT_EQ(m.out(), "数据库不能打开\r\n");
  EXPECT_EQ(m.run("MEMOIN", "D:T/1 NONE.TXT/D"), 1);
  EXPECT_EQ(m.run("MEMOPACK", "D:T"), 1);
  EXPECT_EQ(m.out(), "数据库不能打开\r\n");
  EXPECT_EQ(m.run("MEMOOUT", "D:T/2 D:OUT.TXT"), 3);
  EXPECT_EQ(m.out(), "不能建立输出文件 D:OUT.TXT\r\n");
  EXPECT_EQ(files_of(m, "T", 'D'), before);
  ASSERT_EQ(m.run("MEMOOUT", "D:T/2 OUT.TXT"), 0) << "reading works";
  EXPECT_EQ(m.read("OUT.TXT"), REPLACED + "\x1A");

  // A memo file that may not be written beside a table that may.
  m.machine().machine().dos().set_attributes("T.DBT", pc::attr::READ_ONLY);
  EXPECT_EQ(m.run("MEMOIN", "T/1 A.TXT"), 2);
  EXPECT_EQ(m.out(), ".DBT文件不能打开\r\n");
  // Made writable again, so that the machine is left as it was found.
  m.machine().machine().dos().set_attributes("T.DBT", 0);
  EXPECT_EQ(files_of(m), before);
}

// A full drive, as the host shows it to the machine: files of this process
// cannot grow beyond `bytes` while the limit stands.
class FileSizeLimit {
 public:
  // Without ignoring SIGXFSZ the first write beyond the limit would end the test process; ignored,
  // the write fails with an error the program can report. Only the soft limit is lowered, so the
  // destructor may raise it again without special rights.
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  // The limit goes back first and the signal handler after it, so no moment is left with the low
  // limit and the old handler.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previous_handler_)(int) = nullptr;
};

// Each limit lies inside what the run has to write. Appending for record 1 starts at block 20,
// byte 10240, already beyond 10000. Record 2 grows in place from byte 7680 and would reach 10681,
// so part of its old text may be overwritten before the failure, and the test asks for it back.
// The packed file needs more than 4000 bytes, and record 2's memo more than 1000.
TEST(MemoDamageTest, AFullDrive) {
  // After three replacements the .DBT holds 19 blocks and 2101 bytes (9781
  // bytes), record 2's memo at its end.
  const struct {
    const char* program;
    const char* tail;
    rlim_t limit;
    int code;
    const char* message;
  } cases[] = {
      {"MEMOIN", "T/1 A.TXT", 10000, 2, "写.DBT文件时出错，数据库未改动"},
      {"MEMOIN", "T/2 A.TXT", 10000, 2, "写.DBT文件时出错，数据库未改动"},
      {"MEMOPACK", "T", 4000, 3, "写新的.DBT文件时出错，原文件未改动，未整理"},
      {"MEMOOUT", "T/2 OUT.TXT", 1000, 3, "写输出文件 OUT.TXT 时出错"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.tail);
    MemoMachine m;
    replaced_three_times(m);
    m.write("A.TXT", letters(3000));
    m.write("OUT.TXT", "old output");
    const Files before = files_of(m);
    // The limits above are chosen for this size; if it changes, they no longer fail where they
    // should.
    ASSERT_EQ(before.dbt.size(), 9781u);
    int code = 0;
    {
      // The limit holds for the whole process, so it ends with this block, before the checks read
      // and write files of their own.
      FileSizeLimit full(c.limit);
      code = m.run(c.program, c.tail);
    }
    EXPECT_EQ(code, c.code);
    EXPECT_NE(m.out().find(c.message), std::string::npos) << m.out();
    EXPECT_EQ(files_of(m), before);
    // The old output counts as well: a failed copy must not cost the user the file it was to
    // replace.
    EXPECT_EQ(m.read("OUT.TXT"), "old output");
    EXPECT_FALSE(m.exists("T.T_N"));
    EXPECT_FALSE(m.exists("T.D_N"));
    expect_dbfread_memos(m.host_path("T.DBF"), {{FIRST}, {REPLACED}, {THIRD}, {letters(700)}});
  }
}

TEST(MemoDamageTest, ANameThatCannotBeTakenWhenPuttingThePackedFilesInPlace) {
  // A directory where the kept old .DBT would go.
  MemoMachine m;
  replaced_three_times(m);
  const Files before = files_of(m);
  m.machine().make_dir("T.TBK");
  EXPECT_EQ(m.run("MEMOPACK", "T TBK"), 3);
  EXPECT_NE(m.out().find("新的.DBT文件不能改名，未整理"), std::string::npos) << m.out();
  EXPECT_EQ(files_of(m), before);
  for (const char* left : {"T.T_N", "T.D_N", "T.TB$"}) EXPECT_FALSE(m.exists(left)) << left;
}

// Faults of the host's files under the drive: a full disk, I/O errors in
// reading and writing, a close that fails, a read-only disk. Whatever the
// program meets, it reports it, and the table and memo file stay as they
// were (an output file as well).
TEST(MemoDamageTest, HostFaults) {
  using Faults = pc::FaultyFiles;
  // The offsets are picked inside data the run needs. Record 2's memo spans bytes 7680 to 9780 of
  // T.DBT, so 8200 and 9000 fall in its middle, after a first part has been handled. Byte 130 of
  // T.DBF lies in record 2's pointer, which takes 125 to 134. Short reads are no error, so that
  // case has to succeed.
  const struct {
    const char* what;
    const char* program;
    const char* tail;
    std::function<void(Faults&, const std::string&)> fault;
    int code;
    const char* message;
  } cases[] = {
      {"a disk that fills while MEMOIN appends", "MEMOIN", "T/1 A.TXT",
       [](Faults& f, const std::string& dir) { f.disk_full_after(300, dir); }, 2,
       "写.DBT文件时出错，数据库未改动"},
      {"a write error in the memo file", "MEMOIN", "T/2 A.TXT",
       [](Faults& f, const std::string& dir) { f.write_errors_from(9000, dir + "/T.DBT"); }, 2,
       "写.DBT文件时出错，数据库未改动"},
      {"a read-only disk", "MEMOIN", "T/1 A.TXT",
       [](Faults& f, const std::string& dir) { f.read_only(dir); }, 1, "数据库不能打开"},
      {"a read error in the old memo file", "MEMOPACK", "T",
       [](Faults& f, const std::string& dir) { f.read_errors_from(5000, dir + "/T.DBT"); }, 2,
       "读.DBT文件或数据库时出错，原文件未改动，未整理"},
      {"a read error in the table", "MEMOPACK", "T",
       [](Faults& f, const std::string& dir) { f.read_errors_from(130, dir + "/T.DBF"); }, 2,
       "读.DBT文件或数据库时出错，原文件未改动，未整理"},
      {"a disk that fills while MEMOPACK writes", "MEMOPACK", "T TBK",
       [](Faults& f, const std::string& dir) { f.disk_full_after(3000, dir); }, 3,
       "写新的.DBT文件时出错，原文件未改动，未整理"},
      {"a new memo file that cannot be closed", "MEMOPACK", "T",
       [](Faults& f, const std::string& dir) { f.close_fails(dir + "/T.T_N"); }, 3,
       "写新的.DBT文件时出错，原文件未改动，未整理"},
      {"short reads everywhere", "MEMOPACK", "T",
       [](Faults& f, const std::string& dir) { f.short_reads(7, dir); }, 0, ""},
      {"a read error in the memo MEMOOUT copies", "MEMOOUT", "T/2 OUT.TXT",
       [](Faults& f, const std::string& dir) { f.read_errors_from(8200, dir + "/T.DBT"); }, 2,
       "读.DBT文件时出错"},
      {"a read error in the memo MEMOOUT shows", "MEMOOUT", "T/2",
       [](Faults& f, const std::string& dir) { f.read_errors_from(8200, dir + "/T.DBT"); }, 2,
       "读.DBT文件时出错"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoMachine m;
    replaced_three_times(m);
    m.write("A.TXT", letters(3000));
    m.write("OUT.TXT", "old output");
    const Files before = files_of(m);
    // The fault is set after the table has been built, so it meets only the program under test.
    // The directory is passed in because each machine has its own.
    c.fault(m.machine().host_faults(), m.machine().host_dir('C'));
    const int code = m.run(c.program, c.tail);
    // Removed before the checks, so that they look at the drive without faults.
    m.machine().host_faults().clear();
    EXPECT_EQ(code, c.code) << m.out();
    EXPECT_NE(m.out().find(c.message), std::string::npos) << m.out();
    EXPECT_FALSE(m.exists("T.T_N"));
    EXPECT_FALSE(m.exists("T.D_N"));
    EXPECT_EQ(m.read("OUT.TXT"), "old output");
    // A successful pack does change the files, so it is judged by the memos and the dead count;
    // the comparison with the old bytes is for failures.
    if (code == 0) {
      expect_dbfread_memos(m.host_path("T.DBF"), {{FIRST}, {REPLACED}, {THIRD}, {letters(700)}});
      EXPECT_EQ(dead_blocks_of(m.read("T.DBT")), 0u);
      continue;
    }
    EXPECT_EQ(files_of(m), before);
  }
}

// Standard output that stops the machine at its n-th write, as a power cut
// or Ctrl+\ would in the middle of a run.
class StoppingConsole : public pc::CharDevice {
 public:
  explicit StoppingConsole(int writes) : writes_left_(writes) {}
  size_t read(uint8_t*, size_t) override { return 0; }
  size_t write(const uint8_t*, size_t size) override {
    // Counted down before the test, so a count of 1 stops at the first write. After the stop the
    // counter is below 0 and later writes would pass.
    if (--writes_left_ == 0) throw pc::MachineStop{124, "stopped by the test"};
    return size;
  }
  uint16_t info() const override { return 0x80D3; }

 private:
  int writes_left_;
};

TEST(MemoDamageTest, AStopInTheMiddleOfPackingLeavesTheOldFiles) {
  MemoMachine m;
  Texts texts;
  for (int i = 0; i < 40; ++i) texts.push_back({letters(100 + 37 * i)});
  m.write_table("T", memo_table(texts));
  // The text for record 7 grows each time, from 3000 to 3400 letters, so the file that gets packed
  // is not already in order.
  for (int i = 0; i < 5; ++i) {
    m.write("A.TXT", letters(3000 + 100 * i, 'A'));
    ASSERT_EQ(m.run("MEMOIN", "T/7 A.TXT"), 0);
  }
  const Files before = files_of(m);
  // From the very first console output to one write more than there are memos, so the stop falls
  // at the start, early, in the middle and near the end.
  for (const int writes : {1, 2, 20, 41}) {
    SCOPED_TRACE(writes);
    pc::Dos& dos = m.machine().machine().dos();
    // The old console is kept and put back after each stop, since the later runs need it and the
    // stopping one is used up.
    const auto console = dos.device("CONOUT");
    dos.set_device("CONOUT", std::make_shared<StoppingConsole>(writes));
    EXPECT_EQ(m.run("MEMOPACK", "T"), 124);
    dos.set_device("CONOUT", console);
    EXPECT_EQ(files_of(m), before);
  }
  ASSERT_EQ(m.run("MEMOPACK", "T"), 0) << "the files left behind are no hindrance";
  EXPECT_FALSE(m.exists("T.T_N"));
  EXPECT_FALSE(m.exists("T.D_N"));
  // What the last of the five rounds wrote: 3000 + 4 * 100 letters, in record 7.
  texts[6] = {letters(3400, 'A')};
  expect_dbfread_memos(m.host_path("T.DBF"), texts);
}

// What a MEMOPACK stopped between its renames leaves (by this version, or by
// the earlier one that moved the old .DBT and .DBF aside to .T_K and .D_K
// first). Each memo tool, started next, brings the table and its memo file
// back to one pair, never the new .DBT with the old .DBF, and removes the
// leftovers only when the pair is whole; what it cannot tell it refuses,
// naming the files.
TEST(MemoDamageTest, EveryToolSettlesWhatAStoppedPackLeft) {
  MemoMachine packed;
  replaced_three_times(packed);
  const Files old_pair = files_of(packed);
  ASSERT_EQ(packed.run("MEMOPACK", "T"), 0);
  const Files new_pair = files_of(packed);
  ASSERT_NE(old_pair.dbt, new_pair.dbt);
  ASSERT_NE(old_pair.dbf, new_pair.dbf);

  enum class Then { the_new_pair, the_old_pair, refused };
  const struct {
    const char* what;
    std::vector<std::pair<const char*, std::string>> files;
    Then then;
  } cases[] = {
      {"stopped after the new .DBT went in",
       {{"T.DBT", new_pair.dbt}, {"T.DBF", old_pair.dbf}, {"T.D_N", new_pair.dbf}},
       Then::the_new_pair},
      {"stopped while the new files were written",
       {{"T.DBT", old_pair.dbt},
        {"T.DBF", old_pair.dbf},
        {"T.T_N", new_pair.dbt.substr(0, 1024)},
        {"T.D_N", new_pair.dbf.substr(0, 40)}},
       Then::the_old_pair},
      {"the earlier renames, stopped after .DBT to .T_K",
       {{"T.T_K", old_pair.dbt},
        {"T.DBF", old_pair.dbf},
        {"T.T_N", new_pair.dbt},
        {"T.D_N", new_pair.dbf}},
       Then::the_new_pair},
      {"the earlier renames, stopped after .T_N to .DBT",
       {{"T.DBT", new_pair.dbt},
        {"T.T_K", old_pair.dbt},
        {"T.DBF", old_pair.dbf},
        {"T.D_N", new_pair.dbf}},
       Then::the_new_pair},
      {"the earlier renames, stopped after .DBF to .D_K",
       {{"T.DBT", new_pair.dbt},
        {"T.T_K", old_pair.dbt},
        {"T.D_K", old_pair.dbf},
        {"T.D_N", new_pair.dbf}},
       Then::the_new_pair},
      {"the earlier renames, stopped before the old files went",
       {{"T.DBT", new_pair.dbt},
        {"T.DBF", new_pair.dbf},
        {"T.T_K", old_pair.dbt},
        {"T.D_K", old_pair.dbf}},
       Then::the_new_pair},
      {"a new .DBT without its table and no .DBT",
       {{"T.T_K", old_pair.dbt}, {"T.DBF", old_pair.dbf}, {"T.T_N", new_pair.dbt}},
       Then::refused},
  };
  const struct {
    const char* program;
    const char* tail;
    int code;  // after settling
  } tools[] = {{"MEMOOUT", "T", 8}, {"MEMOIN", "T/9 A.TXT", 4}, {"MEMOPACK", "T", 0}};
  for (const auto& c : cases) {
    for (const auto& tool : tools) {
      SCOPED_TRACE(std::string(c.what) + ", then " + tool.program);
      MemoMachine m;
      m.write("A.TXT", "text");
      for (const auto& [name, bytes] : c.files) m.write(name, bytes);
      const int code = m.run(tool.program, tool.tail);
      if (c.then == Then::refused) {
        EXPECT_EQ(code, 1);
        EXPECT_NE(m.out().find("T.T_N"), std::string::npos) << m.out();
        for (const auto& [name, bytes] : c.files) EXPECT_EQ(m.read(name), bytes) << name;
        continue;
      }
      EXPECT_EQ(code, tool.code) << m.out();
      const bool packs = std::string(tool.program) == "MEMOPACK";
      const Files expected = c.then == Then::the_new_pair || packs ? new_pair : old_pair;
      EXPECT_EQ(files_of(m), expected) << m.out();
      for (const char* left : {"T.T_N", "T.D_N", "T.T_K", "T.D_K"}) {
        EXPECT_FALSE(m.exists(left)) << left;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// The sample of data/samples, as the demonstration uses it

std::string sample_file(const std::string& name) {
  std::ifstream in(std::string(MEMO_SAMPLES_DIR) + "/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Keeps the stored sample files in step with the code that makes them; the hint names the command
// that writes them anew.
TEST(MemoSampleTest, TheSampleIsWhatTheWriterMakes) {
  const formats::MemoFiles sample = memo_sample();
  const char* hint = "run build/tests/memo_sample_writer data/samples";
  EXPECT_EQ(sample_file("MEMO.DBF"), sample.dbf) << hint;
  EXPECT_EQ(sample_file("MEMO.DBT"), sample.dbt) << hint;
  EXPECT_EQ(sample_file("RESUME.TXT"), memo_sample_note()) << hint;
}

// The note without its end mark, `times` times over.
std::string repeated_note(int times) {
  const std::string note = memo_sample_note();
  std::string text;
  for (int i = 0; i < times; ++i) text += note.substr(0, note.size() - 1);
  return text;
}

TEST(MemoSampleTest, ANoteGoesInComesOutAndSurvivesPacking) {
  MemoMachine m;
  for (const char* name : {"MEMO.DBF", "MEMO.DBT", "RESUME.TXT"}) {
    m.write(name, sample_file(name));
  }
  ASSERT_EQ(m.run("MEMOIN", "MEMO/2 RESUME.TXT"), 0) << m.out();
  ASSERT_EQ(m.run("MEMOOUT", "MEMO/2 OUT.TXT"), 0) << m.out();
  EXPECT_EQ(m.read("OUT.TXT"), sample_file("RESUME.TXT")) << "byte for byte";

  // Three replacements by longer texts, as the demonstration makes them.
  m.write("LONG1.TXT", repeated_note(7));
  m.write("LONG2.TXT", repeated_note(14));
  // The resume took block 5. The first two texts go to blocks 6-7 and 8-9, each leaving one dead
  // block, and the third to 10-12, leaving 6-7 dead. That is 4 dead blocks of 13: 2048 of 6656
  // bytes, 30.7 percent, shown as 30.
  for (const char* tail : {"MEMO/1 LONG1.TXT", "MEMO/3 LONG1.TXT", "MEMO/1 LONG2.TXT"}) {
    ASSERT_EQ(m.run("MEMOIN", tail), 0) << m.out();
  }
  ASSERT_EQ(m.run("MEMOOUT", "MEMO"), 8);
  EXPECT_EQ(m.out(),
            "       10         2\r\n        5         3\r\n        8         0\r\n"
            ".DBT文件中作废空间( 2048 字节)占文件大小( 6656 字节)的 30 ％\r\n");
  ASSERT_EQ(m.run("MEMOPACK", "MEMO TBK"), 0) << m.out();
  // The backup is the unpacked file, whose last memo starts at block 10 and ends the file with its
  // end mark.
  EXPECT_EQ(m.read("MEMO.TBK").size(), 10 * 512 + repeated_note(14).size() + 1);
  ASSERT_EQ(m.run("MEMOOUT", "MEMO"), 8);
  EXPECT_EQ(m.out(),
            "        1         4\r\n        5         6\r\n        7         0\r\n"
            ".DBT文件中作废空间( 0 字节)占文件大小( 4608 字节)的 0 ％\r\n");

  const std::string note = sample_file("RESUME.TXT");
  const formats::MemoFiles sample = memo_sample();
  // The first three values of each record are number, name and department. The second memo field
  // was not replaced, so its texts are taken from blocks 2 and 3 of the untouched sample.
  expect_dbfread_memos(m.host_path("MEMO.DBF"),
                       {{repeated_note(14), memo_at(sample.dbt, 2)},
                        {note.substr(0, note.size() - 1), memo_at(sample.dbt, 3)},
                        {repeated_note(7), "~"}},
                       3);
}

// A run killed half way through (the host process gone, as by a power cut)
// leaves the old table and memo file; the next run packs them.
TEST(MemoDamageTest, AKilledPackLeavesTheOldFiles) {
  MemoMachine m;
  Texts texts(40000, {letters(300)});
  const formats::MemoFiles table = memo_table(texts);
  m.write_table("T", table);
  // Kill it once the new memo file has grown a little.
  const qivo_test::KilledRun run =
      qivo_test::kill_qivo_when_grown(QIVO_BINARY_DIR "/bin/qivo", m.machine().host_dir('C'),
                                      {"memopack", "T"}, "T.T_N", 1000000, 500);
  ASSERT_TRUE(run.reached) << "the run never reached its memos";
  ASSERT_TRUE(run.killed) << "the run ended before it was killed";
  EXPECT_TRUE(files_of(m) == (Files{table.dbf, table.dbt})) << "the old files are untouched";

  ASSERT_EQ(m.run("MEMOPACK", "T"), 0);
  EXPECT_FALSE(m.exists("T.T_N"));
  EXPECT_FALSE(m.exists("T.D_N"));
  EXPECT_EQ(m.read("T.DBT").size(), 40001u * 512);
}

}  // namespace
}  // namespace memo_test
