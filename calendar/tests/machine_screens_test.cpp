// QIVOINFO's machine screens on a headless machine: the window rows after a
// key script, text and attributes, for machines put together by each test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "calendar/qivoinfo.h"
#include "pc/bios/cmos.h"
#include "pc/bios/processor.h"
#include "pc/dos/dos.h"
#include "pc/host/host_files.h"
#include "pc/machine/machine.h"
#include "tests/harness/harness.h"

namespace calendar {
namespace {

using qivo_test::gb;

constexpr int WINDOW_LEFT = 7;  // 1-based screen column of the interior
constexpr int WINDOW_TOP = 9;
// Counted in bytes of GB text, where a Chinese character takes two cells.
constexpr int WINDOW_WIDTH = 66;
constexpr std::string_view RETURN_PROMPT = "请 按 任 意 键 返 回";
constexpr std::string_view CONTINUE_PROMPT = "请 按 任 一 键 继 续";
constexpr std::string_view NEXT_DISK_PROMPT = "请 按 任 意 键 查 看 下 一 硬 盘";

// The width is measured after conversion to GB, because the UTF-8 form of a Chinese character is
// longer than its two cells. An odd rest puts the extra blank on the right. The text must fit into
// 66 bytes, as the subtraction is unsigned. The return prompt has 20 bytes and gets 23 blanks on
// each side.
std::string centered(std::string_view utf8) {
  const std::string text = gb(utf8);
  const std::size_t left = (WINDOW_WIDTH - text.size()) / 2;
  return std::string(left, ' ') + text + std::string(WINDOW_WIDTH - left - text.size(), ' ');
}

// Takes text already in GB, unlike centered. The column counts from 1, so column 5 means four
// blanks in front. The resize also cuts a text that is too long, as the window edge does.
std::string left(const std::string& gb_text, int column = 1) {
  std::string row = std::string(static_cast<std::size_t>(column - 1), ' ') + gb_text;
  row.resize(WINDOW_WIDTH, ' ');
  return row;
}

// A test calls boot, then changes the machine, then calls run, and reads the window last. Changes
// made before boot would go to a machine that boot replaces. One test may go through this several
// times, each time with a fresh machine and key script.
class MachineScreens : public ::testing::Test {
 protected:
  // The options come by value, so a test can pass the same set to several boots without finding an
  // earlier key script in it.
  void boot(const std::string& keys, qivo_test::Options options = {}) {
    options.keys = keys;
    tm_ = std::make_unique<qivo_test::TestMachine>(options);
    tm_->add_programs(register_qivoinfo);
  }
  // Runs QIVOINFO; the script ends while a screen waits for its key.
  void run() { ASSERT_EQ(tm_->run_program("QIVOINFO.EXE"), pc::KEYS_USED_UP_EXIT_CODE); }

  // Rows count from 1 to 13 inside the window, and the prompt stands in row 13.
  std::string row(int r) {
    return tm_->row_text(WINDOW_TOP + r - 2)
        .substr(static_cast<std::size_t>(WINDOW_LEFT - 1), WINDOW_WIDTH);
  }
  // The attributes come as two hex digits a cell, so offset and length are doubled: the window
  // starts at character 12 and takes 132.
  std::string attributes(int r) {
    return tm_->row_attributes(WINDOW_TOP + r - 2)
        .substr(static_cast<std::size_t>(2 * (WINDOW_LEFT - 1)), 2 * WINDOW_WIDTH);
  }
  static std::string all(std::string_view attr) {
    std::string out;
    for (int i = 0; i < WINDOW_WIDTH; ++i) out += attr;
    return out;
  }
  void expect_prompt(std::string_view prompt) {
    EXPECT_EQ(row(13), centered(prompt));
    EXPECT_EQ(attributes(13), all("1D"));
  }
  // Stops at row 12 because row 13 belongs to the prompt.
  void expect_blank_from(int first) {
    for (int r = first; r <= 12; ++r) EXPECT_EQ(row(r), std::string(WINDOW_WIDTH, ' ')) << r;
  }

  // Null until boot has run, and the helpers above use it without asking.
  std::unique_ptr<qivo_test::TestMachine> tm_;
};

// --- processor and other hardware ---

pc::ProcessorModel model(pc::CpuGeneration generation, pc::Coprocessor coprocessor) {
  // CPUID stays at its default here; the cases that need it set it on the returned model.
  pc::ProcessorModel m;
  m.generation = generation;
  m.coprocessor = coprocessor;
  return m;
}

struct ProcessorLineCase {
  const char* name;
  pc::ProcessorModel model;
  std::string_view line;
};

TEST_F(MachineScreens, ProcessorLineOfEachClass) {
  pc::ProcessorModel with_id = model(pc::CpuGeneration::i80486, pc::Coprocessor::i80387);
  with_id.has_cpuid = true;
  // The registers stand as EAX, EBX, ECX, EDX, and the vendor reads EBX, EDX, ECX: "Auth", "enti",
  // "cAMD". EAX of leaf 0 is the number shown as A0=, EAX of leaf 1 is A1= and EDX of leaf 1 is
  // D1=.
  with_id.cpuid[0] = {0x10, 0x68747541, 0x444D4163, 0x69746E65};  // "AuthenticAMD"
  with_id.cpuid[1] = {0x00A00F11, 0, 0, 0x178BFBFC};
  // The two models differ in the coprocessor alone. Their D1 words are equal, so the 有FPU or 无FPU
  // at the end of the line has to come from probing the coprocessor and not from the feature word.
  pc::ProcessorModel no_fpu_id = with_id;
  no_fpu_id.coprocessor = pc::Coprocessor::none;
  const ProcessorLineCase cases[] = {
      {"8086", model(pc::CpuGeneration::i8086, pc::Coprocessor::none), "8086/8088 CPU  无 FPU"},
      {"8086 + 8087", model(pc::CpuGeneration::i8086, pc::Coprocessor::i8087),
       "8086/8088 CPU  有 8087 FPU"},
      {"80286 + 80287", model(pc::CpuGeneration::i80286, pc::Coprocessor::i80287),
       "80286 CPU  有 80287 FPU"},
      {"80386 + 80287", model(pc::CpuGeneration::i80386, pc::Coprocessor::i80287),
       "80386 CPU  有 80287 FPU"},
      {"80386 + 80387", model(pc::CpuGeneration::i80386, pc::Coprocessor::i80387),
       "80386 CPU  有 80387 FPU"},
      {"80486 SX", model(pc::CpuGeneration::i80486, pc::Coprocessor::none), "80486 SX CPU  无 FPU"},
      // Our machine's speed index is that of a Pentium, above 400.
      {"80486 DX", model(pc::CpuGeneration::i80486, pc::Coprocessor::i80387),
       "Cyrix CPU 至少是 6x86有 FPU"},
      {"CPUID", with_id, "CPUID=AuthenticAMD A1=00A00F11 D1=178BFBFC A0=00000010 有FPU"},
      {"CPUID without FPU", no_fpu_id,
       "CPUID=AuthenticAMD A1=00A00F11 D1=178BFBFC A0=00000010 无FPU"},
  };
  for (const ProcessorLineCase& c : cases) {
    boot("5");
    // Set after boot and before run, so that the program finds this processor when it probes.
    tm_->bios().processor().set_model(c.model);
    run();
    EXPECT_EQ(row(1), centered("现测得本机中央处理器(CPU)及浮点数处理器(FPU)的型号如下")) << c.name;
    EXPECT_EQ(row(2), left(gb(c.line))) << c.name;
    EXPECT_EQ(attributes(2), all("1E")) << c.name;
  }
}

TEST_F(MachineScreens, HardwareScreenWholeWithCmosAndCdrom) {
  qivo_test::Options options;
  // No drive B is listed, which is why the CMOS row for it reads 不存在 further down.
  options.drives = {{'A', pc::DriveKind::removable}, {'E', pc::DriveKind::cdrom}};
  // The 2 MB appear twice, as 2048KB of extended and as 2048KB of expanded memory.
  options.variables["QIVO_XMS"] = "2M";
  boot("5", options);
  tm_->bios().processor().set_model(model(pc::CpuGeneration::i80386, pc::Coprocessor::none));
  run();
  EXPECT_EQ(row(2), left(gb("80386 CPU  无 FPU")));
  const std::string speed = row(3).substr(0, 30);
  // The measured index itself is left out of the comparison, since under the host clock it may
  // differ by a few points between runs. The text before it and the reference values after it are
  // fixed.
  EXPECT_EQ(speed.substr(0, 21), gb("工作在DOS 6.00下，速度为").substr(0, 21));
  EXPECT_NE(row(3).find(gb(" (相对P133=420,AMD466=171,386DX33=36)")), std::string::npos);
  EXPECT_EQ(row(4), left(gb("本机CMOS报告以下数据")));
  EXPECT_EQ(row(5), left(gb("软盘驱动器 A 的类型为 1.44MB")));
  EXPECT_EQ(row(6), left(gb("软盘驱动器 B 的类型为 不存在")));
  EXPECT_EQ(row(7), left(gb("常规内存(Conventional Memory)容量=640KB")));
  EXPECT_EQ(row(8), left(gb("扩充内存(Extended Memory)容量=2048KB")));
  EXPECT_EQ(row(9), left(gb("扩展内存(Expanded Memory)容量=2048KB")));
  EXPECT_EQ(row(10), left(gb("本机驱动着 1 个CD-ROM，分配的驱动器符号是 E:")));
  expect_blank_from(11);
  expect_prompt(RETURN_PROMPT);
}

TEST_F(MachineScreens, CmosDiskettesOfEveryType) {
  // Indexed by the CMOS type. Each name fills six bytes, hence the blank before the shorter ones,
  // and types 5 and 6 share a name.
  const std::string_view names[] = {"不存在", " 360KB", " 1.2MB", " 720KB",
                                    "1.44MB", "2.88MB", "2.88MB"};
  for (std::uint8_t type = 0; type < 7; ++type) {
    boot("5");
    // Drive A has the high half of the byte and drive B the low half: type 2 writes 0x24, which
    // reads as 1.2MB for A and 1.44MB for B.
    tm_->bios().cmos().write(0x10, static_cast<std::uint8_t>(type << 4 | 0x4));
    run();
    EXPECT_EQ(row(5), left(gb("软盘驱动器 A 的类型为 ") + gb(names[type])));
    EXPECT_EQ(row(6), left(gb("软盘驱动器 B 的类型为 1.44MB")));
  }
}

TEST_F(MachineScreens, WindowsDosBoxMarkerFromTheDiskBios) {
  boot("5");
  tm_->machine().dos().set_version(7, 10);
  run();
  // DOS 7.10 alone does not bring the W; the second half shows that the disk read decides.
  EXPECT_EQ(row(3).substr(0, 14), gb("工作在DOS 7.10"));

  // A virtual machine whose disk BIOS reads sector 0 as if it were there.
  boot("5");
  tm_->machine().dos().set_version(7, 10);
  tm_->machine().hook_interrupt(0x13, [](pc::Regs& r, const pc::InterruptChain&) {
    // Only the sector read is answered, with AH 0 and carry clear for success. Other disk
    // functions go on to the BIOS, so the rest of the program still finds its drives.
    if (r.ah() != 0x02) return pc::HookResult::pass_on;
    r.set_ah(0);
    r.carry = false;
    return pc::HookResult::handled;
  });
  run();
  EXPECT_EQ(row(3).substr(0, 15), gb("工作在WDOS 7.10"));
}

TEST_F(MachineScreens, ReturnsToTheMenuOnAnyKey) {
  // The x ends the hardware screen, and the script then runs out while the menu waits, so the menu
  // is what the window holds.
  boot("5x");
  run();
  EXPECT_EQ(row(3).substr(0, 13), "    1 -- " + gb("翻翻"));
}

// --- hard disks ---

TEST_F(MachineScreens, NoHardDisk) {
  qivo_test::Options options;
  // The letter C is taken, but by a removable drive: the kind of the drive counts, not its letter.
  options.drives = {{'C', pc::DriveKind::removable}};
  boot("2", options);
  run();
  EXPECT_EQ(row(1), centered("您的这台计算机中没装硬盘"));
  expect_blank_from(2);
  expect_prompt(RETURN_PROMPT);
}

// Builds the columns by padding the GB bytes: the cylinder label has 13 bytes and leaves 7 places
// up to byte 20, the head label has 7 and leaves 5 up to byte 12.
std::string geometry(unsigned cylinders, unsigned heads, unsigned sectors) {
  std::string text = gb("柱面(道)数目=") + std::to_string(cylinders);
  text.resize(20, ' ');
  std::string h = gb("磁头数=") + std::to_string(heads);
  h.resize(12, ' ');
  return text + h + gb("每道扇区数=") + std::to_string(sectors);
}

// The same rule as in the cluster size texts: 9999 stays in thousands, and 10000 becomes 10
// millions with the rest cut off.
std::string size_text(std::uint64_t thousands) {
  if (thousands <= 9999) return std::to_string(thousands) + gb("千");
  return std::to_string(thousands / 1000) + gb("兆");
}

TEST_F(MachineScreens, OneDiskWithIdentificationGeometryAndDrive) {
  boot("2");
  pc::HostSpace space;
  // The expected figures follow from the size of the host volume, so they are worked out here
  // instead of being fixed numbers.
  ASSERT_EQ(tm_->machine().files().space(tm_->host_dir('C'), space), pc::HOST_OK);
  run();
  const std::uint64_t sectors = space.total_bytes / 512;
  // One cylinder is 16 x 63 = 1008 sectors here and 255 x 63 = 16065 for the BIOS below. A volume
  // of 100 GB has 195312500 sectors, which would be 193762 and 12157 cylinders, so both counts
  // stop at their limits, 16383 and 1024. A tiny volume still gives 1.
  const auto ata_cylinders =
      static_cast<unsigned>(std::clamp<std::uint64_t>(sectors / 1008, 1, 16383));
  const auto bios_cylinders =
      static_cast<unsigned>(std::clamp<std::uint64_t>(sectors / (255 * 63), 1, 1024));
  // The model field holds 40 characters. A longer name keeps the end of the path: "QIVO C: ..."
  // takes 11 and leaves 29.
  std::string model = "QIVO C: " + tm_->host_dir('C');
  if (model.size() > 40)
    model = "QIVO C: ..." + tm_->host_dir('C').substr(tm_->host_dir('C').size() - 29);

  EXPECT_EQ(row(1), centered("您的这台计算机中装有 1 个硬盘"));
  EXPECT_EQ(row(2), left(gb(" 第 1 个硬盘的型号是:") + model));
  EXPECT_EQ(row(3).substr(0, 16), gb("硬盘系列号:QIVOC"));
  EXPECT_NE(row(3).find(gb("  版本号:QIVO 1.0")), std::string::npos);
  // One cylinder is taken off before the capacity is worked out: 16383 cylinders give 16382 x 1008
  // x 8 / 15625 = 8454.
  EXPECT_EQ(row(4),
            left(gb("纠错(ECC)字节数:4  缓冲区:128KB  容量:") +
                 std::to_string((ata_cylinders - 1ull) * 16 * 63 * 8 / 15625) + gb("兆字节")));
  EXPECT_EQ(row(5), left(gb("     物理参数: ") + geometry(ata_cylinders, 16, 63)));
  EXPECT_EQ(row(6), left(gb("     BIOS参数: ") + geometry(bios_cylinders, 255, 63)));
  EXPECT_EQ(row(7), left(gb(" 相关驱动器有: ")));
  // What DOS reports of the drive, in 32 KB clusters of 64 sectors.
  const pc::DiskFree f = tm_->machine().dos().disk_free(3).value;
  EXPECT_EQ(row(8).substr(0, 4), "  C:");
  // Clusters x 64 sectors x 512 bytes in thousands; 512/1000 is written as 64/125. 306 clusters
  // come to 10027 and would read 10兆.
  EXPECT_NE(
      row(8).find(gb(" 簇数=") + std::to_string(f.total_clusters) + gb("  每簇扇区数=64  容量=") +
                  size_text(f.total_clusters * 64ull * 64 / 125) + gb("字节")),
      std::string::npos);
  expect_blank_from(9);
  expect_prompt(RETURN_PROMPT);
}

TEST_F(MachineScreens, ADiskThatDoesNotIdentifyShowsItsBiosGeometryOnly) {
  boot("2");
  // Nothing answers on the primary channel.
  tm_->machine().add_port(
      0x1F0, 0x1F7, [](std::uint16_t) -> std::uint8_t { return 0xFF; },
      [](std::uint16_t, std::uint8_t) {});
  run();
  // Without an identification the rows for serial number, capacity and physical geometry are
  // missing too, so the BIOS geometry moves up from row 6 to row 3.
  EXPECT_EQ(row(2), left(gb(" 第 1 个硬盘资料如下:")));
  EXPECT_EQ(row(3).substr(0, 15), gb("     BIOS参数: "));
  // Checked up to the label, because the number after it depends on the host volume.
  EXPECT_EQ(row(3).substr(15, 13), gb("柱面(道)数目="));
  EXPECT_EQ(row(4), left(gb(" 相关驱动器有: ")));
  EXPECT_EQ(row(5).substr(0, 4), "  C:");
}

TEST_F(MachineScreens, AVanishedDriveDirectoryIsShownWithoutFigures) {
  boot("2");
  tm_->machine();
  // Removed between boot and run, so the drive is still known to the machine but has nothing
  // behind it.
  std::filesystem::remove_all(tm_->host_dir('C'));
  run();
  EXPECT_EQ(row(2), left(gb(" 第 1 个硬盘资料如下:")));
  // A geometry that the BIOS cannot give is shown as zeros; the row is not left out.
  EXPECT_EQ(row(3), left(gb("     BIOS参数: ") + geometry(0, 0, 0)));
  // The letter is still listed, with no cluster count or size after it.
  EXPECT_EQ(row(5), left("  C:"));
  expect_prompt(RETURN_PROMPT);
}

TEST_F(MachineScreens, TwoDisksOnePageEach) {
  qivo_test::Options options;
  // Only D is asked for, and C still comes up as the first disk.
  options.drives = {{'D', pc::DriveKind::fixed}};
  boot("2", options);
  run();
  EXPECT_EQ(row(1), centered("您的这台计算机中装有 2 个硬盘"));
  EXPECT_EQ(row(2).substr(0, 28), gb(" 第 1 个硬盘的型号是:QIVO C:"));
  expect_prompt(NEXT_DISK_PROMPT);

  // The first machine ran out of keys on page one, so page two needs a new machine whose script
  // has one key more.
  boot("2x", options);
  run();
  EXPECT_EQ(row(1), centered("您的这台计算机中装有 2 个硬盘"));
  EXPECT_EQ(row(2).substr(0, 28), gb(" 第 2 个硬盘的型号是:QIVO D:"));
  EXPECT_EQ(row(8).substr(0, 4), "  D:");
  expect_prompt(RETURN_PROMPT);
}

// --- BIOS texts ---

TEST_F(MachineScreens, BiosTextsOfOurRom) {
  boot("4");
  run();
  EXPECT_EQ(row(1), left(gb("您的这台计算机 简要信息如下")));
  // The first line of a BIOS text is indented by four, which is why it holds 62 characters and the
  // lines after it 66.
  EXPECT_EQ(row(2), left("QIVO PC BIOS 1.0 - the machine of the QIVO tools", 5));
  EXPECT_EQ(row(3), left(gb("显示卡简要信息如下")));
  EXPECT_EQ(row(4), left("QIVO PC VGA BIOS 1.0 - 640x480 16 colours, 80x25 text", 5));
  expect_blank_from(5);
  expect_prompt(RETURN_PROMPT);
}

// Writes 512 bytes in any case: zeros after the given text wipe out what the ROM held there, and a
// longer text is cut.
void fill_rom(pc::Machine& m, std::uint16_t segment, const std::string& bytes) {
  for (std::size_t i = 0; i < 512; ++i)
    m.memory().poke8(pc::FarPtr{segment, static_cast<std::uint16_t>(i)},
                     i < bytes.size() ? static_cast<std::uint8_t>(bytes[i]) : 0);
}

TEST_F(MachineScreens, RomWithoutAnyLongRunShowsAnEmptyLine) {
  boot("4");
  // The length is given because the bytes are meant as they stand, and the literal is split so
  // that the letters a to f are not read as part of a hex escape. The runs of 3 and 4 letters are
  // both too short to be shown.
  fill_rom(tm_->machine(), 0xFE00,
           std::string("\x01"
                       "abc\x01"
                       "defg\xFF",
                       10));
  run();
  EXPECT_EQ(row(2), std::string(WINDOW_WIDTH, ' '));
  // The empty text still takes row 2, so the video heading keeps its place.
  EXPECT_EQ(row(3), left(gb("显示卡简要信息如下")));
}

TEST_F(MachineScreens, LongRomTextsContinueOnAClearedWindow) {
  std::string text;
  // 40 pieces of 9 characters make 360, more than the 326 that five lines can hold, and with the
  // leading \x01 they still fit into the 512 bytes of fill_rom.
  for (int i = 0; i < 40; ++i) text += "ROMTEXT" + std::to_string(i % 10) + " ";
  boot("4", {});
  fill_rom(tm_->machine(), 0xFE00, "\x01" + text);
  fill_rom(tm_->machine(), 0xC000, "\x01" + text);
  run();
  // 1 + 5 + 1 + 4 rows fill the page; the fifth video line goes on.
  EXPECT_EQ(row(2), left(text.substr(0, 62), 5));
  EXPECT_EQ(row(3), left(text.substr(62, 66)));
  EXPECT_EQ(row(7), left(gb("显示卡简要信息如下")));
  // The fourth video line starts at 62 + 2 x 66 = 194. The fifth, from 260 on, is the one that
  // moves to the next page.
  EXPECT_EQ(row(11), left(text.substr(62 + 66 * 2, 66)));
  expect_prompt(CONTINUE_PROMPT);

  boot("4x", {});
  // The texts have to be written again, since boot has put a new machine in place of the filled
  // one.
  fill_rom(tm_->machine(), 0xFE00, "\x01" + text);
  fill_rom(tm_->machine(), 0xC000, "\x01" + text);
  run();
  EXPECT_EQ(row(1), left(text.substr(62 + 66 * 3, 66)));
  expect_blank_from(2);
  expect_prompt(RETURN_PROMPT);
}

// --- network ---

// A NetWare shell and IPX of our own for the tests: multiplex 7A00h, and the
// shell functions DCh, EEh, EFh behind interrupt 21h; its tables lie in a
// free upper memory segment.
class NetWareStandIn {
 public:
  static constexpr std::uint16_t TABLES = 0xD000;
  // Offsets in the table segment: one byte for each drive letter, 32 bytes for each connection and
  // 48 for each name. The 0x100 bytes between CONNECTIONS and NAMES hold eight entries, so slots
  // must stay below 8.
  static constexpr std::uint16_t DRIVES = 0x0000, CONNECTIONS = 0x0100, NAMES = 0x0200;

  NetWareStandIn(pc::Machine& m, std::uint8_t connection) : m_(m) {
    m.hook_interrupt(0x2F, [](pc::Regs& r, const pc::InterruptChain&) {
      // AL = FFh answers the installation check; other multiplex calls go on along the chain.
      if (r.ax != 0x7A00) return pc::HookResult::pass_on;
      r.set_al(0xFF);
      return pc::HookResult::handled;
    });
    const pc::FarPtr shell = m.add_routine([this, connection](pc::Regs& r) {
      switch (r.ah()) {
        case 0xDC:
          r.set_al(connection);
          break;
        case 0xEE:
          // The address of the station, highest word in CX. The screen shows the eight digits of
          // BX and AX, 1B2C3D4E.
          r.cx = 0x0000;
          r.bx = 0x1B2C;
          r.ax = 0x3D4E;
          break;
        case 0xEF:
          r.es = TABLES;
          // ES:SI points to the table that AL asks for: 2 for the drives, 3 for the connections,
          // anything else here for the names.
          r.si = r.al() == 2 ? DRIVES : r.al() == 3 ? CONNECTIONS : NAMES;
          break;
        default:
          break;
      }
    });
    m.set_vector(0x21, shell);
  }
  // Fills one slot in the three tables. In the connection entry byte 0 marks it as used, bytes 2
  // to 5 hold the network number with the highest byte first (0x0000ABCD as 00 AB CD after a
  // leading 00), and bytes 6 to 11 the node address 01 to 06.
  void add_server(int slot, const std::string& name, std::uint32_t network, char drive) {
    const pc::FarPtr entry{TABLES, static_cast<std::uint16_t>(CONNECTIONS + 32 * slot)};
    m_.memory().poke8(entry, 0xFF);
    for (int i = 0; i < 4; ++i)
      m_.memory().poke8(entry + 2 + i, static_cast<std::uint8_t>(network >> (24 - 8 * i)));
    for (int i = 0; i < 6; ++i) m_.memory().poke8(entry + 6 + i, static_cast<std::uint8_t>(i + 1));
    m_.memory().write_string(pc::FarPtr{TABLES, static_cast<std::uint16_t>(NAMES + 48 * slot)},
                             name);
    // The drive table holds the slot number plus one, which leaves 0 for a drive without a server.
    // Drive F with slot 0 gets a 1 at offset 5.
    m_.memory().poke8(pc::FarPtr{TABLES, static_cast<std::uint16_t>(DRIVES + drive - 'A')},
                      static_cast<std::uint8_t>(slot + 1));
  }

 private:
  // Refers to the machine of the last boot, so an object of this class must not be used once boot
  // has made another.
  pc::Machine& m_;
};

TEST_F(MachineScreens, NoIpxByDefault) {
  boot("3");
  run();
  EXPECT_EQ(row(1), left(gb("您 尚 未 装 入 IPX/SPX 网 络 协 议")));
  EXPECT_EQ(row(2), left(gb("本程序亦未能从本机中发现网卡")));
  expect_blank_from(3);
  expect_prompt(RETURN_PROMPT);
}

// A port that reads back the byte last written to it, which is what the program takes for a
// network adapter. The byte is shared by both handlers and has to outlive this function, hence the
// shared_ptr.
void add_adapter(pc::Machine& m, std::uint16_t base) {
  auto command = std::make_shared<std::uint8_t>(0);
  m.add_port(
      base, base, [command](std::uint16_t) { return *command; },
      [command](std::uint16_t, std::uint8_t v) { *command = v; });
}

TEST_F(MachineScreens, AnAdapterWithoutIpx) {
  boot("3");
  add_adapter(tm_->machine(), 0x340);
  run();
  EXPECT_EQ(row(1), left(gb("您 尚 未 装 入 IPX/SPX 网 络 协 议")));
  EXPECT_EQ(row(2), left(gb("但本机似乎安装了一个网卡")));
  // The port number is printed in hex without any mark: 0x340 appears as 340.
  EXPECT_EQ(row(3), left(gb("    I/O端口=340")));
}

TEST_F(MachineScreens, IpxWithoutAConnection) {
  boot("3");
  NetWareStandIn netware(tm_->machine(), 0);
  run();
  EXPECT_EQ(row(1), left(gb("您尚未起动Netware，但您似乎已起动网络协议")));
  expect_blank_from(2);

  boot("3");
  // Connection number 251 is treated like 0, as no connection, although the shell answers.
  NetWareStandIn with_adapter(tm_->machine(), 251);
  add_adapter(tm_->machine(), 0x300);
  run();
  EXPECT_EQ(row(1), left(gb("您尚未起动Netware，但您似乎已起动网络协议")));
  EXPECT_EQ(row(2), left(gb("且本机似乎安装了一个网卡")));
  EXPECT_EQ(row(3), left(gb("    I/O端口=300")));
}

TEST_F(MachineScreens, AConnectionWithItsServerAndDrive) {
  qivo_test::Options options;
  // Drive F has to exist twice: here as a network drive of the machine, and in the shell's table
  // as belonging to the server.
  options.drives = {{'F', pc::DriveKind::network}};
  boot("3", options);
  NetWareStandIn netware(tm_->machine(), 5);
  netware.add_server(0, "QIVOSRV", 0x0000ABCD, 'F');
  run();
  EXPECT_EQ(row(1), left(gb("本机所装入的网卡的地址为: 1B2C3D4E")));
  EXPECT_EQ(row(2), left(gb("找到了 1 个文件服务器与本机相连")));
  EXPECT_EQ(row(3), left(gb("服务器 QIVOSRV 资料如下")));
  EXPECT_EQ(row(4), left(gb("    网间地址=0000ABCD")));
  EXPECT_EQ(row(5), left(gb("    网卡地址=010203040506")));
  EXPECT_EQ(row(6), left(gb("    相关的驱动器有: F: ")));
  EXPECT_EQ(row(7), left("    F:\\"));
  // The row goes on after the letter; only its start is compared.
  EXPECT_EQ(row(8).substr(0, 4), "  F:");
  expect_prompt(RETURN_PROMPT);
}

}  // namespace
}  // namespace calendar
