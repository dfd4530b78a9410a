#include "dirmove/dirmove.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/console.h"
#include "common/textline.h"
#include "pc/dos/dos.h"
#include "pc/dos/drives.h"
#include "pc/machine/charset.h"
#include "pc/machine/machine.h"

namespace dirmove {
namespace {

// run returns this on each of its paths, also when files could not be moved; the outcome is told
// by the report alone.
constexpr int EXIT_CODE = 0;
constexpr size_t COMPARE_BLOCK = 8192;

// The report line: the name from column 1, the size ending at column 23,
// the status from column 31.
constexpr size_t REPORT_WIDTH = 78;
constexpr size_t SIZE_END_COLUMN = 23;
constexpr size_t STATUS_COLUMN = 31;
// The lines of the user's decision.
constexpr size_t DECISION_WIDTH = 79;
constexpr size_t DECISION_NAME_COLUMN = 26;
// The ends of the size, year, month, day, hour, minute and second, in the order of values[] in
// side_line.
constexpr std::array<size_t, 7> DECISION_NUMBER_ENDS = {47, 51, 54, 57, 61, 64, 67};
constexpr size_t SMALLER_COLUMN = 70;
constexpr size_t OLDER_COLUMN = 72;
constexpr size_t SIDE_COLUMN = 74;

// A command tail holds at most this many bytes; a longer command would be
// cut and then name other files than it should.
constexpr size_t COMMAND_TAIL_MOST = 126;

// Given to the DOS search so that read-only, hidden and system files are found too, not just plain
// ones.
constexpr uint8_t FILE_ATTRIBUTES =
    pc::attr::READ_ONLY | pc::attr::HIDDEN | pc::attr::SYSTEM | pc::attr::ARCHIVE;

namespace status {
// The texts are UTF-8 here and become GB bytes through pc::gb on output, where one of these
// characters fills two columns.
constexpr std::string_view UNREADABLE = "源不能读";
constexpr std::string_view SIZES_DIFFER = "长度不等";
constexpr std::string_view IDENTICAL = "完全相同";
constexpr std::string_view CONTENTS_DIFFER = "文件不同";
constexpr std::string_view TARGET_READ_ONLY = "目标禁写";
constexpr std::string_view MOVED = "被 移 动";
constexpr std::string_view NOT_MOVED = "未被移动";
// Beside the original ones: a source that could not be deleted after its
// copy was verified, a target that exists but cannot be read, and a target
// that is the source itself under another name.
constexpr std::string_view SOURCE_KEPT = "源不能删";
constexpr std::string_view TARGET_UNREADABLE = "目标禁读";
constexpr std::string_view SAME_FILE = "同一文件";
}  // namespace status

constexpr std::array<std::string_view, 5> DESCRIPTION = {
    "本程序用于：将一个子目录中的一组文件移到另一个子目录中，但对文件名相同、而",
    "            内容不同的文件不移动，或者[/P]提供文件比较，由使用者决定是否移",
    "            动；对于文件名相同、且内容也相同的文件，从源目录中删除。",
    "    本程序调用 QIVOFC.EXE 进行文本比较，需与 QIVO 6.0 或以上版配合使用，请",
    "将本程序放在 QIVO 软件所在的子目录中。  （本程序长度为 11510 字节）",
};
constexpr std::array<std::string_view, 7> USAGE = {
    "本程序用法：DIRMOVE 源目录名与通配符的组合 目标目录名[/P][/N]  ＜回车＞",
    "            /P： 人工抉择是否移动文件名相同而内容不同的文件",
    "            /N： 对于目标目录中不存在的文件不移动（即：除由人工抉择[/P]外，",
    "                 仅从源目录中删除与目标目录相同文件名且内容也相同的文件）",
    "      例如：DIRMOVE  D:\\ML1\\*.  D:\\ML2 /P ＜回车＞  （D:\\ML1\\下无后缀文件）",
    "      又如：DIRMOVE/P/N  BIN  C:..\\BIN1   ＜回车＞       （BIN\\下所有文件）",
    "            QIVO tools on Linux",
};

constexpr std::string_view SAME_DIRECTORY = "同一目录不可操作";
constexpr std::string_view SOURCE_HEADING = "   源[S]目录: ";
constexpr std::string_view TARGET_HEADING = " 目标[O]目录: ";
constexpr std::string_view DECISION_RULER =
    "---------------------------------------文件大小--年-月-日--时-分-秒--比较------";
constexpr std::string_view SOURCE_SIDE = " 源 [ S ]  ";
constexpr std::string_view TARGET_SIDE = "目标[ O ]  ";
constexpr std::string_view CHOICE_PROMPT =
    "请 选 择：  KS--删除源   KO--删目标   KB--都删除   Esc--都保留   回车--比较文本";
constexpr std::string_view SHOW_ALONE = "显示文件";

// unreadable means that no verdict was reached; only same allows a source to be deleted without
// asking.
enum class Sameness { same, different, unreadable };

// The result of the user's decision: a move, nothing, or a deletion.
constexpr int DECIDED_MOVE = 1;
// A copy in the target directory until it is verified.
constexpr const char* WORK_FILE_NAME = "DIRMOVE.$MV";
// compare_with_target looks at the sign alone: above zero counts as moved, below as deleted, zero
// as neither.
constexpr int DECIDED_KEEP = 0;
constexpr int DECIDED_DELETE = -1;

// The numbers need not add up. A file kept because its content differs raises sources and compared
// alone, and a source that cannot be opened raises nothing.
struct Counters {
  uint16_t sources = 0, compared = 0, deleted = 0, moved = 0, failed = 0;
};

// Writes `text` into `line` from the 1-based column, never leaving half of
// a double-byte character of what it covers.
void overlay(std::string& line, size_t column, std::string_view text) {
  const size_t at = column - 1;
  if (line.size() < at + text.size()) line.resize(at + text.size(), ' ');
  // Tells whether byte i is the first half of a double-byte character: a character starts there
  // and its top bit is set.
  const auto is_lead_at = [&line](size_t i) {
    return qivo::is_char_start(line.c_str(), static_cast<int>(i)) == 1 &&
           static_cast<uint8_t>(line[i]) >= 0x80;
  };
  // When the text begins on a second half, the first half before it is blanked. Both edge tests
  // look at the bytes about to be covered, so they must run before the replace.
  if (at > 0 && !qivo::is_char_start(line.c_str(), static_cast<int>(at))) line[at - 1] = ' ';
  // When the text ends on a first half, the second half left behind it is blanked.
  const size_t end = at + text.size();
  if (end < line.size() && !qivo::is_char_start(line.c_str(), static_cast<int>(end)) && end > 0 &&
      is_lead_at(end - 1))
    line[end] = ' ';
  line.replace(at, text.size(), text);
}

void overlay_right(std::string& line, size_t end_column, std::string_view text) {
  // "12" ending at column 23 starts at 23 + 1 - 2 = 22. The text must not be longer than
  // end_column, or the unsigned subtraction wraps.
  overlay(line, end_column + 1 - text.size(), text);
}

// The characters that make a command line mean something other than a copy
// of one file to another.
bool safe_in_command(std::string_view path) {
  // One such character, or an empty path, makes run_through_shell refuse the command, so a file
  // with that name is not copied.
  for (const char c : path) {
    if (c == ' ' || c == '\t' || c == '<' || c == '>' || c == '|' || c == '"' || c == '/' ||
        c == ',' || c == ';' || c == '=' || c == '+' || c == '\r' || c == '\n')
      return false;
  }
  return !path.empty();
}

class DirMove : public pc::Program {
 public:
  int run(pc::Process& process) override {
    process_ = &process;
    machine_ = &process.machine();
    dos_ = &machine_->dos();
    std::vector<std::string> arguments = process.arguments();
    // Each call cuts its option out of the arguments, and the clean-up call then drops whatever
    // else follows a '/', so it has to come last. /P flips 0 to 1, while /N flips 1 to 0 and so
    // turns the moving of new files off.
    ask_user_ = qivo::get_option(arguments, "/P", 0, 0, 0) != 0;
    move_new_ = qivo::get_option(arguments, "/N", 1, 0, 0) != 0;
    const int count = qivo::get_option(arguments, "", 0, -1, -1);
    // The count includes the program's own name, so two directory names make 3.
    if (count < 3) {
      for (std::string_view line : DESCRIPTION) say(line);
      print_usage();
      return EXIT_CODE;
    }
    // Any further name has the same effect as /P.
    if (count > 3) ask_user_ = true;
    if (!set_directories(arguments[1], arguments[2])) return EXIT_CODE;

    say_raw(pc::gb(SOURCE_HEADING) + source_dir_ + pattern_);
    say_raw(pc::gb(TARGET_HEADING) + target_dir_ + pattern_);
    for (const pc::FindData& file : source_files()) move_one(file);
    say_raw(summary());
    print_usage();
    return EXIT_CODE;
  }

 private:
  // --- output ---

  void say_raw(std::string_view gb_text) {
    qivo::print_str(*dos_, gb_text);
    print_newline();
  }
  // For the UTF-8 texts of this program. Lines that hold paths or file names go to say_raw with
  // only their fixed parts converted, as the names are used just as DOS gives them.
  void say(std::string_view utf8_text) { say_raw(pc::gb(utf8_text)); }
  void print_newline() { qivo::print_newline(*dos_); }
  void print_usage() {
    print_newline();
    for (std::string_view line : USAGE) say(line);
  }

  std::string summary() const {
    return pc::gb("源文件 ") + std::to_string(counters_.sources) + pc::gb(" 个，比较 ") +
           std::to_string(counters_.compared) + pc::gb(" 个，删除 ") +
           std::to_string(counters_.deleted) + pc::gb(" 个，移动 ") +
           std::to_string(counters_.moved) + pc::gb(" 个，不成功 ") +
           std::to_string(counters_.failed) + pc::gb(" 个");
  }

  void report(const pc::FindData& file, std::string_view status_text) {
    std::string line(REPORT_WIDTH, ' ');
    line.replace(0, std::min(file.name.size(), REPORT_WIDTH), file.name);
    overlay_right(line, SIZE_END_COLUMN, std::to_string(file.size));
    // Cut or filled to 30 columns, so that the status appended next starts at column 31.
    line.resize(STATUS_COLUMN - 1, ' ');
    line += pc::gb(status_text);
    say_raw(line);
  }

  // --- directories ---

  bool set_directories(std::string source, std::string target) {
    std::string scratch;
    // The source keeps its pattern at the end of the spec and is split below; the target comes
    // back as a directory only. The scratch pattern is not used.
    if (qivo::normalize_dir_spec(*dos_, source, scratch, true) != 0 ||
        qivo::normalize_dir_spec(*dos_, target, scratch, false) != 0) {
      print_usage();
      return false;
    }
    // "C:\SRC\*.*" becomes "C:\SRC\" and "*.*".
    const size_t cut = source.rfind('\\');
    source_dir_ = source.substr(0, cut + 1);
    pattern_ = source.substr(cut + 1);
    target_dir_ = target;
    if (target_dir_.empty() || target_dir_.back() != '\\') target_dir_ += '\\';
    if (same_directory()) {
      say(SAME_DIRECTORY);
      print_usage();
      return false;
    }
    return true;
  }

  // Equal names, or two names of one directory (drives that share a host
  // directory, links).
  bool same_directory() {
    // The plain comparison settles equal spellings without asking DOS. If a truename fails, the
    // directories count as different, and same_file still checks each file later.
    if (pc::dos_upper(source_dir_) == pc::dos_upper(target_dir_)) return true;
    const auto a = dos_->truename(without_final_backslash(source_dir_));
    const auto b = dos_->truename(without_final_backslash(target_dir_));
    return a.ok() && b.ok() && pc::dos_upper(a.value) == pc::dos_upper(b.value);
  }

  static std::string without_final_backslash(const std::string& dir) {
    // A root such as "C:\" keeps its backslash, because "C:" alone means the current directory of
    // the drive.
    if (dir.size() > 3 && dir.back() == '\\') return dir.substr(0, dir.size() - 1);
    return dir;
  }

  bool same_file(const std::string& a, const std::string& b) {
    const auto ta = dos_->truename(a);
    const auto tb = dos_->truename(b);
    return ta.ok() && tb.ok() && pc::dos_upper(ta.value) == pc::dos_upper(tb.value);
  }

  // The whole list first: files are deleted and made while it is worked
  // through.
  std::vector<pc::FindData> source_files() {
    std::vector<pc::FindData> files;
    pc::FindData found;
    // Any nonzero code ends the list, be it "no more files" or an error; no match gives an empty
    // list and a summary of zeros.
    for (uint16_t e = dos_->find_first(source_dir_ + pattern_, FILE_ATTRIBUTES, found); e == 0;
         e = dos_->find_next(found)) {
      if (!(found.attributes & pc::attr::DIRECTORY)) files.push_back(found);
    }
    return files;
  }

  // --- one file ---

  void move_one(const pc::FindData& file) {
    const std::string source = source_dir_ + file.name;
    const std::string target = target_dir_ + file.name;
    // Opened just to learn whether it can be read, and closed again so that this program holds no
    // handle when the file is copied or deleted.
    const auto source_handle = dos_->open(source, pc::OpenMode::read);
    if (!source_handle.ok()) {
      report(file, status::UNREADABLE);
      return;
    }
    ++counters_.sources;
    dos_->close(source_handle.value);
    // Must come before any comparison: a file compared with itself is identical, and deleting the
    // "source" would then remove the only copy.
    if (same_file(source, target)) {
      report(file, status::SAME_FILE);
      return;
    }
    const auto target_handle = dos_->open(target, pc::OpenMode::read);
    if (target_handle.ok()) {
      dos_->close(target_handle.value);
      ++counters_.compared;
      compare_with_target(file, source, target);
      return;
    }
    // The open failed, yet the name has attributes, so something stands there, for example a
    // directory.
    if (dos_->get_attributes(target).ok()) {
      // It is there but cannot be read: making it anew would destroy it.
      report(file, status::TARGET_UNREADABLE);
      ++counters_.failed;
      return;
    }
    move_new_file(file, source, target);
  }

  void compare_with_target(const pc::FindData& file, const std::string& source,
                           const std::string& target) {
    const Sameness sameness = compare_files(source, target);
    if (sameness == Sameness::same) {
      // A source that will not go is reported but not counted as failed here, unlike in
      // move_new_file: nothing was copied, and the target has the content already.
      if (dos_->remove(source) == 0) {
        report(file, status::IDENTICAL);
        ++counters_.deleted;
      } else {
        report(file, status::SOURCE_KEPT);
      }
      return;
    }
    // With /P the user also decides when the comparison could not be finished. decide shows its
    // own lines, so no report line follows, and a result of 0 raises no counter.
    if (ask_user_) {
      const int result = decide(file, source, target);
      if (result > 0) ++counters_.moved;
      if (result < 0) ++counters_.deleted;
      return;
    }
    if (sameness == Sameness::unreadable)
      report(file, status::TARGET_UNREADABLE);
    else
      report(file, sizes_differ_ ? status::SIZES_DIFFER : status::CONTENTS_DIFFER);
  }

  void move_new_file(const pc::FindData& file, const std::string& source,
                     const std::string& target) {
    if (!move_new_) {
      report(file, status::NOT_MOVED);
      return;
    }
    // The work file made empty first tests that the target directory can
    // be written.
    const auto made = dos_->create(work_name());
    if (!made.ok()) {
      report(file, status::TARGET_READ_ONLY);
      ++counters_.failed;
      return;
    }
    dos_->close(made.value);
    if (copy_verified(source, target) == CopyResult::not_copied) {
      report(file, status::NOT_MOVED);
      ++counters_.failed;
      return;
    }
    if (dos_->remove(source) != 0) {
      report(file, status::SOURCE_KEPT);
      ++counters_.failed;
      return;
    }
    report(file, status::MOVED);
    ++counters_.moved;
  }

  enum class CopyResult { copied, not_copied };

  // Copies are made under this name in the target directory and take the
  // target's name only when verified: a stop during a copy never leaves a
  // file cut short under a name the user takes for the moved file.
  std::string work_name() const { return target_dir_ + WORK_FILE_NAME; }

  // COPY through the command interpreter into the work file, the copy
  // compared byte for byte with its source (nothing is deleted on the word
  // of the copy alone), then renamed over the target in one step.
  CopyResult copy_verified(const std::string& source, const std::string& target) {
    const std::string work = work_name();
    const bool verified =
        run_through_shell("COPY " + source + " " + work + " >NUL", {source, work}) &&
        compare_files(source, work) == Sameness::same;
    if (verified && dos_->rename_over_as_copy_of(work, target, source) == 0)
      return CopyResult::copied;
    if (dos_->get_attributes(work).ok()) dos_->remove(work);
    return CopyResult::not_copied;
  }

  // Runs a command line through COMSPEC; false when it was not run.
  bool run_through_shell(const std::string& command, std::initializer_list<std::string> paths) {
    for (const std::string& path : paths) {
      if (!safe_in_command(path)) return false;
    }
    const std::string tail = " /C " + command;
    // For COPY the fixed parts take 15 bytes, so the two paths together may have 111.
    if (tail.size() > COMMAND_TAIL_MOST) return false;
    std::string comspec = process_->getenv("COMSPEC");
    // Used when the environment names no command interpreter.
    if (comspec.empty()) comspec = "COMMAND.COM";
    // Tells only that the interpreter was started; how the command itself ended is not looked at.
    return machine_->exec(comspec, tail).error == 0;
  }

  // --- comparing ---

  Sameness compare_files(const std::string& a, const std::string& b) {
    // Cleared at each comparison, so the flag speaks of the latest pair alone and must be read
    // before the next call.
    sizes_differ_ = false;
    const auto ha = dos_->open(a, pc::OpenMode::read);
    if (!ha.ok()) return Sameness::unreadable;
    const auto hb = dos_->open(b, pc::OpenMode::read);
    if (!hb.ok()) {
      dos_->close(ha.value);
      return Sameness::unreadable;
    }
    const Sameness result = compare_open_files(ha.value, hb.value);
    dos_->close(ha.value);
    dos_->close(hb.value);
    return result;
  }

  Sameness compare_open_files(uint16_t a, uint16_t b) {
    // Seeking to the end gives the length without reading; unequal lengths settle the matter
    // before any block is read.
    const auto size_a = dos_->seek(a, 0, pc::SeekFrom::end);
    const auto size_b = dos_->seek(b, 0, pc::SeekFrom::end);
    if (!size_a.ok() || !size_b.ok()) return Sameness::unreadable;
    if (size_a.value != size_b.value) {
      sizes_differ_ = true;
      return Sameness::different;
    }
    // Both files stand at their end after the measuring and must be rewound before the loop.
    dos_->seek(a, 0, pc::SeekFrom::start);
    dos_->seek(b, 0, pc::SeekFrom::start);
    uint32_t left = size_a.value;
    while (left > 0) {
      const size_t want = std::min<size_t>(COMPARE_BLOCK, left);
      const auto ra = dos_->read(a, std::span<uint8_t>(block_a_.data(), want));
      const auto rb = dos_->read(b, std::span<uint8_t>(block_b_.data(), want));
      // A failed or short read is no proof of a difference, and must never pass for equality
      // either.
      if (!ra.ok() || !rb.ok() || ra.value != want || rb.value != want) return Sameness::unreadable;
      if (std::memcmp(block_a_.data(), block_b_.data(), want) != 0) return Sameness::different;
      left -= static_cast<uint32_t>(want);
    }
    // Two empty files arrive here without a single read and count as the same.
    return Sameness::same;
  }

  // --- the user's decision ---

  int decide(const pc::FindData& file, const std::string& source, const std::string& target) {
    show_both_sides(file, source, target);
    qivo::Console con(*machine_);
    for (;;) {
      say(CHOICE_PROMPT);
      for (;;) {
        const uint16_t key = take_key(con);
        const int ch = std::toupper(key & 0xFF);
        if (key == qivo::KEY_ESC) return DECIDED_KEEP;
        if (ch == '\r' || ch == 'T') {
          look_in_qivofc(ch == 'T', source, target);
          break;  // the choice again, below what QIVOFC left
        }
        if (ch != 'K') continue;
        int which = 'K';
        while (which == 'K') which = std::toupper(take_key(con) & 0xFF);
        if (which != 'S' && which != 'O' && which != 'B') continue;
        if (!confirm(con, which, source, target)) {
          line_up(con);
          break;  // the choice again
        }
        return carry_out(which, source, target);
      }
    }
  }

  // QIVOFC on both files, or on the source alone (it cannot open the second
  // name and shows the first whole).
  void look_in_qivofc(bool source_alone, const std::string& source, const std::string& target) {
    if (source_alone)
      run_through_shell("QIVOFC " + source + " " + pc::gb(SHOW_ALONE), {source});
    else
      run_through_shell("QIVOFC " + source + " " + target, {source, target});
  }

  uint16_t take_key(qivo::Console& con) {
    // Emptying the keyboard before and after the read keeps a held or early key from answering the
    // next question, which may be about a deletion.
    con.flush_keys();
    const uint16_t key = con.read_key(0);
    con.flush_keys();
    return key;
  }

  void line_up(qivo::Console& con) {
    if (con.cursor_y() > 1) con.cursor_to(1, con.cursor_y() - 1);
  }

  bool confirm(qivo::Console& con, int which, const std::string& source,
               const std::string& target) {
    line_up(con);
    std::string line = pc::gb("  现在要将 ");
    if (which == 'S') line += pc::gb("源: ") + source;
    if (which == 'O') line += pc::gb("目标: ") + target;
    if (which == 'B') line += pc::gb("源 和 目标 两个文件 都");
    line += pc::gb(" 删除，请确认(Y/N)");
    // The question is written over the prompt, so blanks up to column 79 wipe out what would still
    // show of it.
    if (line.size() < DECISION_WIDTH) line.resize(DECISION_WIDTH, ' ');
    say_raw(line);
    // Nothing but Y or N is accepted; Enter and Esc do not count as an answer.
    for (;;) {
      const int ch = std::toupper(take_key(con) & 0xFF);
      if (ch == 'Y') return true;
      if (ch == 'N') return false;
    }
  }

  int carry_out(int which, const std::string& source, const std::string& target) {
    if (which == 'S') return dos_->remove(source) == 0 ? DECIDED_DELETE : DECIDED_KEEP;
    if (which == 'B') {
      const bool source_gone = dos_->remove(source) == 0;
      const bool target_gone = dos_->remove(target) == 0;
      return source_gone || target_gone ? DECIDED_DELETE : DECIDED_KEEP;
    }
    // The source over the target: the target goes first, as asked; the
    // source only once its verified copy has the target's name.
    if (dos_->remove(target) != 0) return DECIDED_KEEP;
    const auto made = dos_->create(work_name());
    if (!made.ok()) return DECIDED_KEEP;
    dos_->close(made.value);
    if (copy_verified(source, target) != CopyResult::copied) return DECIDED_KEEP;
    return dos_->remove(source) == 0 ? DECIDED_MOVE : DECIDED_KEEP;
  }

  void show_both_sides(const pc::FindData& file, const std::string& source,
                       const std::string& target) {
    pc::FindData s, t;
    // Looked up anew, because the target's size and date are needed as well; if either entry is
    // not found, the ruler stands alone.
    const bool have_s = dos_->find_first(source, FILE_ATTRIBUTES, s) == 0;
    const bool have_t = dos_->find_first(target, FILE_ATTRIBUTES, t) == 0;
    std::string ruler = pc::gb(DECISION_RULER);
    overlay(ruler, DECISION_NAME_COLUMN, file.name);
    say_raw(ruler);
    if (have_s && have_t) {
      say_raw(side_line(SOURCE_SIDE, source_dir_, s, t, " [ S ]"));
      say_raw(side_line(TARGET_SIDE, target_dir_, t, s, " [ O ]"));
    }
  }

  static bool is_older(const pc::FindData& a, const pc::FindData& b) {
    // A packed DOS date has the year in its top bits, then month and day, so a later date is a
    // larger number; the time is packed alike and decides between equal dates.
    return a.date < b.date || (a.date == b.date && a.time < b.time);
  }

  std::string side_line(std::string_view side, const std::string& dir, const pc::FindData& me,
                        const pc::FindData& other, std::string_view mark) {
    std::string line = pc::gb(side) + dir;
    if (line.size() < DECISION_WIDTH) line.resize(DECISION_WIDTH, ' ');
    // The top seven bits count from 1980: for 2024 they hold 44, and 44 + 80 prints as 124.
    const int year = ((me.date >> 9) & 0x7F) + 80;  // years since 1900
    // Seconds are stored halved, hence the doubling: 29 stands for 58.
    const int values[] = {static_cast<int>(me.size), year,
                          (me.date >> 5) & 0x0F,     me.date & 0x1F,
                          (me.time >> 11) & 0x1F,    (me.time >> 5) & 0x3F,
                          (me.time & 0x1F) * 2};
    for (size_t i = 0; i < DECISION_NUMBER_ENDS.size(); ++i)
      overlay_right(line, DECISION_NUMBER_ENDS[i], std::to_string(values[i]));
    // The mark goes on the smaller side alone; equal sizes leave both lines blank, and the same
    // holds for equal dates below.
    if (me.size < other.size) overlay(line, SMALLER_COLUMN, pc::gb("小"));
    if (is_older(me, other)) overlay(line, OLDER_COLUMN, pc::gb("旧"));
    overlay(line, SIDE_COLUMN, mark);
    // The six bytes of the mark end at column 79 exactly, so this cuts off just what a very long
    // directory name left beyond them.
    line.resize(DECISION_WIDTH, ' ');
    return line;
  }

  pc::Process* process_ = nullptr;
  pc::Machine* machine_ = nullptr;
  pc::Dos* dos_ = nullptr;
  bool ask_user_ = false;
  bool move_new_ = true;
  bool sizes_differ_ = false;
  std::string source_dir_, pattern_, target_dir_;
  Counters counters_;
  // Held in the program object, which is made on the heap, so that 16 KB of buffers do not lie on
  // the stack.
  std::array<uint8_t, COMPARE_BLOCK> block_a_{};
  std::array<uint8_t, COMPARE_BLOCK> block_b_{};
};

}  // namespace

void register_dirmove(pc::ProgramRegistry& registry) {
  // A factory is registered and not an object: each call makes a new DirMove with its counters at
  // zero and its options at their defaults.
  registry.add(
      pc::ProgramInfo{"DIRMOVE.EXE",
                      "moves files to another directory, comparing them first: "
                      "DIRMOVE source target [/P] [/N]",
                      [] { return std::make_unique<DirMove>(); },
                      "DIRMOVE 源目录名与通配符的组合 目标目录名[/P][/N]\n"
                      "  /P： 人工抉择是否移动文件名相同而内容不同的文件\n"
                      "  /N： 对于目标目录中不存在的文件不移动\n"
                      "  新文件先复制、逐字节比较，然后才从源目录删除；相同的文件从源目录删除\n"});
}

}  // namespace dirmove
