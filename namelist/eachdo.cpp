// EACHDO: runs a command once for every line of a name list, the line in
// place of "##", through the machine's command interpreter.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/console.h"
#include "common/keys.h"
#include "common/textline.h"
#include "namelist/command_word.h"
#include "namelist/dir_tree.h"
#include "namelist/programs.h"
#include "pc/dos/dos.h"
#include "pc/dos/stream.h"
#include "pc/machine/charset.h"
#include "pc/machine/machine.h"

namespace namelist {
namespace {

constexpr std::array<std::string_view, 6> USAGE = {
    "    本程序可用于一个命令程序的前缀，它可以用文件EACHDO.NAM中每",
    "一行代替命令行参数中##，分别运行后面的命令。",
    "    例如：删除C盘中所有.BAK文件。",
    "          DIRLIST C:*.BAK /SF",
    "          EACHDO DEL ##",
    "       或 EACHDO /文本文件名 DEL ##",
};

constexpr std::string_view PLACEHOLDER = "##";
// The longest line of the list that is run (the original cut every line to
// this many bytes and ran the command on what was left).
constexpr size_t LINE_LIMIT = 80;
// How much of a line too long the report shows.
constexpr size_t SHOWN_LONG_LINE = 60;
// The command tail DOS can pass to a program.
constexpr size_t COMMAND_TAIL_MAX = 126;
constexpr char DEFAULT_INTERPRETER[] = "COMMAND.COM";

class EachDo : public pc::Program {
 public:
  int run(pc::Process& process) override {
    machine_ = &process.machine();
    dos_ = &machine_->dos();
    const std::vector<std::string> args = process.arguments();
    // Besides the program name at least two words are needed, as in EACHDO DEL ##.
    if (args.size() < 3) {
      say("");
      for (std::string_view line : USAGE) say(pc::gb(line));
      say("");
      for (std::string_view line : AUTHOR_LINES) say(pc::gb(line));
      return 0;
    }

    std::string list_path;
    size_t first_word = 1;
    // With "/NAMES.TXT DEL ##" the list is NAMES.TXT and the command starts at args[2]. Otherwise
    // the command starts at args[1] and the list is the one beside the program.
    if (args[1][0] == '/') {
      list_path = args[1].substr(1);
      first_word = 2;
    } else {
      const std::string directory = program_directory(process.program_path());
      if (directory.empty()) return 0;
      list_path = directory + NAME_LIST_FILE;
    }
    words_.assign(args.begin() + static_cast<long>(first_word), args.end());
    // Without a placeholder in some word no command is run at all, though a list that cannot be
    // opened is still reported.
    bool has_placeholder = false;
    for (const std::string& word : words_) {
      if (word.find(PLACEHOLDER) != std::string::npos) has_placeholder = true;
    }

    std::unique_ptr<pc::Stream> list = pc::Stream::open(*dos_, list_path, "rb");
    if (!list) {
      say(list_path + pc::gb(" 文件不存在"));
      return 0;
    }
    interpreter_ = process.getenv("COMSPEC");
    // An unset COMSPEC falls back to the bare file name.
    if (interpreter_.empty()) interpreter_ = DEFAULT_INTERPRETER;
    if (has_placeholder) run_list(*list);
    list->close();
    return 0;
  }

 private:
  void say(std::string_view text) {
    qivo::print_str(*dos_, text);
    qivo::print_newline(*dos_);
  }

  void run_list(pc::Stream& list) {
    qivo::Console con(*machine_);
    char buffer[qivo::LINE_BUFFER_SIZE];
    // The reader ends a line at its buffer's limit and goes on with the rest
    // as the next line: those pieces belong to the line too long.
    bool continues_long_line = false;
    while (qivo::read_raw_line(buffer, list) != qivo::LINE_AT_EOF) {
      const bool piece_at_limit =
          std::string_view(buffer).size() >= static_cast<size_t>(qivo::LINE_STORED_MAX);
      const bool rest_of_long_line = continues_long_line;
      continues_long_line = piece_at_limit;
      if (rest_of_long_line) continue;
      const std::string_view line = qivo::trim_spaces(buffer);
      if (line.empty()) continue;
      // A name cut short is another name (DIR\KKKKKKK.TXT cut to
      // DIR\KKKKKKK.T): such a line is reported and never acted on.
      if (line.size() > LINE_LIMIT || piece_at_limit) {
        say(pc::gb("名单中的行超过80字节，未执行：") + whole_start(line, SHOWN_LONG_LINE) + "...");
        continue;
      }
      if (!is_whole_characters(line)) {
        say(pc::gb("不是有效的文件名，未执行：") + std::string(line));
        continue;
      }
      const std::string command = command_for(line);
      if (user_wants_to_stop(con, command)) return;
      if (!run_command(command)) return;
    }
  }

  // The start of a line, not halving a character.
  static std::string whole_start(std::string_view line, size_t limit) {
    size_t end = 0;
    while (end < line.size()) {
      const size_t step = static_cast<uint8_t>(line[end]) >= 0x80 ? 2 : 1;
      if (end + step > limit) break;
      end += step;
    }
    return std::string(line.substr(0, std::min(end, line.size())));
  }

  // The command words joined by one blank, the first "##" of each word
  // replaced by the line as one word.
  std::string command_for(std::string_view line) const {
    // Quoted once and used for each word. The words COPY, ## and D:## with the line A.TXT give
    // COPY A.TXT D:A.TXT; the line A B.TXT turns DEL ## into DEL "A B.TXT".
    const std::string name = one_command_word(line);
    std::string command;
    for (const std::string& word : words_) {
      if (!command.empty()) command += ' ';
      const size_t at = word.find(PLACEHOLDER);
      if (at == std::string::npos) {
        command += word;
      } else {
        command += word.substr(0, at) + name + word.substr(at + PLACEHOLDER.size());
      }
    }
    return command;
  }

  // A key pressed while the commands run pauses before the next one: Enter
  // goes on, Esc stops.
  bool user_wants_to_stop(qivo::Console& con, const std::string& command) {
    if (con.read_key(1) == 0) return false;
    // Keys typed before the prompt are dropped, so that they do not answer it.
    con.flush_keys();
    qivo::print_str(*dos_,
                    pc::gb("执行暂停   请按 Enter 继续  按 Esc 中止   下面要执行的命令为："));
    say(command);
    // Keys other than Enter and Esc are ignored and the wait continues.
    for (;;) {
      const uint16_t key = con.read_key(0);
      con.flush_keys();
      if (key == qivo::KEY_ENTER || key == qivo::KEY_PAD_ENTER) return false;
      if (key == qivo::KEY_ESC) return true;
    }
  }

  // False when the interpreter cannot be started at all.
  bool run_command(const std::string& command) {
    // The " /C " takes 4 bytes of the 126, leaving 122 for the command. A longer one is reported
    // and skipped rather than cut, and the result is still true so that later lines run.
    const std::string tail = " /C " + command;
    if (tail.size() > COMMAND_TAIL_MAX) {
      say(pc::gb("命令行太长，未执行：") + command);
      return true;
    }
    const pc::ExecResult result = machine_->exec(interpreter_, tail);
    // Only a failure to start the interpreter ends the list, since later lines would use the same
    // one. The exit code is not looked at, so a command that fails does not stop the rest.
    if (result.error != 0) {
      say(pc::gb("无法运行命令解释程序 ") + interpreter_);
      return false;
    }
    return true;
  }

  pc::Machine* machine_ = nullptr;
  pc::Dos* dos_ = nullptr;
  // The command with its placeholders still in place; command_for reads it afresh for each line
  // and does not change it.
  std::vector<std::string> words_;
  std::string interpreter_;
};

}  // namespace

// Built from the same two tables that run() prints, so a change to either shows in both places.
std::string eachdo_usage() {
  std::string text = pc::usage_text(USAGE);
  for (std::string_view line : AUTHOR_LINES) {
    text += line;
    text += '\n';
  }
  return text;
}

std::unique_ptr<pc::Program> make_eachdo() {
  return std::make_unique<EachDo>();
}

}  // namespace namelist
