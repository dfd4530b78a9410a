// DIRLIST and EACHDO in a machine of their own: the lists they write byte for
// byte, the commands EACHDO runs through the command interpreter, and names
// that must stay one word whatever they hold.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "namelist/command_word.h"
#include "namelist/dir_tree.h"
#include "namelist/namelist.h"
#include "pc/bios/bios.h"
#include "pc/bios/keyboard.h"
#include "pc/dos/dos.h"
#include "tests/harness/harness.h"

namespace namelist {
namespace {

using qivo_test::gb;

// The bytes of a list as DIRLIST writes it: hard line ends and the final 0x1A.
std::string list_of(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes + '\x1A';
}

int count_lines_with(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class NameList : public ::testing::Test {
 protected:
  NameList() { tm.add_programs(register_namelist); }

  int dirlist(const std::string& tail) { return tm.run_program("DIRLIST.EXE", " " + tail); }
  int eachdo(const std::string& tail) { return tm.run_program("EACHDO.EXE", " " + tail); }
  std::string name_list() { return tm.read_file("EACHDO.NAM", 'Q'); }

  // A tree on C: with .BAK files at three levels and files that only look
  // like them.
  void make_tree() {
    tm.write_file("A.BAK", "a");
    tm.write_file("KEEP.TXT", "k");
    tm.write_file("WORK/B.BAK", "b");
    tm.write_file("WORK/B.BAX", "x");
    tm.write_file("WORK/BAK", "n");
    tm.write_file("WORK/DEEP/C.BAK", "c");
    tm.write_file("WORK/DEEP/C.TXT", "t");
    tm.write_file("ZOO/D.BAK", "d");
    tm.make_dir("EMPTY");
  }

  qivo_test::TestMachine tm;
};

TEST_F(NameList, WithoutANameBothShowTheirUsageAndEndWithZero) {
  EXPECT_EQ(dirlist(""), 0);
  EXPECT_NE(tm.out().find(gb("    用法：  DIRLIST 路径及文件名统配符 [/S[F]][/N]")),
            std::string::npos);
  EXPECT_NE(tm.out().find("QIVO tools on Linux"), std::string::npos);
  EXPECT_FALSE(tm.exists("EACHDO.NAM", 'Q'));
  tm.clear_output();
  EXPECT_EQ(eachdo("DEL"), 0);
  EXPECT_NE(tm.out().find(gb("       或 EACHDO /文本文件名 DEL ##")), std::string::npos);
}

TEST_F(NameList, ListsTheFilesOfOneDirectoryWithFullPathsOrBareNames) {
  tm.write_file("WORK/B.TXT", "1");
  tm.write_file("WORK/A.TXT", "2");
  tm.write_file("WORK/C.DOC", "3");
  tm.write_file("WORK/SUB/D.TXT", "4");
  tm.make_dir("WORK/DIR.TXT");

  ASSERT_EQ(dirlist("\\WORK\\*.TXT"), 0);
  EXPECT_EQ(name_list(), list_of({"C:\\WORK\\A.TXT", "C:\\WORK\\B.TXT"}));
  EXPECT_EQ(tm.out(), "C:\\WORK\\A.TXT\r\nC:\\WORK\\B.TXT\r\n");

  tm.clear_output();
  ASSERT_EQ(dirlist("\\WORK\\*.TXT /N"), 0);
  EXPECT_EQ(name_list(), list_of({"A.TXT", "B.TXT"}));
  EXPECT_EQ(tm.out(), "A.TXT\r\nB.TXT\r\n");
}

TEST_F(NameList, APathOnNoDriveIsReportedAndListsNothing) {
  ASSERT_EQ(dirlist("X:*.TXT"), 0);
  EXPECT_EQ(tm.out(), gb("路径无效: ") + "X:*.TXT\r\n");
  EXPECT_EQ(name_list(), "\x1A");
}

TEST_F(NameList, HiddenFilesAreNotListed) {
  tm.write_file("WORK/SEEN.TXT", "1");
  tm.write_file("WORK/UNSEEN.TXT", "2");
  ASSERT_EQ(tm.machine().dos().set_attributes("C:\\WORK\\UNSEEN.TXT", pc::attr::HIDDEN), 0);
  ASSERT_EQ(dirlist("C:\\WORK"), 0);
  EXPECT_EQ(name_list(), list_of({"C:\\WORK\\SEEN.TXT"}));
}

TEST_F(NameList, TreeListingsGoDepthFirstEachDirectoryBeforeItsSubdirectories) {
  make_tree();
  ASSERT_EQ(dirlist("C:\\*.BAK /S"), 0);
  EXPECT_EQ(name_list(), list_of({"C:\\*.BAK", "C:\\EMPTY\\*.BAK", "C:\\WORK\\*.BAK",
                                  "C:\\WORK\\DEEP\\*.BAK", "C:\\ZOO\\*.BAK"}));

  ASSERT_EQ(dirlist("C:\\*.BAK /SF"), 0);
  EXPECT_EQ(name_list(),
            list_of({"C:\\A.BAK", "C:\\WORK\\B.BAK", "C:\\WORK\\DEEP\\C.BAK", "C:\\ZOO\\D.BAK"}));

  // /SF is asked before /S, so it is not taken for /S; /N drops the start.
  ASSERT_EQ(dirlist("C:\\WORK\\*.BAK/SF/N"), 0);
  EXPECT_EQ(name_list(), list_of({"B.BAK", "DEEP\\C.BAK"}));
}

TEST_F(NameList, FindNthDirCountsDirectoriesInWhichThePatternMatches) {
  make_tree();
  pc::Dos& dos = tm.machine().dos();
  for (int n = 0; n < 2; ++n) {
    std::string directory = "C:\\WORK\\";
    // Only WORK\DEEP holds a .TXT, but every directory below the start
    // holds "." and counts with "*.*".
    ASSERT_EQ(find_nth_dir(dos, directory, "*.*", n), 0);
    EXPECT_EQ(directory, n == 0 ? "C:\\WORK\\*.*" : "C:\\WORK\\DEEP\\*.*");
  }
  std::string directory = "C:\\WORK\\";
  EXPECT_EQ(find_nth_dir(dos, directory, "*.*", 2), -1);
  directory = "C:\\WORK\\";
  ASSERT_EQ(find_nth_dir(dos, directory, "*.TXT", 0), 0);
  EXPECT_EQ(directory, "C:\\WORK\\DEEP\\*.TXT");
}

TEST_F(NameList, DirlistThenEachdoDeletesEveryBakFileOfTheTreeAndNothingElse) {
  make_tree();
  for (const char* options : {"/S", "/SF"}) {
    make_tree();
    ASSERT_EQ(dirlist(std::string("C:\\*.BAK ") + options), 0) << options;
    ASSERT_EQ(eachdo("del ##"), 0) << options;
    for (const char* gone : {"A.BAK", "WORK/B.BAK", "WORK/DEEP/C.BAK", "ZOO/D.BAK"}) {
      EXPECT_FALSE(tm.exists(gone)) << options << " " << gone;
    }
    for (const char* kept : {"KEEP.TXT", "WORK/B.BAX", "WORK/BAK", "WORK/DEEP/C.TXT"}) {
      EXPECT_TRUE(tm.exists(kept)) << options << " " << kept;
    }
  }
}

TEST_F(NameList, EachdoRunsTheCommandOncePerLineWithTheLineInPlaceOfTheMarks) {
  qivo_test::Options options;
  options.drives = {{'A', pc::DriveKind::removable}};
  qivo_test::TestMachine machine(options);
  machine.add_programs(register_namelist);
  for (const char* name : {"ONE.TXT", "TWO.TXT", "THREE.TXT"}) machine.write_file(name, name);
  machine.write_file("EACHDO.NAM", "ONE.TXT\r\n  TWO.TXT  \r\n\r\nTHREE.TXT\x8D\x8A\x1A", 'Q');
  ASSERT_EQ(machine.run_program("EACHDO.EXE", " COPY ## A:"), 0);
  for (const char* name : {"ONE.TXT", "TWO.TXT", "THREE.TXT"}) {
    EXPECT_EQ(machine.read_file(name, 'A'), name);
  }
  EXPECT_EQ(machine.out(),
            "        1 file(s) copied\r\n        1 file(s) copied\r\n        1 file(s) copied\r\n");
}

TEST_F(NameList, EachdoTakesTheListNamedAfterASlash) {
  tm.write_file("MY.LST", "A.TXT\r\nB.TXT\r\n");
  tm.write_file("A.TXT", "alpha ");
  tm.write_file("B.TXT", "beta");
  tm.write_file("EACHDO.NAM", "NOT.TXT\r\n", 'Q');
  ASSERT_EQ(eachdo("/MY.LST TYPE ##"), 0);
  EXPECT_EQ(tm.out(), "alpha beta");
}

TEST_F(NameList, ACommandWithoutMarksRunsNothing) {
  tm.write_file("A.TXT", "a");
  tm.write_file("EACHDO.NAM", "A.TXT\r\n", 'Q');
  ASSERT_EQ(eachdo("DEL A.TXT"), 0);
  EXPECT_TRUE(tm.exists("A.TXT"));
  EXPECT_EQ(tm.out(), "");
}

// A list that cannot be written is an error of its own (EACHDO would run
// on the list there was before): the names still go to the screen.
TEST_F(NameList, AListThatCannotBeWrittenIsAnError) {
  tm.write_file("WORK/A.TXT", "1");
  tm.make_dir("EACHDO.NAM", 'Q');  // the list cannot take its name
  EXPECT_EQ(dirlist("C:\\WORK\\*.TXT"), 2);
  EXPECT_EQ(tm.out(), "C:\\WORK\\A.TXT\r\n" + gb("无法写完名单文件 ") + "Q:\\EACHDO.NAM\r\n");
  EXPECT_FALSE(tm.exists("EACHDO.$$$", 'Q'));

  qivo_test::TestMachine read_only;
  read_only.add_programs(register_namelist);
  read_only.write_file("WORK/A.TXT", "1");
  read_only.write_file("EACHDO.NAM", "OLD.TXT\r\n", 'Q');
  read_only.host_faults().read_only(read_only.host_dir('Q'));
  EXPECT_EQ(read_only.run_program("DIRLIST.EXE", " C:\\WORK\\*.TXT"), 2);
  read_only.host_faults().clear();
  EXPECT_EQ(read_only.out(),
            "C:\\WORK\\A.TXT\r\n" + gb("不能建立名单文件 ") + "Q:\\EACHDO.NAM\r\n");
  EXPECT_EQ(read_only.read_file("EACHDO.NAM", 'Q'), "OLD.TXT\r\n");
}

// A path of 82 bytes was cut to 80 and the command ran on the cut name: DEL
// deleted KKKKKKK.T, a file that was never listed. A line longer than 80
// bytes is reported and skipped, and so is every piece of a line longer
// than the reader's buffer.
TEST_F(NameList, ALineTooLongIsReportedNeverActedOn) {
  const std::string dir = "DIR12345/DIR22345/DIR32345/DIR42345/DIR52345/DIR62345/DIR72345/ABCD";
  tm.write_file(dir + "/KKKKKKK.TXT", "listed");
  tm.write_file(dir + "/KKKKKKK.T", "never listed");
  std::string dos_dir = "C:\\" + dir;
  for (char& c : dos_dir) c = c == '/' ? '\\' : c;
  ASSERT_EQ((dos_dir + "\\KKKKKKK.TXT").size(), 82u);
  ASSERT_EQ(dirlist(dos_dir + "\\*.TXT"), 0);
  tm.clear_output();
  ASSERT_EQ(eachdo("DEL ##"), 0);
  EXPECT_TRUE(tm.exists(dir + "/KKKKKKK.T")) << "the cut name is never acted on";
  EXPECT_TRUE(tm.exists(dir + "/KKKKKKK.TXT"));
  EXPECT_EQ(count_lines_with(tm.out(), gb("名单中的行超过80字节，未执行：")), 1) << tm.out();

  tm.write_file("B.TXT", "b");
  tm.write_file("AAAA.TXT", "a");
  tm.write_file("EACHDO.NAM", std::string(2000, 'A') + "\r\nB.TXT\r\n", 'Q');
  tm.clear_output();
  ASSERT_EQ(eachdo("DEL ##"), 0);
  EXPECT_FALSE(tm.exists("B.TXT"));
  EXPECT_TRUE(tm.exists("AAAA.TXT"));
  EXPECT_EQ(count_lines_with(tm.out(), gb("名单中的行超过80字节，未执行：")), 1) << tm.out();
}

TEST_F(NameList, WithoutTheCommandInterpreterNothingRunsAndTheRunStops) {
  tm.write_file("A.TXT", "a");
  tm.write_file("EACHDO.NAM", "A.TXT\r\nB.TXT\r\n", 'Q');
  std::filesystem::remove(tm.host_dir('Q') + "/COMMAND.COM");
  ASSERT_EQ(eachdo("DEL ##"), 0);
  EXPECT_EQ(tm.out(), gb("无法运行命令解释程序 ") + "Q:\\COMMAND.COM\r\n");
  EXPECT_TRUE(tm.exists("A.TXT"));
}

TEST_F(NameList, AMissingListIsReported) {
  ASSERT_EQ(eachdo("/NONE.LST DEL ##"), 0);
  EXPECT_EQ(tm.out(), "NONE.LST" + gb(" 文件不存在") + "\r\n");
}

// A key in the buffer while the commands run: EACHDO shows the next command
// and waits; Enter goes on, Esc stops.
TEST(NameListKeys, AKeyPausesBeforeTheNextCommandEnterGoesOnEscStops) {
  const std::string pause = gb("执行暂停   请按 Enter 继续  按 Esc 中止   下面要执行的命令为：");
  for (const bool go_on : {true, false}) {
    qivo_test::Options options;
    options.keys = go_on ? "x{Enter}" : "{Esc}";
    qivo_test::TestMachine tm(options);
    tm.add_programs(register_namelist);
    tm.write_file("A.TXT", "a");
    tm.write_file("B.TXT", "b");
    tm.write_file("EACHDO.NAM", "A.TXT\r\nB.TXT\r\n", 'Q');
    tm.bios().keyboard().push(0x1F73);  // 's', typed before the run
    ASSERT_EQ(tm.run_program("EACHDO.EXE", " DEL ##"), 0);
    EXPECT_EQ(tm.out().substr(0, pause.size() + 11), pause + "DEL A.TXT\r\n");
    EXPECT_EQ(tm.exists("A.TXT"), !go_on);
    EXPECT_EQ(tm.exists("B.TXT"), !go_on);
  }
}

TEST(CommandWord, PlainNamesStayAsTheyAreOthersAreQuoted) {
  struct Case {
    std::string line, word;
  };
  const std::vector<Case> cases = {
      {"C:\\WORK\\A.BAK", "C:\\WORK\\A.BAK"},
      {gb("C:\\文件\\甲.TXT"), gb("C:\\文件\\甲.TXT")},
      {"A B.TXT", "\"A B.TXT\""},
      {"X>Y", "\"X>Y\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"100%", "\"100%\""},
  };
  for (const Case& c : cases) EXPECT_EQ(one_command_word(c.line), c.word) << c.line;
}

// Names holding what an interpreter or a shell would act on reach the
// command as one word, and nothing else is run or redirected.
class NamesStayOneWord : public NameList {
 protected:
  NamesStayOneWord() {
    tm.add_program("SHOWARGS.EXE", [this](pc::Process& p) {
      std::vector<std::string> args = p.arguments();
      seen.insert(seen.end(), args.begin() + 1, args.end());
      return 0;
    });
  }
  std::vector<std::string> seen;
};

const std::vector<std::string> HOSTILE_LINES = {
    "A.TXT&DEL VICTIM.TXT",
    "A.TXT|DEL VICTIM.TXT",
    "A.TXT;VICTIM.TXT",
    "A.TXT>OUT.TXT",
    "A.TXT<VICTIM.TXT",
    "\"A.TXT\" VICTIM.TXT",
    "A.TXT %1 %PATH%",
    "A.TXT VICTIM.TXT",
    "A.TXT,VICTIM.TXT",
    "VICTIM.TXT/P",
    "\"",
    "A\"\"B",
};

std::string hostile_list() {
  std::string list;
  for (const std::string& line : HOSTILE_LINES) list += line + "\r\n";
  return list;
}

TEST_F(NamesStayOneWord, AProgramGetsEachLineAsOneArgument) {
  tm.write_file("EACHDO.NAM", hostile_list(), 'Q');
  ASSERT_EQ(eachdo("SHOWARGS ##"), 0);
  EXPECT_EQ(seen, HOSTILE_LINES);
}

TEST_F(NamesStayOneWord, InternalCommandsAndBatchFilesDeleteAndRedirectNothing) {
  tm.write_file("EACHDO.NAM", hostile_list(), 'Q');
  tm.write_file("VICTIM.TXT", "v");
  tm.write_file("A.TXT", "a");
  tm.write_file("SHOW.BAT", "TYPE %1\r\nDEL %1\r\n");
  for (const char* command : {"DEL ##", "TYPE ##", "ECHO ##", "SHOW.BAT ##", "## X"}) {
    ASSERT_EQ(eachdo(command), 0) << command;
    EXPECT_TRUE(tm.exists("VICTIM.TXT")) << command;
    EXPECT_TRUE(tm.exists("A.TXT")) << command;
    EXPECT_FALSE(tm.exists("OUT.TXT")) << command;
  }
}

TEST_F(NamesStayOneWord, ANameWithShellCharactersThatDosAllowsIsTheFileItNames) {
  tm.write_file("A&B.TXT", "and");
  tm.write_file("100%.TXT", "percent");
  tm.write_file("EACHDO.NAM", "A&B.TXT\r\n100%.TXT\r\n", 'Q');
  ASSERT_EQ(eachdo("TYPE ##"), 0);
  EXPECT_EQ(tm.out(), "andpercent");
  ASSERT_EQ(eachdo("DEL ##"), 0);
  EXPECT_FALSE(tm.exists("A&B.TXT"));
  EXPECT_FALSE(tm.exists("100%.TXT"));
}

// A lead byte before an ASCII byte hides a quote or a '>' from one reader and
// not from another: such a line is no name and runs nothing.
TEST_F(NamesStayOneWord, ALineWithAHalfCharacterIsReportedNotRun) {
  tm.write_file("EACHDO.NAM", "J\xFF\"\xFF\r\nA\xB0>OUT.TXT\r\nOK.TXT\r\n", 'Q');
  ASSERT_EQ(eachdo("SHOWARGS ##"), 0);
  EXPECT_EQ(seen, std::vector<std::string>{"OK.TXT"});
  EXPECT_EQ(count_lines_with(tm.out(), gb("不是有效的文件名，未执行：")), 2);
  EXPECT_FALSE(tm.exists("OUT.TXT"));
}

TEST_F(NameList, ACommandTooLongForDosIsReportedNotRun) {
  const std::string name(70, 'N');
  tm.write_file("EACHDO.NAM", name + "\r\n", 'Q');
  ASSERT_EQ(eachdo("ECHO " + std::string(60, 'x') + " ##"), 0);
  EXPECT_NE(tm.out().find(gb("命令行太长，未执行：")), std::string::npos);
  EXPECT_EQ(tm.out().find(std::string(60, 'x') + " " + name + "\r\n"), tm.out().find("ECHO") + 5);
}

}  // namespace
}  // namespace namelist
