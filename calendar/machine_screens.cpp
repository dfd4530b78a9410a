#include "calendar/machine_screens.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/info_screen.h"
#include "calendar/machine_probe.h"
#include "common/console.h"
#include "pc/bios/bios.h"
#include "pc/bios/cmos.h"
#include "pc/dos/dos.h"
#include "pc/machine/charset.h"
#include "pc/machine/interrupts.h"
#include "pc/machine/machine.h"

namespace calendar {
namespace {

constexpr std::uint8_t LIGHT_MAGENTA_ON_BLUE = 0x1D;
// Text takes rows 1 to 11; a twelfth line first brings up the continue prompt and then starts a
// cleared window at row 1.
constexpr int LAST_TEXT_ROW = 11;
constexpr int PROMPT_ROW = WINDOW_ROWS;

constexpr std::string_view RETURN_PROMPT = "请 按 任 意 键 返 回";
constexpr std::string_view CONTINUE_PROMPT = "请 按 任 一 键 继 续";
constexpr std::string_view NEXT_DISK_PROMPT = "请 按 任 意 键 查 看 下 一 硬 盘";

constexpr int MAX_HARD_DISKS = 4;
constexpr std::uint16_t HARD_DISK_COUNT = 0x75;

constexpr pc::FarPtr SYSTEM_ROM_TEXT{0xFE00, 0x0000};
constexpr pc::FarPtr VIDEO_ROM_TEXT{0xC000, 0x0000};
constexpr int ROM_FIRST_LINE_COLUMN = 5;

// CMOS registers and what the diskette types are called.
constexpr std::uint8_t CMOS_INDEX_PORT = 0x70, CMOS_DATA_PORT = 0x71;
// A memory size takes two registers: these constants name the low byte, and the next register
// holds the high one, so 0x15 goes with 0x16.
constexpr std::uint8_t CMOS_DISKETTES = 0x10, CMOS_BASE_LOW = 0x15, CMOS_EXTENDED_LOW = 0x17,
                       CMOS_DETECTED_LOW = 0x30;
// Indexed by the four-bit type from the CMOS; types 5 to 15 lie past the table and are shown as
// LARGEST_DISKETTE.
constexpr std::string_view DISKETTE_TYPES[] = {"不存在", " 360KB", " 1.2MB", " 720KB", "1.44MB"};
constexpr std::string_view LARGEST_DISKETTE = "2.88MB";

constexpr int MAX_CDROM_DRIVES = 6;

// NetWare and IPX.
constexpr int MAX_CONNECTION = 250;
// A slot has the same index in both tables: slot 2 has its connection entry at offset 64 and its
// name at offset 96.
constexpr int SERVER_SLOTS = 8;
constexpr int CONNECTION_ENTRY_BYTES = 32;
constexpr int SERVER_NAME_BYTES = 48;
// Ports where network adapters usually sit; one answers when its command
// register keeps the stop command written to it.
constexpr std::uint16_t ADAPTER_PORTS[] = {0x300, 0x280, 0x320, 0x340, 0x360, 0x240, 0x220, 0x2A0};
constexpr std::uint8_t ADAPTER_STOP = 0x21;

std::string hex(std::uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

// Never cuts: a text already wider than the width comes back unchanged and pushes the rest of the
// line to the right.
std::string padded(std::string text, std::size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

// A text cut to the room of a window row, never inside a double-byte
// character (a long server name or mapped path).
std::string fitted(const std::string& gb_text, std::size_t room) {
  std::size_t end = 0;
  while (end < gb_text.size()) {
    const std::size_t width = pc::gb_unit_length(static_cast<uint8_t>(gb_text[end]));
    // With room for 5 bytes, three double-byte characters give 4 bytes, as the third would only
    // half fit.
    if (end + width > room) break;
    end += width;
  }
  return gb_text.substr(0, end);
}

// One screen in the main window: lines from the top, a prompt and a key when
// the rows run out, the return line at the end.
class InfoPage {
 public:
  explicit InfoPage(qivo::Console& con) : con_(con) { clear(); }

  // The text is cut at the right edge of the window, so starting in column 5 leaves four bytes
  // less room than starting in column 1.
  void line(const std::string& gb_text, int column = 1) {
    make_room();
    con_.box_goto(column, row_++);
    con_.put_str(fitted(gb_text, static_cast<std::size_t>(WINDOW_COLUMNS - column + 1)));
  }
  void centered(const std::string& gb_text) {
    make_room();
    con_.box_goto(1, row_++);
    con_.put_centered(gb_text, WINDOW_COLUMNS);
  }
  // The prompt on the last row and a key; the next lines go on a cleared
  // window.
  void prompt_and_clear(std::string_view prompt) {
    show_prompt(prompt);
    clear();
  }
  void finish() { show_prompt(RETURN_PROMPT); }

 private:
  void clear() {
    // The menu leaves its own colour masks on the console; without this reset they would carry
    // over into the page.
    con_.class_masks = qivo::ClassMasks{};
    con_.text_attr = YELLOW_ON_BLUE;
    con_.box_clear();
    row_ = 1;
  }
  void make_room() {
    if (row_ > LAST_TEXT_ROW) prompt_and_clear(CONTINUE_PROMPT);
  }
  void show_prompt(std::string_view prompt) {
    con_.box_goto(1, PROMPT_ROW);
    con_.text_attr = LIGHT_MAGENTA_ON_BLUE;
    con_.put_centered(pc::gb(prompt), WINDOW_COLUMNS);
    // Set back before the next text, because line() and centered() rely on this colour and do not
    // set it themselves.
    con_.text_attr = YELLOW_ON_BLUE;
    take_key(con_);
  }

  qivo::Console& con_;
  int row_ = 1;
};

// --- hard disks ---

std::string geometry_text(unsigned cylinders, unsigned heads, unsigned sectors) {
  return padded(pc::gb("柱面(道)数目=") + std::to_string(cylinders), 20) +
         padded(pc::gb("磁头数=") + std::to_string(heads), 12) + pc::gb("每道扇区数=") +
         std::to_string(sectors);
}

std::string usage_line(pc::Machine& m, char letter) {
  std::string text = std::string("  ") + letter + ":";
  const auto usage = drive_usage(m, letter);
  if (!usage) return text;
  text += pc::gb(" 簇数=") + std::to_string(usage->clusters);
  text += pc::gb("  每簇扇区数=") + std::to_string(usage->sectors_per_cluster);
  text += pc::gb("  容量=") + cluster_bytes_text(usage->clusters, usage->sectors_per_cluster) +
          pc::gb("字节");
  text += pc::gb("  余") + cluster_bytes_text(usage->free_clusters, usage->sectors_per_cluster) +
          pc::gb("字节");
  return text;
}

// The drives on a disk: the machine makes one hard disk of every fixed
// drive from C: on, in the order of the mapping, so disk j holds the j-th.
std::vector<char> drives_on_disk(pc::Machine& m, int disk) {
  const pc::MachineConfig& config = m.config();
  int index = 0;
  for (char letter = 'C'; letter <= 'Z'; ++letter) {
    const pc::DriveMapping* d = m.drives().mapping(letter);
    // Only fixed drives advance the index, and the program's own drive is passed over. With C: and
    // E: fixed and D: of another kind, disk 0 gives C: and disk 1 gives E:.
    if (!d || d->kind != pc::DriveKind::fixed || letter == config.program_drive) continue;
    if (index++ == disk) return {letter};
  }
  return {};
}

// Takes at most eight rows, so no continue prompt interrupts a disk. The ATA and the BIOS figures
// come from separate queries, and either can fail without the other.
void show_disk(InfoPage& page, pc::Machine& m, int disk, int count) {
  page.centered(pc::gb("您的这台计算机中装有 ") + std::to_string(count) + pc::gb(" 个硬盘"));
  const std::string number = std::to_string(disk + 1);
  AtaWords words{};
  if (read_ata_identification(m, disk, words) == ATA_ACCEPTED) {
    const DiskIdentity id = disk_identity_from(words);
    page.line(pc::gb(" 第 ") + number + pc::gb(" 个硬盘的型号是:") + id.model);
    page.line(pc::gb("硬盘系列号:") + id.serial + pc::gb("  版本号:") + id.firmware);
    page.line(pc::gb("纠错(ECC)字节数:") + std::to_string(id.ecc_bytes) + pc::gb("  缓冲区:") +
              std::to_string(id.buffer_kb) + "KB" + pc::gb("  容量:") +
              std::to_string(id.capacity_mb) + pc::gb("兆") + pc::gb("字节"));
    page.line(pc::gb("     物理参数: ") + geometry_text(id.cylinders, id.heads, id.sectors));
  } else {
    page.line(pc::gb(" 第 ") + number + pc::gb(" 个硬盘资料如下:"));
  }
  const auto g = bios_disk_geometry(m, disk);
  page.line(pc::gb("     BIOS参数: ") +
            (g ? geometry_text(g->cylinders, g->heads, g->sectors) : geometry_text(0, 0, 0)));
  page.line(pc::gb(" 相关驱动器有: "));
  for (char letter : drives_on_disk(m, disk)) page.line(usage_line(m, letter));
}

// --- processor and other hardware ---

std::uint8_t cmos(pc::Machine& m, std::uint8_t index) {
  m.out(CMOS_INDEX_PORT, index);
  return m.in(CMOS_DATA_PORT);
}

// The shift binds tighter than the or: a low byte of 0x80 and a high byte of 0x02 give 0x0280,
// which is 640.
unsigned cmos_word(pc::Machine& m, std::uint8_t low_index) {
  return cmos(m, low_index) | unsigned{cmos(m, static_cast<std::uint8_t>(low_index + 1))} << 8;
}

std::string processor_line(const ProcessorReport& p, SpeedIndex speed) {
  const std::string fpu = p.coprocessor ? "有" : "无";
  // Tested first because the flag is part of the class value: 0x4004 would match no case below and
  // end up in the default one.
  if (p.cpu_class & CPU_HAS_CPUID) {
    std::string vendor;
    for (char c : p.vendor) {
      const auto b = static_cast<std::uint8_t>(c);
      if (b >= 32 && b <= 126) vendor += c;
    }
    return "CPUID=" + vendor + " A1=" + hex(p.signature, 8) + " D1=" + hex(p.features, 8) +
           " A0=" + hex(p.highest_leaf, 8) + " " + pc::gb(fpu) + "FPU";
  }
  switch (p.cpu_class) {
    case CPU_8086:
      return "8086/8088 CPU  " + pc::gb(p.coprocessor ? "有 8087 FPU" : "无 FPU");
    case CPU_80286:
      return "80286 CPU  " + pc::gb(p.coprocessor ? "有 80287 FPU" : "无 FPU");
    case CPU_80386:
      return "80386 CPU  " + pc::gb(!p.coprocessor      ? "无 FPU"
                                    : p.coprocessor_387 ? "有 80387 FPU"
                                                        : "有 80287 FPU");
    default: {
      std::string text = "80486 SX CPU  ";
      // Without a coprocessor the SX text stays. With one the speed index decides: 400 still gives
      // the DX or 80487 text, 401 the Cyrix one.
      if (p.coprocessor)
        text = pc::gb(speed <= 400 ? "至少是80486 DX或者80487 SX CPU " : "Cyrix CPU 至少是 6x86");
      return text + pc::gb(fpu + " FPU");
    }
  }
}

// The Windows DOS box shows through the disk BIOS of its virtual machine.
bool in_windows_dos_box(pc::Machine& m, std::uint16_t dos_version) {
  if (dos_version < 700) return false;
  if (m.memory().peek8(pc::FarPtr{pc::bda::SEGMENT, HARD_DISK_COUNT}) == 0) return false;
  pc::Regs r;
  r.ax = 0x0A01;
  r.cx = 0x0001;
  r.dx = 0x0080;
  m.interrupt(pc::DISK_INTERRUPT, r);
  if (r.ah() != 0x01) return false;
  r = pc::Regs{};
  r.ax = 0x0201;
  r.cx = 0x0000;
  r.dx = 0x0080;
  m.interrupt(pc::DISK_INTERRUPT, r);
  return r.ah() != 0xBB;
}

std::string version_text(std::uint16_t version) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%02u", version / 100u, version % 100u);
  return text;
}

std::string diskette_line(int drive, unsigned type) {
  const std::string_view name =
      type < std::size(DISKETTE_TYPES) ? DISKETTE_TYPES[type] : LARGEST_DISKETTE;
  return pc::gb("软盘驱动器 ") + static_cast<char>('A' + drive) + pc::gb(" 的类型为 ") +
         pc::gb(name);
}

std::vector<char> cdrom_letters(pc::Machine& m) {
  pc::Regs r;
  r.ax = 0x1500;
  r.bx = 0;
  m.interrupt(pc::MULTIPLEX_INTERRUPT, r);
  const int count = r.bx;
  const int first = r.cx;
  if (count < 1 || count > MAX_CDROM_DRIVES || first < 'C' - 'A' || first > 'Z' - 'A') return {};
  // The letters themselves (function 150Dh), each checked as the first was.
  std::vector<std::uint8_t> units(MAX_CDROM_DRIVES, 0xFF);
  pc::DosMemory::Result block = m.dos().allocate(1);
  std::vector<char> letters;
  if (block.error == 0) {
    const pc::FarPtr list{block.segment, 0};
    for (int i = 0; i < MAX_CDROM_DRIVES; ++i) m.memory().poke8(list + i, 0xFF);
    r = pc::Regs{};
    r.ax = 0x150D;
    r.es = list.segment;
    r.bx = list.offset;
    m.interrupt(pc::MULTIPLEX_INTERRUPT, r);
    for (int i = 0; i < count; ++i) {
      const std::uint8_t unit = m.memory().peek8(list + i);
      if (unit >= 'C' - 'A' && unit <= 'Z' - 'A') letters.push_back(static_cast<char>('A' + unit));
    }
    m.dos().free(block.segment);
  }
  if (letters.empty())
    for (int i = 0; i < count && first + i <= 'Z' - 'A'; ++i)
      letters.push_back(static_cast<char>('A' + first + i));
  return letters;
}

// --- network ---

bool ipx_present(pc::Machine& m) {
  pc::Regs r;
  r.ax = 0x7AFF;
  r.bx = 1;
  r.cx = 0x4E65;
  r.dx = 0x7457;
  m.interrupt(pc::MULTIPLEX_INTERRUPT, r);
  if (r.cx != 0x4E65) return true;
  r = pc::Regs{};
  r.ax = 0x7A00;
  m.interrupt(pc::MULTIPLEX_INTERRUPT, r);
  return r.al() != 0;
}

// Returns the first port in table order that gives the byte back, or 0 for none, a value the table
// does not contain.
std::uint16_t adapter_port(pc::Machine& m) {
  for (const std::uint16_t port : ADAPTER_PORTS) {
    m.out(port, ADAPTER_STOP);
    if (m.in(port) == ADAPTER_STOP) return port;
  }
  return 0;
}

pc::Regs shell_call(pc::Machine& m, const StartFacts& facts, std::uint16_t ax) {
  pc::Regs r;
  r.ax = ax;
  m.call_routine(facts.dos_entry, r);
  return r;
}

std::string bytes_hex(pc::Machine& m, pc::FarPtr at, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += hex(m.memory().peek8(at + i), 2);
  return text;
}

// Joins three shell tables by slot number: connections, server names and drive letters. The slots
// in use are collected first, because their number is printed ahead of the details.
void show_servers(InfoPage& page, pc::Machine& m, const StartFacts& facts) {
  const pc::Regs connections = shell_call(m, facts, 0xEF03);
  const pc::Regs names = shell_call(m, facts, 0xEF04);
  const pc::Regs drive_table = shell_call(m, facts, 0xEF02);
  const pc::FarPtr connection_table{connections.es, connections.si};
  const pc::FarPtr name_table{names.es, names.si};
  const pc::FarPtr drives{drive_table.es, drive_table.si};

  std::vector<int> used;
  for (int i = 0; i < SERVER_SLOTS; ++i) {
    if (m.memory().peek8(connection_table + i * CONNECTION_ENTRY_BYTES) != 0) used.push_back(i);
  }
  page.line(pc::gb("找到了 ") + std::to_string(used.size()) + pc::gb(" 个文件服务器与本机相连"));
  std::vector<bool> shown(26, false);
  for (const int i : used) {
    const pc::FarPtr entry = connection_table + i * CONNECTION_ENTRY_BYTES;
    std::string name;
    // Reads at most 47 bytes, so a name without an end mark does not run into the name of the next
    // slot.
    for (int k = 0; k < SERVER_NAME_BYTES - 1; ++k) {
      const std::uint8_t c = m.memory().peek8(name_table + i * SERVER_NAME_BYTES + k);
      if (c == 0) break;
      name += c >= 32 && c <= 126 ? static_cast<char>(c) : ' ';
    }
    page.line(pc::gb("服务器 ") + name + pc::gb(" 资料如下"));
    // In a connection entry the four bytes from offset 2 are the network address and the six from
    // offset 6 the node address; a node of all zeros is left out.
    page.line(pc::gb("    网间地址=") + bytes_hex(m, entry + 2, 4));
    const std::string node = bytes_hex(m, entry + 6, 6);
    if (node != std::string(12, '0')) page.line(pc::gb("    网卡地址=") + node);
    std::string letters;
    std::vector<char> fresh;
    for (char letter = 'C'; letter <= 'Z'; ++letter) {
      // The drive table has one byte for each letter, counted from A:, holding the slot number
      // plus 1. A 2 at offset 3 puts D: on slot 1, and a 0 matches no slot.
      if (m.memory().peek8(drives + (letter - 'A')) != i + 1) continue;
      letters += std::string(1, letter) + ": ";
      if (!shown[static_cast<std::size_t>(letter - 'A')]) fresh.push_back(letter);
      shown[static_cast<std::size_t>(letter - 'A')] = true;
    }
    page.line(pc::gb("    相关的驱动器有: ") + letters);
    for (const char letter : fresh) {
      const auto mapped = m.dos().truename(std::string(1, letter) + ":\\");
      if (mapped.ok()) page.line("    " + mapped.value);
      page.line(usage_line(m, letter));
    }
  }
}

}  // namespace

void show_hard_disks(qivo::Console& con, pc::Machine& m) {
  InfoPage page(con);
  // A larger count in the BIOS data area is cut to 4, both in the heading and in the loop.
  const int count = std::min<int>(m.memory().peek8(pc::FarPtr{pc::bda::SEGMENT, HARD_DISK_COUNT}),
                                  MAX_HARD_DISKS);
  if (count == 0) page.centered(pc::gb("您的这台计算机中没装硬盘"));
  for (int disk = 0; disk < count; ++disk) {
    if (disk > 0) page.prompt_and_clear(NEXT_DISK_PROMPT);
    show_disk(page, m, disk, count);
  }
  page.finish();
}

void show_network(qivo::Console& con, pc::Machine& m, const StartFacts& facts) {
  InfoPage page(con);
  const bool ipx = ipx_present(m);
  // The shell is asked for its connection number only when IPX is present. Without IPX the number
  // is 0, which leads to the branch without servers.
  const int connection = ipx ? shell_call(m, facts, 0xDC00).al() : 0;
  if (ipx && connection >= 1 && connection <= MAX_CONNECTION) {
    const pc::Regs station = shell_call(m, facts, 0xEE00);
    page.line(pc::gb("本机所装入的网卡的地址为: ") + hex(station.bx, 4) + hex(station.ax, 4));
    show_servers(page, m, facts);
  } else {
    page.line(pc::gb(ipx ? "您尚未起动Netware，但您似乎已起动网络协议"
                         : "您 尚 未 装 入 IPX/SPX 网 络 协 议"));
    // The adapter ports are tried only when there is no server connection. With IPX present and no
    // port answering, the page ends after its first line.
    if (const std::uint16_t port = adapter_port(m)) {
      page.line(pc::gb(ipx ? "且" : "但") + pc::gb("本机似乎安装了一个网卡"));
      page.line(pc::gb("    I/O端口=") + hex(port & 0xFFFu, 3));
    } else if (!ipx) {
      page.line(pc::gb("本程序亦未能从本机中发现网卡"));
    }
  }
  page.finish();
}

void show_bios_texts(qivo::Console& con, pc::Machine& m) {
  InfoPage page(con);
  page.line(pc::gb("您的这台计算机") + pc::gb(" 简要信息如下"));
  // Each ROM text gives one to five lines, so with the two headings the page can need 12 rows; the
  // last one then follows the continue prompt.
  const std::vector<std::string> system = rom_text_lines(rom_text_at(m, SYSTEM_ROM_TEXT));
  for (std::size_t i = 0; i < system.size(); ++i)
    page.line(system[i], i == 0 ? ROM_FIRST_LINE_COLUMN : 1);
  page.line(pc::gb("显示卡简要信息如下"));
  const std::vector<std::string> video = rom_text_lines(rom_text_at(m, VIDEO_ROM_TEXT));
  for (std::size_t i = 0; i < video.size(); ++i)
    page.line(video[i], i == 0 ? ROM_FIRST_LINE_COLUMN : 1);
  page.finish();
}

// Ten lines at most, so everything fits into one window without the continue prompt.
void show_hardware(qivo::Console& con, pc::Machine& m, const StartFacts& facts) {
  InfoPage page(con);
  page.centered(pc::gb("现测得本机中央处理器(CPU)及浮点数处理器(FPU)的型号如下"));
  page.line(processor_line(probe_processor(m.bios().processor()), facts.speed_index));
  page.line(pc::gb("工作在") + (in_windows_dos_box(m, facts.dos_version) ? "W" : "") + "DOS " +
            version_text(facts.dos_version) + pc::gb("下，速度为") +
            std::to_string(facts.speed_index) + pc::gb(" (相对P133=") + "420" + ",AMD466=" + "171" +
            ",386DX33=" + "36" + ")");
  page.line(pc::gb("本机CMOS报告以下数据"));
  const std::uint8_t diskettes = cmos(m, CMOS_DISKETTES);
  // The high four bits belong to drive A: and the low four to B:, so 0x40 means 1.44MB for A: and
  // no drive for B:.
  page.line(diskette_line(0, diskettes >> 4));
  page.line(diskette_line(1, diskettes & 0x0F));
  page.line(pc::gb("常规内存(Conventional Memory)容量=") +
            std::to_string(cmos_word(m, CMOS_BASE_LOW)) + "KB");
  page.line(pc::gb("扩充内存(Extended Memory)容量=") +
            std::to_string(cmos_word(m, CMOS_EXTENDED_LOW)) + "KB");
  page.line(pc::gb("扩展内存(Expanded Memory)容量=") +
            std::to_string(cmos_word(m, CMOS_DETECTED_LOW)) + "KB");
  const std::vector<char> cdroms = cdrom_letters(m);
  if (!cdroms.empty()) {
    std::string text = pc::gb("本机驱动着 ") + std::to_string(cdroms.size()) +
                       pc::gb(" 个CD-ROM，分配的驱动器符号是");
    for (const char letter : cdroms) text += std::string(" ") + letter + ":";
    page.line(text);
  }
  page.finish();
}

}  // namespace calendar
