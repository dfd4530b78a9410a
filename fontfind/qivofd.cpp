#include "fontfind/qivofd.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/console.h"
#include "common/keys.h"
#include "fontclient/font_client.h"
#include "fontfind/font_config_writer.h"
#include "fontfind/glyph_demo.h"
#include "fontfind/search.h"
#include "fontproto/font_request.h"
#include "pc/bios/bios.h"
#include "pc/dos/dos.h"
#include "pc/dos/stream.h"
#include "pc/machine/charset.h"
#include "pc/machine/machine.h"
#include "pc/machine/program.h"

namespace fontfind {
namespace {

namespace field = fontproto::field;

constexpr std::string_view USAGE =
    "QIVOFD                              在各个硬盘上搜索汉字库 (软盘和光盘不搜),\n"
    "                                    写出 QIVOFONT.CFG\n"
    "QIVOFD 文本文件名 [模式] [延时]     逐字演示文本中的字形\n"
    "  模式 0 轮廓或曲线构造, 1 轮廓, 2 空心阴影, 3 实心, 4 花纹; 大于 4 时左右镜像\n"
    "  延时 每字停留的时间, 单位 1/100 秒 (缺省 15)\n"
    "  (QIVO tools on Linux)\n";
// For `qivofd --help` on the host only: how a key script meets the search.
constexpr std::string_view SCRIPT_NOTE =
    "\nIn a key script (QIVO_KEYS) the search takes every key typed while it runs\n"
    "(Esc there asks whether to stop it): begin with a wait that outlasts it, e.g.\n"
    "  QIVO_KEYS='{wait 200}y{wait 50}x' qivofd\n"
    "(Y writes QIVOFONT.CFG, X leaves; a search of many directories needs a longer\n"
    "wait). QIVOFONT.CFG goes into the user's own files of drive Q:\n"
    "(~/.local/share/qivo, QIVO_USER_DIR).\n";

constexpr int BOX_BUFFER_SIZE = 4000;
constexpr uint8_t GRAPHICS_MODE = 0x12;
constexpr uint16_t VIDEO_MODE_BYTE = 0x49;
constexpr int FILE_DELAY = 15;
constexpr int BUILTIN_DELAY = 20;
// Delays wrap at this value instead of being clamped: 49 stays 49, 50 becomes 0 and 60 becomes 10.
constexpr int DELAY_MODULUS = 50;
constexpr int MODES = 5;

// Thrown by quit_program to leave from any depth of calls; run catches it and turns it into exit
// code 0.
struct QuitProgram {};

class Qivofd : public pc::Program {
 public:
  int run(pc::Process& process) override;

 private:
  int main_flow(pc::Process& process);
  void start_screen();
  void quit_program();
  // true: test (T), false: back (X).
  bool search_all_drives(const std::string& argv0);
  void ending(FontSearch& search, const std::string& argv0);
  bool wait_for(char first, char second);
  void show_config(const FontConfigText& text, const std::string& path, bool written);
  void end_box();

  pc::Machine* machine_ = nullptr;
  std::unique_ptr<qivo::Console> con_;
  std::vector<uint8_t> screen_;
};

void Qivofd::start_screen() {
  screen_.assign(qivo::FULL_SCREEN_SAVE_SIZE, 0);
  con_->save_area(screen_, 1, 1, qivo::SCREEN_ROWS, qivo::SCREEN_COLUMNS);
  con_->box_buffer.assign(BOX_BUFFER_SIZE, 0);
}

// Never returns, and callers rely on that: ending goes on to its Y/N question with an empty result
// only if this fails to throw.
void Qivofd::quit_program() {
  con_->restore_area(screen_, 1, 1, qivo::SCREEN_ROWS, qivo::SCREEN_COLUMNS);
  throw QuitProgram{};
}

// Keys are folded to upper case before the comparison, so both letters must be passed in upper
// case. Each round flushes the keyboard first, so a key typed ahead cannot answer a question not
// yet read; other keys are ignored.
bool Qivofd::wait_for(char first, char second) {
  for (;;) {
    con_->flush_keys();
    char c = static_cast<char>(con_->bios_key(0) & 0xFF);
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == first) return true;
    if (c == second) return false;
  }
}

namespace {

// The warning of the information box: which rows hold a path longer than
// the service keeps (the first few of them).
std::string long_rows_warning(const std::vector<LongValue>& too_long) {
  constexpr std::size_t SHOWN = 4;
  std::string rows;
  std::vector<int> seen;
  for (const LongValue& v : too_long) {
    if (std::find(seen.begin(), seen.end(), v.row) != seen.end()) continue;
    seen.push_back(v.row);
    if (seen.size() > SHOWN) continue;
    if (!rows.empty()) rows += "、";
    rows +=
        std::string(1, static_cast<char>('0' + v.row / 10)) + static_cast<char>('0' + v.row % 10);
  }
  if (seen.size() > SHOWN) rows += "等";
  return "注意: 第" + rows + "行的路径太长, QIVOFONT 读不全";
}

}  // namespace

void Qivofd::show_config(const FontConfigText& text, const std::string& path, bool written) {
  constexpr int SHOWN_ROWS = 23;
  con_->text_attr = 0x7B;
  for (int r = 0; r < SHOWN_ROWS && r < static_cast<int>(text.first_part_rows.size()); ++r) {
    con_->cursor_to(2, r + 2);
    con_->put_field(text.first_part_rows[static_cast<std::size_t>(r)].c_str(), -78);
  }
  con_->current_box = 0;
  con_->box_colors = {15, 2, 10, 2};
  con_->draw_box(14, 8, 53, 10);
  auto centred = [&](int line, uint8_t attr, std::string_view utf8) {
    con_->box_goto(1, line);
    con_->text_attr = attr;
    con_->put_centered(pc::gb(utf8), 53);
  };
  uint8_t plain = con_->text_attr;
  if (written) {
    centred(1, plain, "根据搜索结果产生下述文件如背景");
    con_->box_goto(1, 3);
    con_->put_centered(path, 53);
    con_->box_goto(6, 5);
    con_->text_attr = 0x2E;
    con_->put_str(pc::gb("QIVO 将依据此文件中的索引去读取字库排版打印。如"));
    con_->box_goto(2, 6);
    con_->put_str(pc::gb("果您想改变对字库的使用，可以修改这个文件。"));
    if (!text.too_long.empty()) centred(7, 0x2C, long_rows_warning(text.too_long));
  } else {
    // Not in the box of old: the user has to know the old file stands.
    centred(1, plain, "下述文件写不成(磁盘已满或不可写)，原有文件未改动:");
    con_->box_goto(1, 3);
    con_->put_centered(path, 53);
  }
  centred(8, 0x2F, "你现在可以测试一下字库的效果，请选择:");
  centred(10, plain, "T -- 测试(只在屏幕显示)    X -- 返回");
  con_->box_goto(38, 10);
}

void Qivofd::ending(FontSearch& search, const std::string& argv0) {
  // The row where the list of files ended, which must be read before the cursor moves to the
  // headings.
  int r = con_->cursor_y();
  con_->cursor_to(16, 4);
  con_->text_attr = 0x4E;
  con_->put_chars(' ', 46);
  con_->cursor_to(26, 4);
  bool found = search.total_files() > 0;
  con_->put_str(
      pc::gb(found ? "汉字库搜索完毕，请选择是否使用：" : "汉字库搜索完毕，下面报告搜索结果"));
  con_->box_goto(12, 0);
  con_->text_attr = 0x2F;
  con_->put_blanks_keep(52);
  con_->box_goto(24, 0);
  con_->put_str(pc::gb("共列出 ") + std::to_string(search.total_files()) + pc::gb(" 个字库文件"));
  // The question goes two thirds of the way down the free rows under the list: with r = 12 that is
  // 12 + 9 * 2 / 3 + 1 = row 19. From row 21 on there is no space left, so it goes on the box's
  // bottom frame.
  if (21 - r <= 0) {
    con_->box_goto(2, 14);
    con_->text_attr = 0x2E;
  } else {
    con_->cursor_to(8, r + (21 - r) * 2 / 3 + 1);
    con_->text_attr = 0x1E;
  }
  if (!found) {
    constexpr std::string_view LINES[] = {"很抱歉！一个字库也没找到。",
                                          "您需要装一套完整的正版汉字系统了(如UCDOS等)。",
                                          "装好汉字系统后再运行本程序。", "现在，请任按一键返回"};
    for (int k = 0; k < 4; ++k) {
      con_->box_goto(5, 5 + 2 * k);
      con_->put_str(pc::gb(LINES[k]));
    }
    con_->flush_keys();
    con_->bios_key(0);
    con_->flush_keys();
    quit_program();
  }
  con_->put_str(pc::gb("如果您装入的上述字库是合法、可用的，请按 Y 键；否则请按 N 键放弃"));
  if (!wait_for('Y', 'N')) quit_program();
  pc::Dos& dos = machine_->dos();
  FontConfigText text = build_font_config(dos, search.results().records());
  std::string path = font_config_path(argv0);
  // A failed write does not end the program; show_config reports it and the glyph test is still
  // offered.
  bool written = replace_file(dos, path, text.bytes) == 0;
  show_config(text, path, written);
}

bool Qivofd::search_all_drives(const std::string& argv0) {
  std::vector<char> backdrop(qivo::BACKDROP_BUFFER_SIZE);
  con_->draw_backdrop(backdrop);
  con_->current_box = 0;
  con_->box_colors = {14, 4, 14, 4};
  con_->text_attr = 0x4E;
  con_->draw_box(16, 4, 48, 1);
  con_->box_goto(1, 1);
  con_->put_centered(pc::gb("正在检索打印字库...... 如需中止请按 Esc 键"), 48);
  con_->current_box = 0;
  con_->box_colors = {15, 1, 1, 2};
  con_->text_attr = 0x1E;
  con_->draw_box(7, 9, 66, 13);
  con_->box_goto(12, 0);
  con_->text_attr = 0x21;
  con_->put_str("Searching ...");
  con_->text_attr = 0x1E;
  con_->box_goto(5, 1);
  con_->put_str(pc::gb("本程序在您的计算机系统中能找到的字库文件如下:"));
  con_->box_goto(61, 1);
  con_->put_str(pc::gb("文件数"));
  FontSearch search(*machine_, *con_);
  // True means the user stopped the search, so the results are dropped and no configuration is
  // written.
  if (search.walk_all_drives()) quit_program();
  ending(search, argv0);
  return wait_for('T', 'X');
}

void Qivofd::end_box() {
  std::vector<char> backdrop(qivo::BACKDROP_BUFFER_SIZE);
  con_->draw_backdrop(backdrop);
  con_->current_box = 0;
  con_->box_colors = {15, 2, 10, 2};
  con_->draw_box(14, 8, 53, 10);
  uint8_t plain = con_->text_attr;
  auto centred = [&](int line, uint8_t attr, std::string_view utf8) {
    con_->box_goto(1, line);
    con_->text_attr = attr;
    con_->put_centered(pc::gb(utf8), 53);
  };
  centred(1, plain, "字形演示完毕，请任一键返回。");
  con_->box_goto(6, 3);
  con_->text_attr = 0x2E;
  con_->put_str(pc::gb("如果您在DOS提示符下，按如下方式运行QIVOFD，就"));
  con_->box_goto(2, 4);
  con_->put_str(pc::gb("可以演示文件中所有文字的字形。"));
  centred(6, 0x2F, "QIVOFD 文本文件名 [模式] [延时] <回车>");
  centred(8, 0x20, "模式=0,1,2,3,4 每字延时的单位为1/100秒");
  centred(10, 0x2F, "演示过程中可任按―键退出");
  con_->box_goto(41, 2);
  con_->bios_key(0);
}

// Text that does not start with a number gives 0, which selects mode 0 or no delay.
int number_of(const std::string& s) {
  return std::atoi(s.c_str());
}

int Qivofd::main_flow(pc::Process& process) {
  const std::vector<std::string>& args = process.arguments();
  const std::string& argv0 = process.program_path();
  // Answered before start_screen, while nothing has been drawn that would need restoring.
  if (args.size() > 1 && (args[1] == "/?" || args[1] == "--help")) {
    std::unique_ptr<pc::Stream> out = pc::Stream::from_handle(machine_->dos(), 1, "w");
    out->puts(pc::gb(USAGE));
    out->close();
    return 0;
  }
  bool demo_only = args.size() > 1;
  start_screen();
  bool test = true;
  if (!demo_only) test = search_all_drives(argv0);
  pc::Memory& memory = machine_->memory();
  uint8_t video_mode = memory.peek8(pc::FarPtr{0x40, VIDEO_MODE_BYTE});
  fontclient::FontClient client(process, fontclient::CLIENT_ROW_BYTES,
                                fontclient::QIVOFD_PROFILE.out_rows);
  // Returns instead of calling quit_program, which would turn the failure into exit code 0.
  if (client.start_font_service(fontclient::QIVOFD_PROFILE) != 0) {
    std::unique_ptr<pc::Stream> out = pc::Stream::from_handle(machine_->dos(), 1, "w");
    out->puts(pc::gb("读字库初始化失败!\n"));
    out->close();
    return 1;
  }
  // The service is already running when the user's X is acted on, so it is released before
  // quit_program throws.
  if (!test) {
    client.release_font_service();
    quit_program();
  }
  std::unique_ptr<pc::Stream> text;
  // A file that cannot be opened leaves text null: the built-in text is shown at its own delay and
  // a delay argument is ignored.
  if (demo_only) text = pc::Stream::open(machine_->dos(), args[1], "rb");
  DemoSettings settings;
  int delay = text ? FILE_DELAY : BUILTIN_DELAY;
  if (text && args.size() > 3) delay = std::abs(number_of(args[3])) % DELAY_MODULUS;
  // Converts hundredths of a second to timer ticks at 18.2 per second, rounded: 15 gives 3230 /
  // 1000 = 3 ticks, 20 gives 4, and 2 or less gives 0.
  settings.ticks = (delay * 182 + 500) / 1000;
  if (args.size() > 2) {
    // The sign is dropped, then values above 4 mirror and wrap: 4 is mode 4 unmirrored, 5 is mode
    // 0 mirrored, 7 is mode 2 mirrored.
    int m = std::abs(number_of(args[2]));
    settings.mirror = m > 4;
    settings.mode = m % MODES;
  }
  machine_->bios().set_video_mode(GRAPHICS_MODE);
  con_->last_key = qivo::KEY_TIMEOUT;
  GlyphDemo demo(*machine_, *con_, client);
  demo.run(text.get(), settings);
  // The mode read before the switch to graphics has to be back before end_box and quit_program put
  // text on the screen.
  machine_->bios().set_video_mode(video_mode);
  if (!demo_only) end_box();
  client.release_font_service();
  if (text) text->close();
  quit_program();
  return 0;
}

int Qivofd::run(pc::Process& process) {
  machine_ = &process.machine();
  con_ = std::make_unique<qivo::Console>(*machine_);
  try {
    return main_flow(process);
  } catch (const QuitProgram&) {
    return 0;
  }
}

}  // namespace

void register_qivofd(pc::ProgramRegistry& registry) {
  registry.add(pc::ProgramInfo{"QIVOFD.EXE",
                               "finds the font libraries on every drive, writes QIVOFONT.CFG and "
                               "shows glyphs",
                               [] { return std::make_unique<Qivofd>(); },
                               std::string(USAGE) + std::string(SCRIPT_NOTE)});
}

}  // namespace fontfind
