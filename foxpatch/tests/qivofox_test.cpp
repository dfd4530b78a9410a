// QIVOFOX on synthetic FoxBASE+ files: the exact lengths with the name table
// at its offset, patched only through a whole copy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foxpatch/name_table.h"
#include "foxpatch/qivofox.h"
#include "pc/machine/charset.h"
#include "tests/harness/harness.h"

namespace foxpatch {
namespace {

using qivo_test::gb;

// A table of five names, each followed by NULs to the given slot length.
std::string table_of(const std::vector<std::pair<std::string, size_t>>& slots) {
  // Each length counts the name and its NULs: {"DBASE.EXE", 10} adds 9 characters and one NUL.
  std::string table;
  for (const auto& [name, length] : slots) {
    table += name;
    table.append(length - name.size(), '\0');
  }
  // The byte 0x01 ends the fifth slot; with a NUL there the padding would seem longer than the
  // list says.
  return table + "\x01tail";
}

// The second slot starts after the first one's 12 bytes and is 10 long, which gives the "+ 12" and
// the 10 in the tests below.
const std::vector<std::pair<std::string, size_t>> EXE_SLOTS = {
    {"FOXHELP.EXE", 12}, {"DBASE.EXE", 10}, {"EDIT.EXE", 14}, {"MODI.EXE", 9}, {"WS.EXE", 16}};
// Here the second slot starts at 8 and is 6 long: "QIVO" and two NULs fill it.
const std::vector<std::pair<std::string, size_t>> RSC_SLOTS = {
    {"FOXHELP", 8}, {"DBASE", 6}, {"EDIT", 10}, {"MODI", 5}, {"WS", 12}};

// A file of `length` bytes, a pattern of filler with the table at `offset`.
std::string synthetic_file(size_t length, size_t offset, const std::string& table) {
  std::string bytes(length, '\0');
  // The filler runs from 'A' to 'W' and has no NUL, and its period of 23 makes shifted bytes show
  // up in a comparison.
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>('A' + i % 23);
  bytes.replace(offset, table.size(), table);
  return bytes;
}

class QivoFoxTest : public ::testing::Test {
 protected:
  explicit QivoFoxTest(std::string keys = "2") : tm(options(std::move(keys))) {
    tm.add_programs(register_qivofox);
  }
  static qivo_test::Options options(std::string keys) {
    qivo_test::Options o;
    o.keys = std::move(keys);
    return o;
  }
  void ship(const std::string& exe_name = "FOXPLUS.EXE", size_t length = 249872,
            size_t offset = 226504, bool resource = true) {
    exe = synthetic_file(length, offset, table_of(EXE_SLOTS));
    tm.write_file("FOX/" + exe_name, exe);
    rsc = synthetic_file(12000, 9301, table_of(RSC_SLOTS));
    if (resource) tm.write_file("FOX/FOXPLUS.RSC", rsc);
  }
  // The files ship() made, on another machine.
  void ship_to(qivo_test::TestMachine& other) {
    if (exe.empty()) ship();
    other.write_file("FOX/FOXPLUS.EXE", exe);
    other.write_file("FOX/FOXPLUS.RSC", rsc);
  }
  int qivofox(const std::string& tail) { return tm.run_program("QIVOFOX.EXE", " " + tail); }
  std::string with_name(std::string bytes, size_t at, const std::string& name, size_t slot) {
    bytes.replace(at, slot, std::string(slot, '\0'));
    bytes.replace(at, name.size(), name);
    return bytes;
  }

  qivo_test::TestMachine tm;
  std::string exe, rsc;
};

// Keeps the default key "2", which chooses the second slot.
class QivoFoxKey2 : public QivoFoxTest {};

TEST_F(QivoFoxKey2, ReplacesTheChosenSlotInTheExecutableAndTheResourceFile) {
  ship();
  ASSERT_EQ(qivofox("qivo c:\\fox"), 0);
  // Slot 2 held "DBASE.EXE" in 10 bytes: "QIVO.EXE" fits.
  EXPECT_EQ(tm.read_file("FOX/FOXPLUS.EXE"), with_name(exe, 226504 + 12, "QIVO.EXE", 10));
  EXPECT_EQ(tm.read_file("FOX/FOXPLUS.RSC"), with_name(rsc, 9301 + 8, "QIVO", 6));
  const std::string out = tm.out();
  EXPECT_NE(out.find("      1 --- FOXHELP.EXE     [ Len=12 ]\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find("      2 --- DBASE.EXE       [ Len=10 ]\r\n"), std::string::npos);
  EXPECT_NE(out.find("QIVO.EXE [ Len=8 ] " + gb("替换其中的那个程序？ 请选择序号(1-5): ")),
            std::string::npos);
  EXPECT_NE(out.find("C:\\FOX\\FOXPLUS.EXE" + gb("替换成功!")), std::string::npos);
  EXPECT_NE(out.find("C:\\FOX\\FOXPLUS.RSC" + gb("替换成功!")), std::string::npos);
  EXPECT_FALSE(tm.exists("FOX/FOXPLUS.EX$"));
  EXPECT_FALSE(tm.exists("FOX/FOXPLUS.RS$"));
  EXPECT_FALSE(tm.exists("FOX/FOXPLUS.QF~"));
}

class QivoFoxKeys22 : public QivoFoxTest {
 protected:
  // One key for each of the two runs in the test.
  QivoFoxKeys22() : QivoFoxTest("22") {}
};

TEST_F(QivoFoxKeys22, ANameOfNineCharactersFitsASlotOfTenOneOfTenDoesNot) {
  ship();
  // Nine characters and the NUL fill the slot of ten exactly.
  ASSERT_EQ(qivofox("ABCDE.EXE C:\\FOX"), 0);  // 9 characters
  EXPECT_EQ(tm.read_file("FOX/FOXPLUS.EXE"), with_name(exe, 226504 + 12, "ABCDE.EXE", 10));

  // Puts the unpatched files back, so that the second run starts from known bytes and "unchanged"
  // can be compared with exe and rsc.
  ship();
  tm.clear_output();
  ASSERT_EQ(qivofox("ABCDEF.EXE C:\\FOX"), 0);  // 10 characters
  EXPECT_EQ(tm.read_file("FOX/FOXPLUS.EXE"), exe);
  EXPECT_EQ(tm.read_file("FOX/FOXPLUS.RSC"), rsc);
  EXPECT_NE(tm.out().find(gb("文件名空间不够,不能替换,请重新执行并选择其他!")), std::string::npos);
}

TEST_F(QivoFoxKey2, TheOtherLengthAndTheOtherNamesAreFound) {
  // With no FOXPLUS.EXE there, the search reports it and goes on to the second name. The directory
  // is given with its backslash, which must not be doubled.
  ship("FOX.EXE", 256000, 232506);
  ASSERT_EQ(qivofox("Q C:\\FOX\\"), 0);
  EXPECT_NE(tm.out().find("C:\\FOX\\FOXPLUS.EXE" + gb("文件不存在")), std::string::npos);
  EXPECT_EQ(tm.read_file("FOX/FOX.EXE"), with_name(exe, 232506 + 12, "Q.EXE", 10));
}

TEST_F(QivoFoxKey2, AnExecutableOfAnotherLengthIsNeverWritten) {
  // The table lies at the right place and the file is just one byte too long, so it is the length
  // alone that stops the program.
  ship("FOXPLUS.EXE", 249873, 226504);
  ASSERT_EQ(qivofox("QIVO C:\\FOX"), 0);
  EXPECT_EQ(tm.read_file("FOX/FOXPLUS.EXE"), exe);
  EXPECT_NE(
      tm.out().find("C:\\FOX\\FOXPLUS.EXE" + gb("文件长度不等于249872,也不等于256000,不能修改")),
      std::string::npos);
}

TEST_F(QivoFoxKey2, AMissingResourceFileIsReportedTheExecutableStaysPatched) {
  // The resource file is looked for only after the executable has been patched, and its absence
  // does not undo that.
  ship("FOXPLUS.EXE", 249872, 226504, false);
  ASSERT_EQ(qivofox("QIVO C:\\FOX"), 0);
  EXPECT_EQ(tm.read_file("FOX/FOXPLUS.EXE"), with_name(exe, 226504 + 12, "QIVO.EXE", 10));
  EXPECT_NE(tm.out().find("C:\\FOX\\FOXPLUS.RSC" + gb("文件不存在")), std::string::npos);
}

// The copy cannot be written (a directory has its name): the file keeps
// every byte it had.
TEST_F(QivoFoxKey2, AFailedWriteLeavesTheOriginalBytes) {
  for (const char* in_the_way : {"FOX/FOXPLUS.EX$", "FOX/FOXPLUS.RS$"}) {
    SCOPED_TRACE(in_the_way);
    qivo_test::TestMachine fresh(options("2"));
    fresh.add_programs(register_qivofox);
    ship_to(fresh);
    fresh.make_dir(in_the_way);
    ASSERT_EQ(fresh.run_program("QIVOFOX.EXE", " QIVO C:\\FOX"), 0);
    EXPECT_EQ(fresh.read_file("FOX/FOXPLUS.EXE"), exe);
    EXPECT_EQ(fresh.read_file("FOX/FOXPLUS.RSC"), rsc);
    EXPECT_NE(fresh.out().find("C:\\FOX\\FOXPLUS.EXE" + gb("写入失败,文件未改动")),
              std::string::npos);
    EXPECT_EQ(fresh.out().find(gb("替换成功!")), std::string::npos);
  }
}

// A resource file that cannot take the name (too short for its table, no
// table, or a slot too small) is found before anything is written: neither
// file changes and no success is claimed (the executable was patched and
// said so before, and the two files then named different programs).
TEST_F(QivoFoxKey2, AResourceFileThatCannotTakeTheNameLeavesBothFiles) {
  ship();
  const struct {
    const char* what;
    std::string resource;
    const char* message;
  } cases[] = {
      {"too short for its table", rsc.substr(0, 9301), "中找不到程序名表,不能修改"},
      {"no table", std::string(12000, 'x'), "中找不到程序名表,不能修改"},
      {"slot 2 too small",
       synthetic_file(12000, 9301,
                      table_of({{"FOXHELP", 8}, {"DB", 3}, {"EDIT", 10}, {"MODI", 5}, {"WS", 12}})),
       "文件名空间不够,不能替换,请重新执行并选择其他!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    qivo_test::TestMachine fresh(options("2"));
    fresh.add_programs(register_qivofox);
    ship_to(fresh);
    fresh.write_file("FOX/FOXPLUS.RSC", c.resource);
    ASSERT_EQ(fresh.run_program("QIVOFOX.EXE", " QIVO C:\\FOX"), 0);
    EXPECT_EQ(fresh.read_file("FOX/FOXPLUS.EXE"), exe);
    EXPECT_EQ(fresh.read_file("FOX/FOXPLUS.RSC"), c.resource);
    const std::string out = fresh.out();
    EXPECT_NE(out.find(gb(c.message)), std::string::npos) << pc::utf8(out);
    EXPECT_NE(out.find("C:\\FOX\\FOXPLUS.EXE" + gb("未改动")), std::string::npos);
    EXPECT_EQ(out.find(gb("替换成功!")), std::string::npos);
  }
}

TEST_F(QivoFoxKey2, ATableWithoutFiveNamesIsNotTouched) {
  // The length is right, but there is no NUL in the bytes searched, so not even the first name has
  // an end.
  std::string bytes(249872, 'x');
  tm.write_file("FOX/FOXPLUS.EXE", bytes);
  ASSERT_EQ(qivofox("QIVO C:\\FOX"), 0);
  EXPECT_EQ(tm.read_file("FOX/FOXPLUS.EXE"), bytes);
  EXPECT_NE(tm.out().find(gb("中找不到程序名表,不能修改")), std::string::npos);
}

class QivoFoxKey6 : public QivoFoxTest {
 protected:
  // '6' is the first digit past the five slots.
  QivoFoxKey6() : QivoFoxTest("6") {}
};
class QivoFoxEsc : public QivoFoxTest {
 protected:
  // Esc gives character 27, which lies outside '1' to '5' like any key that is not a slot number.
  QivoFoxEsc() : QivoFoxTest("{Esc}") {}
};

TEST_F(QivoFoxKey6, AnyOtherKeyChangesNothing) {
  ship();
  ASSERT_EQ(qivofox("QIVO C:\\FOX"), 0);
  EXPECT_EQ(tm.read_file("FOX/FOXPLUS.EXE"), exe);
  EXPECT_NE(tm.out().find(gb("你选择未替换!")), std::string::npos);
}

TEST_F(QivoFoxEsc, EscChangesNothing) {
  ship();
  ASSERT_EQ(qivofox("QIVO C:\\FOX"), 0);
  EXPECT_EQ(tm.read_file("FOX/FOXPLUS.EXE"), exe);
  EXPECT_NE(tm.out().find(gb("你选择未替换!")), std::string::npos);
}

TEST_F(QivoFoxKey2, WithoutArgumentsOrWithAQuestionMarkShowsTheUsage) {
  // No files are shipped here: the usage must appear before any file is looked for.
  ASSERT_EQ(qivofox(""), 0);
  EXPECT_NE(tm.out().find(gb("用法:  QIVOFOX 程序名[.EXE] [FOXBASE软件所在的路径名]")),
            std::string::npos);
  tm.clear_output();
  // The question mark counts even though a program name stands before it.
  ASSERT_EQ(qivofox("QIVO ?"), 0);
  EXPECT_NE(tm.out().find(gb("例如:  QIVOFOX QIVO C:\\FOX")), std::string::npos);
}

TEST(NameTable, SlotsRunToTheNextName) {
  const auto slots = find_slots(table_of(EXE_SLOTS));
  ASSERT_TRUE(slots);
  EXPECT_EQ((*slots)[0].name, "FOXHELP.EXE");
  EXPECT_EQ((*slots)[3].length, 9u);
  // A slot starts where the lengths of those before it end: 12 + 10 + 14 + 9 = 45.
  EXPECT_EQ((*slots)[4].start, 12u + 10 + 14 + 9);
  // The bytes end after two names, so the third has no end and the whole table is refused.
  EXPECT_FALSE(find_slots(std::string("ONE\0TWO\0", 8)));
  // The slot is 10 long: nine characters leave room for the NUL, ten do not.
  EXPECT_TRUE(name_fits((*slots)[1], "ABCDEFGHI"));
  EXPECT_FALSE(name_fits((*slots)[1], "ABCDEFGHIJ"));
}

}  // namespace
}  // namespace foxpatch
