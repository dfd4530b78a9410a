// QIVOFD in a machine laid out like a real installation: the libraries our
// builders make under the names the Chinese systems gave them, decoys, a
// CD-ROM drive and a drive that maps onto C:'s tree.
#include <gtest/gtest.h>
#include <png.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "font/qivofont.h"
#include "fontclient/font_client.h"
#include "fontfind/qivofd.h"
#include "fontproto/font_request.h"
#include "tests/harness/harness.h"

namespace {

using qivo_test::gb;
namespace field = fontproto::field;

// A file that cannot be opened yields an empty string instead of an error; SetUp() relies on this
// to notice libraries that were not built.
std::string built(const std::string& name) {
  std::ifstream in(std::string(QIVO_BINARY_DIR) + "/dos/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Long enough for the walk to poll the keyboard without seeing the answer.
constexpr char BEFORE_ANSWER[] = "{wait 5000}";

// F: shows the same files as C:\UCDOS. The expected configuration names them by their C: paths
// alone, so a library listed a second time through F: would show up as a difference.
qivo_test::Options installation_options(const std::string& keys) {
  qivo_test::Options o;
  o.drives = {{'D', pc::DriveKind::fixed}, {'E', pc::DriveKind::cdrom}};
  o.aliases = {{'F', 'C', "UCDOS"}};
  o.keys = keys;
  return o;
}

class Installation : public ::testing::Test {
 protected:
  void lay_out(qivo_test::TestMachine& tm) {
    tm.add_programs([](pc::ProgramRegistry& r) {
      font::register_qivofont(r);
      fontfind::register_qivofd(r);
    });
    tm.write_file("QIVOFONT.DAT", built("QIVOFONT.DAT"), 'Q');
    for (const char* n :
         {"HZK16", "HZK16F", "HZK24S", "HZK24K", "HZK32S", "HZKSLSTJ", "HZKSLKTJ", "HZKSLT"})
      tm.write_file(std::string("UCDOS/") + n, built(n));
    for (const char* n : {"HZKPSSTJ", "HZKPSKTJ", "HZKPST"})
      tm.write_file(std::string("UCDOS/") + n, built(std::string("UCDOS/") + n));
    tm.write_file("FONTS/HZK24S", built("HZK24S"), 'D');
    tm.write_file("FONTS/HZK24K", built("HZK24K"), 'D');
    tm.write_file("CLIB/CLIB40J.YS", built("CLIB40J.YS"), 'D');
    // Decoys: a library's name on a file far too short, a Legend library of
    // nothing, an empty directory, a library three levels down, a CD-ROM.
    tm.write_file("HZK16", std::string(100, 'x'), 'D');
    tm.write_file("LX/CHA24.FON", "legend");
    tm.make_dir("EMPTY");
    tm.write_file("TOOLS/SUB/DEEP/HZKPSHTJ", built("UCDOS/HZKPSHTJ"));
    tm.write_file("HZK16", built("HZK16"), 'E');
  }
  void SetUp() override {
    if (built("HZK16").empty() || built("UCDOS/HZKPST").empty())
      FAIL() << "the font libraries are not built";
  }
};

// A row of the first part: the value padded to the 34-byte field.
std::string row(const std::string& value, int number, const std::string& description) {
  std::string field = gb(value);
  // The larger of the two sizes is taken so that a value longer than 34 bytes is kept whole; a
  // plain resize to 34 would cut it.
  field.resize(std::max<std::size_t>(field.size(), 34), ' ');
  // Row numbers have two digits, so 7 becomes "07". The closing zero lets the array be appended as
  // a C string, and the scheme holds for 0 to 99.
  char digits[3] = {static_cast<char>('0' + number / 10), static_cast<char>('0' + number % 10), 0};
  return field + gb("│第") + digits + gb("行│") + gb(description) + "\r\n";
}

// The whole file as QIVOFD must write it for the files of lay_out(): 33 numbered rows, a rule,
// then the alternatives under the same row numbers. An underscore fills a row for which the layout
// has no library.
std::string expected_config() {
  std::string f;
  // Names are put together from a head, letters for the typeface and a tail: C:\UCDOS\HZKSL + ST +
  // J is the file HZKSLSTJ. The tail F in row 3 is expected although the layout has no such file.
  f += row("C:\\UCDOS\\HZKSL", 1, "矢量字库文件名首部共同部分(中间夹ST,FS,KT,HT等)");
  f += row("J", 2, "简体矢量字库文件名尾部共同部分");
  f += row("F", 3, "繁体矢量字库文件名尾部共同部分");
  f += row("C:\\UCDOS\\HZKSLT", 4, "区位字符矢量字库文件名");
  f += row("_", 5, "WPS全点阵压缩字库全文件名");
  f += row("_", 6, "WPS NT字库目录及最大字库的文件名");
  f += row("D:\\CLIB\\CLIB40J.YS", 7, "40点阵压缩字库(宋体为48点阵)全文件名");
  f += row("_", 8, "24点阵宋体字库(包含全部字符区)全文件名");
  f += row("_", 9, "24点阵仿宋字库(包含全部字符区)全文件名");
  f += row("_", 10, "24点阵楷体字库(包含全部字符区)全文件名");
  f += row("_", 11, "24点阵黑体字库(包含全部字符区)全文件名");
  f += row("C:\\UCDOS\\HZK16", 12, "16点阵简体字库全文件名");
  f += row("C:\\UCDOS\\HZK16F", 13, "16点阵繁体字库全文件名");
  f += row("C:\\UCDOS\\HZK", 14, "2.13或UCDOS点阵字库文件名首部共同部分(中间夹24T,24S,32K等)");
  // The tail is empty, since names such as HZK24S end with the typeface letter. The row is kept in
  // a variable because the second part repeats it unchanged.
  std::string row15 = row("", 15, "2.13或UCDOS点阵字库文件名尾部共同部分");
  f += row15;
  f += row("_", 16, "WMDOS点阵字库文件名首部共同部分(中间夹24S,32K,40H等)");
  f +=
      row(".DAT", 17, "WMDOS点阵字库文件名尾部共同部分(WMDOS字库每个均含全部字符区，显示格式横排)");
  f += row("_", 18, "WPS6.0字库所在的目录");
  f += row("C:\\UCDOS", 19, "UCDOS 5.0或6.0曲线字库所在的目录");
  // Song's curve file is over 1 200 000 bytes; there is no Hei one here.
  f += row("NNXNNNNNNNNNXXXNNNNNNNNNNN", 20,
           "UCDOS 5.0或6.0曲线字库填充属性(依次为英文、符号宋体、仿宋、楷体.... N=笔画不重叠 "
           "X=笔画重叠 Y=笔画重叠且方向相反)  (UCDOS6.0=NNXNNX UCDOS5.0=NNNNNN)");
  f += row("ABBBBBBBBBBBBBBBBBBBBBBBBB", 21,
           "UCDOS 5.0或6.0曲线字库原尺寸(依次为英文、符号宋体、仿宋、楷体.... A=128  B=168 "
           "C=180 D=200 E=240 F=256)");
  f += row("_", 22, "天汇24点阵字符区字库文件名");
  f += row("_", 23, "天汇点阵字库文件名首部共同部分(中间夹24T,24S,32K等)");
  f += row("", 24, "天汇点阵字库文件名尾部共同部分");
  // Head and tail differ when nothing is found: row 23 holds an underscore, but this one is blank.
  f += row("1              ( 0=不用 1=用 )    ", 25,
           "是否使用 “联想” 汉字中断字库服务(需在启动联想汉字系统后才可起作用)");
  f += row("0              ( 0=不用 1=用 )    ", 26,
           "是否使用 “天汇” 汉字中断字库服务(请阅读“天汇”README)");
  f += row("0              ( 0=不用 1=用 )    ", 27,
           "是否使用“中国龙”汉字中断字库服务(需在启动其字库管理模块后可起作用)");
  f += row("0              ( 0=不用 1=用 )    ", 28,
           "是否使用 “PDOS” 汉字中断字库服务(需在执行FOUTLINE后才可起作用)");
  f += row("0              ( 0=不用 1=用 )    ", 29,
           "是否使用 “超想” 汉字中断字库服务(需在启动CXSPRT后才可起作用)");
  f += row("P       ( P=曲线优先 S=矢量优先 ) ", 30, "当曲线字库和矢量字库共存时谁优先");
  f += row("3 ┌0=单滚法 1=单滚描边  A=自动 ┐", 31,
           "矢量字库的填充方法┌ 0和3: 速度最快        1和2: 保证字形       ┐");
  f += row("A └2=复滚法 3=闭合流法 4=3+描边┘", 32,
           "曲线字库的填充方法└ 2和3: 可解决笔画交叉，但要求字形数据有方向 ┘");
  f += row("A   字库是否需要缓存及缓存方式    ", 33,
           "N=无需缓存  A=可用所有方式缓存  B=用EMS或XMS   X=只用XMS   E=只用EMS");
  f += gb("━━━━━━━━━━━━━━━━━┷━━━┷━━━━━━━━━━━━━━━━━") + "\r\n";
  // The second part: the short HZK16 on D:\ (C:\UCDOS came first among
  // equals), then D:\FONTS, with fewer UCDOS files than C:\UCDOS.
  f +=
      gb("    您的计算机系统中还存在以下字库，如果您想调整对字库的使用，您可以用下面的行") + "\r\n";
  f += gb("依据行编号，替换本文件上面部分中与之对应的行。") + "\r\n";
  f += gb("━━━━━━━━━━━━━━━━━┯━━━┯━━━━━━━━━━━━━━━━━") + "\r\n";
  f += row("D:\\HZK16", 12, "16点阵简体字库全文件名");
  f += gb("─────────────────┼───┼─────────────────") + "\r\n";
  f += row("D:\\FONTS\\HZK", 14, "2.13或UCDOS点阵字库文件名首部共同部分(中间夹24T,24S,32K等)");
  // A user swaps rows by number, so the tail is given again with its head even though it equals
  // the one above.
  f += row15;
  f += gb("━━━━━━━━━━━━━━━━━┷━━━┷━━━━━━━━━━━━━━━━━") + "\r\n";
  // The byte 0x1A is the DOS end-of-file mark; nothing follows it, not even a line end.
  return f + "\x1a";
}

TEST_F(Installation, WritesTheConfigurationByteForByte) {
  // Y accepts the result of the search and X leaves the menu that follows. The long wait comes
  // first, so that the walk's own keyboard polling does not swallow the Y.
  qivo_test::TestMachine tm(installation_options(std::string(BEFORE_ANSWER) + "Y{wait 5}X"));
  lay_out(tm);
  ASSERT_EQ(tm.run_program("Q:\\QIVOFD.EXE"), 0) << tm.out();
  ASSERT_TRUE(tm.exists("QIVOFONT.CFG", 'Q'));
  EXPECT_EQ(qivo_test::ScreenText(tm.read_file("QIVOFONT.CFG", 'Q')),
            qivo_test::ScreenText(expected_config()));
  // No file may stay behind under this name once the configuration is in place.
  EXPECT_FALSE(tm.exists("QIVOFONT.$$$", 'Q'));
}

// The glyph of a character as the service draws it with the configuration
// in the program directory.
std::vector<uint8_t> glyph(qivo_test::TestMachine& tm, uint16_t code, uint16_t face, int size) {
  std::vector<uint8_t> bits;
  EXPECT_EQ(tm.run([&](pc::Process& p) {
    fontclient::FontClient c(p, 80, static_cast<uint16_t>(size + 3));
    EXPECT_TRUE(c.start());
    c.call(fontproto::REQ_INIT);
    EXPECT_EQ(c.block().get(field::STATUS), 0);
    c.request_glyph(code, face, static_cast<uint16_t>(size), static_cast<uint16_t>(size));
    bits.resize(static_cast<std::size_t>(80 * size));
    p.machine().memory().read(c.bitmap(), bits);
    c.call(fontproto::REQ_CLOSE);
    return 0;
  }),
            0);
  return bits;
}

// Two blank bitmaps would compare equal, so a comparison of glyphs proves something only together
// with this check.
bool any_ink(const std::vector<uint8_t>& bits) {
  for (uint8_t b : bits)
    if (b) return true;
  return false;
}

TEST_F(Installation, TheServiceDrawsSongAndKaiFromWhatWasFound) {
  constexpr uint16_t YONG = 0xD3C0;
  // Declared outside the blocks because each machine is gone at the end of its block, while the
  // glyphs of both are compared afterwards.
  std::vector<uint8_t> song, kai, shipped_song, shipped_kai;
  {
    qivo_test::TestMachine tm(installation_options(std::string(BEFORE_ANSWER) + "Y{wait 5}X"));
    lay_out(tm);
    ASSERT_EQ(tm.run_program("Q:\\QIVOFD.EXE"), 0) << tm.out();
    song = glyph(tm, YONG, 0, 24);
    kai = glyph(tm, YONG, 2, 24);
  }
  {
    // The same libraries, named by the shipped configuration in the
    // program directory.
    qivo_test::TestMachine tm;
    tm.add_programs([](pc::ProgramRegistry& r) { font::register_qivofont(r); });
    for (const char* n : {"QIVOFONT.DAT", "QIVOFONT.CFG", "HZK16", "HZK24S", "HZK24K"})
      tm.write_file(n, built(n), 'Q');
    shipped_song = glyph(tm, YONG, 0, 24);
    shipped_kai = glyph(tm, YONG, 2, 24);
  }
  // Ink rules out blank glyphs, and the difference rules out one typeface standing in for both.
  // Only then does equality with the shipped configuration show that the search named the right
  // libraries.
  EXPECT_TRUE(any_ink(song));
  EXPECT_TRUE(any_ink(kai));
  EXPECT_NE(song, kai);
  EXPECT_EQ(song, shipped_song);
  EXPECT_EQ(kai, shipped_kai);
}

TEST_F(Installation, WithoutTheServiceItSaysSoAndEndsWithOne) {
  qivo_test::TestMachine tm;
  // QIVOFONT is deliberately not registered, so starting the service has to fail.
  tm.add_programs([](pc::ProgramRegistry& r) { fontfind::register_qivofd(r); });
  tm.write_file("T.TXT", gb("永"));
  EXPECT_EQ(tm.run_program("Q:\\QIVOFD.EXE", " C:T.TXT 2"), 1);
  EXPECT_NE(tm.out().find(gb("读字库初始化失败!")), std::string::npos) << tm.out();
}

}  // namespace

namespace {

TEST_F(Installation, TestAfterTheSearchShowsTheBuiltInTextAndTheEndBox) {
  qivo_test::Options o =
      installation_options(std::string(BEFORE_ANSWER) + "Y{wait 5}T{wait 3000}q");
  o.screen_dumps = true;
  qivo_test::TestMachine tm(o);
  lay_out(tm);
  ASSERT_EQ(tm.run_program("Q:\\QIVOFD.EXE"), 0) << tm.out();
  int pngs = 0;
  // Text dumps are in the same list; ends_with() adds 1 for a picture and 0 for the rest.
  for (const std::string& f : tm.screen_dumps()) pngs += f.ends_with(".png");
  EXPECT_EQ(pngs, 4 + 3 + 17 + 8 + 7 + 5);
  EXPECT_TRUE(tm.exists("QIVOFONT.CFG", 'Q'));
  // The end box was up before the key, and the screen is given back.
  std::string last_text;
  for (const std::string& f : tm.screen_dumps())
    if (f.ends_with(".txt")) {
      std::ifstream in(f, std::ios::binary);
      std::string dump{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      // Stays empty if no dump shows the end box, which is what the check below tests.
      if (dump.find("字形演示完毕") != std::string::npos) last_text = dump;
    }
  EXPECT_FALSE(last_text.empty());
  // Mode 3 is the 80 by 25 colour text mode; the demonstration must have left graphics by the time
  // the program ends.
  EXPECT_EQ(tm.bios().video_mode(), 3);
}

}  // namespace
