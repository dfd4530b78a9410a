#include <algorithm>
#include <vector>

#include "common/textline.h"
#include "memotools/detail/memo_program.h"
#include "pc/dos/dos.h"
#include "pc/dos/stream.h"
#include "pc/machine/charset.h"
#include "pc/machine/machine.h"

namespace memotools {

// "notes/3/2" gives NOTES, record 3, field 2. On a false result the address may already be partly
// overwritten, so callers must not use it.
bool parse_memo_address(std::string_view argument, MemoAddress& address) {
  const size_t slash = argument.find('/');
  if (slash == std::string_view::npos) return false;
  address.table = upper_ascii(argument.substr(0, slash));
  const std::string_view numbers = argument.substr(slash + 1);
  address.record = leading_number(numbers);
  if (address.record == 0) return false;
  address.field = 1;
  const size_t second = numbers.find('/');
  if (second != std::string_view::npos) {
    const uint32_t field = leading_number(numbers.substr(second + 1));
    if (field >= 1 && field <= formats::MAX_MEMO_FIELDS) address.field = static_cast<int>(field);
  }
  return true;
}

uint32_t leading_number(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Capping after each digit keeps the product far inside 64 bits, and a capped value stays
    // capped whatever digits follow.
    value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(text[i] - '0'), 0xFFFFFFFFu);
  }
  return negative ? 0 : static_cast<uint32_t>(value);
}

std::string upper_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string with_extension(std::string_view name, std::string_view extension) {
  return qivo::set_extension(name, extension, qivo::DotRule::last);
}

std::string usage_text(std::span<const char* const> lines) {
  std::string text;
  for (const char* line : lines) {
    text += line;
    text += '\n';
  }
  return text;
}

std::string_view before_slash(std::string_view argument) {
  // Without a slash find() gives npos, and substr() then returns the whole argument.
  return argument.substr(0, argument.find('/'));
}

int MemoProgram::run(pc::Process& process) {
  process_ = &process;
  const std::vector<std::string> arguments = process.arguments();
  return main(arguments);
}

pc::Dos& MemoProgram::dos() {
  return process_->machine().dos();
}

void MemoProgram::say(std::string_view utf8) {
  qivo::print_str(dos(), pc::gb(utf8));
}

void MemoProgram::say_line(std::string_view utf8) {
  if (!utf8.empty()) say(utf8);
  qivo::print_newline(dos());
}

void MemoProgram::say_bytes(std::string_view gb2312) {
  qivo::print_str(dos(), gb2312);
}

void MemoProgram::say_about(std::string_view before, std::string_view gb2312_name,
                            std::string_view after) {
  say(before);
  say_bytes(gb2312_name);
  say_line(after);
}

void MemoProgram::print_usage(std::span<const char* const> lines) {
  for (const char* line : lines) say_line(line);
}

std::string MemoProgram::memo_name(uint32_t record, int field) {
  return "第 " + std::to_string(record) + " 条记录的第 " + std::to_string(field) + " 个MEMO字段";
}

bool MemoProgram::exists(const std::string& name) {
  const auto attributes = dos().get_attributes(name);
  return attributes.ok() && (attributes.value & pc::attr::DIRECTORY) == 0;
}

// MEMOPACK writes the new memo file (.T_N) and table (.D_N) whole beside the
// old ones, then puts the memo file in place (the commit) and the table
// after it. So a .D_N without a .T_N means the commit was made and only the
// table is still to go; a .T_N beside the .DBT means it was not, and the old
// pair is whole. A .T_K or .D_K is the old file of the renames earlier
// versions made (the .DBT or .DBF moved aside first).
bool MemoProgram::settle_interrupted_pack(std::string_view name) {
  const std::string dbf = with_extension(name, "DBF"), dbt = with_extension(name, "DBT");
  const std::string new_dbt = with_extension(name, NEW_DBT_EXTENSION);
  const std::string new_dbf = with_extension(name, NEW_DBF_EXTENSION);
  const std::string old_dbt = with_extension(name, OLD_DBT_EXTENSION);
  const std::string old_dbf = with_extension(name, OLD_DBF_EXTENSION);
  pc::Dos& d = dos();
  const auto refuse = [&](const std::string& files) {
    say_line("上次整理.DBT文件时中断，留下的文件 " + pc::utf8(files) +
             " 不能确定哪个是完整的，请检查后再运行");
    return false;
  };
  if (exists(new_dbt)) {
    if (exists(dbt)) {
      // Not committed: the new files go, the table goes first, so that a
      // stop in between cannot leave a .D_N that looks committed.
      if (exists(new_dbf) && d.remove(new_dbf) != 0) return refuse(new_dbf);
      if (d.remove(new_dbt) != 0) return refuse(new_dbt);
      say_about("上次中断的整理所留下的 ", new_dbt, " 已删除，原文件未改动");
      return true;
    }
    // The old .DBT was moved aside before the new one came: both new
    // files were whole then.
    if (!exists(new_dbf)) return refuse(new_dbt + " " + old_dbt);
    if (d.rename_over(new_dbt, dbt) != 0) return refuse(new_dbt);
  }
  if (exists(new_dbf)) {
    if (d.rename_over(new_dbf, dbf) != 0) return refuse(new_dbf);
    say_about("上次中断的整理已完成: ", dbf, " 与 .DBT 文件已一致");
  }
  if (!exists(dbf) && exists(old_dbf)) return refuse(old_dbf);
  if (!exists(dbt) && exists(old_dbt)) return refuse(old_dbt);
  // The pair is whole: what an old run moved aside is no longer needed.
  if (exists(old_dbf)) d.remove(old_dbf);
  if (exists(old_dbt)) d.remove(old_dbt);
  return true;
}

int MemoProgram::open_table(formats::MemoTable& table, std::string_view name,
                            formats::MemoTableMode mode) {
  if (!settle_interrupted_pack(name)) return formats::MEMO_TABLE_CANNOT_OPEN;
  const int result = formats::open_memo_table(dos(), table, with_extension(name, "DBF"), mode);
  if (result != formats::MEMO_TABLE_OK) say_line(formats::memo_table_message(table, result));
  return result;
}

bool MemoProgram::for_each_memo_pointer(formats::MemoTable& table,
                                        const std::function<void(uint32_t, int, uint32_t)>& visit) {
  // The buffer starts one byte before data_start, and the + 1 below makes up for it: a field at
  // offset 4 is read from buffer byte 5.
  if (table.dbf->seek(static_cast<long>(table.data_start) - 1, pc::SeekFrom::start) != 0) {
    return false;
  }
  std::vector<char> record(table.record_length);
  for (uint32_t r = 1; r <= table.record_count; ++r) {
    // Records before a short read have already been visited, so after false the caller holds only
    // part of the pointers.
    if (table.dbf->read(record.data(), record.size()) != record.size()) return false;
    for (int f = 0; f < table.memo_count; ++f) {
      const std::string_view field(record.data() + 1 + table.memo_offsets[static_cast<size_t>(f)],
                                   formats::MEMO_POINTER_WIDTH);
      // Blocks are passed on unfiltered, 0 included; the callback has to deal with them.
      visit(r, f, formats::parse_memo_pointer(field));
    }
  }
  return true;
}

}  // namespace memotools
