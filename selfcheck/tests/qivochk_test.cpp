// QIVOCHK on a headless machine: the check values, the table the build made
// from the program directory (a fresh build checks OK throughout, a changed
// byte is found), and the screens, tones and summary over small tables.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pc/bios/speaker.h"
#include "pc/dos/dos.h"
#include "pc/machine/charset.h"
#include "selfcheck/check_value.h"
#include "selfcheck/detail/qivochk_program.h"
#include "selfcheck/package_table.h"
#include "selfcheck/qivochk.h"
#include "tests/harness/harness.h"

namespace selfcheck {
namespace {

namespace fs = std::filesystem;
using qivo_test::gb;

uint16_t value_of(const std::string& bytes) {
  return fold_check_value(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                          initial_check_value(bytes.size()));
}

TEST(CheckValue, LengthThenBigEndianWords) {
  EXPECT_EQ(value_of(""), 0);
  EXPECT_EQ(value_of("\x12\x34"), 0x1236);
  EXPECT_EQ(value_of("\x12"), 0x1201);
  EXPECT_EQ(value_of("\x12\x34\x56"), 0x0003 ^ 0x1234 ^ 0x5600);
}

TEST(CheckValue, TheProgramDirectoryComesFromTheProgramsPath) {
  EXPECT_EQ(package_directory("QIVOCHK.EXE"), "C:\\QIVO\\");
  EXPECT_EQ(package_directory("D:\\TOOLS\\QIVO\\QIVOCHK.EXE"), "D:\\TOOLS\\QIVO\\");
}

// The text rows of every screen dump, as UTF-8.
std::vector<std::string> dumped_rows(const qivo_test::TestMachine& tm) {
  std::vector<std::string> rows;
  for (const std::string& path : tm.screen_dumps()) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);  // "mode 03 cursor X,Y"
    while (std::getline(in, line)) rows.push_back(line);
  }
  return rows;
}

// The status a dump shows on the row of a file's path ("" when none does).
std::string status_shown(const std::vector<std::string>& rows, const std::string& path) {
  for (const std::string& row : rows) {
    const size_t at = row.find(path + " ");
    if (at == std::string::npos) continue;
    for (const char* status : {"校验 OK", "文件被修改过", "文件不存在"}) {
      if (row.find(status, at) != std::string::npos) return status;
    }
  }
  return "";
}

qivo_test::Options options() {
  qivo_test::Options o;
  o.screen_dumps = true;
  o.keys = "{wait 5000}{Enter}";
  return o;
}

// A machine whose program drive holds what the build put into build/dos.
class FreshBuild : public ::testing::Test {
 protected:
  FreshBuild() : tm(options()) {
    fs::copy(fs::path(QIVOCHK_PROGRAM_DIR), tm.host_dir('Q'),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    tm.add_programs(register_qivochk);
    copied = true;
  }
  qivo_test::TestMachine tm;
  bool copied = false;
};

TEST_F(FreshBuild, EveryShippedFileChecksOk) {
  ASSERT_TRUE(copied);
  ASSERT_GT(package_files().size(), 0u);
  ASSERT_EQ(package_files().size(), package_check_values().size());
  for (size_t i = 0; i < package_files().size(); ++i) {
    const std::string path = std::string("Q:\\") + package_files()[i].name;
    EXPECT_EQ(file_check_value(tm.machine().dos(), path, package_check_values()[i]), 0) << path;
  }
  ASSERT_EQ(tm.run_program("QIVOCHK.EXE"), 0);
  EXPECT_TRUE(tm.tones().empty());
  const std::vector<std::string> rows = dumped_rows(tm);
  for (const PackageFile& file : package_files()) {
    EXPECT_EQ(status_shown(rows, pc::utf8(std::string("Q:\\") + file.name)), "校验 OK")
        << file.name;
  }
}

// Every file the build put into the program directory, whatever wrote it
// there (the programs' files, the data files, the font builders' libraries
// in the directory and in its subdirectories), is one of the table's, and
// nothing else stands there: what the programs write goes into the user's
// layer of the drive, so a test that wrote beside the programs fails here.
TEST(ShippedFiles, EveryFileOfTheProgramDirectoryIsInTheTable) {
  std::vector<std::string> in_table;
  for (const PackageFile& file : package_files()) in_table.push_back(file.name);
  const fs::path dir(QIVOCHK_PROGRAM_DIR);
  ASSERT_TRUE(fs::is_directory(dir));
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    std::string name = fs::relative(entry.path(), dir).generic_string();
    std::replace(name.begin(), name.end(), '/', '\\');
    EXPECT_NE(std::find(in_table.begin(), in_table.end(), name), in_table.end())
        << name << " is in the program directory but not in the table: a builder that does "
        << "not record it, or a file written by a run (programs write into the user's "
        << "directory now; one left by a run before that may be deleted)";
  }
  EXPECT_GT(files, 0);
}

TEST_F(FreshBuild, AChangedByteOfAProgramIsFound) {
  ASSERT_TRUE(copied);
  std::string stub = tm.read_file("QIVOGZ.EXE", 'Q');
  ASSERT_FALSE(stub.empty());
  stub[0] = static_cast<char>(stub[0] ^ 0x20);
  tm.write_file("QIVOGZ.EXE", stub, 'Q');
  ASSERT_EQ(tm.run_program("QIVOCHK.EXE"), 0);
  ASSERT_EQ(tm.tones().size(), 1u);
  EXPECT_NEAR(tm.tones()[0].frequency_hz, 1800, 3);
  const std::vector<std::string> rows = dumped_rows(tm);
  EXPECT_EQ(status_shown(rows, "Q:\\QIVOGZ.EXE"), "文件被修改过");
  EXPECT_EQ(status_shown(rows, "Q:\\QIVOGZ.EXE"), "文件被修改过");
  EXPECT_EQ(status_shown(rows, "Q:\\EACHDO.EXE"), "校验 OK");
  bool summary = false;
  for (size_t i = 0; i + 1 < rows.size(); ++i) {
    if (rows[i].find("-------- 以下重要文件被修改过:") != std::string::npos) {
      summary = rows[i + 1].find("QIVOGZ.EXE") != std::string::npos;
    }
  }
  EXPECT_TRUE(summary);
}

// The builder over a program directory of its own: the order, the
// categories and importance marks, and the check values of the files.
TEST(TableBuilder, SortsByCategoryAndNameAndComputesTheValues) {
  const fs::path dir =
      fs::temp_directory_path() / ("qivochk-builder-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "DEMO");
  const std::vector<std::pair<std::string, std::string>> files = {
      {"ZZTOOL.EXE", "z"}, {"QIVOGZ.EXE", "gz"},        {"QIVO60.DAT", "settings"},
      {"TBLDBF.EXE", "t"}, {"DEMO/HELLO.TXT", "hello"}, {"SETUP.BAT", "@echo"},
  };
  std::ofstream list(dir / "list.txt");
  for (const auto& [name, bytes] : files) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
    std::string dos_name = name;
    std::replace(dos_name.begin(), dos_name.end(), '/', '\\');
    list << dos_name << "\n";
  }
  list.close();
  const std::string command = std::string(QIVOCHK_TABLE_BUILDER) + " " + dir.string() + " " +
                              (dir / "list.txt").string() + " " + (dir / "table.cpp").string();
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(dir / "table.cpp");
  std::stringstream table;
  table << in.rdbuf();
  const std::string source = table.str();
  const std::vector<std::string> entries = {
      "{\"QIVO60.DAT\", 0, '0'}", "{\"QIVOGZ.EXE\", 0, '2'}",        "{\"SETUP.BAT\", 0, '0'}",
      "{\"TBLDBF.EXE\", 1, '2'}", "{\"DEMO\\\\HELLO.TXT\", 3, '1'}", "{\"ZZTOOL.EXE\", 6, '1'}",
  };
  size_t at = 0;
  for (const std::string& entry : entries) {
    const size_t found = source.find(entry, at);
    ASSERT_NE(found, std::string::npos) << entry << "\n" << source;
    at = found;
  }
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%04X", value_of("hello"));
  EXPECT_NE(source.find(std::string(hex) + ",  // DEMO\\HELLO.TXT"), std::string::npos) << source;
  fs::remove_all(dir);
}

// Small tables over files written by the test.
constexpr PackageFile SMALL_TABLE[] = {
    {"MAIN.EXE", CATEGORY_BASIC, '2'},  {"GONE.EXE", CATEGORY_BASIC, '2'},
    {"SETUP.BAT", CATEGORY_BASIC, '0'}, {"DEMO\\GONE.TXT", CATEGORY_DEMO, '1'},
    {"EDITED.DAT", CATEGORY_DEMO, '1'},
};

class SmallTable : public ::testing::Test {
 protected:
  SmallTable() : tm(options()) {
    tm.write_file("MAIN.EXE", "main", 'Q');
    tm.write_file("SETUP.BAT", "edited by the user", 'Q');
    tm.write_file("EDITED.DAT", "changed", 'Q');
    values = {value_of("main"), value_of("x"), value_of("SETUP"), value_of("d"), value_of("data")};
    tm.add_program(pc::ProgramInfo{"QIVOCHK.EXE", "test table",
                                   [this] { return make_qivochk(SMALL_TABLE, values); }});
  }
  qivo_test::TestMachine tm;
  std::vector<uint16_t> values;
};

TEST_F(SmallTable, StatusesTonesAndTheSummaryOfImportantFiles) {
  ASSERT_EQ(tm.run_program("QIVOCHK.EXE"), 0);
  const std::vector<std::string> rows = dumped_rows(tm);
  EXPECT_EQ(status_shown(rows, "Q:\\MAIN.EXE"), "校验 OK");
  EXPECT_EQ(status_shown(rows, "Q:\\GONE.EXE"), "文件不存在");
  EXPECT_EQ(status_shown(rows, "Q:\\SETUP.BAT"), "校验 OK");  // importance '0'
  EXPECT_EQ(status_shown(rows, "Q:\\DEMO\\GONE.TXT"), "文件不存在");
  EXPECT_EQ(status_shown(rows, "Q:\\EDITED.DAT"), "文件被修改过");
  ASSERT_EQ(tm.tones().size(), 3u);
  EXPECT_NEAR(tm.tones()[0].frequency_hz, 1280, 3);
  EXPECT_NEAR(tm.tones()[2].frequency_hz, 1800, 3);

  // The last screen before the key: the important missing file is named,
  // the ordinary one only on its own line; no important file was changed.
  ASSERT_FALSE(tm.screen_dumps().empty());
  std::ifstream last(tm.screen_dumps().back());
  std::stringstream screen;
  screen << last.rdbuf();
  const std::string text = screen.str();
  EXPECT_EQ(text.find("以下重要文件被修改过"), std::string::npos);
  const size_t missing = text.find(" -------- 以下重要文件不在 Q:\\ 目录中:");
  ASSERT_NE(missing, std::string::npos) << text;
  const std::string after = text.substr(missing);
  EXPECT_NE(after.find("     GONE.EXE"), std::string::npos);
  EXPECT_EQ(after.find("GONE.TXT"), std::string::npos);
  EXPECT_NE(after.find("文件校验完毕，请任按一键结束"), std::string::npos);
}

// With the program drive in two layers, the shipped file under a user's
// copy or deletion is what is checked, and the summary names those files.
TEST(UserLayer, TheShippedFilesAreCheckedAndTheUsersCopiesNamed) {
  qivo_test::Options o = options();
  o.user_layer = true;
  qivo_test::TestMachine tm(o);
  tm.write_file("MAIN.EXE", "main", 'Q');
  tm.write_file("SETUP.BAT", "SETUP", 'Q');
  tm.write_file("EDITED.DAT", "data", 'Q');
  const std::vector<uint16_t> values = {value_of("main"), value_of("x"), value_of("SETUP"),
                                        value_of("d"), value_of("data")};
  tm.add_program(pc::ProgramInfo{"QIVOCHK.EXE", "test table",
                                 [&values] { return make_qivochk(SMALL_TABLE, values); }});
  // The user's own copies, as the programs would have written them, and a
  // shipped file the user deleted.
  auto make_copies = [](pc::Process& p) {
    for (const char* name : {"Q:\\EDITED.DAT", "Q:\\MAIN.EXE"}) {
      auto h = p.machine().dos().create(name);
      if (!h.ok()) return 1;
      p.machine().dos().close(h.value);
    }
    return p.machine().dos().remove("Q:\\SETUP.BAT") == 0 ? 0 : 2;
  };
  ASSERT_EQ(tm.run(make_copies), 0);
  ASSERT_EQ(tm.run_program("QIVOCHK.EXE"), 0);
  const std::vector<std::string> rows = dumped_rows(tm);
  EXPECT_EQ(status_shown(rows, "Q:\\MAIN.EXE"), "校验 OK");
  EXPECT_EQ(status_shown(rows, "Q:\\EDITED.DAT"), "校验 OK");
  EXPECT_EQ(status_shown(rows, "Q:\\SETUP.BAT"), "校验 OK");
  EXPECT_EQ(status_shown(rows, "Q:\\GONE.EXE"), "文件不存在");
  std::ifstream last(tm.screen_dumps().back());
  std::stringstream screen;
  screen << last.rdbuf();
  const std::string text = screen.str();
  const size_t heading = text.find(" -------- 以下文件被用户的副本代替或删除:");
  ASSERT_NE(heading, std::string::npos) << text;
  const std::string after =
      text.substr(heading, text.find('\n', text.find('\n', heading) + 1) - heading);
  EXPECT_NE(after.find("MAIN.EXE"), std::string::npos) << after;
  EXPECT_NE(after.find("EDITED.DAT"), std::string::npos) << after;
  EXPECT_NE(after.find("SETUP.BAT"), std::string::npos) << after;
  EXPECT_EQ(after.find("GONE.EXE"), std::string::npos) << after;
}

// A dump row split into its text (UTF-8) and its attributes (hex).
struct DumpRow {
  std::string text;
  std::string attributes;
  std::string attribute(int column) const { return attributes.substr((column - 1) * 2, 2); }
};

std::vector<DumpRow> last_dump(const qivo_test::TestMachine& tm) {
  std::vector<DumpRow> rows;
  std::ifstream in(tm.screen_dumps().back());
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    rows.push_back({line.substr(0, line.size() - 162), line.substr(line.size() - 160)});
  }
  return rows;
}

// An entry's row cell for cell: the path from column 14 in 0x1B and a blank,
// dots in 0x17 to column 52, the status from column 54 in its colour.
TEST_F(SmallTable, AnEntrysRowHasItsColours) {
  ASSERT_EQ(tm.run_program("QIVOCHK.EXE"), 0);
  const std::vector<DumpRow> rows = last_dump(tm);
  const DumpRow* entry = nullptr;
  for (const DumpRow& row : rows) {
    if (row.text.find("Q:\\EDITED.DAT") != std::string::npos) entry = &row;
  }
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->text.substr(13, 40), "Q:\\EDITED.DAT " + std::string(25, '.') + " ");
  for (int column = 14; column <= 27; ++column) EXPECT_EQ(entry->attribute(column), "1B") << column;
  for (int column = 28; column <= 52; ++column) EXPECT_EQ(entry->attribute(column), "17") << column;
  for (int column = 54; column <= 65; ++column) EXPECT_EQ(entry->attribute(column), "1E") << column;
  EXPECT_NE(entry->text.find("文件被修改过", 40), std::string::npos);
  // The tones last until more than 8 ticks have passed.
  ASSERT_EQ(tm.tones().size(), 3u);
  for (const pc::Tone& tone : tm.tones()) {
    EXPECT_NEAR(static_cast<double>(tone.duration_ms), 9.5 * 55, 60);
  }
}

TEST_F(SmallTable, TheScreenHasTheTitleTheCategoriesAndIsGivenBack) {
  ASSERT_EQ(tm.run_program("QIVOCHK.EXE"), 0);
  // After the key the screen is as it was: blank.
  EXPECT_EQ(tm.screen_text(), std::string(24, '\n'));
  const std::vector<std::string> rows = dumped_rows(tm);
  ASSERT_GE(rows.size(), 25u);
  // The title box's interior row 4 from column 16, the text written from
  // column 23 (its own four blanks first).
  EXPECT_EQ(rows[3].substr(15, 11 + 9), std::string(11, ' ') + "QIVO 6.0C");
  EXPECT_EQ(rows[3].substr(26).rfind("QIVO 6.0C 文 件 自 检 程 序", 0), 0u);
  bool basic = false, demo = false;
  for (const std::string& row : rows) {
    basic = basic || row.find(" 现在校验: QIVO基本程序") != std::string::npos;
    demo = demo || row.find(" 现在校验: QIVO教学和演示实例文件") != std::string::npos;
  }
  EXPECT_TRUE(basic);
  EXPECT_TRUE(demo);
}

}  // namespace
}  // namespace selfcheck
