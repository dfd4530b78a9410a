// QIVOPCL on LPT1: the bytes the port takes against QIVO.PCL, through
// printer faults at every waiting level, and the keys while it waits.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "pc/bios/keyboard.h"
#include "pc/machine/machine.h"
#include "pclprint/tests/qivopcl_fixture.h"

namespace qivopcl_test {
namespace {

std::string long_document() {
  std::string text;
  for (int i = 0; i < 120; ++i) text += "第" + std::to_string(i) + "行：中文与 English 混排\r\n";
  return doc(text);
}

std::string print_to_file(const std::string& document, const std::string& options) {
  Qivopcl q;
  EXPECT_EQ(q.print(document, "/F" + options), 0);
  return q.output_file();
}

struct PortRun {
  int code = -1;
  std::string port;
  std::string out;
};

PortRun print_to_port(const std::string& document, const std::string& options,
                      const std::string& status_script, const std::string& keys = "") {
  qivo_test::Options o;
  o.keys = keys;
  Qivopcl q(o);
  q.machine().set_variable("QIVO_LPT1", q.machine().host_dir() + "/LPT1.OUT");
  if (!status_script.empty()) q.machine().set_variable("QIVO_LPT1_STATUS", status_script);
  PortRun run;
  run.code = q.print(document, options);
  run.port = q.machine().printer_output();
  run.out = q.out();
  return run;
}

TEST(QivopclPort, PortGetsTheBytesOfTheFile) {
  const std::string document = long_document();
  const std::string file = print_to_file(document, "/NP");
  const PortRun run = print_to_port(document, "/NP", "");
  ASSERT_EQ(run.code, 0) << run.out;
  // The port starts with the NUL after the initialisation and one for the
  // wait before the prologue, and has one after the page eject (two pages).
  EXPECT_EQ(run.port.substr(0, 2), std::string(2, '\0'));
  EXPECT_EQ(std::count(run.port.begin(), run.port.end(), '\0'), 2 + 1);
  EXPECT_EQ(port_without_nuls(run.port), file_as_port_bytes(file));
  EXPECT_GT(run.port.size(), 5000u);
}

TEST(QivopclPort, PaperOutAtByte5000WaitsThenGoesOn) {
  const std::string document = long_document();
  const std::string file = print_to_file(document, "/NP/WP=3");
  const PortRun run = print_to_port(document, "/NP/WP=3", "paperout@5000x40");
  ASSERT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(port_without_nuls(run.port), file_as_port_bytes(file));
  EXPECT_NE(run.out.find("无纸"), std::string::npos);
  EXPECT_NE(run.out.find("有纸"), std::string::npos);
  EXPECT_NE(run.out.find("打印机没有准备好，现处于等待.... Q--退出 I--强行"), std::string::npos);
}

TEST(QivopclPort, FaultsAtEveryWaitingLevelLoseAndDoubleNothing) {
  const std::string document = long_document();
  const char* faults[] = {"busy@3000x25", "offline@3000x25", "paperout@3000x25", "error@3000x25",
                          "busy@10x3,offline@2000x5,paperout@4000x5,error@6000x5"};
  for (int level = 0; level <= 3; ++level) {
    const std::string options = "/NP/WP=" + std::to_string(level);
    const std::string expected = file_as_port_bytes(print_to_file(document, options));
    for (const char* fault : faults) {
      const PortRun run = print_to_port(document, options, fault);
      ASSERT_EQ(run.code, 0) << fault << " /WP=" << level;
      EXPECT_EQ(port_without_nuls(run.port), expected) << fault << " /WP=" << level;
      // Level 0 waits silently.
      const bool reported = run.out.find("打印机没有准备好") != std::string::npos ||
                            run.out.find("有I/O错误") != std::string::npos;
      if (level == 0) {
        EXPECT_FALSE(reported) << fault;
      }
    }
  }
}

TEST(QivopclPort, OfflineIsWaitedForFromLevelTwo) {
  const std::string document = doc("短\r\n");
  const PortRun level1 = print_to_port(document, "/NP/WP=1", "offline@20x10");
  EXPECT_EQ(level1.out.find("打印机没有准备好"), std::string::npos);
  EXPECT_NE(level1.out.find("脱机"), std::string::npos);
  const PortRun level2 = print_to_port(document, "/NP/WP=2", "offline@20x10");
  EXPECT_NE(level2.out.find("打印机没有准备好"), std::string::npos);
}

TEST(QivopclPort, KeysWhileWaiting) {
  const std::string document = long_document();
  // Q gives up: code 0, the output so far stays, no final reset.
  const PortRun quit = print_to_port(document, "/NP/WP=3", "paperout@3000x100000", "q");
  EXPECT_EQ(quit.code, 0);
  EXPECT_NE(quit.out.find("程序正常运行结束"), std::string::npos);
  EXPECT_EQ(quit.port.size(), 3000u);
  // I forces: a busy printer takes the data from then on, without messages.
  const std::string expected = file_as_port_bytes(print_to_file(document, "/NP/WP=3"));
  const PortRun force = print_to_port(document, "/NP/WP=3", "busy@3000x200", "{wait 3}ix");
  EXPECT_EQ(force.code, 0);
  EXPECT_EQ(port_without_nuls(force.port), expected);
}

TEST(QivopclPort, PausesBetweenPagesUnlessNp) {
  const std::string document = doc("甲^^\r\n乙\r\n");
  struct Case {
    const char* keys;
    const char* input;  // standard input, read when no key script is left
    bool second_page;
  };
  for (const Case& c : {Case{"{Esc}", "", false}, Case{"xc", "", true}, Case{"", "x\nc\n", true},
                        Case{"", "\x1b", false}, Case{"", "", true}}) {
    qivo_test::Options o;
    o.keys = c.keys;
    o.input = c.input;
    Qivopcl q(o);
    EXPECT_EQ(q.print(document, "/F"), 0) << c.keys;
    EXPECT_NE(q.out().find("第 1 页打印完毕!"), std::string::npos);
    EXPECT_NE(q.out().find("请选择:  Esc----中止打印并返回   C----继续打印下页...."),
              std::string::npos);
    const std::string file = q.output_file();
    EXPECT_EQ(file.find(doc("乙")) != std::string::npos, c.second_page) << c.keys;
    // Esc stops without the final reset; the file still ends properly.
    EXPECT_EQ(file.size() >= 5 && file.substr(file.size() - 5) ==
                                      "\x1b"
                                      "E\r\n\x1a",
              c.second_page);
  }
}

}  // namespace
}  // namespace qivopcl_test

namespace qivopcl_test {
namespace {

std::string sample(const char* name) {
  std::ifstream in(std::string(QIVOPCL_SAMPLES_DIR) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The port's bytes without the image: its move, raster rows and end, and
// the glyph pattern sent again after it.
std::string without_image(std::string port, const std::string& pattern, int& rows) {
  const size_t image = port.find("\x1b*v0T\x1b*t");
  if (image == std::string::npos) return port;
  const size_t start = port.rfind("\x1b*p", image);
  const size_t end = port.find("\x1b*rB", image) + 4;
  for (size_t i = port.find("\x1b*r1A", start); i < end; i = port.find("\x1b*r1A", i + 1)) ++rows;
  const size_t again = port.find(pattern, end);
  if (again != std::string::npos) port.erase(again, pattern.size());
  port.erase(start, end - start);
  return port;
}

TEST(QivopclSample, FileAndPortDifferOnlyWhereTheyShould) {
  // The solid glyph pattern sent again after the image: HP and LX forms.
  for (const auto& [options, solid] :
       {std::pair{"/NP/CP=4", "\x1b*v0T"}, std::pair{"/NP/CP=4/PRN=2", "\x1b(s-0S"}}) {
    Qivopcl q;
    q.machine().set_variable("QIVO_LPT1", q.machine().host_dir() + "/LPT1.OUT");
    q.machine().set_variable("QIVO_LPT1_STATUS", "paperout@5000x20");
    for (const char* name : {"PCLDEMO.TXT", "QIVOPCL.PAR", "LOGO.PCX"}) {
      q.machine().write_file(name, sample(name));
    }
    ASSERT_EQ(q.run(std::string("PCLDEMO.TXT/F") + options + " QIVOPCL.PAR"), 0) << q.out();
    const std::string file = q.output_file();
    const pcl_test::PclDocument d = pcl_test::interpret_pcl(printer_data(file));
    for (const std::string& e : d.errors) ADD_FAILURE() << e;
    ASSERT_EQ(d.pages.size(), 2u) << options;
    EXPECT_EQ(d.ejects, 1);
    EXPECT_NE(pcl_test::page_text(d.pages[0]).find("激光打印机样张"), std::string::npos);
    EXPECT_NE(pcl_test::page_text(d.pages[1]).find("第二页"), std::string::npos);

    ASSERT_EQ(q.run(std::string("PCLDEMO.TXT") + options + " QIVOPCL.PAR"), 0) << q.out();
    EXPECT_NE(q.out().find("无纸"), std::string::npos);
    const std::string& port = q.machine().printer_output();
    EXPECT_TRUE(pcl_test::parse_pcl(port).errors.empty());
    int rows = 0;
    const std::string rest = without_image(port, solid, rows);
    EXPECT_EQ(rows, 87) << options;
    EXPECT_EQ(port_without_nuls(rest), file_as_port_bytes(file)) << options;
  }
}

}  // namespace
}  // namespace qivopcl_test

namespace qivopcl_test {
namespace {

TEST(QivopclPort, KeysTypedAheadAreDiscardedAfterTheFirst) {
  // "x" and then "q" wait in the buffer when the printer runs out of paper:
  // x is looked at, q is emptied away with it, and the job goes on.
  const std::string document = long_document();
  Qivopcl q;
  q.machine().set_variable("QIVO_LPT1", q.machine().host_dir() + "/LPT1.OUT");
  q.machine().set_variable("QIVO_LPT1_STATUS", "paperout@3000x30");
  q.machine().write_file("DOC.TXT", document);
  const int code = q.machine().run([&](pc::Process& process) {
    pc::Keyboard& keyboard = process.machine().bios().keyboard();
    keyboard.push(0x2D78);  // x
    keyboard.push(0x1071);  // q
    return process.machine().exec("Q:\\QIVOPCL.EXE", " DOC.TXT/NP/WP=3 PAPER.PAR").exit_code;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(port_without_nuls(q.machine().printer_output()),
            file_as_port_bytes(print_to_file(document, "/NP/WP=3")));
}

}  // namespace
}  // namespace qivopcl_test
