// Tools 5 and 6 on files: every table of a file transposed, and the numbers
// of several files' tables added into one result table.
//
//   QIVOLT 5 [source [output [answer]]]
//   QIVOLT 6 [result [table-file [-table-file ...]]]
#include <memory>
#include <vector>

#include "common/encoding_check.h"
#include "common/tableline.h"
#include "common/textline.h"
#include "pc/dos/dos.h"
#include "pc/dos/stream.h"
#include "toolbox/detail/qivolt.h"
#include "toolbox/table_overlay.h"
#include "toolbox/table_transpose.h"

namespace toolbox {
namespace {

// The memory of the transposition: the source table and its transposed form.
constexpr size_t TRANSPOSE_BUFFER = 4u << 20;

constexpr size_t SOURCE_ARGUMENT = 2;
constexpr size_t OUTPUT_ARGUMENT = 3;
constexpr size_t ANSWER_ARGUMENT = 4;
constexpr size_t RESULT_ARGUMENT = 2;
constexpr size_t FIRST_TABLE_ARGUMENT = 3;
// With more arguments than this the table files are all on the command line.
constexpr size_t TABLE_FILES_GIVEN = 4;

constexpr uint8_t TOP_LEFT_FIRST = 0xB0, TOP_LEFT_LAST = 0xB3;
constexpr uint8_t TOP_RIGHT_FIRST = 0xB4, TOP_RIGHT_LAST = 0xB7;
constexpr uint8_t BOTTOM_LEFT_FIRST = 0xB8, BOTTOM_LEFT_LAST = 0xBB;
constexpr uint8_t BOTTOM_RIGHT_FIRST = 0xBC, BOTTOM_RIGHT_LAST = 0xBF;

// Corners and borders are located by byte column on this form, so the top line and the rows below
// it must all go through it. Lines outside a table are written from the raw bytes.
std::string plain_text(const std::string& raw) {
  return for_each_text_piece(raw,
                             [](char* piece) { qivo::strip_control_codes(piece, piece, false); });
}

// Byte span of one table, both border characters included: ┌ starting at byte 4 and ┐ at byte 14
// give left 4 and width 12.
struct TableSpan {
  size_t left;
  size_t width;
};

// The ┌ … ┐ pairs of a top line, left to right.
std::vector<TableSpan> tables_on_top_line(const std::string& plain) {
  std::vector<TableSpan> spans;
  size_t from = 0;
  while (from < plain.size()) {
    const int left = qivo::find_table_char(plain.c_str() + from, TOP_LEFT_FIRST, TOP_LEFT_LAST);
    if (left == 0) break;
    const size_t l = from + static_cast<size_t>(left) - 1;
    // Search results count from 1, with 0 for none. This search starts behind the two bytes of ┌,
    // and a ┌ without a partner ends the scan.
    const int right = qivo::find_table_char(plain.c_str() + l + 2, TOP_RIGHT_FIRST, TOP_RIGHT_LAST);
    if (right == 0) break;
    const size_t r = l + 2 + static_cast<size_t>(right) - 1;
    spans.push_back({l, r + 2 - l});
    from = r + 2;
  }
  return spans;
}

// The second byte of a row-9 character starting at byte `at`, or 0.
uint8_t row9_at(const std::string& line, size_t at) {
  if (at + 1 >= line.size() || static_cast<uint8_t>(line[at]) != qivo::TABLE_LINE_LEAD) return 0;
  // The lead value can also occur as the second half of another two-byte character, so the byte
  // must begin a character.
  if (!qivo::is_char_start(line.c_str(), static_cast<int>(at))) return 0;
  return static_cast<uint8_t>(line[at + 1]);
}

bool in_group(uint8_t second, uint8_t first, uint8_t last) {
  return second >= first && second <= last;
}

bool has_group(const std::string& line, uint8_t first, uint8_t last) {
  return qivo::find_table_char(line.c_str(), first, last) != 0;
}

}  // namespace

// Lines without a table's top go through unchanged. For tables standing side by side the source is
// rewound to their common top line each time, and the results are written one below the other.
// Reading then goes on from where the last of them ended.
void Qivolt::transpose_tables() {
  say_line("表 格 转 置");
  newline();
  std::unique_ptr<pc::Stream> source =
      open_source(ask_file_name("被转换的源文件之文件名 ", SOURCE_ARGUMENT), true);
  std::unique_ptr<OutputFile> output =
      create_output(ask_file_name("转换输出文件之文 件 名 ", OUTPUT_ARGUMENT), ANSWER_ARGUMENT);
  pc::Stream& out = output->stream();
  bool first_transposed = true;
  std::string raw;
  for (;;) {
    const long top_position = source->tell();
    if (read_toolbox_line(raw, *source) == TOOLBOX_LINE_END) break;
    const std::vector<TableSpan> tables = tables_on_top_line(plain_text(raw));
    if (tables.empty()) {
      write_toolbox_line(raw, out);
      continue;
    }
    bool at_end = false;
    bool foreign_line = false;
    for (const TableSpan& table : tables) {
      source->seek(top_position, pc::SeekFrom::start);
      std::vector<std::string> rows;
      bool closed = false;
      at_end = false;
      foreign_line = false;
      while (!closed) {
        if (read_toolbox_line(raw, *source) == TOOLBOX_LINE_END) {
          at_end = true;
          break;
        }
        const std::string plain = plain_text(raw);
        const uint8_t left = row9_at(plain, table.left);
        const uint8_t right = row9_at(plain, table.left + table.width - 2);
        // The first row is the top line itself, whose corners are already known. From the second
        // row on, a line without a row-9 character at both borders is not part of the table.
        if (!rows.empty() && (left == 0 || right == 0)) {
          foreign_line = true;
          break;
        }
        if ((rows.size() + 1) * table.width > TRANSPOSE_BUFFER) break;  // the buffer is full
        rows.push_back(plain.substr(table.left, table.width));
        closed = rows.size() > 1 && (in_group(left, BOTTOM_LEFT_FIRST, BOTTOM_LEFT_LAST) ||
                                     in_group(right, BOTTOM_RIGHT_FIRST, BOTTOM_RIGHT_LAST));
      }
      TransposedTable transposed;
      const size_t size = rows.size() * table.width;
      // The buffer has to hold the source table and its result together. A table of 40 rows by 80
      // bytes takes 3200, leaving 4194304 - 3200 = 4191104 for the transposed rows; a source above
      // half the buffer is not tried.
      const bool done = closed && TRANSPOSE_BUFFER >= 2 * size &&
                        transpose_table(rows, TRANSPOSE_BUFFER - size, transposed);
      if (closed && !done) say_line("    表格太大，未能转置");
      if (done && first_transposed) {
        say_line("    一个表格已转置，如果转置后某些列没有得到应有的扩充，");
        say_line("请在原表格中将相应的行扩充一下，然后再用本程序转置一次。");
        first_transposed = false;
      } else if (done) {
        say_line("    又一个表格得到转置");
      }
      for (const std::string& row : done ? transposed.rows : rows) write_toolbox_line(row, out);
    }
    if (at_end) break;
    // `raw` still holds the line that broke off the last table. It has been read already, so it is
    // written here before the outer loop reads on.
    if (foreign_line) write_toolbox_line(raw, out);
  }
  if (source->error()) toolbox_exit(EXIT_NO_SOURCE);
  out.putc(qivo::TEXT_END);
  commit_output(*output);
  toolbox_exit(EXIT_OK);
}

// ---------------------------------------------------------------------------
// Overlay

namespace {

enum SignKind : int { SIGN_REPLACE = 0, SIGN_ADD = 1, SIGN_SUBTRACT = -1 };

OverlaySign overlay_sign(int kind) {
  return kind == SIGN_REPLACE ? OverlaySign::replace
         : kind == SIGN_ADD   ? OverlaySign::add
                              : OverlaySign::subtract;
}

}  // namespace

void Qivolt::overlay_one(const std::string& from, const std::string& to, const std::string& table,
                         int sign_kind) {
  std::unique_ptr<pc::Stream> accumulated = pc::Stream::open(*dos_, from, "rb");
  std::unique_ptr<pc::Stream> t = pc::Stream::open(*dos_, table, "rb");
  OutputFile output(*dos_, to);
  if (!accumulated || !t || !output.create(REPLACE_READ_ONLY)) {
    newline();
    say_line("无法打开临时文件");
    newline();
    toolbox_exit(EXIT_OK);
  }
  pc::Stream& out = output.stream();
  const OverlaySign sign = overlay_sign(sign_kind);
  std::string a_line, t_line;
  bool t_ended = false;
  for (;;) {
    while (!t_ended) {
      if (read_toolbox_line(t_line, *t) == TOOLBOX_LINE_END) {
        t_ended = true;
      } else if (has_group(t_line, TOP_LEFT_FIRST, TOP_LEFT_LAST)) {
        break;
      }
    }
    bool table_found = false;
    while (read_toolbox_line(a_line, *accumulated) != TOOLBOX_LINE_END) {
      write_toolbox_line(a_line, out);
      if (has_group(a_line, TOP_LEFT_FIRST, TOP_LEFT_LAST)) {
        table_found = true;
        break;
      }
    }
    if (!table_found) break;
    while (read_toolbox_line(a_line, *accumulated) != TOOLBOX_LINE_END) {
      if (has_group(a_line, BOTTOM_LEFT_FIRST, BOTTOM_LEFT_LAST)) {
        write_toolbox_line(a_line, out);
        break;
      }
      if (!t_ended && read_toolbox_line(t_line, *t) == TOOLBOX_LINE_END) t_ended = true;
      if (!t_ended) {
        for (const CellMismatch& m : overlay_row(a_line, t_line, sign)) {
          say("数据不匹配 : ");
          print(m.accumulated);
          newline();
          print("             ");
          print(m.table);
          newline();
        }
      }
      write_toolbox_line(a_line, out);
    }
  }
  if (accumulated->error() || t->error()) toolbox_exit(EXIT_NO_SOURCE);
  out.putc(qivo::TEXT_END);
  accumulated.reset();
  if (!output.commit()) toolbox_exit(EXIT_WRITE_FAILED);
}

void Qivolt::overlay_tables() {
  say_line(" 现在执行表格叠加功能");
  newline();
  say_line("                     请        注        意");
  say_line("    所有被叠加的表格文件, 其文件结构和表格结构应大体相同。");
  say_line("    表体的行数应严格相等,而表体的宽度可以不一致。");
  say_line("    两个需要叠加的表格,不能位于同一文件中。");
  newline();
  const std::string result = ask_file_name("叠加输出文件之文件名 ", RESULT_ARGUMENT);
  if (result.empty()) toolbox_exit(EXIT_BAD_NAME);
  int answer = '2';
  if (dos_->get_attributes(result).ok() && !has_argument(FIRST_TABLE_ARGUMENT)) {
    print(result);
    say_line(" 文件已经存在, 请选择:");
    say_line("     1 ---- 该文件可用作叠加输出的格式文件");
    say_line("     2 ---- 该文件无用, 抹掉重写");
    say("其它键 ---- 退    出  ");
    answer = keys_->read_key();
    newline();
    if (answer != '1' && answer != '2') toolbox_exit(EXIT_OK);
  }
  if (answer == '2') {
    OutputFile probe(*dos_, result);
    if (!probe.create(REPLACE_READ_ONLY)) toolbox_exit(EXIT_BAD_NAME);
  }
  // The tables add up in a work file beside the result, which takes the
  // result's place once, when the last table is in: the result is never
  // left holding some of the tables (the first table file's copy alone).
  const std::string work = qivo::set_extension(result, "$$A", qivo::DotRule::last);
  bool started = false;
  struct WorkFileGuard {
    pc::Dos& dos;
    const std::string& name;
    ~WorkFileGuard() {
      if (dos.get_attributes(name).ok()) dos.remove(name);
    }
  } guard{*dos_, work};

  bool asking = arguments_.size() <= TABLE_FILES_GIVEN;
  size_t next_argument = FIRST_TABLE_ARGUMENT;
  for (long number = 1;;) {
    std::string name;
    if (!asking) {
      if (next_argument >= arguments_.size()) {
        say_line(" 无，叠加结束。");
        finish_overlay(result, work, started);
      }
      name = arguments_[next_argument++];
    } else {
      say("请输入");
      say("第 ");
      print_number(number);
      say(" 个参与叠加的表格文件名 ");
      std::string typed;
      const bool got = keys_->read_line(typed);
      name = std::string(qivo::trim_spaces(typed));
      if (name.empty()) {
        say("确认没有第 ");
        print_number(number);
        say(" 个参与叠加的表格文件,而结束叠加?(y/*) ");
        const int key = got ? keys_->read_key() : 'y';
        newline();
        if (key == 'y' || key == 'Y' || key == -1) finish_overlay(result, work, started);
        continue;
      }
    }
    int sign = number == 1 ? SIGN_REPLACE : SIGN_ADD;
    if (number > 1 && name[0] == '-') {
      name.erase(0, 1);
      sign = SIGN_SUBTRACT;
    }
    if (!pc::Stream::open(*dos_, name, "rb")) {
      print(name);
      say_line(" 非表格文件或不存在");
      asking = true;
      continue;
    }
    qivo::warn_if_not_gb2312(*dos_, name);
    if (number == 1 && answer == '2') {
      // The first table file becomes the accumulated table.
      OutputFile copy(*dos_, work);
      std::unique_ptr<pc::Stream> from = pc::Stream::open(*dos_, name, "rb");
      if (!copy.create(REPLACE_READ_ONLY)) toolbox_exit(EXIT_BAD_NAME);
      char block[qivo::COPY_BLOCK_SIZE];
      size_t got = 0;
      while ((got = from->read(block, sizeof block)) > 0) {
        if (copy.stream().write(block, got) != got) break;
      }
      if (from->error()) toolbox_exit(EXIT_NO_SOURCE);
      from.reset();
      if (!copy.commit()) toolbox_exit(EXIT_WRITE_FAILED);
    } else {
      overlay_one(started ? work : result, work, name, sign);
    }
    started = true;
    ++number;
  }
}

void Qivolt::finish_overlay(const std::string& result, const std::string& work, bool started) {
  if (started && dos_->rename_over(work, result) != 0) toolbox_exit(EXIT_WRITE_FAILED);
  toolbox_exit(EXIT_OK);
}

}  // namespace toolbox
