// MEMOIN name/n1[/n2] textfile[/D]: puts a text file into one memo of one
// record. A memo that grows is appended at the end of the .DBT (its old
// blocks become dead); one that fits is rewritten where it stands.
//
// The memo is written first, the .DBT's next-free value next, the record's
// pointer last, and the dead-block count after that: whatever fails on the
// way, the table keeps pointing at a whole memo, the old one or the new one.
#include <algorithm>
#include <cstring>
#include <memory>

#include "common/encoding_check.h"
#include "memotools/detail/memo_program.h"
#include "memotools/memotools.h"
#include "pc/dos/dos.h"
#include "pc/dos/stream.h"

namespace memotools {
namespace {

enum ExitCode : int {
  EXIT_DONE = 0,
  EXIT_TABLE = 1,
  EXIT_DBT = 2,
  EXIT_RECORD = 4,
  EXIT_FIELD = 5,
  EXIT_NO_TEXT = 6,
  EXIT_USAGE = 9,
};

constexpr const char* USAGE[] = {
    "本程序用于将一个文件送入.DBT记录中",
    "用法: MEMOIN DBT文件名/n1[/n2] 文本文件名[/D]",
    "      n1=记录号( n1=1,2,3,.... )",
    "      n2=第几个MEMO字段 ( n1=1,2,3,.... )， n2的默认值=1",
    "      /D 表示完成后删除原文本文件及其后备(.BAK)文件",
    "         且在文本文件不存在时删去.DBT中对应的字段内容",
};

constexpr std::string_view DELETE_OPTION = "/D";
// DOS seeks take 32 signed bits: a memo must end below 2 GiB.
constexpr uint64_t DBT_SIZE_MAX = 0x7FFFFFFF;

// The memo's bytes are the text up to its first 0x1A, then one 0x1A.
class MemoSource {
 public:
  explicit MemoSource(pc::Stream& text) : text_(text) {}

  // Measures the text; false when it cannot be read.
  bool measure() {
    if (text_.seek(0, pc::SeekFrom::start) != 0) return false;
    uint8_t piece[formats::MEMO_BLOCK];
    text_length_ = 0;
    for (;;) {
      const size_t got = text_.read(piece, sizeof piece);
      const void* end = std::memchr(piece, formats::MEMO_END, got);
      if (end != nullptr) {
        text_length_ += static_cast<size_t>(static_cast<const uint8_t*>(end) - piece);
        break;
      }
      text_length_ += got;
      if (got < sizeof piece) break;
    }
    return !text_.error();
  }

  // Bytes of the memo: the text and its end mark.
  uint64_t length() const { return text_length_ + 1; }

  // Writes the memo's bytes [from, to) at the stream's position.
  bool copy(pc::Stream& out, uint64_t from, uint64_t to) {
    if (from < text_length_) {
      if (text_.seek(static_cast<long>(from), pc::SeekFrom::start) != 0) return false;
      uint8_t piece[formats::MEMO_BLOCK];
      uint64_t left = std::min(to, text_length_) - from;
      while (left > 0) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(left, sizeof piece));
        if (text_.read(piece, want) != want || out.write(piece, want) != want) return false;
        left -= want;
      }
    }
    if (to > text_length_ && from <= text_length_) {
      if (out.putc(formats::MEMO_END) == pc::Stream::END_OF_FILE) return false;
    }
    return out.flush() == 0;
  }

 private:
  pc::Stream& text_;
  uint64_t text_length_ = 0;
};

class MemoIn : public MemoProgram {
 protected:
  int main(std::span<const std::string> arguments) override;

 private:
  int clear_memo();
  int put_memo();
  bool shares_blocks(uint32_t first, uint32_t blocks);
  bool runs_into(uint32_t start, uint32_t until);
  bool last_block_ends_a_memo(long size);
  bool append(MemoSource& memo, uint32_t block, long size);
  bool rewrite(MemoSource& memo, uint32_t block, long size);
  int give_up_dbt(long size, std::string_view why);

  MemoAddress address_;
  std::string text_name_;
  bool delete_mode_ = false;
  std::unique_ptr<pc::Stream> text_;
  formats::MemoTable table_;
  std::unique_ptr<pc::Stream> dbt_;
};

int MemoIn::main(std::span<const std::string> arguments) {
  if (arguments.size() != 3 || !parse_memo_address(arguments[1], address_)) {
    print_usage(USAGE);
    return EXIT_USAGE;
  }
  text_name_ = upper_ascii(arguments[2]);
  if (text_name_.ends_with(DELETE_OPTION)) {
    delete_mode_ = true;
    text_name_.resize(text_name_.size() - DELETE_OPTION.size());
  }
  text_ = pc::Stream::open(dos(), text_name_, "rb");
  if (!text_ && !delete_mode_) {
    say_about("文本文件 ", text_name_, " 不存在");
    return EXIT_NO_TEXT;
  }
  if (open_table(table_, address_.table, formats::MemoTableMode::update) != 0) return EXIT_TABLE;
  if (address_.record > table_.record_count) {
    say_line(RECORD_TOO_HIGH);
    return EXIT_RECORD;
  }
  if (address_.field > table_.memo_count) {
    say_line(FIELD_TOO_HIGH);
    return EXIT_FIELD;
  }
  if (!text_) return clear_memo();
  qivo::warn_if_not_gb2312(dos(), text_name_);
  return put_memo();
}

int MemoIn::clear_memo() {
  if (!formats::write_memo_pointer(table_, address_.record, address_.field - 1, 0)) {
    say_line("写数据库时出错");
    return EXIT_TABLE;
  }
  formats::close_memo_table(table_);
  return EXIT_DONE;
}

// Whether another memo uses these blocks: one whose pointer lies inside
// them, or one that starts before them and runs into them (no end mark on
// the way). A memo rewritten there would change that record's memo too.
// Of the memos before the blocks only the nearest can run into them: one
// further up runs through it.
bool MemoIn::shares_blocks(uint32_t first, uint32_t blocks) {
  bool shared = false;
  uint32_t nearest_before = 0;
  const int own_field = address_.field - 1;
  const bool read = for_each_memo_pointer(table_, [&](uint32_t record, int field, uint32_t block) {
    if (record == address_.record && field == own_field) return;
    if (block >= first && block - first < blocks) shared = true;
    if (block != 0 && block < first) nearest_before = std::max(nearest_before, block);
  });
  if (shared || !read) return true;
  return nearest_before != 0 && runs_into(nearest_before, first);
}

// Whether the memo at block `start` has no end mark before block `until`.
bool MemoIn::runs_into(uint32_t start, uint32_t until) {
  if (dbt_->seek(static_cast<long>(start) * formats::MEMO_BLOCK, pc::SeekFrom::start) != 0) {
    return true;
  }
  uint8_t piece[formats::MEMO_BLOCK];
  for (uint32_t b = start; b < until; ++b) {
    const size_t got = dbt_->read(piece, sizeof piece);
    if (std::memchr(piece, formats::MEMO_END, got) != nullptr) return false;
    // The file ends before the blocks: nothing runs into them.
    if (got < sizeof piece) return dbt_->error();
  }
  return true;
}

int MemoIn::give_up_dbt(long size, std::string_view why) {
  // What this run added to the file goes again (a failed flush drops what
  // was buffered); the memos that were there stay as they were.
  dbt_->flush();
  pc::Dos& d = dos();
  const uint16_t handle = dbt_->handle();
  if (size >= 0 && d.seek(handle, static_cast<int32_t>(size), pc::SeekFrom::start).ok()) {
    d.write(handle, {});
  }
  dbt_->close();
  dbt_.reset();
  say_line(why);
  return EXIT_DBT;
}

// Whether the file's last block holds an end mark: when it does not, the
// file ends inside a memo that lacks one, which would run on into a memo
// appended directly after it.
bool MemoIn::last_block_ends_a_memo(long size) {
  if (size <= formats::MEMO_BLOCK) return true;
  const long from = std::max<long>(formats::MEMO_BLOCK, size - formats::MEMO_BLOCK);
  uint8_t piece[formats::MEMO_BLOCK];
  const size_t want = static_cast<size_t>(size - from);
  if (dbt_->seek(from, pc::SeekFrom::start) != 0 || dbt_->read(piece, want) != want) return false;
  return std::memchr(piece, formats::MEMO_END, want) != nullptr;
}

bool MemoIn::append(MemoSource& memo, uint32_t block, long size) {
  const uint64_t start = static_cast<uint64_t>(block) * formats::MEMO_BLOCK;
  if (dbt_->seek(size, pc::SeekFrom::start) != 0) return false;
  // The gap up to the new memo: an end mark first, so that a last memo
  // without one keeps its text, then zeros.
  uint8_t fill[formats::MEMO_BLOCK] = {formats::MEMO_END};
  for (uint64_t at = static_cast<uint64_t>(size); at < start;) {
    const size_t piece = static_cast<size_t>(std::min<uint64_t>(start - at, sizeof fill));
    if (dbt_->write(fill, piece) != piece) return false;
    fill[0] = 0;
    at += piece;
  }
  return memo.copy(*dbt_, 0, memo.length());
}

bool MemoIn::rewrite(MemoSource& memo, uint32_t block, long size) {
  const uint64_t start = static_cast<uint64_t>(block) * formats::MEMO_BLOCK;
  const uint64_t end = start + memo.length();
  const uint64_t old_end = static_cast<uint64_t>(size);
  if (end > old_end) {
    // The last memo of the file grows: the part beyond the old end goes
    // first, so a full disk leaves the old memo as it was.
    if (dbt_->seek(size, pc::SeekFrom::start) != 0) return false;
    if (!memo.copy(*dbt_, old_end - start, memo.length())) return false;
  }
  if (dbt_->seek(static_cast<long>(start), pc::SeekFrom::start) != 0) return false;
  return memo.copy(*dbt_, 0, std::min(end, old_end) - start);
}

int MemoIn::put_memo() {
  MemoSource memo(*text_);
  if (!memo.measure()) {
    say_about("读文本文件 ", text_name_, " 时出错");
    return EXIT_NO_TEXT;
  }
  const int field = address_.field - 1;
  const uint32_t old_block = formats::read_memo_pointer(table_, address_.record, field);

  const std::string dbt_name = with_extension(address_.table, "DBT");
  dbt_ = pc::Stream::open(dos(), dbt_name, "r+b");
  if (!dbt_) {
    say_line(DBT_CANNOT_OPEN);
    return EXIT_DBT;
  }
  formats::DbtHeader header;
  const long size = formats::stream_size(*dbt_);
  if (size < 0 || !formats::read_dbt_header(*dbt_, header)) {
    say_line(DBT_BAD_HEADER);
    return EXIT_DBT;
  }
  const uint32_t file_blocks = formats::blocks_for(static_cast<uint64_t>(size));
  // A file that ends before the block in front of its next-free value has
  // lost memos; a new one appended after the gap would take the place of
  // what is missing.
  if (header.next_free > file_blocks) {
    say_line(DBT_TOO_SHORT);
    return EXIT_DBT;
  }

  // A pointer past the end of the file points at no memo: there is nothing
  // to rewrite and no space to give up.
  const bool had_memo = old_block != 0 && old_block < file_blocks;
  uint32_t old_span = 0;
  uint32_t old_blocks = 0;
  if (had_memo) {
    dbt_->seek(static_cast<long>(old_block) * formats::MEMO_BLOCK, pc::SeekFrom::start);
    old_span = formats::memo_span(*dbt_);
    old_blocks =
        old_span == formats::MEMO_AT_END ? file_blocks - old_block : old_span / formats::MEMO_BLOCK;
  }
  const uint32_t new_blocks = formats::blocks_for(memo.length());
  // A memo another record points into is not rewritten, nor given up.
  const bool shared = had_memo && shares_blocks(old_block, std::max(old_blocks, 1u));
  const bool in_place = had_memo && !shared && memo.length() <= old_span;
  const bool old_is_dead = had_memo && !shared;

  uint32_t block = old_block;
  uint32_t next_free = header.next_free;
  uint32_t dead = 0;
  if (in_place) {
    if (old_span == formats::MEMO_AT_END) {
      next_free = std::max(next_free, old_block + new_blocks);
    } else if (old_blocks > new_blocks) {
      dead = old_blocks - new_blocks;
    }
  } else {
    // Appended after everything the file holds, even when its next-free
    // value lags behind, so that no memo is overwritten.
    block = std::max({header.next_free, file_blocks, 1u});
    if (static_cast<uint64_t>(block) * formats::MEMO_BLOCK == static_cast<uint64_t>(size) &&
        !last_block_ends_a_memo(size)) {
      ++block;
    }
    next_free = block + new_blocks;
    if (old_is_dead) dead = old_blocks;
  }
  if (static_cast<uint64_t>(block) * formats::MEMO_BLOCK + memo.length() > DBT_SIZE_MAX) {
    say_line(".DBT文件将超过2G字节，未写入");
    return EXIT_DBT;
  }

  const bool written = in_place ? rewrite(memo, block, size) : append(memo, block, size);
  if (!written) return give_up_dbt(size, "写.DBT文件时出错，数据库未改动");
  if (next_free != header.next_free) {
    uint8_t bytes[4];
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>((next_free >> (8 * i)) & 0xFF);
    if (dbt_->seek(formats::DBT_NEXT_FREE_OFFSET, pc::SeekFrom::start) != 0 ||
        dbt_->write(bytes, sizeof bytes) != sizeof bytes || dbt_->flush() != 0) {
      return give_up_dbt(size, "写.DBT文件时出错，数据库未改动");
    }
  }
  if (block != old_block && !formats::write_memo_pointer(table_, address_.record, field, block)) {
    say_line("写数据库时出错，MEMO未改动");
    return EXIT_TABLE;
  }
  formats::close_memo_table(table_);
  if (dead > 0 && !formats::add_dead_blocks(*dbt_, dead)) {
    say_line(".DBT文件的作废块数未能记下");
  }
  const bool closed = dbt_->close() == 0;
  dbt_.reset();
  text_->close();
  text_.reset();
  if (!closed) {
    say_line("写.DBT文件时出错");
    return EXIT_DBT;
  }
  if (delete_mode_) {
    dos().remove(text_name_);
    dos().remove(with_extension(text_name_, "BAK"));
  }
  return EXIT_DONE;
}

}  // namespace

void register_memoin(pc::ProgramRegistry& registry) {
  registry.add(pc::ProgramInfo{"MEMOIN.EXE",
                               "puts a text file into a memo of a dBASE III table: "
                               "MEMOIN table/record[/field] textfile[/D]",
                               [] { return std::make_unique<MemoIn>(); }, usage_text(USAGE)});
}

}  // namespace memotools
