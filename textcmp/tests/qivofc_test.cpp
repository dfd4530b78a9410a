// QIVOFC in a machine of its own: the screens after key scripts, compared
// cell for cell with their attributes, the command line, and bad input.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "pc/bios/bios.h"
#include "pc/dos/dos.h"
#include "pc/machine/machine.h"
#include "tests/harness/harness.h"
#include "textcmp/qivofc.h"

namespace textcmp {
namespace {

using qivo_test::gb;

// Result of a run whose key script is empty when the program waits for another key. Most tests
// give no keys, so this value means the program has stopped at its first wait and the screen can
// be examined as it stands there.
constexpr int KEYS_USED_UP = 124;

// Runs of cells: GB2312 characters and one attribute each.
struct Cells {
  // Bytes in GB2312, one per screen column, so a Chinese character takes two.
  std::string text;
  // Two hex digits per byte of text, which keeps its length at twice that of text. A mismatch in a
  // failure message can be read as colours.
  std::string attrs;

  // Converts first and counts bytes afterwards, because a Chinese character is three bytes in
  // UTF-8 but two cells on screen. One such character in 0x1E adds two bytes to text and "1E1E" to
  // attrs. Returning the object lets calls be chained in screen order.
  Cells& add(std::string_view utf8, uint8_t attr) {
    const std::string bytes = gb(utf8);
    text += bytes;
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", attr);
    for (size_t i = 0; i < bytes.size(); ++i) attrs += hex;
    return *this;
  }
  // n must not be negative: the cast would turn it into a huge length and the string constructor
  // would throw.
  Cells& blanks(int n, uint8_t attr) { return add(std::string(static_cast<size_t>(n), ' '), attr); }
};

// PC text attributes: the high digit is the background, the low digit the foreground. 0x1E is
// yellow on blue, 0x4E yellow on red, 0x30 black on cyan.
constexpr uint8_t SAME = 0x1E;
constexpr uint8_t MISSING = 0x4E;
constexpr uint8_t EXTRA = 0x30;
constexpr uint8_t SEPARATOR = 0x9E;
// Foreground and background are the same blue. Rows are padded with blanks in this value, which
// tells untouched window cells from blanks that belong to a text, since those carry the colour of
// their run.
constexpr uint8_t WINDOW = 0x11;
constexpr uint8_t FRAME = 0x2F;
constexpr uint8_t PROMPT = 0x2E;

class QivoFcTest : public ::testing::Test {
 protected:
  // Starts a fresh machine and drops the previous one, with its files, screen and ports. After a
  // second call in one test, references obtained from the first are dangling, so such tests go on
  // through tm_ and write their files again.
  qivo_test::TestMachine& boot(const std::string& keys = "",
                               std::vector<std::pair<char, pc::DriveKind>> drives = {}) {
    qivo_test::Options options;
    options.keys = keys;
    options.drives = std::move(drives);
    tm_ = std::make_unique<qivo_test::TestMachine>(options);
    // The program has to be registered before run() can start it by name.
    tm_->add_programs(register_qivofc);
    return *tm_;
  }
  // tail is the command line after the program name, with its leading blank. The result is the
  // exit code, or KEYS_USED_UP.
  int run(const std::string& tail) { return tm_->run_program("QIVOFC.EXE", tail); }

  // n cells of screen row y from column x (1-based, as the program counts).
  Cells screen(int x, int y, int n) {
    // The machine counts rows from 0, the callers from 1. Attributes take two digits a cell: for x
    // = 49 and n = 4 the text starts at index 48, the attributes at 96 with a length of 8.
    Cells c;
    c.text = tm_->row_text(y - 1).substr(static_cast<size_t>(x - 1), static_cast<size_t>(n));
    c.attrs = tm_->row_attributes(y - 1).substr(static_cast<size_t>(2 * (x - 1)),
                                                static_cast<size_t>(2 * n));
    return c;
  }
  // Only as many cells as expected holds are read, so whatever stands to the right of them goes
  // unchecked.
  void expect_cells(int x, int y, const Cells& expected) {
    const Cells actual = screen(x, y, static_cast<int>(expected.text.size()));
    EXPECT_EQ(actual.text, expected.text) << "row " << y << " from column " << x;
    EXPECT_EQ(actual.attrs, expected.attrs) << "row " << y << " from column " << x;
  }
  // A window row (2..24) whole, text and the rest blank in window colours.
  void expect_window_row(int y, Cells expected) {
    // Columns 2 to 79 make the 78 cells of a row. The nine characters of "ABXYZCDEF" get 69
    // blanks, which also proves that nothing was drawn behind them. The parameter is a copy, so
    // padding leaves the caller's cells alone.
    expected.blanks(78 - static_cast<int>(expected.text.size()), WINDOW);
    expect_cells(2, y, expected);
  }
  // Includes the attributes, so a screen restored with the right letters in wrong colours still
  // differs.
  std::string whole_screen() {
    std::string all;
    for (int y = 0; y < 25; ++y) all += tm_->row_text(y) + tm_->row_attributes(y) + "\n";
    return all;
  }

  std::unique_ptr<qivo_test::TestMachine> tm_;
};

// ---------------------------------------------------------------------------
// The comparison on screen

TEST_F(QivoFcTest, ExtraTextOfFile2ShowsAfterItsContext) {
  auto& tm = boot();
  tm.write_file("A.TXT", "ABXCDEF\r\n");
  tm.write_file("B.TXT", "ABXYZCDEF\r\n");
  ASSERT_EQ(run(" a.txt b.txt"), KEYS_USED_UP);  // stopped at the final prompt
  expect_window_row(2, Cells().add("ABX", SAME).add("YZ", EXTRA).add("CDEF", SAME));
  for (int y = 3; y <= 24; ++y) expect_window_row(y, Cells());
  expect_cells(3, 1, Cells().add("按 Esc 退出  其它键继续...", PROMPT));
  // The seven are A, B, X, C, D, E and F; Y and Z have no partner in file 1.
  expect_cells(49, 1, Cells().add("比较完毕 两文匹配字数＝7", PROMPT));
  expect_cells(1, 25,
               Cells()
                   .add("  A.TXT ", FRAME)
                   .add("[", 0x25)
                   .add("1", FRAME)
                   .add("]    ", 0x25)
                   .add("B.TXT ", 0x20)
                   .add("[", 0x2A)
                   .add("1", 0x20)
                   .add("]", 0x2A));
  expect_cells(59, 25, Cells().add("QIVO tools on Linux", FRAME));
}

TEST_F(QivoFcTest, MissingTextOfFile1ShowsInItsOwnColours) {
  auto& tm = boot();
  tm.write_file("A.TXT", "ABXYZCDEF\r\n");
  tm.write_file("B.TXT", "ABXCDEF\r\n");
  ASSERT_EQ(run(" A.TXT B.TXT"), KEYS_USED_UP);
  expect_window_row(2, Cells().add("ABX", SAME).add("YZ", MISSING).add("CDEF", SAME));
  expect_cells(49, 1, Cells().add("比较完毕 两文匹配字数＝7", PROMPT));
}

TEST_F(QivoFcTest, IdenticalTextsShowNothingButTheCount) {
  auto& tm = boot();
  // Line ends and blanks fall in different places, but both texts hold the same six Chinese
  // characters and three letters, hence the count of 9.
  tm.write_file("A.TXT", gb("中文文本\r\n比较 ABC\r\n"));
  tm.write_file("B.TXT", gb("中文\r\n文本比较\r\nA B C"));
  ASSERT_EQ(run(" A.TXT B.TXT"), KEYS_USED_UP);
  for (int y = 2; y <= 24; ++y) expect_window_row(y, Cells());
  expect_cells(49, 1, Cells().add("比较完毕 两文匹配字数＝9", PROMPT));
}

TEST_F(QivoFcTest, ContextStartsAtALineAfterASeparatorBar) {
  auto& tm = boot();
  std::string lines;
  // The number makes every line distinct, so the rows below show exactly which line the context
  // begins with.
  for (int i = 0; i < 12; ++i)
    lines += "LINE" + std::to_string(10 + i) + " abcdefghijklmnopqrst\r\n";
  tm.write_file("A.TXT", lines + "ONE TWO\r\n");
  tm.write_file("B.TXT", lines + "ONE 2 TWO\r\n");
  ASSERT_EQ(run(" A.TXT B.TXT"), KEYS_USED_UP);
  // 280 bytes back from the difference lie inside the line of LINE12; the
  // context starts with the next line, after the bar.
  expect_window_row(2, Cells().blanks(78, SEPARATOR));
  expect_window_row(3, Cells().add("LINE13 abcdefghijklmnopqrst", SAME));
  // Nine context lines, LINE13 to LINE21, fill rows 3 to 11, which puts the differing line on row
  // 12.
  expect_window_row(11, Cells().add("LINE21 abcdefghijklmnopqrst", SAME));
  expect_window_row(12, Cells().add("ONE ", SAME).add("2", EXTRA).add(" TWO", SAME));
  expect_cells(3, 25, Cells().add("A.TXT ", FRAME));
  // The count covers the whole file, not just the lines shown: twelve common lines and the one
  // that differs.
  expect_cells(9, 25, Cells().add("[", 0x25).add("13", FRAME).add("]    ", 0x25));
}

TEST_F(QivoFcTest, OneNameComparesWithItsBakFile) {
  auto& tm = boot();
  tm.write_file("A.TXT", "ABC\r\n");
  tm.write_file("A.BAK", "ABD\r\n");
  ASSERT_EQ(run(" A.TXT"), KEYS_USED_UP);
  // File 1 ends at its line end, shown before file 2's extra text.
  expect_window_row(2, Cells().add("AB", SAME).add("C", MISSING));
  expect_window_row(3, Cells().add("D", EXTRA));
  expect_cells(3, 25, Cells().add("A.TXT ", FRAME));
  expect_cells(16, 25, Cells().add("A.BAK ", 0x20));
}

TEST_F(QivoFcTest, WithoutASecondFileTheFirstIsShownWhole) {
  auto& tm = boot();
  // There is no A.BAK here, so no second text exists. The whole file appears in the matching
  // colour and all six characters are counted as matched.
  tm.write_file("A.TXT", gb("第一行\r\n第二行\r\n"));
  ASSERT_EQ(run(" A.TXT"), KEYS_USED_UP);
  expect_window_row(2, Cells().add("第一行", SAME));
  expect_window_row(3, Cells().add("第二行", SAME));
  expect_cells(49, 1, Cells().add("比较完毕 两文匹配字数＝6", PROMPT));
}

TEST_F(QivoFcTest, ADirectoryAsSecondNameHoldsTheSameName) {
  auto& tm = boot("", {{'D', pc::DriveKind::fixed}});
  tm.write_file("WORK/A.TXT", "ABC\r\n");
  tm.write_file("OLD/A.TXT", "AXC\r\n", 'D');
  // The second name is a directory, so the file name of the first is appended to it, without the
  // WORK directory.
  ASSERT_EQ(run(" WORK\\A.TXT D:\\OLD"), KEYS_USED_UP);
  expect_window_row(2, Cells().add("A", SAME).add("B", MISSING).add("X", EXTRA).add("C", SAME));
  expect_cells(3, 25, Cells().add("WORK\\A.TXT ", FRAME));
  // Column 21 follows from the first name: "WORK\A.TXT " fills columns 3 to 13 and "[1]" with its
  // four blanks 14 to 20.
  expect_cells(21, 25, Cells().add("D:\\OLD\\A.TXT ", 0x20));
}

TEST_F(QivoFcTest, EnterAtTheFinalPromptEndsWithTheScreenRestored) {
  auto& tm = boot("x{Enter}");
  tm.write_file("A.TXT", "ABC\r\n");
  tm.write_file("B.TXT", "ABD\r\n");
  pc::Bios& bios = tm.bios();
  // Gives the screen something to lose: on an empty one, merely clearing it at the end would pass
  // for restoring it. Bios columns and rows start at 0, unlike those of screen().
  for (int x = 0; x < 80; ++x) {
    bios.set_cursor(x, 7);
    bios.write_cell(static_cast<uint8_t>('a' + x % 26), 0x47);
  }
  // Writing the cells moved the cursor to the end of the row, so it is put at a place of its own
  // to be checked afterwards.
  bios.set_cursor(4, 7);
  const std::string before = whole_screen();
  ASSERT_EQ(run(" A.TXT B.TXT"), 0);
  EXPECT_EQ(whole_screen(), before);
  EXPECT_EQ(tm.cursor().x, 4);
  EXPECT_EQ(tm.cursor().y, 7);
}

// A text with a difference every few characters fills pages.
std::string differing_lines(int lines, char mark) {
  std::string text;
  // Two texts made with different marks differ in one character per line, while the running number
  // keeps a line from matching a neighbour completely.
  for (int i = 0; i < lines; ++i) {
    text += "The line " + std::to_string(1000 + i) + " says ";
    text += mark;
    text += " and goes on\r\n";
  }
  return text;
}

TEST_F(QivoFcTest, PagesPauseAndEscEndsTheProgram) {
  auto& tm = boot();
  tm.write_file("A.TXT", differing_lines(200, 'P'));
  tm.write_file("B.TXT", differing_lines(200, 'Q'));
  ASSERT_EQ(run(" A.TXT B.TXT"), KEYS_USED_UP);  // the first page is full
  expect_cells(3, 1, Cells().add("按 Esc 退出  其它键继续...", PROMPT));
  // The place of the match count stays blank in frame colours until the comparison is finished.
  expect_cells(49, 1, Cells().blanks(20, FRAME));  // not at the end yet
  expect_window_row(2, Cells()
                           .add("The line 1000 says ", SAME)
                           .add("P", MISSING)
                           .add(" ", SAME)  // file 1's blank, passed before Q
                           .add("Q", EXTRA)
                           .add(" and goes on", SAME));

  boot("{Esc}");
  tm_->write_file("A.TXT", differing_lines(200, 'P'));
  tm_->write_file("B.TXT", differing_lines(200, 'Q'));
  const std::string before = whole_screen();
  ASSERT_EQ(run(" A.TXT B.TXT"), 0);
  EXPECT_EQ(whole_screen(), before);
}

TEST_F(QivoFcTest, AKeyAtAPauseGoesOnToTheEnd) {
  // 200 lines in a window of 23 rows make about nine pages, so forty keys are more than enough.
  // Exit code 0 shows that the end was reached before the script ran out.
  auto& tm = boot("{Enter 40}");
  tm.write_file("A.TXT", differing_lines(200, 'P'));
  tm.write_file("B.TXT", differing_lines(200, 'Q'));
  ASSERT_EQ(run(" A.TXT B.TXT"), 0);
}

// ---------------------------------------------------------------------------
// The help screen

TEST_F(QivoFcTest, HelpScreenWithoutArguments) {
  boot();
  ASSERT_EQ(run(""), KEYS_USED_UP);
  expect_cells(1, 25, Cells().add("  请按任意键返回...", PROMPT));
  expect_cells(9, 3,
               Cells().add("      欢迎您使用中文文本文件比较程序 QIVOFC.EXE Ver 2.0     ", 0x4E));
  expect_cells(
      11, 11,
      Cells().add("启动方法 ", 0x1E).add(" QIVOFC 文件1 [文件2] [/S/B=步长[4000]] ＜回车＞", 0x5F));
  expect_cells(11, 15,
               Cells()
                   .add("屏幕显示  正文区: ", 0x1E)
                   .add("两个文件相匹配的文字", 0x1E)
                   .add("    /B=1600￣16000", 0x1A));
  expect_cells(29, 16, Cells().add("文件2相对文件1缺少的文字", MISSING));
  expect_cells(29, 17, Cells().add("文件2相对文件1多出来的文字", EXTRA));
  expect_cells(11, 18,
               Cells()
                   .add("屏幕右下方:", 0x1E)
                   .add(" 文件1名 ", 0x2F)
                   .add("[", 0x25)
                   .add("行数1", 0x2F)
                   .add("]    ", 0x25)
                   .add("文件2名 ", 0x20)
                   .add("[", 0x2A)
                   .add("行数2", 0x20)
                   .add("] ", 0x2A));
  expect_cells(7, 23, Cells().add("QIVO tools on Linux", 0x1F));
  // Without a notice the top row is entirely blank; the tests below find their message in it from
  // column 6.
  expect_cells(1, 1, Cells().blanks(80, FRAME));
}

TEST_F(QivoFcTest, AFirstFileThatDoesNotOpenAddsANotice) {
  // A missing file alone and with a second name, a directory in place of a file, and a path on a
  // drive that boot() was not given.
  for (const char* tail : {" NOSUCH.TXT", " NOSUCH.TXT B.TXT", " ADIR B.TXT", " Z:\\A.TXT"}) {
    auto& tm = boot();
    tm.make_dir("ADIR");
    tm.write_file("B.TXT", "B\r\n");
    ASSERT_EQ(run(tail), KEYS_USED_UP) << tail;
    expect_cells(6, 1, Cells().add("文件不存在!", FRAME));
    expect_cells(1, 25, Cells().add("  请按任意键返回...", PROMPT));
  }
}

TEST_F(QivoFcTest, AFileThatCannotBeReadIsReportedAsMissing) {
  auto& tm = boot();
  tm.write_file("LOCKED.TXT", "ABC\r\n");
  tm.write_file("B.TXT", "ABC\r\n");
  const std::string locked = tm.host_dir() + "/LOCKED.TXT";
  ::chmod(locked.c_str(), 0);
  // Permission bits do not stop root, so the file would open after all and the test could not
  // produce its condition.
  if (::access(locked.c_str(), R_OK) == 0) GTEST_SKIP() << "the owner reads any file here (root)";
  ASSERT_EQ(run(" LOCKED.TXT B.TXT"), KEYS_USED_UP);
  expect_cells(6, 1, Cells().add("文件不存在!", FRAME));
}

TEST_F(QivoFcTest, TooLittleMemoryShowsTheHelpWithANotice) {
  auto& tm = boot();
  tm.write_file("A.TXT", "ABC\r\n");
  tm.write_file("B.TXT", "ABD\r\n");
  // The allocation is made inside a running process, which still holds the memory while it
  // executes the program as its child.
  const int code = tm.run([](pc::Process& p) {
    pc::Dos& dos = p.machine().dos();
    // A request for FFFFh paragraphs, nearly 1 MiB, is too large to be met; it serves to learn the
    // size of the largest free block. The block taken next leaves 1700 paragraphs of 16 bytes,
    // 27200 bytes.
    const pc::DosMemory::Result probe = dos.allocate(0xFFFF);
    // Room for the program and about 10 KiB: the buffers would then allow
    // a step below 1000.
    dos.allocate(static_cast<uint16_t>(probe.largest - 1700));
    const pc::ExecResult r = p.machine().exec("Q:\\QIVOFC.EXE", " A.TXT B.TXT");
    // Adding 1000 keeps an error in starting the program apart from its exit codes, which fit in a
    // byte.
    return r.error ? 1000 + r.error : r.exit_code;
  });
  ASSERT_EQ(code, KEYS_USED_UP);
  expect_cells(6, 1, Cells().add("内存不足!", FRAME));
}

// ---------------------------------------------------------------------------
// The command line

TEST(QivoFcCommandLine, OptionsAreCutFromTheArguments) {
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> names;
    bool ignore_blanks;
    bool first_run_only;
    int step;
  };
  // 3888 is the step when no /B is given. A step of 100 is raised to 1600, 99999 lowered to 16000,
  // and /B without a number also yields 1600. The first argument is the program itself, a third
  // name is dropped, and the unknown /X does not keep /S from being read.
  const Case cases[] = {
      {{"QIVOFC", "a.txt", "b.txt"}, {"A.TXT", "B.TXT"}, true, false, 3888},
      {{"QIVOFC", "a.txt/s/b=4000"}, {"A.TXT"}, false, false, 4000},
      {{"QIVOFC", "/B=100", "a.txt"}, {"A.TXT"}, true, false, 1600},
      {{"QIVOFC", "a", "b", "/b=99999"}, {"A", "B"}, true, false, 16000},
      {{"QIVOFC", "a/z", "b", "c"}, {"A", "B"}, true, true, 3888},
      {{"QIVOFC", "/B"}, {}, true, false, 1600},
      {{"QIVOFC", "/X/S"}, {}, false, false, 3888},
  };
  for (const Case& c : cases) {
    const CommandLine line = parse_command_line(c.arguments);
    EXPECT_EQ(line.names, c.names) << c.arguments[1];
    EXPECT_EQ(line.options.ignore_blanks, c.ignore_blanks) << c.arguments[1];
    EXPECT_EQ(line.options.first_run_only, c.first_run_only) << c.arguments[1];
    EXPECT_EQ(line.options.step, c.step) << c.arguments[1];
  }
}

// Both runs count 4. With /S each line has five characters and one on either side finds no
// partner; without it only the four letters are compared. The empty window at the end is what
// tells the second run from the first.
TEST_F(QivoFcTest, BlanksCountWithS) {
  auto& tm = boot();
  tm.write_file("A.TXT", "AB CD\r\n");
  tm.write_file("B.TXT", "ABC D\r\n");
  ASSERT_EQ(run(" A.TXT B.TXT /S"), KEYS_USED_UP);
  expect_cells(49, 1, Cells().add("比较完毕 两文匹配字数＝4", PROMPT));
  boot();
  tm_->write_file("A.TXT", "AB CD\r\n");
  tm_->write_file("B.TXT", "ABC D\r\n");
  ASSERT_EQ(run(" A.TXT B.TXT"), KEYS_USED_UP);
  expect_cells(49, 1, Cells().add("比较完毕 两文匹配字数＝4", PROMPT));
  for (int y = 2; y <= 24; ++y) expect_window_row(y, Cells());
}

TEST_F(QivoFcTest, TheCgaColourSelectIsSetInItsMode) {
  auto& tm = boot("{Enter}");
  tm.write_file("A.TXT", "ABC\r\n");
  std::vector<uint8_t> written;
  // Port 3D9h is the colour select register of the CGA. The handler collects what is written
  // there; it must be installed before the program runs.
  tm.machine().add_port(0x3D9, 0x3D9, nullptr,
                        [&written](uint16_t, uint8_t value) { written.push_back(value); });
  ASSERT_EQ(run(" A.TXT A.TXT"), 0);
  EXPECT_TRUE(written.empty());
  tm.machine().memory().poke8({0x40, 0x49}, 6);
  boot();
  tm_->write_file("A.TXT", "ABC\r\n");
  // The new machine has no handler yet. The vector is still empty at this point, so its first byte
  // comes from the second run.
  tm_->machine().add_port(0x3D9, 0x3D9, nullptr,
                          [&written](uint16_t, uint8_t value) { written.push_back(value); });
  // Byte 40:49 of the BIOS data area holds the current video mode. Setting it directly makes the
  // machine report mode 6 without a mode switch.
  tm_->machine().memory().poke8({0x40, 0x49}, 6);
  run(" A.TXT A.TXT");
  ASSERT_FALSE(written.empty());
  EXPECT_EQ(written.front(), 6);
}

// ---------------------------------------------------------------------------
// Bad input: a message or a result, never a crash, in bounded time.

std::string random_bytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng() & 0xFF);
  return s;
}

TEST_F(QivoFcTest, BinaryFilesAreComparedToTheEnd) {
  // The number of pauses depends on how the random bytes are displayed, so the script is generous.
  // Exit code 0 means that the comparison ended and did not merely wait for more keys.
  auto& tm = boot("{Enter 400}");
  tm.write_file("A.BIN", random_bytes(40000, 1));
  tm.write_file("B.BIN", random_bytes(40000, 2));
  EXPECT_EQ(run(" A.BIN B.BIN"), 0);
}

TEST_F(QivoFcTest, EmptyFilesMatchWithNothing) {
  auto& tm = boot();
  tm.write_file("A.TXT", "");
  tm.write_file("B.TXT", "");
  ASSERT_EQ(run(" A.TXT B.TXT"), KEYS_USED_UP);
  expect_cells(49, 1, Cells().add("比较完毕 两文匹配字数＝0", PROMPT));
}

TEST_F(QivoFcTest, AFileOfOneLongLineWithOneChange) {
  auto& tm = boot("{Enter}{Enter}");
  std::string big;
  big.reserve(10u << 20);
  const std::string word = gb("中文比较");
  while (big.size() < (10u << 20)) big += word;
  tm.write_file("A.TXT", big);
  // The text is 10485760 bytes, so the middle, 5242880, is even and falls on a character boundary.
  // Two bytes replace two, and everything behind them stays aligned.
  big.replace(big.size() / 2, 2, "xy");  // one character becomes two letters
  tm.write_file("B.TXT", big);
  EXPECT_EQ(run(" A.TXT B.TXT"), 0);
}

TEST_F(QivoFcTest, ANulInsideALineHidesNothing) {
  auto& tm = boot();
  // The length is given because a string made from the literal alone would end at the NUL. A, B
  // and C match and D differs from E, so a count of 3 proves that the text behind the NUL was
  // compared.
  tm.write_file("A.TXT", std::string("AB\0CD\r\n", 7));
  tm.write_file("B.TXT", std::string("AB\0CE\r\n", 7));
  ASSERT_EQ(run(" A.TXT B.TXT"), KEYS_USED_UP);
  expect_cells(49, 1, Cells().add("比较完毕 两文匹配字数＝3", PROMPT));
}

TEST_F(QivoFcTest, AUtf8TextIsNamedOnStandardError) {
  auto& tm = boot();
  tm.write_file("A.TXT", "中文\r\n");  // UTF-8, as a modern editor writes it
  tm.write_file("B.TXT", gb("中文\r\n"));
  ASSERT_EQ(run(" A.TXT B.TXT"), KEYS_USED_UP);
  // The note goes to standard error, not to the screen, and must name only the file in UTF-8.
  EXPECT_NE(tm.err().find("A.TXT"), std::string::npos) << tm.err();
  EXPECT_EQ(tm.err().find("B.TXT"), std::string::npos) << tm.err();
}

TEST_F(QivoFcTest, ADocumentHeaderIsPassedOver) {
  auto& tm = boot();
  // Were the header compared, its Zs would appear as missing text while the count remained 3. The
  // check for an empty window is therefore the one that shows it was skipped.
  std::string header(1024, 'Z');
  header[0] = 3;
  header[1] = static_cast<char>(0xFF);
  tm.write_file("A.TXT", header + "ABC\r\n");
  tm.write_file("B.TXT", "ABC\r\n");
  ASSERT_EQ(run(" A.TXT B.TXT"), KEYS_USED_UP);
  expect_cells(49, 1, Cells().add("比较完毕 两文匹配字数＝3", PROMPT));
  for (int y = 2; y <= 24; ++y) expect_window_row(y, Cells());
}

}  // namespace
}  // namespace textcmp
