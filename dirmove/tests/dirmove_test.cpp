// DIRMOVE in a machine of its own, with the real command interpreter and
// QIVOFC as its children: the report, the decisions of /P, and the faults
// under which no byte of any file may be lost.
#include "dirmove/dirmove.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pc/bios/bios.h"
#include "pc/dos/dos.h"
#include "pc/dos/drives.h"
#include "pc/machine/machine.h"
#include "tests/harness/file_size_limit.h"
#include "tests/harness/harness.h"
#include "textcmp/qivofc.h"

namespace dirmove {
namespace {

using qivo_test::gb;

// The report line of a file: name, size ending at column 23, status from
// column 31.
std::string report_line(std::string_view name, size_t size, std::string_view status) {
  // A size of 12 fills the name up to 21 columns, so that its two digits end at column 23. The
  // layout is written out again here, so a shift in the program's own columns shows up.
  std::string line(name);
  const std::string digits = std::to_string(size);
  line.resize(23 - digits.size(), ' ');
  line += digits;
  line.resize(30, ' ');
  return line + gb(status) + "\r\n";
}

// The order is that of the program's summary: sources, compared, deleted, moved, failed.
std::string summary(int sources, int compared, int deleted, int moved, int failed) {
  return gb("源文件 ") + std::to_string(sources) + gb(" 个，比较 ") + std::to_string(compared) +
         gb(" 个，删除 ") + std::to_string(deleted) + gb(" 个，移动 ") + std::to_string(moved) +
         gb(" 个，不成功 ") + std::to_string(failed) + gb(" 个") + "\r\n";
}

class DirMoveTest : public ::testing::Test {
 protected:
  // Must be called before the other helpers. Each call replaces the machine with a new one, which
  // keeps the cases of a table apart; a reference from an earlier call is then no longer valid.
  qivo_test::TestMachine& boot(qivo_test::Options options = {}) {
    tm_ = std::make_unique<qivo_test::TestMachine>(options);
    tm_->add_programs(register_dirmove);
    tm_->add_programs(textcmp::register_qivofc);
    return *tm_;
  }
  // The tail starts with a blank, as DOS passes it, except where a test puts an option right
  // behind the program name.
  int run(const std::string& tail) { return tm_->run_program("DIRMOVE.EXE", tail); }

  // Files of a directory on a drive: name -> content.
  using Files = std::map<std::string, std::string>;
  void write(const std::string& dir, const Files& files, char drive = 'C') {
    for (const auto& [name, content] : files) tm_->write_file(dir + "/" + name, content, drive);
  }
  // Collects the plain files under their host names, leaving directories out. The map makes the
  // comparison independent of the listing order, and the directory must exist.
  Files read(const std::string& dir, char drive = 'C') {
    Files files;
    const std::filesystem::path root = std::filesystem::path(tm_->host_dir(drive)) / dir;
    for (const auto& entry : std::filesystem::directory_iterator(root)) {
      if (entry.is_regular_file())
        files[entry.path().filename().string()] =
            tm_->read_file(dir + "/" + entry.path().filename().string(), drive);
    }
    return files;
  }

  std::unique_ptr<qivo_test::TestMachine> tm_;
};

TEST_F(DirMoveTest, MovesNewFilesDeletesIdenticalOnesAndKeepsDifferentOnes) {
  auto& tm = boot();
  // One file for each outcome: no target, equal content, unequal lengths (7 and 8 bytes) and equal
  // lengths with other bytes, which only the block comparison can tell apart.
  write("SRC", {{"NEW.TXT", "a new file\r\n"},
                {"SAME.TXT", "same\r\n"},
                {"LONGER.TXT", "short\r\n"},
                {"OTHER.TXT", "xxxx\r\n"}});
  write("DST", {{"SAME.TXT", "same\r\n"}, {"LONGER.TXT", "longer\r\n"}, {"OTHER.TXT", "yyyy\r\n"}});
  ASSERT_EQ(run(" SRC DST"), 0);
  const std::string& out = tm.out();
  EXPECT_NE(out.find(gb("   源[S]目录: C:\\SRC\\*.*\r\n 目标[O]目录: C:\\DST\\*.*\r\n")),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(report_line("NEW.TXT", 12, "被 移 动")), std::string::npos) << out;
  EXPECT_NE(out.find(report_line("SAME.TXT", 6, "完全相同")), std::string::npos);
  EXPECT_NE(out.find(report_line("LONGER.TXT", 7, "长度不等")), std::string::npos);
  EXPECT_NE(out.find(report_line("OTHER.TXT", 6, "文件不同")), std::string::npos);
  // Four sources, of which three had a target to be compared with; one was deleted as identical
  // and one moved.
  EXPECT_NE(out.find(summary(4, 3, 1, 1, 0)), std::string::npos);
  EXPECT_NE(out.find(gb("本程序用法：DIRMOVE")), std::string::npos);
  EXPECT_EQ(read("SRC"), (Files{{"LONGER.TXT", "short\r\n"}, {"OTHER.TXT", "xxxx\r\n"}}));
  EXPECT_EQ(read("DST"), (Files{{"NEW.TXT", "a new file\r\n"},
                                {"SAME.TXT", "same\r\n"},
                                {"LONGER.TXT", "longer\r\n"},
                                {"OTHER.TXT", "yyyy\r\n"}}));
}

// A file that DOS sees under an alias keeps its long host name when it is
// moved, also when /P moves it over the target's copy.
TEST_F(DirMoveTest, AMovedFileKeepsItsLongHostName) {
  const std::string LONG = "my long notes.txt";
  // The report shows the DOS alias while the host directory keeps the long name, so the test needs
  // both.
  const std::string alias = pc::dos_alias(LONG, LONG, 0);
  struct Case {
    const char* what;
    Files target_before;
    const char* options;
    const char* keys;
    const char* status;
  };
  // The second case has no status to look for, because a file settled by the user's decision gets
  // no report line.
  const Case cases[] = {
      {"a new file", {{"PLAIN.TXT", "p\r\n"}}, "", "", "被 移 动"},
      {"over the target's copy, chosen with /P", {{LONG, "older!\r\n"}}, " /P", "KOY", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qivo_test::Options options;
    options.keys = c.keys;
    auto& tm = boot(options);
    write("SRC", {{LONG, "notes\r\n"}});
    write("DST", c.target_before);
    ASSERT_EQ(run(std::string(" SRC DST") + c.options), 0);
    if (c.status) {
      EXPECT_NE(tm.out().find(report_line(alias, 7, c.status)), std::string::npos) << tm.out();
    }
    Files after = c.target_before;
    // Whatever else the target held must still be there; only the long-named file is new or
    // replaced.
    after[LONG] = "notes\r\n";
    EXPECT_EQ(read("DST"), after);
    EXPECT_EQ(read("SRC"), Files{});
  }
}

TEST_F(DirMoveTest, TooFewNamesPrintTheDescriptionAndUsage) {
  auto& tm = boot();
  // One name and the program's own make 2, below the 3 that a run needs.
  ASSERT_EQ(run(" SRC"), 0);
  EXPECT_EQ(tm.out().find(gb("本程序用于：将一个子目录中的一组文件移到另一个子目录中")), 0u);
  // The empty line between the two texts comes from the start of print_usage.
  EXPECT_NE(tm.out().find(gb("（本程序长度为 11510 字节）\r\n\r\n本程序用法：")),
            std::string::npos);
  EXPECT_NE(tm.out().find("QIVO tools on Linux"), std::string::npos);
}

TEST_F(DirMoveTest, APatternEndingInADotTakesFilesWithoutExtension) {
  auto& tm = boot();
  write("ML1", {{"README", "r\r\n"}, {"NOTE.TXT", "n\r\n"}});
  tm.make_dir("ML2");
  // "*." matches names without an extension, so NOTE.TXT is not even listed and the summary counts
  // a single source.
  ASSERT_EQ(run(" C:\\ML1\\*. C:\\ML2"), 0);
  EXPECT_EQ(read("ML1"), (Files{{"NOTE.TXT", "n\r\n"}}));
  EXPECT_EQ(read("ML2"), (Files{{"README", "r\r\n"}}));
  EXPECT_NE(tm.out().find(summary(1, 0, 0, 1, 0)), std::string::npos);
}

TEST_F(DirMoveTest, WithNNewFilesStay) {
  auto& tm = boot();
  write("SRC", {{"NEW.TXT", "new\r\n"}, {"SAME.TXT", "s\r\n"}});
  write("DST", {{"SAME.TXT", "s\r\n"}});
  ASSERT_EQ(run(" SRC DST /N"), 0);
  EXPECT_NE(tm.out().find(report_line("NEW.TXT", 5, "未被移动")), std::string::npos);
  EXPECT_NE(tm.out().find(summary(2, 1, 1, 0, 0)), std::string::npos);
  EXPECT_EQ(read("SRC"), (Files{{"NEW.TXT", "new\r\n"}}));
}

TEST_F(DirMoveTest, TheSameDirectoryIsRefusedUnderAnyName) {
  auto& tm = boot();
  write("X", {{"A.TXT", "a\r\n"}});
  tm.make_dir("Y");
  // Only the resolved name shows that this link leads to X; comparing the spellings cannot.
  std::filesystem::create_directory_symlink(tm.host_dir() + "/X", tm.host_dir() + "/LINK");
  // Three ways to name one directory: through "..", through the link, and in small letters with a
  // pattern on the source.
  for (const char* tail : {" C:\\X C:\\Y\\..\\X", " X C:\\LINK", " C:\\X\\*.TXT x"}) {
    tm.clear_output();
    ASSERT_EQ(run(tail), 0) << tail;
    // Position 0 proves that the refusal comes before the directory headings and before any file
    // is touched.
    EXPECT_EQ(tm.out().find(gb("同一目录不可操作\r\n\r\n本程序用法")), 0u) << tail << tm.out();
  }
  EXPECT_EQ(read("X"), (Files{{"A.TXT", "a\r\n"}}));
}

TEST_F(DirMoveTest, AFileLinkedToTheSourceIsLeftAlone) {
  auto& tm = boot();
  write("SRC", {{"A.TXT", "only copy\r\n"}});
  tm.make_dir("DST");
  // Read through the link, the target has the source's content. Without the check for one file
  // under two names it would pass for identical, and the source would be deleted.
  std::filesystem::create_symlink(tm.host_dir() + "/SRC/A.TXT", tm.host_dir() + "/DST/A.TXT");
  ASSERT_EQ(run(" SRC DST"), 0);
  EXPECT_NE(tm.out().find(report_line("A.TXT", 11, "同一文件")), std::string::npos) << tm.out();
  EXPECT_EQ(tm.read_file("SRC/A.TXT"), "only copy\r\n");
}

// ---------------------------------------------------------------------------
// The user's decision

struct DecisionCase {
  const char* name;
  const char* keys;
  const char* source_after;  // "" when gone
  const char* target_after;
  int deleted, moved;
};

TEST_F(DirMoveTest, TheUserDecidesPerFile) {
  const DecisionCase cases[] = {
      {"KOY moves the source over the target", "KOY", "", "source\r\n", 0, 1},
      {"KSY deletes the source", "KSY", "", "target!\r\n", 1, 0},
      {"KBY deletes both", "KBY", "", "", 1, 0},
      {"KSN asks again, Esc keeps both", "KSN{Esc}", "source\r\n", "target!\r\n", 0, 0},
      {"other keys are ignored", "QKX{Esc}", "source\r\n", "target!\r\n", 0, 0},
      {"Enter shows both in QIVOFC", "{Enter}{Enter}{Esc}", "source\r\n", "target!\r\n", 0, 0},
      {"T shows the source alone", "T{Enter}KKOY", "", "source\r\n", 0, 1},
  };
  for (const DecisionCase& c : cases) {
    qivo_test::Options options;
    options.keys = c.keys;
    auto& tm = boot(options);
    write("SRC", {{"A.TXT", "source\r\n"}});
    write("DST", {{"A.TXT", "target!\r\n"}});
    ASSERT_EQ(run(" SRC DST /P"), 0) << c.name;
    EXPECT_EQ(tm.exists("SRC/A.TXT"), *c.source_after != '\0') << c.name;
    if (*c.source_after) {
      EXPECT_EQ(tm.read_file("SRC/A.TXT"), c.source_after) << c.name;
    }
    EXPECT_EQ(tm.exists("DST/A.TXT"), *c.target_after != '\0') << c.name;
    if (*c.target_after) {
      EXPECT_EQ(tm.read_file("DST/A.TXT"), c.target_after) << c.name;
    }
    // The report stays on standard output, also after QIVOFC had the screen.
    EXPECT_NE(tm.out().find(summary(1, 1, c.deleted, c.moved, 0)), std::string::npos) << c.name;
  }
}

// After QIVOFC (Enter, or T for the source alone) the choice is asked again
// where the report is: on standard output, not on the screen QIVOFC leaves.
TEST_F(DirMoveTest, TheChoiceIsAskedAgainAfterQivofc) {
  for (const char* keys : {"{Enter}{Enter}{Esc}", "T{Enter}{Esc}"}) {
    SCOPED_TRACE(keys);
    qivo_test::Options options;
    options.keys = keys;
    auto& tm = boot(options);
    write("SRC", {{"A.TXT", "source\r\n"}});
    write("DST", {{"A.TXT", "target!\r\n"}});
    ASSERT_EQ(run(" SRC DST /P"), 0);
    const std::string prompt = gb("请 选 择：  KS--删除源") + "   ";
    const std::string& out = tm.out();
    const size_t first = out.find(prompt);
    ASSERT_NE(first, std::string::npos) << out;
    const size_t again = out.find(prompt, first + 1);
    EXPECT_NE(again, std::string::npos) << "the prompt once more after QIVOFC";
    EXPECT_GT(out.find(summary(1, 1, 0, 0, 0)), again);
    EXPECT_EQ(tm.screen_text().find(gb("源文件 1 个")), std::string::npos);
    EXPECT_FALSE(tm.machine().bios().screen_taken());
  }
}

TEST_F(DirMoveTest, TheDecisionShowsBothSides) {
  qivo_test::Options options;
  options.keys = "KSN{Esc}";
  auto& tm = boot(options);
  write("SRC", {{"A.TXT", "source\r\n"}});
  write("DST", {{"A.TXT", "target!\r\n"}});
  // Two files written one after the other could share a DOS time, which counts in steps of two
  // seconds; 48 hours make the source older beyond doubt.
  std::filesystem::last_write_time(
      tm.host_dir() + "/SRC/A.TXT",
      std::filesystem::last_write_time(tm.host_dir() + "/DST/A.TXT") - std::chrono::hours(48));
  ASSERT_EQ(run(" SRC DST /P"), 0);
  const std::string& out = tm.out();
  std::string ruler =
      gb("---------------------------------------文件大小--年-月-日--时-分-秒--比较------");
  // Column 26 is index 25, and the name takes the place of five dashes.
  ruler.replace(25, 5, "A.TXT");
  EXPECT_NE(out.find(ruler + "\r\n"), std::string::npos) << out;
  const size_t at = out.find(gb(" 源 [ S ]  C:\\SRC\\"));
  ASSERT_NE(at, std::string::npos);
  const std::string source_line = out.substr(at, out.find("\r\n", at) - at);
  ASSERT_EQ(source_line.size(), 79u) << source_line;
  // "source" and its line end make 8 bytes, the target 9, so the source is the smaller one.
  EXPECT_EQ(source_line.substr(46, 1), "8");  // the size ends at column 47
  // The two marks of two bytes each fill columns 70 to 73.
  EXPECT_EQ(source_line.substr(69, 4), gb("小旧"));
  EXPECT_EQ(source_line.substr(73), " [ S ]");
  const size_t tat = out.find(gb("目标[ O ]  C:\\DST\\"));
  ASSERT_NE(tat, std::string::npos);
  const std::string target_line = out.substr(tat, out.find("\r\n", tat) - tat);
  EXPECT_EQ(target_line.substr(46, 1), "9");
  // The larger and newer side carries neither mark.
  EXPECT_EQ(target_line.substr(69, 4), "    ");
  EXPECT_NE(out.find(gb("  现在要将 源: C:\\SRC\\A.TXT 删除，请确认(Y/N)")), std::string::npos);
  EXPECT_NE(out.find(gb("请 选 择：  KS--删除源")), std::string::npos);
}

TEST_F(DirMoveTest, QivofcRunsAsAChildInTheSameMachine) {
  struct Case {
    const char* keys;
    const char* bottom_bar;  // QIVOFC's names, stopped at its end
    const char* window_row;
  };
  const Case cases[] = {
      // The line numbers of the last difference: file 1 has passed its line
      // end when the extra 2 of file 2 is shown.
      {"{Enter}", "  C:\\SRC\\A.TXT [2]    C:\\DST\\A.TXT [1]", " same text, version 1"},
      // No second file: the first shown whole, no difference, no line numbers.
      {"T", "        C:\\SRC\\A.TXT  C:\\SRC\\A.TXT", " same text, version 1"},
  };
  for (const Case& c : cases) {
    qivo_test::Options options;
    options.keys = c.keys;
    auto& tm = boot(options);
    write("SRC", {{"A.TXT", "same text, version 1\r\n"}});
    write("DST", {{"A.TXT", "same text, version 2\r\n"}});
    // The keys run out while QIVOFC waits for one, which stops the machine with its screen still
    // up, so the rows can be read below.
    ASSERT_EQ(run(" SRC DST /P"), pc::KEYS_USED_UP_EXIT_CODE) << c.keys;
    const std::string bottom = tm.row_text(24);
    EXPECT_EQ(bottom.substr(0, std::string(c.bottom_bar).size()), c.bottom_bar) << c.keys;
    // The leading blank and the 20 characters of the line make 21.
    EXPECT_EQ(tm.row_text(1).substr(0, 21), c.window_row) << c.keys;
    EXPECT_EQ(tm.read_file("SRC/A.TXT"), "same text, version 1\r\n");
  }
}

TEST_F(DirMoveTest, OptionsBeforeTheNames) {
  qivo_test::Options options;
  options.keys = "{Esc}";
  auto& tm = boot(options);
  write("BIN", {{"A.EXE", "new\r\n"}, {"B.EXE", "mine\r\n"}});
  write("BIN1", {{"B.EXE", "theirs\r\n"}});
  // No blank stands before the options, and both share one argument; once they are cut out it is
  // empty and dropped, leaving the two directory names. ".." at the root stays there, so the
  // target is C:\BIN1.
  ASSERT_EQ(run("/P/N BIN C:..\\BIN1"), 0);
  EXPECT_NE(tm.out().find(report_line("A.EXE", 5, "未被移动")), std::string::npos) << tm.out();
  EXPECT_NE(tm.out().find(gb("请 选 择")), std::string::npos);  // /P took effect
  EXPECT_EQ(read("BIN"), (Files{{"A.EXE", "new\r\n"}, {"B.EXE", "mine\r\n"}}));
}

// ---------------------------------------------------------------------------
// Faults: nothing is deleted unless its copy is verified.

TEST_F(DirMoveTest, AReadOnlyTargetDriveKeepsEverything) {
  qivo_test::Options options;
  // A CD-ROM drive can be read but not written: the identical file is still compared and its
  // source deleted, while the new one fails when its target is to be made.
  options.drives = {{'D', pc::DriveKind::cdrom}};
  auto& tm = boot(options);
  write("SRC", {{"NEW.TXT", "new\r\n"}, {"SAME.TXT", "same\r\n"}});
  tm.write_file("SAME.TXT", "same\r\n", 'D');
  ASSERT_EQ(run(" SRC D:\\"), 0);
  EXPECT_NE(tm.out().find(report_line("NEW.TXT", 5, "目标禁写")), std::string::npos) << tm.out();
  // The file that could not be created is the one failure; the deletion of SAME.TXT is counted as
  // usual.
  EXPECT_NE(tm.out().find(summary(2, 1, 1, 0, 1)), std::string::npos);
  EXPECT_EQ(read("SRC"), (Files{{"NEW.TXT", "new\r\n"}}));
}

using qivo_test::FileSizeLimit;

TEST_F(DirMoveTest, AFullTargetDiskKeepsTheSource) {
  auto& tm = boot();
  const std::string big(50000, 'b');
  write("SRC", {{"BIG.TXT", big}, {"SMALL.TXT", "small\r\n"}});
  tm.make_dir("DST");
  {
    // Set after the files are written, since BIG.TXT itself is larger than the limit. The block
    // confines the limit to the run.
    FileSizeLimit full(20000);
    ASSERT_EQ(run(" SRC DST"), 0);
  }
  EXPECT_NE(tm.out().find(report_line("BIG.TXT", 50000, "未被移动")), std::string::npos)
      << tm.out();
  // The failure of one file must not keep the next from being moved.
  EXPECT_NE(tm.out().find(report_line("SMALL.TXT", 7, "被 移 动")), std::string::npos);
  EXPECT_EQ(tm.read_file("SRC/BIG.TXT"), big);
  // The part that did fit on the disk has to be removed again.
  EXPECT_FALSE(tm.exists("DST/BIG.TXT"));
}

TEST_F(DirMoveTest, ACopyThatIsNotTrueKeepsTheSource) {
  // A command interpreter whose COPY writes a damaged copy and says nothing.
  qivo_test::Options options;
  // run_through_shell takes the interpreter from COMSPEC, so this program gets the COPY command in
  // place of the real one.
  options.variables["QIVO_ENV_COMSPEC"] = "Q:\\BADCOPY.COM";
  auto& tm = boot(options);
  tm.add_program("BADCOPY.COM", [](pc::Process& p) {
    const std::vector<std::string> words = p.arguments();  // /C COPY from to >NUL
    pc::Dos& dos = p.machine().dos();
    // words[0] is the program itself, then come /C, COPY and the source, so the target is
    // words[4].
    const auto out = dos.create(words[4]);
    const uint8_t damaged[] = {'d', 'a', 'm', 'a', 'g', 'e', 'd', '\r', '\n'};
    dos.write(out.value, damaged);
    dos.close(out.value);
    // Returns success in spite of the damage: only the comparison can find out, here by 9 bytes
    // against 11.
    return 0;
  });
  write("SRC", {{"A.TXT", "original!\r\n"}});
  tm.make_dir("DST");
  ASSERT_EQ(run(" SRC DST"), 0);
  EXPECT_NE(tm.out().find(report_line("A.TXT", 11, "未被移动")), std::string::npos) << tm.out();
  // The comparison that verifies a copy does not count as compared; that number is for targets
  // that were there before.
  EXPECT_NE(tm.out().find(summary(1, 0, 0, 0, 1)), std::string::npos);
  EXPECT_EQ(tm.read_file("SRC/A.TXT"), "original!\r\n");
  EXPECT_FALSE(tm.exists("DST/A.TXT"));  // the damaged copy was ours to remove
}

TEST_F(DirMoveTest, AFileOpenElsewhereIsNotDeleted) {
  auto& tm = boot();
  write("SRC", {{"OPEN.TXT", "being written\r\n"}, {"SAME.TXT", "same\r\n"}});
  write("DST", {{"SAME.TXT", "same\r\n"}});
  const int code = tm.run([](pc::Process& p) {
    pc::Dos& dos = p.machine().dos();
    // Held open by the calling program while DIRMOVE runs as its child, so that the delete is
    // refused.
    const auto open1 = dos.open("C:\\SRC\\OPEN.TXT", pc::OpenMode::read_write);
    const auto open2 = dos.open("C:\\SRC\\SAME.TXT", pc::OpenMode::read);
    const pc::ExecResult r = p.machine().exec("Q:\\DIRMOVE.EXE", " SRC DST");
    // Writing on after DIRMOVE has ended shows that the open file was neither removed nor
    // replaced: the added bytes must turn up in the source.
    dos.seek(open1.value, 0, pc::SeekFrom::end);
    const uint8_t more[] = {'m', 'o', 'r', 'e'};
    dos.write(open1.value, more);
    dos.close(open1.value);
    dos.close(open2.value);
    // 100 tells a DIRMOVE that could not be started from one that ran and returned its own code.
    return r.error ? 100 : r.exit_code;
  });
  ASSERT_EQ(code, 0);
  EXPECT_NE(tm.out().find(report_line("OPEN.TXT", 15, "源不能删")), std::string::npos) << tm.out();
  EXPECT_NE(tm.out().find(report_line("SAME.TXT", 6, "源不能删")), std::string::npos);
  // Both sources stay, but only the copied one counts as failed; the identical one raises compared
  // and nothing more.
  EXPECT_NE(tm.out().find(summary(2, 1, 0, 0, 1)), std::string::npos);
  EXPECT_EQ(tm.read_file("SRC/OPEN.TXT"), "being written\r\nmore");
  EXPECT_EQ(tm.read_file("DST/OPEN.TXT"), "being written\r\n");
  EXPECT_EQ(tm.read_file("SRC/SAME.TXT"), "same\r\n");
}

TEST_F(DirMoveTest, AReadOnlySourceIsCopiedAndKept) {
  auto& tm = boot();
  write("SRC", {{"RO.TXT", "read only\r\n"}});
  tm.make_dir("DST");
  const int code = tm.run([](pc::Process& p) {
    // Set from inside the machine, through its own DOS, before DIRMOVE is started.
    p.machine().dos().set_attributes("C:\\SRC\\RO.TXT", pc::attr::READ_ONLY);
    return p.machine().exec("Q:\\DIRMOVE.EXE", " SRC DST").exit_code;
  });
  ASSERT_EQ(code, 0);
  EXPECT_NE(tm.out().find(report_line("RO.TXT", 11, "源不能删")), std::string::npos) << tm.out();
  // Reading is allowed and the copy succeeds, but the delete is refused, so the file ends up in
  // both directories.
  EXPECT_EQ(tm.read_file("SRC/RO.TXT"), "read only\r\n");
  EXPECT_EQ(tm.read_file("DST/RO.TXT"), "read only\r\n");
}

TEST_F(DirMoveTest, ATargetOpenElsewhereIsNotReplaced) {
  qivo_test::Options options;
  options.keys = "KOY";
  auto& tm = boot(options);
  write("SRC", {{"A.TXT", "source\r\n"}});
  write("DST", {{"A.TXT", "target!\r\n"}});
  const int code = tm.run([](pc::Process& p) {
    pc::Dos& dos = p.machine().dos();
    // Replacing starts by deleting the old target. The open handle makes that first step fail, so
    // nothing has been changed when the decision is given up.
    const auto open = dos.open("C:\\DST\\A.TXT", pc::OpenMode::read);
    const pc::ExecResult r = p.machine().exec("Q:\\DIRMOVE.EXE", " SRC DST /P");
    dos.close(open.value);
    return r.error ? 100 : r.exit_code;
  });
  ASSERT_EQ(code, 0);
  EXPECT_EQ(tm.read_file("SRC/A.TXT"), "source\r\n");
  EXPECT_EQ(tm.read_file("DST/A.TXT"), "target!\r\n");
  // The pair was compared, but a decision that could not be carried out counts neither as a move
  // nor as a failure.
  EXPECT_NE(tm.out().find(summary(1, 1, 0, 0, 0)), std::string::npos) << tm.out();
}

TEST_F(DirMoveTest, ATargetThatCannotBeReadIsNeverMadeAnew) {
  auto& tm = boot();
  write("SRC", {{"A.TXT", "a\r\n"}});
  // Opening the name fails while its attributes can be had, which is the case that move_one must
  // not take for a missing target.
  tm.make_dir("DST/A.TXT");  // a name the target has, but not as a readable file
  tm.write_file("DST/A.TXT/KEEP.TXT", "kept\r\n");
  ASSERT_EQ(run(" SRC DST"), 0);
  EXPECT_NE(tm.out().find(report_line("A.TXT", 3, "目标禁读")), std::string::npos) << tm.out();
  // compared stays 0, because the target never opened.
  EXPECT_NE(tm.out().find(summary(1, 0, 0, 0, 1)), std::string::npos);
  EXPECT_EQ(tm.read_file("SRC/A.TXT"), "a\r\n");
  EXPECT_EQ(tm.read_file("DST/A.TXT/KEEP.TXT"), "kept\r\n");
}

TEST_F(DirMoveTest, AFileAsSourceMovesThatFileAlone) {
  auto& tm = boot();
  write("SRC", {{"A.TXT", "a\r\n"}, {"B.TXT", "b\r\n"}});
  tm.make_dir("DST");
  // The source spec opens as a file, so it is split into the directory and the pattern "A.TXT",
  // and B.TXT does not match.
  ASSERT_EQ(run(" SRC\\A.TXT DST"), 0);
  EXPECT_EQ(read("SRC"), (Files{{"B.TXT", "b\r\n"}}));
  EXPECT_NE(tm.out().find(report_line("A.TXT", 3, "被 移 动")), std::string::npos) << tm.out();
}

}  // namespace
}  // namespace dirmove
