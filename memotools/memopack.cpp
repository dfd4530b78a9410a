// MEMOPACK name [TBK][/limit]: rewrites the .DBT without the blocks replaced
// memos left behind. Memos go into the new file in record order and, within
// a record, in field order; memos no record points to are dropped.
//
// Nothing of the user's files is changed until the new .DBT and the new
// .DBF (the same table with the new block numbers) are whole beside the old
// ones: only then does each replace its old file in one step, the .DBT
// first (the commit), a .TBK backup having been copied before. A failure or
// a stop before the commit leaves the old table and memo file as they were;
// a stop after it leaves the new .DBF to be put in place, which the next
// run of any memo tool does (settle_interrupted_pack).
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "common/textline.h"
#include "memotools/detail/memo_program.h"
#include "memotools/memotools.h"
#include "pc/dos/dos.h"
#include "pc/dos/stream.h"
#include "pc/machine/charset.h"

namespace memotools {
namespace {

enum ExitCode : int {
  EXIT_DONE = 0,
  EXIT_TABLE = 1,
  EXIT_DBT = 2,
  EXIT_NEW_DBT = 3,
  EXIT_BELOW_LIMIT = 18,
};

constexpr const char* USAGE[] = {
    "本程序用于整理.DBT文件，回收作废的空间",
    "用法: MEMOPACK 文件名 TBK[/比例界限]    (原文件后备成.TBK)",
    "或者: MEMOPACK 文件名 [/比例界限]       (原文件不做后备)",
};

constexpr uint32_t LIMIT_MAX = 50;
constexpr std::string_view KEEP_BACKUP = "TBK";
// The old .DBT kept on request, and its copy while it is made.
constexpr const char* KEPT_EXTENSION = "TBK";
constexpr const char* KEPT_WORK_EXTENSION = "TB$";

constexpr const char* NOT_PACKED = "，未整理";

class MemoPack : public MemoProgram {
 protected:
  int main(std::span<const std::string> arguments) override;

 private:
  int check_dead_space(uint32_t limit);
  int pack();
  bool copy_bytes(pc::Stream& from, pc::Stream& to, uint64_t count);
  bool copy_records();
  bool copy_memo(uint32_t block, bool& unended);
  void show_progress(uint32_t record, int field);
  int give_up(int code, std::string_view why);
  bool put_in_place();

  std::string name_;
  bool keep_backup_ = false;
  std::string dbf_name_, dbt_name_, backup_name_, backup_work_name_;
  std::string new_dbt_name_, new_dbf_name_;

  formats::MemoTable table_;
  std::unique_ptr<pc::Stream> old_dbt_, new_dbt_, new_dbf_;
  long old_dbt_size_ = 0;
  uint32_t next_block_ = 1;
  // A memo that cannot be packed: its record and field (from 1).
  uint32_t bad_record_ = 0;
  int bad_field_ = 0;
  // Memos that ran to the end of the file without an end mark.
  uint32_t unended_count_ = 0;
  std::string first_unended_;

  std::string progress_start_, progress_middle_, progress_end_;
  bool progress_shown_ = false;
  // The new .DBT is in place and the new .DBF is not.
  bool committed_ = false;
};

int MemoPack::main(std::span<const std::string> arguments) {
  if (arguments.size() < 2 || arguments.size() > 3) {
    print_usage(USAGE);
    return EXIT_DONE;
  }
  name_ = upper_ascii(before_slash(arguments[1]));
  uint32_t limit = 0;
  if (arguments.size() == 3) {
    const std::string choice = upper_ascii(arguments[2]);
    const size_t slash = choice.find('/');
    if (slash != std::string::npos) {
      limit = std::min(leading_number(std::string_view(choice).substr(slash + 1)), LIMIT_MAX);
    }
    keep_backup_ = choice.starts_with(KEEP_BACKUP);
  }
  dbf_name_ = with_extension(name_, "DBF");
  dbt_name_ = with_extension(name_, "DBT");
  backup_name_ = with_extension(name_, KEPT_EXTENSION);
  backup_work_name_ = with_extension(name_, KEPT_WORK_EXTENSION);
  new_dbt_name_ = with_extension(name_, NEW_DBT_EXTENSION);
  new_dbf_name_ = with_extension(name_, NEW_DBF_EXTENSION);

  if (!settle_interrupted_pack(name_)) return EXIT_TABLE;
  const int checked = check_dead_space(limit);
  if (checked != EXIT_DONE) return checked;
  if (open_table(table_, name_, formats::MemoTableMode::update) != 0) return EXIT_TABLE;
  return pack();
}

int MemoPack::check_dead_space(uint32_t limit) {
  auto dbt = pc::Stream::open(dos(), dbt_name_, "rb");
  if (!dbt) {
    say_line(DBT_CANNOT_OPEN);
    return EXIT_DBT;
  }
  formats::DbtHeader header;
  const long size = formats::stream_size(*dbt);
  if (size < 0 || !formats::read_dbt_header(*dbt, header)) {
    say_line(std::string(DBT_BAD_HEADER) + NOT_PACKED);
    return EXIT_DBT;
  }
  const uint32_t percent = formats::dead_space_percent(header, size);
  if (percent < limit) {
    say_line(".DBT文件中作废空间占 " + std::to_string(percent) + " ％，小于比例界限 " +
             std::to_string(limit) + " ％" + NOT_PACKED);
    return EXIT_BELOW_LIMIT;
  }
  old_dbt_size_ = size;
  return EXIT_DONE;
}

void MemoPack::show_progress(uint32_t record, int field) {
  char record_digits[16];
  char field_digits[16];
  std::snprintf(record_digits, sizeof record_digits, "%010u", record);
  std::snprintf(field_digits, sizeof field_digits, "%03d", field);
  // Back to the start of the line, so the numbers stand where they stood.
  say_bytes((progress_shown_ ? "\r" : "") + progress_start_ + record_digits + progress_middle_ +
            field_digits + progress_end_);
  progress_shown_ = true;
}

int MemoPack::give_up(int code, std::string_view why) {
  formats::close_memo_table(table_);
  for (auto* stream : {&old_dbt_, &new_dbt_, &new_dbf_}) {
    if (*stream) (*stream)->close();
    stream->reset();
  }
  // The table first: a .D_N alone would say the commit was made.
  dos().remove(new_dbf_name_);
  dos().remove(new_dbt_name_);
  if (progress_shown_) say_line();
  say_line(std::string(why) + NOT_PACKED);
  return code;
}

bool MemoPack::copy_bytes(pc::Stream& from, pc::Stream& to, uint64_t count) {
  uint8_t piece[formats::MEMO_BLOCK];
  while (count > 0) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(count, sizeof piece));
    if (from.read(piece, want) != want || to.write(piece, want) != want) return false;
    count -= want;
  }
  return true;
}

// Copies a memo block by block up to and including the block with its end
// mark. A memo that runs to the end of the file without one gets it, and a
// short last block is filled up, so the memo after it starts on its block.
bool MemoPack::copy_memo(uint32_t block, bool& unended) {
  unended = false;
  if (old_dbt_->seek(static_cast<long>(block) * formats::MEMO_BLOCK, pc::SeekFrom::start) != 0) {
    return false;
  }
  uint8_t piece[formats::MEMO_BLOCK];
  for (bool ended = false; !ended;) {
    size_t got = old_dbt_->read(piece, sizeof piece);
    // A read that fails is no end of the file: the memo would be cut.
    if (old_dbt_->error()) return false;
    ended = std::memchr(piece, formats::MEMO_END, got) != nullptr;
    if (!ended && got < sizeof piece) {
      piece[got++] = formats::MEMO_END;
      ended = true;
      unended = true;
    }
    std::memset(piece + got, 0, sizeof piece - got);
    if (new_dbt_->write(piece, sizeof piece) != sizeof piece) return false;
    ++next_block_;
  }
  return true;
}

bool MemoPack::copy_records() {
  std::vector<char> record(table_.record_length);
  for (uint32_t r = 1; r <= table_.record_count; ++r) {
    if (table_.dbf->read(record.data(), record.size()) != record.size()) return false;
    for (int f = 0; f < table_.memo_count; ++f) {
      show_progress(r, f + 1);
      char* field = record.data() + 1 + table_.memo_offsets[static_cast<size_t>(f)];
      const uint32_t block =
          formats::parse_memo_pointer(std::string_view(field, formats::MEMO_POINTER_WIDTH));
      uint32_t packed = 0;
      if (block != 0) {
        if (static_cast<uint64_t>(block) * formats::MEMO_BLOCK >=
            static_cast<uint64_t>(old_dbt_size_)) {
          bad_record_ = r;
          bad_field_ = f + 1;
          return false;
        }
        packed = next_block_;
        bool unended = false;
        if (!copy_memo(block, unended)) return false;
        if (unended && unended_count_++ == 0) first_unended_ = memo_name(r, f + 1);
      }
      const auto pointer = formats::encode_memo_pointer(packed);
      std::memcpy(field, pointer.data(), pointer.size());
    }
    if (new_dbf_->write(record.data(), record.size()) != record.size()) return false;
  }
  return true;
}

int MemoPack::pack() {
  old_dbt_ = pc::Stream::open(dos(), dbt_name_, "rb");
  if (!old_dbt_) return give_up(EXIT_DBT, DBT_CANNOT_OPEN);
  new_dbt_ = pc::Stream::open(dos(), new_dbt_name_, "wb");
  new_dbf_ = pc::Stream::open(dos(), new_dbf_name_, "wb");
  if (!new_dbt_ || !new_dbf_) return give_up(EXIT_NEW_DBT, "不能建立新的.DBT文件");

  const std::array<uint8_t, formats::MEMO_BLOCK> empty_header{};
  bool ok = new_dbt_->write(empty_header.data(), empty_header.size()) == empty_header.size();
  // The table as it stands up to its first record, then record by record
  // with the new block numbers, then whatever follows the records.
  ok = ok && table_.dbf->seek(0, pc::SeekFrom::start) == 0 &&
       copy_bytes(*table_.dbf, *new_dbf_, table_.data_start - 1);

  progress_start_ = pc::gb("  正在整理第 ");
  progress_middle_ = pc::gb(" 条记录的第 ");
  progress_end_ = pc::gb(" 个 MEMO 字段......");
  show_progress(1, 1);
  ok = ok && copy_records();
  if (bad_record_ != 0) {
    return give_up(EXIT_DBT, memo_name(bad_record_, bad_field_) + POINTER_PAST_END);
  }
  if (ok) {
    uint8_t rest[formats::MEMO_BLOCK];
    for (size_t got; (got = table_.dbf->read(rest, sizeof rest)) > 0;) {
      if (new_dbf_->write(rest, got) != got) ok = false;
    }
    ok = ok && !table_.dbf->error();
  }
  const auto header = formats::encode_dbt_header({next_block_, 0});
  ok = ok && new_dbt_->seek(formats::DBT_NEXT_FREE_OFFSET, pc::SeekFrom::start) == 0 &&
       new_dbt_->write(header.data(), 4) == 4;
  ok = new_dbt_->close() == 0 && ok;
  ok = new_dbf_->close() == 0 && ok;
  if (!ok && (old_dbt_->error() || table_.dbf->error())) {
    return give_up(EXIT_DBT, "读.DBT文件或数据库时出错，原文件未改动");
  }
  if (!ok) return give_up(EXIT_NEW_DBT, "写新的.DBT文件时出错，原文件未改动");

  formats::close_memo_table(table_);
  old_dbt_->close();
  old_dbt_.reset();
  new_dbt_.reset();
  new_dbf_.reset();
  if (!put_in_place()) {
    if (!committed_) return give_up(EXIT_NEW_DBT, "新的.DBT文件不能改名");
    say_line();
    say_about("新的.DBT文件已启用，但数据库不能改名，新的数据库在 ", new_dbf_name_,
              " 中，下次运行时将启用");
    return EXIT_NEW_DBT;
  }
  say_line();
  if (unended_count_ > 0) {
    // A .DBT cut short: what was left of those memos is kept, closed.
    say_line(first_unended_ +
             (unended_count_ > 1 ? "等 " + std::to_string(unended_count_) + " 个MEMO" : "") +
             "到.DBT文件结束处也无结束标记，可能不完整，已补上结束标记");
  }
  return EXIT_DONE;
}

// The backup copy, then each new file over its old one in one step. After
// the .DBT is in place there is no way back: a .DBF that cannot follow is
// left as .D_N for the next run to put in place.
bool MemoPack::put_in_place() {
  pc::Dos& d = dos();
  if (keep_backup_ &&
      qivo::copy_file_beside(d, backup_name_, dbt_name_, backup_work_name_) != qivo::COPY_OK) {
    return false;
  }
  if (d.rename_over(new_dbt_name_, dbt_name_) != 0) return false;
  if (d.rename_over(new_dbf_name_, dbf_name_) != 0) {
    committed_ = true;
    return false;
  }
  return true;
}

}  // namespace

void register_memopack(pc::ProgramRegistry& registry) {
  registry.add(pc::ProgramInfo{"MEMOPACK.EXE",
                               "rewrites the memo file of a dBASE III table without its dead "
                               "space: MEMOPACK table [TBK][/limit]",
                               [] { return std::make_unique<MemoPack>(); }, usage_text(USAGE)});
}

}  // namespace memotools
