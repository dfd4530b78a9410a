// QIVOLT's menu, its exit, the questions every tool asks, its line reader
// and writer, and output files put in place only when whole.
#include <algorithm>
#include <new>

#include "common/encoding_check.h"
#include "common/textline.h"
#include "pc/bios/bios.h"
#include "pc/bios/keyboard.h"
#include "pc/dos/dos.h"
#include "pc/dos/stream.h"
#include "pc/machine/charset.h"
#include "pc/machine/machine.h"
#include "pc/machine/regs.h"
#include "toolbox/detail/qivolt.h"
#include "toolbox/qivolt.h"

namespace toolbox {
namespace {

// Runs the toolbox from the first choice to the exit code and holds the helpers its tools share.
// run stores the process, DOS, keyboard and arguments in members, takes an item from the command
// line or the menu, and calls that tool. The helpers look for a command-line argument first and
// ask at the keyboard only without one. Errors and normal ends alike go through toolbox_exit.
// Results are written to a temporary file that takes the final name only after it has been closed
// without error.
constexpr const char* MENU_LINES[] = {
    "  ┌──────       本程序完成以下功能，请选择       ─────┐",
    "  │ 1 -- 初始化QIVO的屏幕显示     2 -- 转换文件中的表格线类型    │",
    "  │ 3 -- 将大文件切成若干小文件   4 -- 替换文件中某些特殊字符(串)│",
    "  │ 5 -- 表 格 转 置              6 -- 表 格 叠 加               │",
    "  │ 7 -- 文本文件转成演示         8 -- 图象文件(.PCX)转置        │",
    "  │                0 ---- 退       出                            │",
    "  └───────────────────────────────┘",
};

struct ExitMessage {
  int code;
  const char* text;
};
constexpr ExitMessage EXIT_MESSAGES[] = {
    {EXIT_NO_SOURCE, "源文件不存在,"},
    {EXIT_BAD_NAME, "文件名无效,"},
    {EXIT_BAD_CHOICE, "所做选择无效! "},
    {EXIT_NO_MEMORY, "表格太大,内存不够! "},
    {EXIT_WRITE_FAILED, "写文件失败,原文件未改动,"},
    {EXIT_DAMAGED, "图象文件不完整,原文件未改动,"},
    {EXIT_NOT_MONOCHROME, "图象文件不是单色(每象素1位)图象,原文件未改动,"},
};

constexpr int KEY_ESC = 27;

// Line-end bytes of the toolbox's reader.
constexpr int CR = 0x0D;
constexpr int LF = 0x0A;
constexpr int FF = 0x0C;
constexpr int SOFT = 0x8D;
constexpr int SOFT_LF = 0x8A;

// Other values pass unchanged, among them -1 for no more keys and Esc.
int upper_ascii(int key) {
  return key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key;
}

// The result of a line end made of `previous` and `byte`, or 0.
int line_end_kind(int previous, int byte) {
  // Both bytes of the pair are needed: a lone CR, FF or 0x8D is ordinary text to the reader. 0x8A
  // ends a line only after 0x8D.
  if ((previous == CR || previous == FF) && byte == LF) return TOOLBOX_LINE_HARD;
  if (previous == SOFT && (byte == LF || byte == SOFT_LF)) return TOOLBOX_LINE_SOFT;
  return 0;
}

}  // namespace

// The factory makes a new Qivolt at each call, so no run inherits members such as
// item_from_command_line_ from an earlier one.
void register_qivolt(pc::ProgramRegistry& registry) {
  registry.add(pc::ProgramInfo{
      "QIVOLT.EXE",
      "the toolbox: display set-up, table lines, split, replace, transpose, overlay, "
      "demonstration files, PCX rotation: QIVOLT [item [answers...]]",
      [] { return std::make_unique<Qivolt>(); },
      "QIVOLT [item [answers...]]   without an item: the menu\n"
      "  1 [card [direct [display [rows [colour]]]]]  display set-up in QIVO60.DAT\n"
      "  2 [form [weight [source [output [answer]]]]] table lines: form 1 row 9, 2 row 6,\n"
      "                                               3 code page 437; weight 1 kept,\n"
      "                                               2 thin, 3 thick\n"
      "  3 [source]                                   split (the pieces' names are asked)\n"
      "  4 [source [output [answer [search [replacement]]]]]  ^(n) stands for byte n\n"
      "  5 [source [output [answer]]]                 transpose every table\n"
      "  6 [result [table-file [-table-file ...]]]    add up tables ('-' subtracts)\n"
      "  7 [source [output [answer [mode]]]]          demonstration files: mode 1 text to\n"
      "                                               keys, 2 keys to text form, 3 back\n"
      "  8 [source [L|R]]                             turn a one-plane PCX a quarter\n"
      "answer: Y replaces an existing output\n"});
}

// ---------------------------------------------------------------------------
// Files

int read_toolbox_line(std::string& line, pc::Stream& file) {
  line.clear();
  int previous = -1;
  for (;;) {
    const int byte = file.getc();
    if (byte == pc::Stream::END_OF_FILE) return line.empty() ? TOOLBOX_LINE_END : TOOLBOX_LINE_HARD;
    if (byte == qivo::TEXT_END) {
      file.ungetc(byte);  // every later call meets it again
      return line.empty() ? TOOLBOX_LINE_END : TOOLBOX_LINE_HARD;
    }
    if (const int end = line_end_kind(previous, byte)) {
      // The first byte of the pair was stored as text when it was read, before its partner was
      // known.
      line.pop_back();
      return end;
    }
    if (previous == CR && byte == CR) continue;  // CR CR LF is one hard end
    line.push_back(static_cast<char>(byte));
    previous = byte;
    if (byte == LF) return TOOLBOX_LINE_HARD;
    if (line.size() < TOOLBOX_LINE_MAX) continue;
    // At the limit: a line end that straddles it still ends this line, and
    // a lead byte whose second byte did not fit starts the next line.
    const int next = file.getc();
    if (next == pc::Stream::END_OF_FILE) return TOOLBOX_LINE_HARD;
    // Looking one byte ahead keeps a CR stored as the last byte that fits from staying in this
    // line, with its LF then read as an extra line.
    if (const int end = line_end_kind(previous, next)) {
      line.pop_back();
      return end;
    }
    const bool cut_character = static_cast<uint8_t>(line.back()) >= 0x80 &&
                               qivo::is_char_start(line.c_str(), static_cast<int>(line.size()) - 1);
    // Two bytes back is the position of the lead byte, so the next call reads the whole character.
    // If the seek fails, the lead byte stays here and only the byte after it is given back.
    if (cut_character && file.seek(-2, pc::SeekFrom::current) == 0) {
      line.pop_back();
    } else {
      file.ungetc(next);
    }
    return TOOLBOX_LINE_HARD;
  }
}

// Writes a hard CR LF whatever kind of end the line was read with. False if the text or the line
// end is not written in full.
bool write_toolbox_line(std::string_view text, pc::Stream& file) {
  return file.write(text.data(), text.size()) == text.size() && file.puts("\r\n") == 0;
}

// ---------------------------------------------------------------------------
// The run and the menu

int Qivolt::run(pc::Process& process) {
  // These members must be set before choose_item: printing goes through dos_, keys through keys_
  // and every exit through process_.
  process_ = &process;
  dos_ = &process.machine().dos();
  keys_ = std::make_unique<KeyInput>(process.machine());
  arguments_ = process.arguments();
  try {
    const char item = choose_item();
    switch (item) {
      case '1':
        display_setup();
        break;
      case '2':
        convert_table_lines();
        break;
      case '3':
        split_file();
        break;
      case '4':
        replace_strings();
        break;
      case '5':
        transpose_tables();
        break;
      case '6':
        overlay_tables();
        break;
      case '7':
        demonstration_files();
        break;
      case '8':
        rotate_pcx();
        break;
      // Reached by 0, Esc, 9 and any other key: the run ends normally without a tool.
      default:
        break;
    }
  } catch (const std::bad_alloc&) {
    // Leaving the try block has already destroyed the tool's local objects, so an unfinished
    // OutputFile has removed its temporary file by now.
    toolbox_exit(EXIT_NO_MEMORY);
  }
  toolbox_exit(EXIT_OK);
}

char Qivolt::choose_item() {
  int key = 0;
  // Only the first byte of the argument counts. An empty argument brings up the menu, as if none
  // had been given.
  if (has_argument(1) && !arguments_[1].empty()) {
    item_from_command_line_ = true;
    key = static_cast<uint8_t>(arguments_[1][0]);
  } else {
    for (const char* line : MENU_LINES) say_line(line);
    key = keys_->read_key();
  }
  if (key >= '1' && key <= '9') {
    if (item_from_command_line_) {
      newline();
      print(std::string(16, ' '));
      say("◆  ");
    } else {
      say("选择了 ");
      print(std::string(1, static_cast<char>(key)));
      say(" 号功能:   ");
    }
  }
  return static_cast<char>(key);
}

void Qivolt::toolbox_exit(int code) {
  for (const ExitMessage& m : EXIT_MESSAGES) {
    if (m.code == code) toolbox_exit(code, m.text);
  }
  toolbox_exit(code, "");
}

void Qivolt::toolbox_exit(int code, std::string_view message) {
  newline();
  print("    ");
  say(message);
  say("程序结束");
  newline();
  process_->exit(code);
}

int Qivolt::choose_key(char first, char last) {
  for (;;) {
    const int key = keys_->read_key();
    // -1 means no more keys will come. Treating it as Esc ends the loop, which would otherwise
    // wait forever, since keys out of range are skipped without a message.
    if (key == -1 || key == KEY_ESC) return KEY_ESC;
    const int upper = upper_ascii(key);
    if (upper >= first && upper <= last) return upper;
  }
}

// Returns a letter or digit within first to last, or KEY_ESC, so callers may use the result as a
// table index once they have handled Esc.
int Qivolt::answer_key(size_t index, char first, char last) {
  int key = 0;
  if (has_argument(index)) {
    key = arguments_[index].empty() ? 0 : upper_ascii(static_cast<uint8_t>(arguments_[index][0]));
    // A wrong argument ends the program instead of asking again. For a range such as 'A' to 'E'
    // this includes an empty argument, which gives 0, and an Esc byte, so KEY_ESC comes only from
    // the keyboard.
    if (key < first || key > last) toolbox_exit(EXIT_BAD_CHOICE);
  } else {
    key = choose_key(first, last);
  }
  if (key != KEY_ESC) {
    print(std::string(1, static_cast<char>(key)));
    newline();
  }
  return key;
}

// A typed name is trimmed, an argument is used as it stands. An empty name is returned like any
// other: open_source and create_output are the ones that turn it down.
std::string Qivolt::ask_file_name(std::string_view label, size_t index) {
  std::string name;
  if (has_argument(index)) {
    name = arguments_[index];
    say(label);
    print(name);
    newline();
  } else {
    say("请输入");
    say(label);
    std::string typed;
    keys_->read_line(typed);
    name = std::string(qivo::trim_spaces(typed));
  }
  // What does not fit the tools' 40-byte name buffers is no name of theirs.
  if (name.size() > FILE_NAME_MAX) toolbox_exit(EXIT_BAD_NAME);
  return name;
}

// Returns the key in upper case. Callers compare it with 'Y', so any other key, or no more keys,
// keeps the existing file.
int Qivolt::confirm_overwrite(const std::string& name) {
  print(name);
  say(" 已经存在, 重写该文件吗? (Y/N)");
  const int key = keys_->read_key();
  newline();
  return upper_ascii(key);
}

std::unique_ptr<pc::Stream> Qivolt::open_source(const std::string& name, bool text) {
  std::unique_ptr<pc::Stream> source;
  // An empty name is never opened and ends the same way as a missing file.
  if (!name.empty()) source = pc::Stream::open(*dos_, name, "rb");
  if (!source) toolbox_exit(EXIT_NO_SOURCE);
  if (text) qivo::warn_if_not_gb2312(*dos_, name);
  return source;
}

std::unique_ptr<OutputFile> Qivolt::create_output(const std::string& name, size_t answer_index) {
  if (name.empty()) toolbox_exit(EXIT_BAD_NAME);
  if (dos_->get_attributes(name).ok()) {
    int answer = 0;
    if (has_argument(answer_index)) {
      answer = arguments_[answer_index].empty() ? 0 : upper_ascii(arguments_[answer_index][0]);
    } else {
      answer = confirm_overwrite(name);
    }
    if (answer != 'Y') toolbox_exit(EXIT_OK);
  }
  auto output = std::make_unique<OutputFile>(*dos_, name);
  if (!output->create(REPLACE_READ_ONLY)) {
    // A name DOS takes is no invalid name: its file cannot be made (a
    // read-only drive, a directory that is not there).
    if (dos_->truename(name).ok()) toolbox_exit(EXIT_BAD_NAME, "输出文件不能建立,");
    toolbox_exit(EXIT_BAD_NAME);
  }
  return output;
}

void Qivolt::commit_output(OutputFile& output) {
  if (!output.commit()) toolbox_exit(EXIT_WRITE_FAILED);
}

std::string Qivolt::program_directory() const {
  const std::string& path = process_->program_path();
  const size_t cut = path.find_last_of("\\:");
  return cut == std::string::npos ? "" : path.substr(0, cut + 1);
}

// For the program's own texts, which are UTF-8 in the source. File names and arguments go to print
// unconverted.
void Qivolt::say(std::string_view utf8) {
  print(pc::gb(utf8));
}

void Qivolt::print(std::string_view gb2312) {
  qivo::print_str(*dos_, gb2312);
}

void Qivolt::print_number(long value) {
  print(std::to_string(value));
}

void Qivolt::newline() {
  qivo::print_newline(*dos_);
}

void Qivolt::say_line(std::string_view utf8) {
  say(utf8);
  newline();
}

}  // namespace toolbox
