// MEMOOUT name/n1[/n2] [outputfile], or MEMOOUT name: copies one memo to a
// file (the file it replaces stays under the extension BAK) or shows it on
// the screen, or lists every record's memo pointers and the dead space.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "common/output_file.h"
#include "common/textline.h"
#include "memotools/detail/memo_program.h"
#include "memotools/memotools.h"
#include "pc/dos/dos.h"
#include "pc/dos/stream.h"

namespace memotools {
namespace {

// A finished listing returns EXIT_LISTED (8), not EXIT_DONE, so a batch file can tell it from a
// copied or shown memo. An empty memo counts as done.
enum ExitCode : int {
  EXIT_DONE = 0,
  EXIT_TABLE = 1,
  EXIT_DBT = 2,
  EXIT_OUTPUT = 3,
  EXIT_RECORD = 4,
  EXIT_FIELD = 5,
  EXIT_LISTED = 8,
  EXIT_USAGE = 9,
};

constexpr const char* USAGE[] = {
    "本程序用于读出.DBT中的一个文件",
    "用法: MEMOOUT DBT文件名/n1[/n2] 输出文件名",
    "      n1=记录号( n1=1,2,3,.... )",
    "      n2=第几个MEMO字段 ( n1=1,2,3,.... )",
};

// The listing: one column of 10 characters per memo field, 80 at most.
constexpr int LIST_COLUMN = 10;
constexpr int LIST_COLUMNS_MAX = 8;
// Lines shown on the screen are cut to this many bytes.
constexpr int SHOWN_LINE_MAX = 79;

class MemoOut : public MemoProgram {
 protected:
  int main(std::span<const std::string> arguments) override;

 private:
  int list_pointers(std::string_view table_name);
  int copy_memo(const MemoAddress& address, const std::string* output);
  int show_memo(pc::Stream& dbt);
  int write_memo(pc::Stream& dbt, const std::string& output, bool is_file);
  bool names_the_table(const std::string& output, std::string_view table_name);
};

int MemoOut::main(std::span<const std::string> arguments) {
  if (arguments.size() < 2 || arguments.size() > 3) {
    print_usage(USAGE);
    return EXIT_USAGE;
  }
  MemoAddress address;
  // An argument that does not parse as an address is not an error: the part before its slash is
  // listed as a table, and a third argument is then ignored.
  if (!parse_memo_address(arguments[1], address)) {
    return list_pointers(upper_ascii(before_slash(arguments[1])));
  }
  if (arguments.size() == 3) {
    const std::string output = upper_ascii(arguments[2]);
    return copy_memo(address, &output);
  }
  return copy_memo(address, nullptr);
}

int MemoOut::list_pointers(std::string_view table_name) {
  formats::MemoTable table;
  if (open_table(table, table_name, formats::MemoTableMode::read) != 0) return EXIT_TABLE;
  const int shown = std::min(table.memo_count, LIST_COLUMNS_MAX);
  std::string line;
  // This relies on the fields of a record arriving in ascending order, since the last shown field
  // ends the line. With 10 memo fields, shown is 8: field index 7 prints the line, 8 and 9 are
  // skipped.
  for_each_memo_pointer(table, [&](uint32_t, int field, uint32_t block) {
    if (field >= shown) return;
    char column[LIST_COLUMN + 1];
    // A 32-bit block number has at most ten digits, so it fills the column without being cut.
    std::snprintf(column, sizeof column, "%10u", block);
    line += column;
    if (field + 1 < shown) return;
    // 80 characters would wrap on the screen.
    say_bytes(line.front() == ' ' ? std::string_view(line).substr(1) : std::string_view(line));
    say_line();
    line.clear();
  });
  formats::close_memo_table(table);

  auto dbt = pc::Stream::open(dos(), with_extension(table_name, "DBT"), "rb");
  if (!dbt) {
    say_line(DBT_CANNOT_OPEN);
    return EXIT_DBT;
  }
  formats::DbtHeader header;
  const long size = formats::stream_size(*dbt);
  if (size < 0 || !formats::read_dbt_header(*dbt, header)) {
    say_line(DBT_BAD_HEADER);
    return EXIT_DBT;
  }
  const uint64_t dead_bytes = static_cast<uint64_t>(header.dead_blocks) * formats::MEMO_BLOCK;
  const uint64_t file_bytes = formats::effective_next_free(header, size) * formats::MEMO_BLOCK;
  say_line(".DBT文件中作废空间( " + std::to_string(dead_bytes) + " 字节)占文件大小( " +
           std::to_string(file_bytes) + " 字节)的 " +
           std::to_string(formats::dead_space_percent(header, size)) + " ％");
  return EXIT_LISTED;
}

// Whether the output would replace the table or its memo file.
bool MemoOut::names_the_table(const std::string& output, std::string_view table_name) {
  // Resolved names are compared, so another spelling of the same path still matches. A name that
  // cannot be resolved counts as no match.
  const auto target = dos().truename(output);
  if (!target.ok()) return false;
  for (const char* extension : {"DBF", "DBT"}) {
    const auto own = dos().truename(with_extension(table_name, extension));
    if (own.ok() && own.value == target.value) return true;
  }
  return false;
}

int MemoOut::copy_memo(const MemoAddress& address, const std::string* output) {
  formats::MemoTable table;
  if (open_table(table, address.table, formats::MemoTableMode::read) != 0) return EXIT_TABLE;
  if (address.record > table.record_count) {
    say_line(RECORD_TOO_HIGH);
    return EXIT_RECORD;
  }
  if (address.field > table.memo_count) {
    say_line(FIELD_TOO_HIGH);
    return EXIT_FIELD;
  }
  const uint32_t block = formats::read_memo_pointer(table, address.record, address.field - 1);
  formats::close_memo_table(table);

  std::unique_ptr<pc::Stream> dbt;
  if (block != 0) {
    dbt = pc::Stream::open(dos(), with_extension(address.table, "DBT"), "rb");
    if (!dbt) {
      say_line(DBT_CANNOT_OPEN);
      return EXIT_DBT;
    }
    const long size = formats::stream_size(*dbt);
    if (size < 0 ||
        static_cast<uint64_t>(block) * formats::MEMO_BLOCK >= static_cast<uint64_t>(size)) {
      say_line(memo_name(address.record, address.field) + POINTER_PAST_END);
      return EXIT_DBT;
    }
    dbt->seek(static_cast<long>(block) * formats::MEMO_BLOCK, pc::SeekFrom::start);
  }
  if (output == nullptr) return block == 0 ? EXIT_DONE : show_memo(*dbt);

  // A device (PRN, CON, NUL) has no old contents to keep.
  if (dos().is_device_name(*output)) {
    return block == 0 ? EXIT_DONE : write_memo(*dbt, *output, false);
  }
  if (names_the_table(*output, address.table)) {
    say_line("输出文件不能是数据库本身");
    return EXIT_OUTPUT;
  }
  // The old output file becomes the backup as a copy, and the new one
  // replaces it in one step: moved aside first, a stop left no file under
  // its name.
  const std::string backup = with_extension(*output, "BAK");
  const auto old = dos().get_attributes(*output);
  if (old.ok() && qivo::copy_file_beside(dos(), backup, *output, with_extension(*output, "BA$")) !=
                      qivo::COPY_OK) {
    // It could not be kept: overwriting it would lose it.
    say_about("不能将原输出文件 ", *output, " 改名为 ");
    say_about("", backup, "");
    return EXIT_OUTPUT;
  }
  if (block == 0) {
    // An empty memo: the old output file only goes to its backup name.
    if (old.ok()) dos().remove(*output);
    return EXIT_DONE;
  }
  return write_memo(*dbt, *output, true);
}

int MemoOut::show_memo(pc::Stream& dbt) {
  char line[qivo::LINE_BUFFER_SIZE];
  while (qivo::read_text_line(line, dbt) != qivo::LINE_AT_EOF) {
    qivo::strip_control_codes(line, line, false);
    int length = static_cast<int>(std::strlen(line));
    // A line of 100 bytes is cut to 79. If byte 79 is the second half of a two-byte character, the
    // cut moves back to 78.
    if (length > SHOWN_LINE_MAX) {
      length = SHOWN_LINE_MAX;
      // Never half a character.
      if (!qivo::is_char_start(line, length)) --length;
    }
    qivo::print_counted(dos(), line, length);
    say_line();
  }
  // The loop tests only for LINE_AT_EOF, so the error flag is what tells a failed read from the
  // end of the memo.
  if (dbt.error()) {
    say_line("读.DBT文件时出错");
    return EXIT_DBT;
  }
  return EXIT_DONE;
}

// The memo's bytes up to its end mark as they stand, then one 0x1A: a text
// put in with MEMOIN comes back as it was. A file is written beside its
// name and replaces it only when whole; a device is written to.
int MemoOut::write_memo(pc::Stream& dbt, const std::string& output, bool is_file) {
  qivo::OutputFile file(dos(), output);
  std::unique_ptr<pc::Stream> device;
  if (is_file ? !file.create() : !(device = pc::Stream::open(dos(), output, "wb"))) {
    say_about("不能建立输出文件 ", output, "");
    return EXIT_OUTPUT;
  }
  pc::Stream& out = is_file ? file.stream() : *device;
  uint8_t piece[formats::MEMO_BLOCK];
  bool ok = true;
  bool read_failed = false;
  for (;;) {
    const size_t got = dbt.read(piece, sizeof piece);
    if (dbt.error()) read_failed = true;
    const void* end = std::memchr(piece, formats::MEMO_END, got);
    const size_t text =
        end != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(end) - piece) : got;
    if (out.write(piece, text) != text) ok = false;
    if (!ok || read_failed || end != nullptr || got < sizeof piece) break;
  }
  if (read_failed) {
    // A copy cut short by a read error must not pass for the memo.
    say_line("读.DBT文件时出错");
    return EXIT_DBT;
  }
  if (ok && out.putc(formats::MEMO_END) == pc::Stream::END_OF_FILE) ok = false;
  if (is_file ? !(ok && file.commit()) : out.close() != 0 || !ok) {
    say_about("写输出文件 ", output, " 时出错");
    return EXIT_OUTPUT;
  }
  return EXIT_DONE;
}

}  // namespace

void register_memoout(pc::ProgramRegistry& registry) {
  registry.add(pc::ProgramInfo{"MEMOOUT.EXE",
                               "copies a memo of a dBASE III table to a file or the screen, or "
                               "lists the memo pointers: MEMOOUT table/record[/field] [file]",
                               [] { return std::make_unique<MemoOut>(); }, usage_text(USAGE)});
}

}  // namespace memotools
