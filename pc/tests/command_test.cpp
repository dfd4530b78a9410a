#include <gtest/gtest.h>
#include <sys/time.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "pc/dos/dos.h"
#include "pc/dos/drives.h"
#include "pc/machine/charset.h"
#include "tests/harness/harness.h"

namespace {

using qivo_test::TestMachine;

int command(TestMachine& tm, const std::string& line) {
  return tm.run_program("Q:\\COMMAND.COM", " /c " + line);
}

TEST(Command, CopyBetweenDrivesAndDeleteWithWildcards) {
  qivo_test::Options o;
  o.drives = {{'D', pc::DriveKind::fixed}};
  TestMachine tm(o);
  tm.write_file("A.TXT", "alpha");
  EXPECT_EQ(command(tm, "COPY C:\\A.TXT D:\\B.TXT >NUL"), 0);
  EXPECT_EQ(tm.read_file("B.TXT", 'D'), "alpha");
  EXPECT_EQ(tm.out(), "");
  EXPECT_EQ(command(tm, "copy c:\\a.txt d:\\c.txt"), 0);
  EXPECT_NE(tm.out().find("1 file(s) copied"), std::string::npos);
  EXPECT_EQ(command(tm, "DEL D:\\*.TXT"), 0);
  EXPECT_FALSE(tm.exists("B.TXT", 'D'));
  EXPECT_FALSE(tm.exists("C.TXT", 'D'));
  EXPECT_EQ(command(tm, "DEL D:\\*.TXT"), 1);
  EXPECT_EQ(command(tm, "COPY C:\\NONE.TXT D:\\"), 1);
}

TEST(Command, CopyWildcardsIntoADirectoryAndOntoItself) {
  TestMachine tm;
  tm.write_file("A.DOC", "a");
  tm.write_file("B.DOC", "b");
  tm.make_dir("BAK");
  EXPECT_EQ(command(tm, "COPY *.DOC BAK"), 0);
  EXPECT_EQ(tm.read_file("BAK/B.DOC"), "b");
  EXPECT_EQ(command(tm, "COPY *.DOC *.OLD"), 0);
  EXPECT_EQ(tm.read_file("A.OLD"), "a");
  tm.clear_output();
  EXPECT_EQ(command(tm, "COPY A.DOC A.DOC"), 1);
  EXPECT_NE(tm.out().find("onto itself"), std::string::npos);
  EXPECT_EQ(tm.read_file("A.DOC"), "a");
}

// The host names in a host directory, sorted.
std::vector<std::string> host_names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A file that DOS sees under an alias arrives in a directory under its long
// host name, and shows there under the same alias; a copy given a name of
// its own takes that name.
TEST(Command, CopyKeepsTheLongHostNameBehindAnAlias) {
  const std::string LONG = "my long notes.txt";
  const std::string CHINESE = "会议 记录.txt";
  const std::string alias = pc::dos_alias(LONG, LONG, 0);
  const std::string chinese_alias = pc::utf8(pc::dos_alias(CHINESE, qivo_test::gb(CHINESE), 0));
  struct Case {
    std::string line;
    std::string source;             // host name of the source on C:
    std::vector<std::string> on_d;  // host names on D: afterwards
    std::string copy;               // the copy's host path on D:
  };
  const Case cases[] = {
      {"COPY " + alias + " D:\\", LONG, {LONG}, LONG},
      {"COPY C:\\" + alias + " D:", LONG, {LONG}, LONG},
      {"COPY *.TXT D:\\", LONG, {LONG}, LONG},
      {"COPY " + alias + " D:\\SUB", LONG, {"SUB"}, "SUB/" + LONG},
      {"COPY " + alias + " D:\\" + alias, LONG, {LONG}, LONG},
      {"COPY " + alias + " D:\\NEW.TXT", LONG, {"NEW.TXT"}, "NEW.TXT"},
      {"COPY " + chinese_alias + " D:\\", CHINESE, {CHINESE}, CHINESE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    qivo_test::Options o;
    o.drives = {{'D', pc::DriveKind::fixed}};
    TestMachine tm(o);
    tm.write_file(c.source, "notes");
    tm.make_dir("SUB", 'D');
    std::vector<std::string> expected = c.on_d;
    if (std::find(expected.begin(), expected.end(), "SUB") == expected.end())
      expected.push_back("SUB");
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(command(tm, qivo_test::gb(c.line) + " >NUL"), 0) << tm.out();
    EXPECT_EQ(host_names(tm.host_dir('D')), expected);
    EXPECT_EQ(tm.read_file(c.copy, 'D'), "notes");
  }
}

// Copied again over the first copy, the file keeps its one host name.
TEST(Command, CopyOverACopyUnderAnAliasReplacesIt) {
  const std::string LONG = "my long notes.txt";
  const std::string alias = pc::dos_alias(LONG, LONG, 0);
  qivo_test::Options o;
  o.drives = {{'D', pc::DriveKind::fixed}};
  TestMachine tm(o);
  tm.write_file(LONG, "new notes");
  tm.write_file(LONG, "old", 'D');
  ASSERT_EQ(command(tm, "COPY " + alias + " D:\\ >NUL"), 0) << tm.out();
  EXPECT_EQ(host_names(tm.host_dir('D')), std::vector<std::string>{LONG});
  EXPECT_EQ(tm.read_file(LONG, 'D'), "new notes");
}

TEST(Command, AQuotedLineIsTheLine) {
  TestMachine tm;
  tm.write_file("A.TXT", "alpha");
  EXPECT_EQ(tm.run_program("Q:\\COMMAND.COM", " /C \"TYPE A.TXT\""), 0);
  EXPECT_EQ(tm.out(), "alpha");
}

// A word in quotes is one word to the internal commands, a redirection or a
// separator inside it is text, and two quotes stand for one; a batch
// parameter keeps its quotes, so %1 does not turn into a redirection.
TEST(Command, QuotedWordsStayOneWordAndNeverRedirect) {
  TestMachine tm;
  tm.write_file("A.TXT", "alpha");
  tm.write_file("B.TXT", "beta");
  tm.write_file("SHOW.BAT", "TYPE %1\r\nECHO %1\r\n");
  struct Case {
    std::string line;
    int code;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"TYPE \"A.TXT\"", 0, "alpha"},
      {"TYPE \"A.TXT;B.TXT\"", 1, "File not found - A.TXT;B.TXT\r\n"},
      {"TYPE \"A.TXT>OUT.TXT\"", 1, "File not found - A.TXT>OUT.TXT\r\n"},
      {"TYPE \"A.TXT B.TXT\"", 1, "File not found - A.TXT B.TXT\r\n"},
      {"TYPE \"A\"\"B\"", 1, "File not found - A\"B\r\n"},
      {"DEL \"A.TXT/P\"", 1, "File not found\r\n"},
      {"\"TYPE\" A.TXT", 0, "alpha"},
      {"SHOW.BAT \"A.TXT>OUT.TXT\"", 0, "File not found - A.TXT>OUT.TXT\r\n\"A.TXT>OUT.TXT\"\r\n"},
      {"\"X>OUT.TXT\" \"Y\"", 1, "Bad command or file name\r\n"},
  };
  for (const Case& c : cases) {
    tm.clear_output();
    EXPECT_EQ(command(tm, c.line), c.code) << c.line;
    EXPECT_EQ(tm.out(), c.out) << c.line;
    EXPECT_FALSE(tm.exists("OUT.TXT")) << c.line;
    EXPECT_TRUE(tm.exists("A.TXT")) << c.line;
  }
}

// A directory that is not there is "Path not found", a file that is not
// there "File not found": neither is a refusal.
TEST(Command, WhatIsMissingIsNamed) {
  TestMachine tm;
  tm.write_file("A.TXT", "alpha");
  const struct {
    const char* line;
    const char* out;
  } cases[] = {
      {"TYPE C:\\NOSUCH\\A.TXT", "Path not found - C:\\NOSUCH\\A.TXT\r\n"},
      {"TYPE NOSUCH\\A.TXT", "Path not found - NOSUCH\\A.TXT\r\n"},
      {"TYPE NOFILE.TXT", "File not found - NOFILE.TXT\r\n"},
      {"TYPE X:\\A.TXT", "Invalid drive specification - X:\\A.TXT\r\n"},
      {"COPY NOSUCH\\A.TXT B.TXT",
       "Path not found - NOSUCH\\A.TXT\r\n        0 file(s) copied\r\n"},
      {"COPY A.TXT NOSUCH\\B.TXT",
       "Path not found - NOSUCH\\B.TXT\r\n        0 file(s) copied\r\n"},
      {"ECHO x > NOSUCH\\B.TXT", "Path not found\r\n"},
      {"TYPE < NOSUCH\\A.TXT", "Path not found\r\n"},
  };
  for (const auto& c : cases) {
    tm.clear_output();
    EXPECT_EQ(command(tm, c.line), 1) << c.line;
    EXPECT_EQ(tm.out(), c.out) << c.line;
  }
}

TEST(Command, RedirectionTypeEchoAppend) {
  TestMachine tm;
  tm.write_file("T.TXT",
                "line\r\n\x1A"
                "after");
  EXPECT_EQ(command(tm, "TYPE T.TXT > OUT.TXT"), 0);
  EXPECT_EQ(tm.read_file("OUT.TXT"), "line\r\n");
  EXPECT_EQ(command(tm, "ECHO more>>OUT.TXT"), 0);
  EXPECT_EQ(tm.read_file("OUT.TXT"), "line\r\nmore\r\n");
  EXPECT_EQ(command(tm, "TYPE MISSING.TXT"), 1);
}

TEST(Command, DirectoriesRenameAndDriveChange) {
  TestMachine tm;
  EXPECT_EQ(command(tm, "MD WORK"), 0);
  EXPECT_EQ(command(tm, "CD WORK"), 0);
  EXPECT_EQ(tm.machine().dos().current_directory(0).value, "WORK");
  EXPECT_EQ(command(tm, "ECHO x>F.TXT"), 0);
  EXPECT_EQ(command(tm, "REN F.TXT G.TXT"), 0);
  EXPECT_EQ(tm.read_file("WORK/G.TXT"), "x\r\n");
  EXPECT_EQ(command(tm, "CD\\"), 0);
  EXPECT_EQ(command(tm, "RD WORK"), 1);  // not empty
  EXPECT_EQ(command(tm, "DEL WORK\\G.TXT"), 0);
  EXPECT_EQ(command(tm, "RD WORK"), 0);
  EXPECT_EQ(command(tm, "Z:"), 1);
}

TEST(Command, SuiteProgramsRunInsideTheMachineWithTheirExitCode) {
  TestMachine tm;
  std::string tail;
  tm.add_program("PROG.EXE", [&](pc::Process& p) {
    tail = p.command_tail();
    return 42;
  });
  EXPECT_EQ(command(tm, "prog a b >NUL"), 42);
  EXPECT_EQ(tail, " a b");
}

TEST(Command, OtherCommandsRunAsHostProgramsWithoutAShell) {
  qivo_test::Options o;
  o.variables["QIVO_HOST_COMMANDS"] = "all";
  TestMachine tm(o);
  EXPECT_EQ(command(tm, "expr 2 + 3 >SUM.TXT"), 0);
  EXPECT_EQ(tm.read_file("SUM.TXT"), "5\n");
  // Shell syntax means nothing: the words are arguments.
  EXPECT_EQ(command(tm, "expr 1 ; touch PWNED"), 2);
  EXPECT_FALSE(tm.exists("PWNED"));
  EXPECT_FALSE(tm.exists("pwned"));
  // Chinese output of a host program arrives as GB2312 inside the machine.
  EXPECT_EQ(command(tm, "printf \xD6\xD0\xCE\xC4 >CN.TXT"), 0);
  EXPECT_EQ(tm.read_file("CN.TXT"), "\xD6\xD0\xCE\xC4");
  EXPECT_EQ(command(tm, "no-such-program-here"), 1);
  EXPECT_NE(tm.out().find("Bad command or file name"), std::string::npos);
}

// Host programs work outside the drives, so they run only when asked for.
TEST(Command, HostProgramsAreOffUnlessTheSettingAllowsThem) {
  struct Case {
    const char* setting;  // nullptr: not set
    bool expr_runs;
    bool touch_runs;
  };
  for (const Case& c :
       {Case{nullptr, false, false}, Case{"", false, false}, Case{"none", false, false},
        Case{"expr", true, false}, Case{"expr,printf", true, false}, Case{"expr touch", true, true},
        Case{"all", true, true}}) {
    qivo_test::Options o;
    if (c.setting) o.variables["QIVO_HOST_COMMANDS"] = c.setting;
    TestMachine tm(o);
    const std::string label = c.setting ? c.setting : "(unset)";
    EXPECT_EQ(command(tm, "expr 2 + 3 >SUM.TXT"), c.expr_runs ? 0 : 1) << label;
    // Refused, the interpreter's answer goes where the output was sent.
    EXPECT_EQ(tm.read_file("SUM.TXT"), c.expr_runs ? "5\n" : "Bad command or file name\r\n")
        << label;
    EXPECT_EQ(command(tm, "touch MADE"), c.touch_runs ? 0 : 1) << label;
    EXPECT_EQ(tm.exists("MADE"), c.touch_runs) << label;
    if (!c.touch_runs) {
      EXPECT_NE(tm.out().find("Bad command or file name"), std::string::npos) << label;
      EXPECT_NE(tm.err().find("QIVO_HOST_COMMANDS"), std::string::npos) << label;
    }
  }
}

TEST(Command, SuiteProgramsAndBuiltInsNeedNoHostCommands) {
  TestMachine tm;
  tm.write_file("A.TXT", "alpha");
  int ran = 0;
  tm.add_program("PROG.EXE", [&](pc::Process&) {
    ++ran;
    return 7;
  });
  EXPECT_EQ(command(tm, "COPY A.TXT B.TXT >NUL"), 0);
  EXPECT_EQ(tm.read_file("B.TXT"), "alpha");
  EXPECT_EQ(command(tm, "Q:\\PROG"), 7);
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(tm.err(), "");
}

TEST(Command, AHostCommandListWithAPathIsRefusedAtStart) {
  std::vector<std::string> errors;
  pc::MachineConfig::from_environment({{"QIVO_HOST_COMMANDS", "expr,/bin/sh"}}, "/", "", errors);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("QIVO_HOST_COMMANDS"), std::string::npos);
}

}  // namespace

namespace {

// DIR's listing forms, and a switch it does not know refused rather than
// passed over.
TEST(Command, DirWideBareAndUnknownSwitches) {
  TestMachine tm;
  tm.make_dir("WORK");
  tm.write_file("WORK/A.TXT", "alpha");
  tm.write_file("WORK/B.DOC", "be");
  tm.make_dir("WORK/SUB");
  const struct {
    const char* line;
    int code;
    const char* out;
  } cases[] = {
      {"DIR WORK /B", 0, "A.TXT\r\nB.DOC\r\nSUB\r\n"},
      {"DIR WORK\\*.TXT/b", 0, "A.TXT\r\n"},
      {"DIR WORK /W", 0,
       "[.]            [..]           A.TXT          B.DOC          [SUB]\r\n"
       "       5 file(s)  7 bytes\r\n"},
      {"DIR WORK /X", 1, "Invalid switch - /X\r\n"},
      {"DIR WORK\\*.XYZ /B", 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    tm.clear_output();
    EXPECT_EQ(command(tm, c.line), c.code);
    EXPECT_EQ(tm.out(), c.out);
  }
}

// Sets a host file's modification time to a local date and time.
void set_local_time(const std::string& host_path, int year, int month, int day, int hour,
                    int minute) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_isdst = -1;
  const timeval times[2] = {{std::mktime(&tm), 0}, {std::mktime(&tm), 0}};
  ASSERT_EQ(::utimes(host_path.c_str(), times), 0);
}

// "." has the time of the directory listed, ".." that of its parent.
TEST(Command, DirShowsTheTimesOfDotAndDotDot) {
  TestMachine tm;
  tm.make_dir("TOP");
  tm.make_dir("TOP/SUB");
  set_local_time(tm.host_dir('C') + "/TOP/SUB", 2003, 4, 5, 10, 20);
  set_local_time(tm.host_dir('C') + "/TOP", 1999, 5, 6, 7, 8);
  EXPECT_EQ(command(tm, "DIR TOP\\SUB"), 0);
  EXPECT_EQ(tm.out(),
            ".            <DIR>     04-05-03  10:20\r\n"
            "..           <DIR>     05-06-99   7:08\r\n"
            "       2 file(s)  0 bytes\r\n");
}

// Binary copies between files go through the host's copy call, text copies
// and devices block by block: every way gives the same bytes (0x1A, CR LF
// and all) and the source's date and time.
TEST(Command, CopyKeepsEveryByteAndTheTimeWhicheverWayItGoes) {
  qivo_test::Options o;
  o.drives = {{'D', pc::DriveKind::fixed}};
  TestMachine tm(o);
  std::string data;
  for (int i = 0; i < 300000; ++i) data += static_cast<char>((i * 7) % 256);
  data += "\r\n\x1A tail after the text end";
  tm.write_file("A.BIN", data);
  set_local_time(tm.host_dir('C') + "/A.BIN", 1996, 7, 8, 9, 10);
  struct Case {
    std::string line;
    std::string target;
    char drive;
  };
  const std::vector<Case> cases = {
      {"COPY A.BIN B.BIN", "B.BIN", 'C'},    {"COPY /B A.BIN C.BIN", "C.BIN", 'C'},
      {"COPY A.BIN E.BIN /A", "E.BIN", 'C'}, {"COPY A.BIN D:\\", "A.BIN", 'D'},
      {"COPY A.BIN NUL", "", 'C'},
  };
  for (const Case& c : cases) {
    tm.clear_output();
    EXPECT_EQ(command(tm, c.line), 0) << c.line;
    EXPECT_NE(tm.out().find("1 file(s) copied"), std::string::npos) << c.line << tm.out();
    if (c.target.empty()) continue;
    EXPECT_EQ(tm.read_file(c.target, c.drive), data) << c.line;
    tm.run([&](pc::Process& p) {
      auto& dos = p.machine().dos();
      const std::string copy = std::string(1, c.drive) + ":\\" + c.target;
      auto source = dos.open("C:\\A.BIN", pc::OpenMode::read);
      auto target = dos.open(copy, pc::OpenMode::read);
      EXPECT_TRUE(source.ok() && target.ok()) << c.line;
      const auto source_time = dos.get_file_time(source.value);
      const auto target_time = dos.get_file_time(target.value);
      EXPECT_EQ(target_time.value.date, source_time.value.date) << c.line;
      EXPECT_EQ(target_time.value.time, source_time.value.time) << c.line;
      dos.close(source.value);
      dos.close(target.value);
      return 0;
    });
  }
}

// Typed or piped UTF-8 reaches an interactive command interpreter as
// GB2312, as it does through /C.
TEST(Command, InteractiveInputFromAUtf8HostIsGb2312) {
  qivo_test::Options options;
  options.variables["QIVO_CONSOLE"] = "utf-8";
  options.input = "ECHO 中文\nTYPE 汉字.TXT\nEXIT\n";
  TestMachine tm(options);
  tm.write_file("汉字.TXT", qivo_test::gb("你好"));
  EXPECT_EQ(tm.run_program("Q:\\COMMAND.COM", ""), 0);
  EXPECT_EQ(tm.out(), "C:\\>中文\r\nC:\\>你好C:\\>") << tm.out();
}

// Ctrl+C and Ctrl+Break at the prompt drop the line typed so far and give
// the prompt again; the interpreter goes on.
TEST(Command, BreakAtThePromptCancelsTheLine) {
  for (const char* key : {"{Ctrl+C}", "{Ctrl+Break}"}) {
    SCOPED_TRACE(key);
    qivo_test::Options options;
    options.keys = std::string("DEL *.*") + key + "ECHO hi{Enter}EXIT{Enter}";
    TestMachine tm(options);
    tm.write_file("KEEP.TXT", "kept");
    const int code = tm.run([](pc::Process& p) {
      p.machine().bios().take_screen();  // from now on the keys type the lines
      pc::ExecResult r = p.machine().exec("Q:\\COMMAND.COM", "");
      return r.error ? 100 + r.error : r.exit_code;
    });
    EXPECT_EQ(code, 0);
    const std::string screen = tm.screen_text();
    EXPECT_EQ(screen.substr(0, screen.find_last_not_of('\n') + 1),
              "C:\\>DEL *.*^C\nC:\\>ECHO hi\nhi\nC:\\>EXIT");
    EXPECT_TRUE(tm.exists("KEEP.TXT"));
  }
}

}  // namespace
