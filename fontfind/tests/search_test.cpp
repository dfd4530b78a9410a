// The search screen: the list box, dimmed directories of drives that alias
// another, the Esc dialogue and the endings; QIVOFONT.CFG that cannot be
// written.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "common/console.h"
#include "font/qivofont.h"
#include "fontfind/qivofd.h"
#include "fontfind/search.h"
#include "tests/harness/harness.h"

namespace {

using qivo_test::gb;
using qivo_test::ScreenText;

// The list box's interior starts at screen column 7 (0-based 6), row 9 (8).
constexpr int LIST_LEFT = 6;
constexpr int FIRST_LIST_ROW = 9;  // 0-based row of the first file line
// The lower-level checks read the total of listed files from this row, as it is written into the
// frame.
constexpr int TOP_FRAME = 7;
// Many scripts here end with this wait and give no answer. The run then stops with
// KEYS_USED_UP_EXIT_CODE while the search screen is still up, so its rows can be read.
constexpr char BEFORE_ANSWER[] = "{wait 5000}";

qivo_test::Options with_keys(const std::string& keys) {
  qivo_test::Options o;
  o.keys = keys;
  return o;
}

class SearchScreen : public ::testing::Test {
 protected:
  explicit SearchScreen() = default;
  void programs(qivo_test::TestMachine& tm) {
    tm.add_programs([](pc::ProgramRegistry& r) {
      font::register_qivofont(r);
      fontfind::register_qivofd(r);
    });
  }
  // The text of a list line from the box's interior.
  static ScreenText line(qivo_test::TestMachine& tm, int k) {
    // Cuts off the frame and what lies left of it. Within the 66 columns the path starts at 0, the
    // kind at 37 and the count at 64; the tests below use these offsets.
    return tm.row_text(FIRST_LIST_ROW + k).substr(LIST_LEFT, 66);
  }
};

TEST_F(SearchScreen, FilesOfOneKindShareALineWithTheirCount) {
  qivo_test::TestMachine tm(with_keys(BEFORE_ANSWER));
  programs(tm);
  for (const char* n : {"HZK24S", "HZK24K", "HZK32S"})
    tm.write_file(std::string("UCDOS/") + n, "x");
  // Stops at the question, the key script used up.
  EXPECT_EQ(tm.run_program("Q:\\QIVOFD.EXE"), pc::KEYS_USED_UP_EXIT_CODE);
  ScreenText first = line(tm, 0);
  EXPECT_EQ(first.substr(0, 15), "C:\\UCDOS\\HZK32S");
  // Finding the text at position 0 means that the description starts exactly in column 37, not
  // merely somewhere in the line.
  EXPECT_EQ(first.substr(37, 30).find(gb("2.13、UCDOS等用的点阵字库")), 0u) << first;
  EXPECT_EQ(first.substr(64, 1), "3");
  // The attributes come as two hex digits a cell, hence the doubled column: the count is in cell 6
  // + 64 = 70, at offset 140. 1A is bright green on blue.
  EXPECT_EQ(tm.row_attributes(FIRST_LIST_ROW).substr(2 * (LIST_LEFT + 64), 2), "1A");
  // The other two files must not have opened lines of their own.
  EXPECT_EQ(line(tm, 1).find_first_not_of(' '), std::string::npos);
  EXPECT_NE(tm.row_text(TOP_FRAME).find(gb("共列出 3 个字库文件")), std::string::npos);
}

TEST_F(SearchScreen, AlternatingKindsEachOpenALine) {
  qivo_test::TestMachine tm(with_keys(BEFORE_ANSWER));
  programs(tm);
  // Three files in one directory, each of another kind, so none can share a line and each count is
  // 1.
  for (const char* n : {"CCLIB", "GJ24S.DAT", "HZK16"}) tm.write_file(std::string("F/") + n, "x");
  EXPECT_EQ(tm.run_program("Q:\\QIVOFD.EXE"), pc::KEYS_USED_UP_EXIT_CODE);
  EXPECT_EQ(line(tm, 0).substr(0, 10), "C:\\F\\CCLIB");
  EXPECT_EQ(line(tm, 1).substr(0, 14), "C:\\F\\GJ24S.DAT");
  EXPECT_EQ(line(tm, 2).substr(0, 10), "C:\\F\\HZK16");
  for (int k = 0; k < 3; ++k) EXPECT_EQ(line(tm, k).substr(64, 1), "1");
}

TEST_F(SearchScreen, ADriveOntoCoveredGroundIsDimmedAndNotScanned) {
  struct Case {
    std::string alias_dir;
    std::string file;
    std::string listed;
  };
  // Two levels below C:\ were covered when C: was searched: the drive's
  // root is not scanned again. Three levels below C:\ it is new ground.
  const Case cases[] = {{"A/B", "A/B/HZK16", "C:\\A\\B\\HZK16"},
                        {"A/B/C", "A/B/C/HZK16", "G:\\HZK16"}};
  for (const Case& c : cases) {
    qivo_test::Options o = with_keys(BEFORE_ANSWER);
    o.aliases = {{'G', 'C', c.alias_dir}};
    qivo_test::TestMachine tm(o);
    programs(tm);
    tm.write_file(c.file, "x");
    EXPECT_EQ(tm.run_program("Q:\\QIVOFD.EXE"), pc::KEYS_USED_UP_EXIT_CODE);
    EXPECT_NE(tm.row_text(TOP_FRAME).find(gb("共列出 1 个字库文件")), std::string::npos)
        << c.alias_dir;
    EXPECT_EQ(line(tm, 0).substr(0, c.listed.size()), c.listed);
  }
}

TEST_F(SearchScreen, RemovableAndCdromDrivesAreLeftOut) {
  qivo_test::Options o = with_keys(BEFORE_ANSWER);
  o.drives = {{'A', pc::DriveKind::removable}, {'E', pc::DriveKind::cdrom}};
  qivo_test::TestMachine tm(o);
  programs(tm);
  // The same name on all three drives: a total of 1 and a C: path show that A: and E: were passed
  // over.
  tm.write_file("HZK16", "x", 'A');
  tm.write_file("HZK16", "x", 'E');
  tm.write_file("HZK16", "x", 'C');
  EXPECT_EQ(tm.run_program("Q:\\QIVOFD.EXE"), pc::KEYS_USED_UP_EXIT_CODE);
  EXPECT_NE(tm.row_text(TOP_FRAME).find(gb("共列出 1 个字库文件")), std::string::npos);
  EXPECT_EQ(line(tm, 0).substr(0, 8), "C:\\HZK16");
}

// CD-ROMs at D: and G: with a fixed E: between them: the drives' kinds
// come from the extension, not from a range of letters from the first.
TEST_F(SearchScreen, CdromsThatAreNotOneRunOfLettersAreLeftOutExactly) {
  qivo_test::Options o = with_keys(BEFORE_ANSWER);
  o.drives = {
      {'D', pc::DriveKind::cdrom}, {'E', pc::DriveKind::fixed}, {'G', pc::DriveKind::cdrom}};
  qivo_test::TestMachine tm(o);
  programs(tm);
  tm.write_file("HZK16", "x", 'D');
  tm.write_file("HZK24S", "x", 'E');
  tm.write_file("HZK16", "x", 'G');
  EXPECT_EQ(tm.run_program("Q:\\QIVOFD.EXE"), pc::KEYS_USED_UP_EXIT_CODE);
  EXPECT_NE(tm.row_text(TOP_FRAME).find(gb("共列出 1 个字库文件")), std::string::npos);
  EXPECT_EQ(line(tm, 0).substr(0, 9), "E:\\HZK24S");
}

TEST_F(SearchScreen, EscThenNGoesOnEscThenYEndsWithTheScreenRestored) {
  {
    // N has to resume the walk, not just close the dialogue: the library must still be found and
    // counted.
    qivo_test::TestMachine tm(with_keys("{Esc}N" + std::string(BEFORE_ANSWER)));
    programs(tm);
    tm.write_file("UCDOS/HZK16", "x");
    EXPECT_EQ(tm.run_program("Q:\\QIVOFD.EXE"), pc::KEYS_USED_UP_EXIT_CODE);
    EXPECT_NE(tm.row_text(TOP_FRAME).find(gb("共列出 1 个字库文件")), std::string::npos);
  }
  {
    qivo_test::TestMachine tm(with_keys("{Esc}Y"));
    programs(tm);
    tm.write_file("UCDOS/HZK16", "x");
    ScreenText before;
    // An idle process is run to take the screen as it stands before QIVOFD starts, for comparison
    // with what it leaves behind.
    tm.run([&](pc::Process&) {
      before = tm.screen_text();
      return 0;
    });
    EXPECT_EQ(tm.run_program("Q:\\QIVOFD.EXE"), 0);
    EXPECT_EQ(tm.screen_text(), before);
    // Leaving by Esc comes before any answer to the question, so no configuration may have been
    // written.
    EXPECT_FALSE(tm.exists("QIVOFONT.CFG", 'Q'));
  }
}

TEST_F(SearchScreen, NothingFoundSaysSoAndAnyKeyEnds) {
  qivo_test::TestMachine tm(with_keys(BEFORE_ANSWER));
  programs(tm);
  EXPECT_EQ(tm.run_program("Q:\\QIVOFD.EXE"), pc::KEYS_USED_UP_EXIT_CODE);
  std::string screen = tm.screen_text();
  for (const char* text :
       {"很抱歉！一个字库也没找到。", "您需要装一套完整的正版汉字系统了(如UCDOS等)。",
        "装好汉字系统后再运行本程序。", "现在，请任按一键返回"})
    EXPECT_NE(screen.find(gb(text)), std::string::npos) << text;
  // A second machine is needed because the first run ended with its keys used up. That run shows
  // that the message waits; this one shows that a key ends the program with code 0.
  qivo_test::TestMachine again(with_keys(std::string(BEFORE_ANSWER) + "q"));
  programs(again);
  EXPECT_EQ(again.run_program("Q:\\QIVOFD.EXE"), 0);
}

TEST_F(SearchScreen, AnUnwritableConfigurationIsReportedAndTheOldOneKept) {
  enum class Fault { read_only, disk_full };
  for (Fault fault : {Fault::read_only, Fault::disk_full}) {
    qivo_test::TestMachine tm(with_keys(std::string(BEFORE_ANSWER) + "Y"));
    programs(tm);
    tm.write_file("UCDOS/HZK16", "x");
    // The old file has to be written before the fault is set, or the fault would hit this write as
    // well.
    tm.write_file("QIVOFONT.CFG", "old configuration", 'Q');
    if (fault == Fault::read_only)
      tm.host_faults().read_only(tm.host_dir('Q'));
    else
      tm.host_faults().disk_full_after(200, tm.host_dir('Q'));
    // The failure does not end the program: it goes on to the menu with T and X and waits there
    // until the keys are used up.
    EXPECT_EQ(tm.run_program("Q:\\QIVOFD.EXE"), pc::KEYS_USED_UP_EXIT_CODE);
    EXPECT_NE(tm.screen_text().find(gb("写不成")), std::string::npos);
    EXPECT_NE(tm.screen_text().find(gb("T -- 测试(只在屏幕显示)    X -- 返回")), std::string::npos);
    // A write straight into QIVOFONT.CFG would have destroyed the old text by now, above all on
    // the full disk.
    EXPECT_EQ(tm.read_file("QIVOFONT.CFG", 'Q'), "old configuration");
    EXPECT_FALSE(tm.exists("QIVOFONT.$$$", 'Q'));
  }
}

// Two directory levels and a file name reach past the 29 bytes the service
// keeps of row 7: the row is written whole, and the screen and a note
// under the rows say the service will not read it.
TEST_F(SearchScreen, APathLongerThanTheServiceKeepsIsWrittenWithAWarning) {
  qivo_test::TestMachine tm(with_keys(std::string(BEFORE_ANSWER) + "Y"));
  programs(tm);
  tm.write_file("FONTLIBS/WPSFONTS/CLIB40J.YS", "x");  // C:\FONTLIBS\WPSFONTS\CLIB40J.YS: 31
  tm.write_file("UCDOS/HZK16", "x");                   // C:\UCDOS\HZK16: short enough
  EXPECT_EQ(tm.run_program("Q:\\QIVOFD.EXE"), pc::KEYS_USED_UP_EXIT_CODE);
  EXPECT_NE(tm.screen_text().find(gb("注意: 第07行的路径太长, QIVOFONT 读不全")), std::string::npos)
      << tm.screen_text();
  std::string cfg = tm.read_file("QIVOFONT.CFG", 'Q');
  const std::string path = "C:\\FONTLIBS\\WPSFONTS\\CLIB40J.YS";
  EXPECT_NE(cfg.find(path + std::string(34 - path.size(), ' ') + gb("│第07行│")), std::string::npos)
      << "the row as written";
  const std::string note = gb("注意: 第07行的 ") + path + gb(" 长于 29 个字符");
  std::size_t at = cfg.find(note);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(cfg.find(gb("注意")), at) << "one note, for row 7 only";
  EXPECT_GT(at, cfg.find(gb("━━┷")));
  EXPECT_EQ(cfg.back(), '\x1a');
}

}  // namespace

namespace {

TEST(SearchLimit, TheWalkStopsWhenTheRecordsAreFull) {
  qivo_test::TestMachine tm;
  // 13 bytes a record (count, one index, "C:\Dnn\Snn" and its NUL).
  for (int a = 0; a < 60; ++a)
    for (int b = 0; b < 60; ++b) {
      char name[32];
      std::snprintf(name, sizeof name, "D%02d/S%02d/HZK16", a, b);
      tm.write_file(name, "x");
    }
  ASSERT_EQ(tm.run([](pc::Process& p) {
    // The search is called directly here, without the program around it, so the test draws the
    // list box itself. Column 7 and row 9 are the 1-based corner that LIST_LEFT and FIRST_LIST_ROW
    // are counted from.
    qivo::Console con(p.machine());
    con.box_buffer.assign(4000, 0);
    con.draw_box(7, 9, 66, 13);
    fontfind::FontSearch search(p.machine(), con);
    EXPECT_FALSE(search.walk_all_drives());
    std::size_t used = search.results().used();
    // The limit may be passed by less than one record: the walk stops at the first record that
    // reaches it. Dividing evenly into 13 bytes a file shows that no record was cut short.
    EXPECT_GE(used, fontfind::RESULTS_LIMIT);
    EXPECT_LT(used, fontfind::RESULTS_LIMIT + 13);
    EXPECT_EQ(static_cast<std::size_t>(search.total_files()) * 13, used);
    return 0;
  }),
            0);
}

}  // namespace

namespace {

TEST(SearchHost, LinksDevicesAndUnreadableDirectoriesAreSkipped) {
  qivo_test::TestMachine tm(with_keys(BEFORE_ANSWER));
  tm.add_programs([](pc::ProgramRegistry& r) {
    font::register_qivofont(r);
    fontfind::register_qivofd(r);
  });
  std::filesystem::path c = tm.host_dir('C');
  tm.write_file("UCDOS/HZK16", "x");
  // Following this link would take the walk out of the drive and into the host's own tree.
  std::filesystem::create_directory_symlink("/", c / "ROOT");
  // A link to itself can never be resolved, so looking it up ends in an error that the walk must
  // survive.
  std::filesystem::create_directory_symlink(c / "LOOP", c / "LOOP");
  std::filesystem::create_directory_symlink(c / "UCDOS", c / "AGAIN");
  // A pipe under a library's name: opening it for reading would block until a writer came, and the
  // search would hang.
  ASSERT_EQ(mkfifo((c / "HZK16F").c_str(), 0600), 0);
  tm.make_dir("SHUT/IN");
  tm.write_file("SHUT/IN/HZK24S", "x");
  // Closed only after the file inside was written, and opened again after the run so that the
  // directory can be removed.
  std::filesystem::permissions(c / "SHUT", std::filesystem::perms::none);
  EXPECT_EQ(tm.run_program("Q:\\QIVOFD.EXE"), pc::KEYS_USED_UP_EXIT_CODE);
  std::filesystem::permissions(c / "SHUT", std::filesystem::perms::owner_all);
  // Reaching the question shows that the walk got to its end.
  EXPECT_NE(tm.screen_text().find(gb("请按 Y 键")), std::string::npos);
  // No number is asked for, since a user such as root can read SHUT in spite of its permissions
  // and would get a higher total.
  EXPECT_NE(tm.row_text(TOP_FRAME).find(gb("个字库文件")), std::string::npos);
}

}  // namespace
