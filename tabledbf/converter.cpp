// TBLDBF's main flow: command line, the database file, the structure and its
// dialogue, the checks between table and database, backups, messages.
#include <algorithm>
#include <charconv>
#include <limits>
#include <new>

#include "common/encoding_check.h"
#include "common/tableline.h"
#include "common/textline.h"
#include "pc/bios/bios.h"
#include "pc/bios/keyboard.h"
#include "pc/dos/dos.h"
#include "pc/dos/drives.h"
#include "pc/dos/stream.h"
#include "pc/machine/charset.h"
#include "pc/machine/machine.h"
#include "pc/machine/regs.h"
#include "tabledbf/detail/converter.h"
#include "tabledbf/tbldbf.h"

namespace tbldbf {
namespace {

struct ExitMessage {
  int code;
  const char* text;
};

// The texts exit_with_code() prints. There is no entry for 5, and a code without an entry ends the
// run with no text.
constexpr ExitMessage EXIT_MESSAGES[] = {
    {EXIT_OK, "返回 0: 程序正常运行结束"},
    {EXIT_ARGUMENTS, "返回 1: 参数个数不正确"},
    {EXIT_DATABASE_EXISTS, "返回 2: 数据库存在，但无/D/R/A选择项"},
    {EXIT_BAD_HEADER, "返回 3: 数据库文件头不正确"},
    {EXIT_NEEDS_QUESTIONS, "返回 4: 有/X且需重建数据库时无/Q项"},
    {EXIT_VALUE_TOO_LONG, "返回 6: 数据实际长度大于字段宽度而终止"},
    {EXIT_BAD_RANGE, "返回 7: 文本文件中范围的起始行大于终止行"},
    {EXIT_NO_TEXT, "返回 8: 文本表格不存在"},
    {EXIT_NO_NAME, "返回 9: 未输入数据库名"},
    {EXIT_NO_MEMORY, "返回10: 内存不足"},
    {EXIT_NO_TABLE, "返回11: 文本文件中或给定范围中无表格"},
    {EXIT_WRITE_FAILED, "返回12: 写数据库记录时产生错误"},
    {EXIT_CANNOT_CREATE, "返回13: 不能建立数据库文件"},
    {EXIT_USER_STOP, "返回14: 用户选择中止程序"},
    {EXIT_IRREGULAR_LINE, "返回15: 遇到不正常的表格数据行"},
};

constexpr const char* USAGE_LINES[] = {
    "      该程序为QIVO软件的辅助程序，可用于将文本表格转换成数据库",
    "━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━",
    "用法: TBLDBF 文本文件名[/H/X/K/B=n/E=n]  数据库文件名[.dbf][/D/R/A/Q]",
    "      /B、/E=被转换数据起始、终止于文件的行数",
    "      /H  表格除第一页外，其它页无表头（无此项时，每页均有表头）",
    "      /X  有记录占多行表格，记录以表格横线分隔",
    "      /K  从文中＾@TBLDBF行转换至＾@ENDDBF行,多组时全部转换",
    "          当/B/E/K缺省时，自动寻找并转换表体实际内容",
    "      /D  当数据库存在时，删去数据库重新建立",
    "      /R  当数据库存在时，刷新原有记录",
    "      /A  当数据库存在时，将数据追加到数据库中",
    "          当/D/R/A缺省，且数据库存在时，拒绝执行",
    "      /Q  建库时提问字段名，类型，宽度[当/X时]等",
    "          当/Q缺省，有/X且需重建数据库时拒绝执行",
    "                    无/X且需重建数据库时自动以表头建库",
    "━━━━━━━━━━请您再试一次，祝您好运━━━━━━━━━━━━━",
    "                    QIVO 软件辅助程序  TBLDBF  文本表格转换数据库",
};

// Screen columns (from 1) of the structure listing.
constexpr size_t STRUCTURE_NAME_COLUMN = 8;
constexpr size_t STRUCTURE_TYPE_COLUMN = 20;
constexpr size_t STRUCTURE_WIDTH_COLUMN = 24;
constexpr size_t STRUCTURE_DECIMALS_COLUMN = 30;

// How much of a cell and its borders the dialogue shows.
constexpr size_t SHOWN_DIALOGUE_CELL = 66;

// Widest cell for which the dialogue offers a numeric type.
constexpr int NUMERIC_WIDTH_MAX = 20;
constexpr int DATE_WIDTH = 8;
constexpr int LOGICAL_CELL_MAX = 2;
constexpr int LOGICAL_WIDTH = 1;

// The largest line number /B= and /E= take (the option reader's range).
constexpr int LINE_NUMBER_MAX = std::numeric_limits<int>::max();

char upper_ascii(int key) {
  return static_cast<char>(key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key);
}

// The decimal number an answer starts with, as atoi reads it; 0 when none.
long answer_number(const std::string& answer) {
  // Only blanks are skipped before the sign. An empty answer gives 0, which the callers treat as
  // "keep the width" or "no decimals".
  size_t i = answer.find_first_not_of(' ');
  if (i == std::string::npos) return 0;
  bool negative = false;
  if (answer[i] == '+' || answer[i] == '-') negative = answer[i++] == '-';
  long value = 0;
  for (; i < answer.size() && answer[i] >= '0' && answer[i] <= '9'; ++i) {
    // The cap keeps a long row of digits from overflowing: "123456789" stops at 100000, and the
    // callers' range checks then refuse it.
    value = std::min(value * 10 + (answer[i] - '0'), 100000L);
  }
  return negative ? -value : value;
}

// Columns count from 1, so column 8 pads the line to 7 characters and the next text starts at the
// 8th. A line already longer gets no blank, and what follows moves right.
void pad_to_column(std::string& line, size_t column) {
  if (line.size() < column - 1) line.append(column - 1 - line.size(), ' ');
}

// The view points into row, so it is valid only while row lives unchanged. A width past the end of
// the row is cut there; a start past the end throws.
std::string_view cell_text(const std::string& row, const CellSpan& cell) {
  return std::string_view(row).substr(static_cast<size_t>(cell.start),
                                      static_cast<size_t>(cell.width));
}

}  // namespace

void register_tbldbf(pc::ProgramRegistry& registry) {
  registry.add(pc::ProgramInfo{"TBLDBF.EXE",
                               "text tables drawn with table-line characters to dBASE III: "
                               "TBLDBF text[/H/X/K/B=n/E=n] database[/D/R/A/Q]",
                               [] { return std::make_unique<Converter>(); },
                               pc::usage_text(USAGE_LINES)});
}

// ---------------------------------------------------------------------------
// The run

Converter::Converter() = default;
Converter::~Converter() = default;

// A normal run does not reach the return: convert() ends in finish_run(), which leaves through
// exit_with_code(). Memory running out anywhere in the conversion ends with code 10.
int Converter::run(pc::Process& process) {
  process_ = &process;
  dos_ = &process.machine().dos();
  try {
    keys_ = std::make_unique<KeyInput>(process.machine());
    fields_.reserve(MAX_CELLS);
    values_.reserve(MAX_CELLS);
    convert(process.arguments());
  } catch (const std::bad_alloc&) {
    exit_with_code(EXIT_NO_MEMORY);
  }
  return EXIT_OK;
}

// Runs the steps in a fixed order: options and names, the existing structure, the table's header,
// the fields, the checks, then the files. Nothing is written to the database's directory before
// make_backup(), so a stop at a question leaves the database as it was. The steps rely on
// exit_with_code() not returning.
void Converter::convert(std::vector<std::string> arguments) {
  // arguments[0] is the program itself, so two entries mean a text name only and three a text and
  // a database name.
  if (arguments.size() < 2 || arguments.size() > 3) {
    for (const char* line : USAGE_LINES) {
      say(line);
      newline();
    }
    exit_with_code(EXIT_ARGUMENTS);
  }
  // Must come before the names are used, because it also strips the options from them.
  parse_options(arguments);
  // A last line of 0 means no end was given. /B=10/E=5 is refused, while equal values select a
  // single line.
  if (options_.last_line != 0 && options_.last_line < options_.first_line) {
    exit_with_code(EXIT_BAD_RANGE);
  }
  open_text(arguments[1]);
  choose_database_name(arguments);
  // With /D the old file is not even read, so neither a damaged header nor a missing /R or /A
  // stops the run.
  if (!options_.recreate) read_existing_database();
  // Lines of one cell join in a field, so the width of the cell alone does not settle the field
  // width; it has to be asked for.
  if (new_database_ && options_.multi_line && !options_.ask_fields) {
    exit_with_code(EXIT_NEEDS_QUESTIONS);
  }
  // A new database has no records to refresh. From here on the flag implies an existing structure.
  if (new_database_) options_.refresh = false;

  scan_header();
  if (new_database_) {
    if (options_.ask_fields) {
      define_fields_by_dialogue();
    } else {
      define_fields_automatically();
    }
    // Has to precede print_structure() and the writing of a header, so that no database without
    // fields is made.
    refuse_empty_structure();
  }
  print_structure();
  check_columns();
  make_backup();
  open_database_for_writing();

  // The pending row is the first data row: it has served for the fields and the checks, and its
  // geometry is measured before the record phase starts.
  print_line_start(scan_.pending_row, SHOWN_ROW_BYTES);
  newline();
  scan_.row_geometry = measure_row(scan_.pending_row.c_str());
  say("     记录添加");
  record_phase();
  finish_run();
}

void Converter::parse_options(std::vector<std::string>& arguments) {
  // Options are looked up in capitals, so the arguments are raised first; this raises the file
  // names as well.
  for (std::string& argument : arguments) argument = pc::dos_upper(argument);
  const auto flag = [&](const char* option) {
    return qivo::get_option(arguments, option, 0, 0, 0) != 0;
  };
  // A line number the counters cannot reach is refused, never ignored: the
  // run would otherwise convert the whole text.
  const auto line_bound = [&](const char* option) -> uint32_t {
    const std::string with_value = std::string(option) + "=";
    const std::string with_colon = std::string(option) + ":";
    // A result of -1 alone does not tell a missing option from a value that was not taken. If the
    // text holds "/B=" or "/B:", the option was given and the run ends with code 7.
    const bool given = std::any_of(arguments.begin(), arguments.end(), [&](const std::string& a) {
      return a.find(with_value) != std::string::npos || a.find(with_colon) != std::string::npos;
    });
    const int value = qivo::get_option(arguments, option, -1, 0, LINE_NUMBER_MAX);
    if (value >= 0) return static_cast<uint32_t>(value);
    if (given) exit_with_code(EXIT_BAD_RANGE);
    return 0;
  };
  options_.no_repeated_header = flag("/H");
  options_.multi_line = flag("/X");
  options_.marked_groups = flag("/K");
  options_.first_line = line_bound("/B");
  options_.last_line = line_bound("/E");
  options_.recreate = flag("/D");
  options_.refresh = flag("/R");
  options_.append = flag("/A");
  options_.ask_fields = flag("/Q");
  // What is left after a '/' is no option of this program.
  for (std::string& argument : arguments) {
    // Without a '/' find() gives npos and the size keeps the argument whole. "T.DBF/Z" becomes
    // "T.DBF", and an argument that starts with '/' becomes empty, so the database name is asked
    // for.
    argument.resize(std::min(argument.find('/'), argument.size()));
  }
}

void Converter::open_text(const std::string& name) {
  text_ = pc::Stream::open(*dos_, name, "rb");
  if (!text_) exit_with_code(EXIT_NO_TEXT);
  qivo::warn_if_not_gb2312(*dos_, name);
}

void Converter::choose_database_name(const std::vector<std::string>& arguments) {
  std::string name = arguments.size() > 2 ? arguments[2] : "";
  if (name.empty()) {
    say("请输入数据库文件名:");
    name = pc::dos_upper(qivo::trim_spaces(keys_->read_line()));
    if (name.empty()) exit_with_code(EXIT_NO_NAME);
  }
  // The extension is the file name's own: a dot in a directory name is no
  // extension, so that "..\DATA\T" names T.DBF in ..\DATA.
  database_name_ = qivo::set_extension(name, "DBF", qivo::DotRule::last);
  backup_name_ = qivo::set_extension(database_name_, "BAK", qivo::DotRule::last);
  work_name_ = qivo::set_extension(database_name_, "$$$", qivo::DotRule::last);
  if (work_name_ == database_name_) {
    work_name_ = qivo::set_extension(database_name_, "$$0", qivo::DotRule::last);
  }
  backup_work_name_ = qivo::set_extension(database_name_, "BA$", qivo::DotRule::last);
}

// A file that cannot be opened is taken as absent and new_database_ stays as it is. Otherwise
// fields_ and header_ come from the file, and the table has to fit them.
void Converter::read_existing_database() {
  std::unique_ptr<pc::Stream> db = pc::Stream::open(*dos_, database_name_, "rb");
  if (!db) return;
  long size = -1;
  if (db->seek(0, pc::SeekFrom::end) == 0) size = db->tell();
  // A size that cannot be found counts as a bad header. The stream must be back at the start
  // before the header is read.
  if (size < 0 || db->seek(0, pc::SeekFrom::start) != 0) exit_with_code(EXIT_BAD_HEADER);
  if (read_dbf_header(*db, size, header_, fields_) != DbfReadStatus::ok) {
    exit_with_code(EXIT_BAD_HEADER);
  }
  db->close();
  // The header is checked first, so a damaged file gives code 3 even when no option is present.
  if (!options_.append && !options_.refresh) exit_with_code(EXIT_DATABASE_EXISTS);
  // When both are given, appending wins over refreshing.
  if (options_.append) options_.refresh = false;
  new_database_ = false;
  old_count_ = header_.record_count;
}

// Makes each cell of the first data row a character field as wide as the cell. The fields made so
// far go into make_field_name() along with the header text, which is empty for a table without a
// header.
void Converter::define_fields_automatically() {
  CellWalker walker(scan_.pending_row.c_str(), qivo::CELL_LOOSE);
  CellSpan cell;
  for (int i = 0; i < scan_.table_columns && i < MAX_CELLS && walker.next(cell); ++i) {
    DbfField field;
    field.name = make_field_name(scan_.has_header ? header_text_of(cell) : "", fields_);
    field.type = 'C';
    // Must come before the narrowing to one byte, where a width of 300 would silently become 44.
    refuse_wide_field(field.name, cell_text(scan_.pending_row, cell), cell.width);
    field.width = static_cast<uint8_t>(cell.width);
    fields_.push_back(field);
  }
}

std::string Converter::header_text_of(const CellSpan& cell) const {
  return column_header_text({scan_.header_lines.data(), static_cast<size_t>(scan_.header_count)},
                            cell.start, cell.width);
}

void Converter::refuse_wide_field(std::string_view name, std::string_view cell, int width) {
  if (width <= DBF_MAX_WIDTH) return;
  print(name);
  print("=");
  print_line_start(cell, SHOWN_CELL_BYTES);
  newline();
  say("表格列宽=");
  print_number(width);
  say("，与字段宽度相差太大!");
  exit_with_code(EXIT_VALUE_TOO_LONG);
}

void Converter::define_fields_by_dialogue() {
  CellWalker walker(scan_.pending_row.c_str(), qivo::CELL_LOOSE);
  CellSpan cell;
  for (int i = 0; i < scan_.table_columns && i < MAX_CELLS && walker.next(cell); ++i) {
    ask_field(i, cell);
  }
}

void Converter::ask_field(int index, const CellSpan& cell) {
  say("第 ");
  // Numbers 1 to 9 get an extra blank to line up with the two-digit ones.
  if (index <= 8) print(" ");
  print_number(index + 1);
  say(" 内容: ");
  // Table-line characters take two bytes, so starting two before the cell and showing four more
  // than its width includes both borders. A cell at 10 of width 8 shows bytes 8 to 19.
  const size_t border = static_cast<size_t>(std::max(cell.start - 2, 0));
  print_line_start(std::string_view(scan_.pending_row).substr(border),
                   std::min<size_t>(static_cast<size_t>(cell.width) + 4, SHOWN_DIALOGUE_CELL));
  newline();

  DbfField field;
  field.name = ask_field_name(cell);
  const std::string cell_bytes(cell_text(scan_.pending_row, cell));
  field.type = ask_field_type(cell_bytes);
  int width = cell.width;
  int decimals = 0;
  ask_width_and_decimals(field.type, width, decimals);
  newline();

  // The width is checked after the answers, since the dialogue may have changed it, and before it
  // is narrowed to one byte.
  refuse_wide_field(field.name, cell_bytes, width);
  field.width = static_cast<uint8_t>(width);
  field.decimals = static_cast<uint8_t>(decimals);
  fields_.push_back(field);
}

std::string Converter::ask_field_name(const CellSpan& cell) {
  std::string text;
  if (scan_.has_header) {
    text = header_text_of(cell);
    say("  表头文字: ");
    print(text);
    newline();
  }
  std::string name = make_field_name(text, fields_);
  say("默认字段名: ");
  print(name);
  say("（如果修改,请输入新的字段名,否则请回车）");
  std::string answer = keys_->read_line();
  // The answer is edited in place through a char pointer and read back only up to its first NUL.
  answer.push_back('\0');
  qivo::normalize_gb_blanks(answer.data());
  const std::string_view typed = qivo::trim_spaces(std::string_view(answer.c_str()));
  // A typed name goes through make_field_name() just like the default one; blanks alone keep the
  // default.
  if (!typed.empty()) name = make_field_name(typed, fields_);
  say("最终字段名: ");
  print(name);
  newline();
  return name;
}

char Converter::ask_field_type(const std::string& cell_bytes) {
  const int width = static_cast<int>(cell_bytes.size());
  const bool numeric = qivo::numeric_field_kind(cell_bytes.c_str()) >= 0;
  // No question is asked where only text makes sense: a cell wider than 20 bytes, or one that is
  // not numeric and wider than 2. An 8-byte "19950101" is asked about and offers the date type.
  if (width > NUMERIC_WIDTH_MAX || (!numeric && width > LOGICAL_CELL_MAX)) return 'C';
  say("  字段类型:（C-字符型[默认]  N-数值型");
  if (width == DATE_WIDTH) {
    say("  D-日期型");
  } else if (width <= LOGICAL_CELL_MAX) {
    say("  L-逻辑型");
  }
  say("）");
  // A D or an L is taken even where it was not offered.
  const char key = upper_ascii(keys_->read_key());
  const char type = key == 'N' || key == 'D' || key == 'L' ? key : 'C';
  print(std::string(1, type));
  newline();
  return type;
}

// Takes the cell width and changes it only where the type demands it or the user may choose. A
// date is 8 wide and a logical field 1, whatever the cell measures.
void Converter::ask_width_and_decimals(char type, int& width, int& decimals) {
  if (type == 'D') width = DATE_WIDTH;
  if (type == 'L') width = LOGICAL_WIDTH;
  if (type == 'C' && options_.multi_line) {
    // Lines of one cell join in the field: it may need more room.
    say("  表格列宽= ");
    print_number(width);
    say("（请输入字段宽度,若不修改,可直接回车）");
    const long typed = answer_number(keys_->read_line());
    // An empty answer reads as 0 and, like any other number out of range, keeps the cell width.
    if (typed >= 1 && typed <= DBF_MAX_WIDTH) width = static_cast<int>(typed);
  }
  if ((type == 'C' && options_.multi_line) || type == 'N') {
    say("  字段宽度= ");
    print_number(width);
    newline();
  }
  // Two places stay free for a digit and the decimal point: a width of 8 allows 0 to 6 decimals.
  // An answer outside the range leaves 0.
  if (type == 'N' && width > 2) {
    say("请输入小数位数: （[ 0≤小数位数≤");
    print_number(width - 2);
    say("，默认值＝0）");
    const long typed = answer_number(keys_->read_line());
    if (typed >= 0 && typed <= width - 2) decimals = static_cast<int>(typed);
  }
}

void Converter::refuse_empty_structure() {
  // A row whose first cells are no cells at all (the scan ended on a bottom
  // rule) gives no fields; a dBASE table needs at least one.
  if (fields_.empty()) exit_with_code(EXIT_NO_TABLE);
}

void Converter::print_structure() {
  say(new_database_ ? "新建" : "原有");
  say("数据库的结构如下:");
  newline();
  for (size_t i = 0; i < fields_.size(); ++i) {
    const DbfField& f = fields_[i];
    std::string line = std::to_string(i + 1);
    pad_to_column(line, STRUCTURE_NAME_COLUMN);
    line += f.name;
    pad_to_column(line, STRUCTURE_TYPE_COLUMN);
    line.push_back(f.type);
    pad_to_column(line, STRUCTURE_WIDTH_COLUMN);
    line += std::to_string(f.width);
    pad_to_column(line, STRUCTURE_DECIMALS_COLUMN);
    line += std::to_string(f.decimals);
    print(line);
    newline();
  }
  // The record buffers are set up here, so this must run before the record phase: write_record()
  // expects one value for each field.
  values_.assign(fields_.size(), std::string());
  for (size_t i = 0; i < fields_.size(); ++i) values_[i].reserve(fields_[i].width + 1u);
  record_.reserve(dbf_record_length(fields_));
}

// With differing counts, cells and fields cannot be paired, so going on skips the check of the
// first row. A new database skips it too, its fields having been made from that very row.
void Converter::check_columns() {
  if (scan_.table_columns != static_cast<int>(fields_.size())) {
    say("表格列数=");
    print_number(scan_.table_columns);
    say("，与字段个数不等!");
    ask_continue();
    return;
  }
  if (!new_database_) check_first_row();
}

// Pairs the fields with the cells of the first data row and asks once for each field that does not
// fit. A row with fewer cells ends the check quietly.
void Converter::check_first_row() {
  enum class Problem { none, width, type };
  CellWalker walker(scan_.pending_row.c_str(), qivo::CELL_LOOSE);
  CellSpan cell;
  for (const DbfField& field : fields_) {
    if (!walker.next(cell)) return;
    const std::string text(cell_text(scan_.pending_row, cell));
    const bool numeric = qivo::numeric_field_kind(text.c_str()) >= 0;
    // A cell may be one byte wider than its field: for width 8, 9 passes and 10 is reported. A
    // memo field is always reported as a width problem, and a type problem replaces a width
    // problem.
    Problem problem = Problem::none;
    // The last problem that applies is the one reported.
    if (cell.width > field.width + 1) problem = Problem::width;
    if (field.type == 'M') problem = Problem::width;
    if (field.type == 'D' && field.width != DATE_WIDTH) problem = Problem::width;
    if (field.type == 'D' && !numeric) problem = Problem::type;
    if (field.type == 'N' && !numeric) problem = Problem::type;
    if (problem == Problem::none) continue;

    print(field.name);
    print("=");
    print_line_start(text, SHOWN_CELL_BYTES);
    newline();
    if (problem == Problem::width) {
      say("表格列宽=");
      print_number(cell.width);
      say("，与字段宽度相差太大!");
    } else {
      say("表格数据与 ");
      print(std::string(1, field.type));
      say(" 型字段不符!");
    }
    ask_continue();
  }
}

void Converter::make_backup() {
  const auto attributes = dos_->get_attributes(database_name_);
  if (!attributes.ok()) return;
  // A directory of that name would refuse the database only at the end,
  // after every record had been reported added.
  if ((attributes.value & pc::attr::DIRECTORY) != 0) exit_with_code(EXIT_CANNOT_CREATE);
  // The backup is a copy, whole beside it before it takes the backup's
  // name: the original keeps its own name until the new database replaces
  // it in one step at the end, so no stop or failure on the way costs it.
  if (qivo::copy_file_beside(*dos_, backup_name_, database_name_, backup_work_name_) !=
      qivo::COPY_OK) {
    exit_with_code(EXIT_CANNOT_CREATE);
  }
  say("原数据库文件 ");
  print(database_name_);
  say(" 改名为 ");
  print(backup_name_);
  newline();
  if (new_database_ || options_.refresh) return;

  // Appending works on a copy of the original beside it.
  const int copied = qivo::copy_file_blocks(*dos_, work_name_.c_str(), database_name_.c_str(),
                                            copy_buffer_.data(), false);
  if (copied != qivo::COPY_OK) {
    drop_work_file();
    exit_with_code(EXIT_CANNOT_CREATE);
  }
}

void Converter::open_database_for_writing() {
  if (new_database_ || options_.refresh) {
    create_database();
    return;
  }
  const auto opened = dos_->open(work_name_, pc::OpenMode::read_write);
  if (!opened.ok()) {
    drop_work_file();
    exit_with_code(EXIT_CANNOT_CREATE);
  }
  handle_ = opened.value;
  say("原数据库中已有 ");
  print_number(old_count_);
  say(" 条记录，现继续追加...");
  newline();
  writer_ = std::make_unique<DbfRecordWriter>(*dos_, handle_, header_, old_count_);
  // The writer must stand behind the old records before the first add, or new ones would overwrite
  // them.
  if (!writer_->seek_record(old_count_)) {
    // database_open_ is not yet set, so the ending routines would not close this handle; it is
    // closed here, before the file is removed.
    dos_->close(handle_);
    drop_work_file();
    exit_with_code(EXIT_BAD_HEADER);
  }
  // Set only once handle_ and writer_ are both usable, since the ending routines go by this flag
  // alone.
  database_open_ = true;
}

// Starts the work file with a header that counts 0 records; the writer's finish() comes at the end
// of the run. A refresh keeps the old structure in fields_ but recomputes both lengths from it.
void Converter::create_database() {
  const auto created = dos_->create(work_name_);
  if (!created.ok()) exit_with_code(EXIT_CANNOT_CREATE);
  handle_ = created.value;
  header_.record_count = 0;
  header_.header_length = dbf_header_length(fields_.size());
  header_.record_length = dbf_record_length(fields_);
  old_count_ = 0;
  const std::vector<uint8_t> bytes = encode_dbf_header(fields_, 0);
  const auto written = dos_->write(handle_, bytes);
  // On a full disk DOS reports success with fewer bytes written, so the count is compared as well.
  if (!written.ok() || written.value != bytes.size()) {
    // Half a header is no database: the original keeps its name.
    dos_->close(handle_);
    drop_work_file();
    exit_with_code(EXIT_WRITE_FAILED);
  }
  database_open_ = true;
  writer_ = std::make_unique<DbfRecordWriter>(*dos_, handle_, header_, 0);
}

void Converter::finish_run() {
  // The last block goes to the disk before the count line is closed, so a
  // disk that fills now still corrects the count shown.
  if (database_open_ && !writer_->flush()) end_with_write_error();
  newline();
  store_count_or_fail();
  exit_with_code(EXIT_OK);
}

// ---------------------------------------------------------------------------
// Operations of both phases

void Converter::write_record() {
  record_.clear();
  record_.push_back(DBF_RECORD_LIVE);
  // Each value is padded with blanks to its field: "123" in a width of 8 gets 5. A value must not
  // be longer than its field, or the unsigned subtraction wraps around. The values are cleared for
  // the next record but keep their memory.
  for (size_t i = 0; i < fields_.size(); ++i) {
    record_ += values_[i];
    record_.append(fields_[i].width - values_[i].size(), ' ');
    values_[i].clear();
  }
  // A failure leaves before the count is raised, so this record is not in the number shown.
  if (!writer_->add(record_)) end_with_write_error();
  ++scan_.written;
  // The counter rewrites itself in one write per record.
  char counter[24] = "\r";
  const auto end = std::to_chars(counter + 1, counter + sizeof counter, scan_.written).ptr;
  print(std::string_view(counter, static_cast<size_t>(end - counter)));
}

void Converter::store_count_or_fail() {
  if (!database_open_) return;
  database_open_ = false;
  const bool stored = writer_->finish();
  const bool closed = dos_->close(handle_) == 0;
  if (!stored || !closed) {
    // A database cut short by a full disk looks whole to dBASE: it never
    // takes the original's place.
    drop_work_file();
    exit_with_code(EXIT_WRITE_FAILED);
  }
  put_database_in_place();
}

// The work file replaces the original in one step; the backup was made
// before.
void Converter::put_database_in_place() {
  if (dos_->rename_over(work_name_, database_name_) != 0) {
    drop_work_file();
    exit_with_code(EXIT_CANNOT_CREATE);
  }
}

void Converter::drop_work_file() {
  if (dos_->get_attributes(work_name_).ok()) dos_->remove(work_name_);
}

void Converter::abort_with_line(int code, int count, const char* line) {
  bool stored = !database_open_ || (writer_->flush() && writer_->finish());
  if (database_open_) {
    stored = dos_->close(handle_) == 0 && stored;
    if (stored) {
      put_database_in_place();
    } else {
      drop_work_file();
    }
  }
  database_open_ = false;
  newline();
  print_line_start(line, static_cast<size_t>(count));
  newline();
  exit_with_code(stored ? code : EXIT_WRITE_FAILED);
}

// The records written so far go with the work file: a failed run leaves
// the database as it was.
void Converter::end_with_write_error() {
  newline();
  if (database_open_) {
    database_open_ = false;
    dos_->close(handle_);
    drop_work_file();
  }
  exit_with_code(EXIT_WRITE_FAILED);
}

void Converter::ask_continue() {
  say("  请选择是否继续? (Y/*) ");
  char key = upper_ascii(keys_->read_key());
  // Any key other than Y is shown as N and ends the run with code 14.
  if (key != 'Y') key = 'N';
  print(std::string(1, key));
  newline();
  if (key != 'Y') exit_with_code(EXIT_USER_STOP);
}

// The common way out for success and failure alike. It closes and removes nothing, so callers must
// finish or drop the work file first.
void Converter::exit_with_code(int code) {
  newline();
  for (const ExitMessage& m : EXIT_MESSAGES) {
    if (m.code == code) say(m.text);
  }
  newline();
  process_->exit(code);
}

void Converter::print(std::string_view gb2312) {
  qivo::print_str(*dos_, gb2312);
}

// For the program's own texts, which are UTF-8 in the source. Names and cells taken from the files
// are already GB2312 and go to print() directly; converting them again would garble them.
void Converter::say(std::string_view utf8) {
  print(pc::gb(utf8));
}

void Converter::print_number(long value) {
  print(std::to_string(value));
}

void Converter::newline() {
  qivo::print_newline(*dos_);
}

void Converter::print_line_start(std::string_view line, size_t limit) {
  print(whole_characters(line, limit));
}

}  // namespace tbldbf
