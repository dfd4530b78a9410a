// What the three memo programs share: the command-line address of a memo
// (name/n1[/n2]), names and extensions, messages on standard output, the
// table opened with its message, and a walk over every memo pointer.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "formats/dbt.h"
#include "pc/machine/program.h"

namespace pc {
class Dos;
class Stream;
}  // namespace pc

namespace memotools {

// The memo a command line names: "name/n1[/n2]".
struct MemoAddress {
  std::string table;    // upper-cased, without extension handling yet
  uint32_t record = 0;  // from 1
  int field = 1;        // from 1
};

// False unless the argument holds '/' followed by a record number above 0.
// A field number outside 1..20, or none, is 1.
bool parse_memo_address(std::string_view argument, MemoAddress& address);
// The decimal number a text starts with (blanks skipped, as atol reads it);
// negative numbers give 0, numbers beyond 32 bits the largest one.
uint32_t leading_number(std::string_view text);
// ASCII letters upper-cased; GB2312 bytes stay as they are.
std::string upper_ascii(std::string_view text);
// The name with its extension set. The extension starts at the last '.' of
// the file name proper, so a dot in a directory name ("..\DATA\T") is kept.
std::string with_extension(std::string_view name, std::string_view extension);
// Usage lines joined by line feeds (for `qivo PROGRAM --help`).
std::string usage_text(std::span<const char* const> lines);
// The part of an argument before its first '/'.
std::string_view before_slash(std::string_view argument);

// Messages (UTF-8, shown in GB2312).
inline constexpr const char* DBT_CANNOT_OPEN = ".DBT文件不能打开";
inline constexpr const char* DBT_BAD_HEADER = ".DBT文件头不正确";
inline constexpr const char* DBT_TOO_SHORT = ".DBT文件比其文件头所记的短，可能不完整";
inline constexpr const char* RECORD_TOO_HIGH = "记录号超出数据库的记录数";
inline constexpr const char* FIELD_TOO_HIGH = "MEMO字段号超出数据库中MEMO字段的个数";
inline constexpr const char* POINTER_PAST_END = "的MEMO指针超出.DBT文件";

// MEMOPACK's files beside the table while it packs: the new memo file and
// table, and the old ones moved aside (by earlier versions; still cleaned
// up).
inline constexpr const char* NEW_DBT_EXTENSION = "T_N";
inline constexpr const char* NEW_DBF_EXTENSION = "D_N";
inline constexpr const char* OLD_DBT_EXTENSION = "T_K";
inline constexpr const char* OLD_DBF_EXTENSION = "D_K";

class MemoProgram : public pc::Program {
 protected:
  int run(pc::Process& process) final;
  virtual int main(std::span<const std::string> arguments) = 0;

  pc::Dos& dos();
  // Writes a UTF-8 text in GB2312 to standard output; `say_line` adds CR LF.
  void say(std::string_view utf8);
  void say_line(std::string_view utf8 = "");
  // Writes GB2312 bytes as they are.
  void say_bytes(std::string_view gb2312);
  // A message about a file: UTF-8 text, the name as the user gave it
  // (GB2312), UTF-8 text, CR LF.
  void say_about(std::string_view before, std::string_view gb2312_name, std::string_view after);
  void print_usage(std::span<const char* const> lines);
  // "第 n 条记录的第 m 个MEMO字段" for messages about one memo.
  static std::string memo_name(uint32_t record, int field);

  // Sets the extension DBF and opens the table; on failure prints the
  // message and gives open_memo_table's result.
  int open_table(formats::MemoTable& table, std::string_view name, formats::MemoTableMode mode);
  // Brings the table and its memo file back to one consistent pair after a
  // MEMOPACK stopped between its renames (finishing or undoing it, as the
  // files left allow; message on standard output); false, with a message
  // naming the files, when it cannot tell which pair is whole.
  bool settle_interrupted_pack(std::string_view name);
  bool exists(const std::string& name);

  // Calls `visit` for every record's memo fields in record and field order
  // (fields from 0) with the block each points to; reads the records one
  // after another. False when the table could not be read to its end.
  bool for_each_memo_pointer(formats::MemoTable& table,
                             const std::function<void(uint32_t, int, uint32_t)>& visit);

 private:
  pc::Process* process_ = nullptr;
};

}  // namespace memotools
