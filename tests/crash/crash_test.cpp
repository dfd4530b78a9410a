// Every program that writes a user's file, stopped dead (as a kill stops
// it) at each call of one run that changes the file system: after every stop
// the user's files are the old ones or the new ones, whole, and the next run
// of the same program ends as an undisturbed run ends (tests/harness/crash.h).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "charmaker/made_file.h"
#include "dirmove/dirmove.h"
#include "font/qivofont.h"
#include "fontfind/font_config_writer.h"
#include "formats/dbf.h"
#include "formats/dbt.h"
#include "foxpatch/qivofox.h"
#include "glyphview/glyphview.h"
#include "gridpaper/qivogz.h"
#include "memotools/memotools.h"
#include "namelist/namelist.h"
#include "pc/machine/charset.h"
#include "pclprint/qivopcl.h"
#include "pcxmono/pcxmono.h"
#include "tabledbf/tbldbf.h"
#include "tests/harness/crash.h"
#include "toolbox/qivolt.h"

namespace {

using qivo_test::CrashCase;
using qivo_test::gb;
using qivo_test::TestMachine;

std::string gb_lines(const std::vector<std::string>& utf8_lines) {
  std::string text;
  for (const std::string& line : utf8_lines) text += gb(line) + "\r\n";
  return text;
}

// ---------------------------------------------------------------------------
// TBLDBF

// The program drive as the build makes it (the service, its configuration,
// the libraries), linked rather than copied.
void link_built_program_drive(TestMachine& tm) {
  for (const auto& entry :
       std::filesystem::directory_iterator(std::string(QIVO_BINARY_DIR) + "/dos")) {
    const std::filesystem::path link =
        std::filesystem::path(tm.host_dir('Q')) / entry.path().filename();
    if (!entry.is_regular_file() || std::filesystem::exists(link)) continue;
    std::error_code linked;
    std::filesystem::create_hard_link(entry.path(), link, linked);
    if (linked) std::filesystem::copy_file(entry.path(), link);
  }
}

std::string people_text() {
  return gb_lines({"人员表", "┌────┬──┐", "│姓名    │年龄│", "├────┼──┤", "│张三    │20  │",
                   "│李四    │31  │", "│王五    │7   │", "└────┴──┘"});
}

CrashCase tbldbf_case(const std::string& choice) {
  CrashCase c;
  c.prepare = [](TestMachine& tm) {
    tm.add_programs(tbldbf::register_tbldbf);
    tm.write_file("T.TXT", people_text());
    EXPECT_EQ(tm.run_program("TBLDBF.EXE", " T.TXT OUT"), 0) << "the database to refresh";
    tm.write_file("OUT.BAK", "an old backup");
    tm.clear_output();
  };
  c.run = [choice](TestMachine& tm) { return tm.run_program("TBLDBF.EXE", " T.TXT OUT" + choice); };
  c.files = {"OUT.DBF", "OUT.BAK"};
  // Appending again appends again.
  c.rerun_gives_new = choice != "/A";
  return c;
}

// ---------------------------------------------------------------------------
// The memo tools

// A table of a name and one memo field; record i has memo texts[i].
formats::MemoFiles memo_table(const std::vector<std::string>& texts) {
  const std::vector<formats::DbfField> fields = {{"NAME", 'C', 8, 0}, {"NOTE", 'M', 10, 0}};
  std::vector<formats::MemoRecord> records;
  for (size_t i = 0; i < texts.size(); ++i) {
    records.push_back({{"R" + std::to_string(i + 1), texts[i]}});
  }
  return formats::encode_memo_files(fields, records);
}

// The memos of such a table as a reader sees them, one line each.
std::string memos_of(const std::string& dbf, const std::string& dbt) {
  constexpr size_t HEADER = 97, RECORD = 19, POINTER = 9;
  if (dbf.size() < 8) return "no table";
  const uint32_t count = static_cast<uint8_t>(dbf[4]) | static_cast<uint8_t>(dbf[5]) << 8;
  std::string memos;
  for (uint32_t r = 0; r < count; ++r) {
    const size_t at = HEADER + r * RECORD + POINTER;
    if (at + formats::MEMO_POINTER_WIDTH > dbf.size()) return memos + "cut";
    const uint32_t block =
        formats::parse_memo_pointer(std::string_view(dbf).substr(at, formats::MEMO_POINTER_WIDTH));
    std::string text;
    if (block != 0 && static_cast<size_t>(block) * formats::MEMO_BLOCK < dbt.size()) {
      text = dbt.substr(static_cast<size_t>(block) * formats::MEMO_BLOCK);
      text = text.substr(0, text.find('\x1A'));
    }
    memos += std::to_string(r + 1) + ": " + text + "\n";
  }
  return memos;
}

void add_memo_tools(TestMachine& tm) {
  tm.add_programs(memotools::register_memoin);
  tm.add_programs(memotools::register_memoout);
  tm.add_programs(memotools::register_memopack);
}

// Three records, the second replaced twice (dead blocks to pack away).
void prepare_memo_table(TestMachine& tm) {
  add_memo_tools(tm);
  const formats::MemoFiles table = memo_table({"first", std::string(700, 'b'), "third"});
  tm.write_file("T.DBF", table.dbf);
  tm.write_file("T.DBT", table.dbt);
  for (size_t length : {1100u, 1600u}) {
    tm.write_file("A.TXT", std::string(length, 'B'));
    EXPECT_EQ(tm.run_program("MEMOIN.EXE", " T/2 A.TXT"), 0) << tm.out();
  }
  tm.write_file("A.TXT", std::string(1200, 'N'));
  tm.clear_output();
}

// What every memo tool reads, after it has settled what a stopped pack left.
std::string settled_memos(TestMachine& tm) {
  tm.reboot();
  EXPECT_EQ(tm.run_program("MEMOOUT.EXE", " T"), 8) << tm.out();
  return memos_of(tm.read_file("T.DBF"), tm.read_file("T.DBT"));
}

CrashCase memoin_case() {
  CrashCase c;
  c.prepare = prepare_memo_table;
  c.run = [](TestMachine& tm) { return tm.run_program("MEMOIN.EXE", " T/3 A.TXT"); };
  // The memo file is changed in place: what must be old or new is what a
  // reader of the table finds.
  c.state = [](TestMachine& tm) { return settled_memos(tm); };
  return c;
}

CrashCase memopack_case(const std::string& tail) {
  CrashCase c;
  c.prepare = prepare_memo_table;
  c.run = [tail](TestMachine& tm) { return tm.run_program("MEMOPACK.EXE", " " + tail); };
  c.files = {"T.DBF", "T.DBT", "T.TBK"};
  c.state = [](TestMachine& tm) { return settled_memos(tm); };
  // Packing again backs up the packed memo file.
  c.remade_by_rerun = {"T.TBK"};
  return c;
}

// ---------------------------------------------------------------------------
// QIVOLT

CrashCase qivolt_case(const std::string& tail, std::function<void(TestMachine&)> files,
                      std::vector<std::string> watched) {
  CrashCase c;
  c.prepare = [files](TestMachine& tm) {
    tm.add_programs(toolbox::register_qivolt);
    files(tm);
  };
  c.run = [tail](TestMachine& tm) { return tm.run_program("QIVOLT.EXE", " " + tail); };
  c.files = std::move(watched);
  return c;
}

std::string small_table() {
  return gb_lines({"表前", "┌──┬──┐", "│数  │12  │", "├──┼──┤", "│量  │3.5 │", "└──┴──┘", "表后"});
}

// A one-plane PCX of 1 bit a pixel, 16 pixels wide and 20 rows high.
std::string mono_pcx() {
  std::string pcx(128, '\0');
  pcx[0] = 10;
  pcx[1] = 5;
  pcx[2] = 1;
  pcx[3] = 1;
  pcx[8] = 15;
  pcx[10] = 19;
  pcx[65] = 1;
  pcx[66] = 2;
  for (int y = 0; y < 20; ++y) pcx += std::string{static_cast<char>(y), 0x3F};
  return pcx;
}

// ---------------------------------------------------------------------------
// The other writers

// A 16-colour PCX of 8 x 2 pixels.
std::string sixteen_colour_pcx() {
  std::string pcx(128, '\0');
  pcx[0] = 10;
  pcx[1] = 5;
  pcx[2] = 1;
  pcx[3] = 1;
  pcx[8] = 7;
  pcx[10] = 1;
  pcx[65] = 4;
  pcx[66] = 1;
  for (int y = 0; y < 2; ++y) pcx += std::string{0x35, 0x0F, 0x33, 0x01};
  return pcx;
}

// FoxBASE+ files of the known length with their name tables.
std::string fox_file(size_t length, size_t offset, const std::string& table) {
  std::string bytes(length, '\0');
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>('A' + i % 23);
  bytes.replace(offset, table.size(), table);
  return bytes;
}

std::string pcl_parameters() {
  std::string line(76, ' ');
  line.replace(2, 2, "#2");
  line.replace(6, 1, "1");
  line.replace(24, 7, "\x1b&l26A");
  const int values[] = {297, 210, 20, 20, 20, 20};
  for (int k = 0; k < 6; ++k) {
    const std::string v = std::to_string(values[k]);
    line.replace(static_cast<size_t>(40 + 6 * k), v.size(), v);
  }
  while (line.back() == ' ') line.pop_back();
  return "; paper\r\n" + line + "\r\n\x1a";
}

const std::string D7FE = "\xD7\xFE";

// One writer of the crash test: its name (as the test's) and its case.
struct Writer {
  std::string name;
  CrashCase crash;
};
void PrintTo(const Writer& writer, std::ostream* out) {
  *out << writer.name;
}

std::vector<Writer> all_cases() {
  std::vector<Writer> cases;
  cases.push_back({"TBLDBF_R", tbldbf_case("/R")});
  cases.push_back({"TBLDBF_D", tbldbf_case("/D")});
  cases.push_back({"TBLDBF_A", tbldbf_case("/A")});
  cases.push_back({"MEMOIN", memoin_case()});
  {
    CrashCase c;
    c.prepare = [](TestMachine& tm) {
      prepare_memo_table(tm);
      tm.write_file("OUT.TXT", "an old output");
      tm.write_file("OUT.BAK", "an old backup");
    };
    c.run = [](TestMachine& tm) { return tm.run_program("MEMOOUT.EXE", " T/2 OUT.TXT"); };
    c.files = {"OUT.TXT", "OUT.BAK"};
    // Copying out again keeps the copy of the first run as the backup.
    c.remade_by_rerun = {"OUT.BAK"};
    cases.push_back({"MEMOOUT", c});
  }
  cases.push_back({"MEMOPACK", memopack_case("T")});
  cases.push_back({"MEMOPACK_TBK", memopack_case("T TBK")});

  const auto with_table = [](TestMachine& tm) {
    tm.write_file("IN.TXT", small_table());
    tm.write_file("OUT.TXT", "old output");
  };
  cases.push_back(
      {"QIVOLT_1",
       qivolt_case(
           "1 A", [](TestMachine& tm) { tm.write_file("QIVO60.DAT", std::string(4000, 'q'), 'Q'); },
           {"Q:QIVO60.DAT"})});
  cases.push_back({"QIVOLT_2", qivolt_case("2 3 2 IN.TXT OUT.TXT Y", with_table, {"OUT.TXT"})});
  {
    CrashCase c = qivolt_case("3 IN.TXT",
                              [](TestMachine& tm) {
                                tm.write_file("IN.TXT", small_table());
                                tm.write_file("P1.TXT", "an old piece");
                              },
                              {"P1.TXT"});
    c.options.keys = "P1.TXT{Enter}Y";
    cases.push_back({"QIVOLT_3", c});
  }
  cases.push_back(
      {"QIVOLT_4", qivolt_case("4 IN.TXT OUT.TXT Y 12 ^(42)", with_table, {"OUT.TXT"})});
  cases.push_back({"QIVOLT_5", qivolt_case("5 IN.TXT OUT.TXT Y", with_table, {"OUT.TXT"})});
  cases.push_back({"QIVOLT_6", qivolt_case("6 OUT.TXT IN.TXT IN2.TXT",
                                           [](TestMachine& tm) {
                                             tm.write_file("IN.TXT", small_table());
                                             tm.write_file("IN2.TXT", small_table());
                                             tm.write_file("OUT.TXT", "old output");
                                           },
                                           {"OUT.TXT"})});
  cases.push_back({"QIVOLT_7", qivolt_case("7 IN.TXT OUT.TXT Y 1", with_table, {"OUT.TXT"})});
  cases.push_back(
      {"QIVOLT_8",
       qivolt_case("8 PIC R", [](TestMachine& tm) { tm.write_file("PIC.PCX", mono_pcx()); },
                   {"PIC.PCX"})});

  {
    CrashCase c;
    c.prepare = [](TestMachine& tm) {
      tm.write_file("QIVOZZ.HZK",
                    D7FE + ":" + gb("口") + "U40\r\n" + D7FE + ":" + gb("林人") + "\r\n\x1A");
      tm.write_file("QIVOZZ.BAK", "an old backup");
    };
    c.run = [](TestMachine& tm) {
      return tm.run([](pc::Process& p) {
        auto file = charmaker::MadeFile::open(p.machine().dos(), "C:\\QIVOZZ.HZK");
        return file ? -file->save(2, "\xD7\xFA:" + gb("木") + "X3") : 1;
      });
    };
    c.files = {"QIVOZZ.HZK", "QIVOZZ.BAK"};
    cases.push_back({"QIVOZZ_save", c});
  }
  {
    CrashCase c;
    c.prepare = [](TestMachine& tm) {
      tm.write_file("QIVOFONT.CFG", "the old configuration", 'Q');
    };
    c.run = [](TestMachine& tm) {
      return tm.run([](pc::Process& p) {
        return -fontfind::replace_file(p.machine().dos(), "Q:\\QIVOFONT.CFG",
                                       std::string(40000, 'c') + "\x1A");
      });
    };
    c.files = {"Q:QIVOFONT.CFG"};
    cases.push_back({"QIVOFD_cfg", c});
  }
  {
    CrashCase c;
    c.options.keys = "2";
    c.prepare = [](TestMachine& tm) {
      tm.add_programs(foxpatch::register_qivofox);
      tm.write_file("FOX/FOXPLUS.EXE",
                    fox_file(249872, 226504,
                             std::string("FOXHELP.EXE\0DBASE.EXE\0\0EDIT.EXE\0\0\0\0\0\0MODI.EXE\0"
                                         "WS.EXE\0\0\0\0\0\0\0\0\0\0\x01",
                                         61)));
      tm.write_file(
          "FOX/FOXPLUS.RSC",
          fox_file(12000, 9301,
                   std::string("FOXHELP\0DBASE\0\0EDIT\0\0\0\0\0\0MODI\0WS\0\0\0\0\0\0\0\0"
                               "\0\0\x01",
                               41)));
    };
    c.run = [](TestMachine& tm) { return tm.run_program("QIVOFOX.EXE", " QIVO C:\\FOX"); };
    c.files = {"FOX/FOXPLUS.EXE", "FOX/FOXPLUS.RSC"};
    cases.push_back({"QIVOFOX", c});
  }
  {
    CrashCase c;
    c.prepare = [](TestMachine& tm) {
      tm.add_programs(dirmove::register_dirmove);
      tm.write_file("SRC/NEW.TXT", std::string(3000, 'n'));
      tm.write_file("SRC/SAME.TXT", "same");
      tm.write_file("SRC/DIFF.TXT", "source side");
      tm.write_file("DST/SAME.TXT", "same");
      tm.write_file("DST/DIFF.TXT", "target side");
    };
    c.run = [](TestMachine& tm) { return tm.run_program("DIRMOVE.EXE", " SRC DST"); };
    c.files = {"SRC/NEW.TXT", "SRC/SAME.TXT", "SRC/DIFF.TXT",
               "DST/NEW.TXT", "DST/SAME.TXT", "DST/DIFF.TXT"};
    cases.push_back({"DIRMOVE", c});
  }
  {
    CrashCase c;
    c.prepare = [](TestMachine& tm) {
      tm.add_programs(pcxmono::register_pcxmono);
      tm.write_file("PCXMONO.PAD", "colour 0\r\n#.#.\r\n.#.#\r\n#.#.\r\n.#.#\r\n", 'Q');
      tm.write_file("PIC.PCX", sixteen_colour_pcx());
      tm.write_file("OUT.PCX", "the old target");
    };
    c.run = [](TestMachine& tm) { return tm.run_program("PCXMONO.EXE", " PIC OUT"); };
    c.files = {"OUT.PCX", "PIC.PCX"};
    cases.push_back({"PCXMONO", c});
  }
  {
    CrashCase c;
    c.prepare = [](TestMachine& tm) {
      tm.add_programs(gridpaper::register_qivogz);
      tm.write_file("A.TXT", gb_lines({"一行文字", "又一行"}));
      tm.write_file("QIVOGZ.TMP", "the old sheet");
      tm.write_file("A.GZX", "the old sample");
    };
    c.run = [](TestMachine& tm) { return tm.run_program("QIVOGZ.EXE", " A.TXT"); };
    c.files = {"QIVOGZ.TMP", "A.GZX"};
    cases.push_back({"QIVOGZ", c});
  }
  {
    CrashCase c;
    c.prepare = [](TestMachine& tm) {
      tm.add_programs(qivopcl::register_qivopcl);
      tm.write_file("PAPER.PAR", pcl_parameters());
      tm.write_file("DOC.TXT", gb_lines({"文字", "又一行文字"}));
      tm.write_file("QIVO.PCL", "the old job");
    };
    c.run = [](TestMachine& tm) {
      return tm.run_program("QIVOPCL.EXE", " DOC.TXT/F/NP PAPER.PAR");
    };
    c.files = {"QIVO.PCL"};
    cases.push_back({"QIVOPCL_F", c});
  }
  {
    CrashCase c;
    c.prepare = [](TestMachine& tm) {
      tm.add_programs(qivopcl::register_qivopcl);
      tm.add_programs([](pc::ProgramRegistry& r) { font::register_qivofont(r); });
      link_built_program_drive(tm);
      tm.write_file("PAPER.PAR", pcl_parameters());
      tm.write_file("DOC.TXT", gb_lines({"文字", "又一行文字"}));
      tm.write_file("QIVO.PDF", "the old document");
    };
    c.run = [](TestMachine& tm) {
      return tm.run_program("QIVOPCL.EXE", " DOC.TXT/PDF/NP PAPER.PAR");
    };
    c.files = {"QIVO.PDF"};
    cases.push_back({"QIVOPCL_PDF", c});
  }
  {
    CrashCase c;
    c.prepare = [](TestMachine& tm) {
      tm.add_programs(glyphview::register_glyphview);
      tm.add_programs([](pc::ProgramRegistry& r) { font::register_qivofont(r); });
      link_built_program_drive(tm);
      tm.write_file("A.TXT", gb_lines({"永字"}));
      tm.write_file("A.PNG", "the old picture");
    };
    c.run = [](TestMachine& tm) { return tm.run_program("GLYPHVW.EXE", " A.TXT A.PNG"); };
    c.files = {"A.PNG"};
    cases.push_back({"GLYPHVW", c});
  }
  {
    CrashCase c;
    c.prepare = [](TestMachine& tm) {
      tm.add_programs(namelist::register_namelist);
      tm.write_file("WORK/A.TXT", "a");
      tm.write_file("WORK/SUB/B.TXT", "b");
      tm.write_file("EACHDO.NAM", "OLD.TXT\r\n\x1A", 'Q');
    };
    c.run = [](TestMachine& tm) { return tm.run_program("DIRLIST.EXE", " C:\\WORK\\*.TXT /SF"); };
    c.files = {"Q:EACHDO.NAM"};
    cases.push_back({"DIRLIST", c});
  }
  return cases;
}

class CrashTest : public ::testing::TestWithParam<Writer> {};

TEST_P(CrashTest, EveryStopLeavesOldOrNewFilesAndTheNextRunSucceeds) {
  const int stop_points = qivo_test::run_crash_case(GetParam().crash);
  std::cout << GetParam().name << ": " << stop_points << " stop points\n";
  RecordProperty("stop_points", stop_points);
  EXPECT_GT(stop_points, 0);
}

std::string case_name(const ::testing::TestParamInfo<Writer>& param) {
  return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Writers, CrashTest, ::testing::ValuesIn(all_cases()), case_name);

}  // namespace
