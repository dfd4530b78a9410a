// QIVOGZ: pass 1 breaks the source into rows of the grid and writes them to
// the sample file; pass 2 reads the sample back and draws every page of
// manuscript paper into QIVOGZ.TMP.
#include "gridpaper/qivogz.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/document.h"
#include "common/output_file.h"
#include "common/textline.h"
#include "gridpaper/grid_text.h"
#include "pc/dos/dos.h"
#include "pc/dos/stream.h"
#include "pc/machine/charset.h"
#include "pc/machine/machine.h"

namespace gridpaper {
namespace {

// Turns a source document into drawn manuscript paper in two passes, both driven by run. The first
// breaks the lines into rows of cells, writes them to the .GZX sample and counts them in rows_;
// the second reads the sample back and draws it page by page into QIVOGZ.TMP. The second pass
// needs rows_, header_kind_ and header_text_ as the first leaves them, so the order is fixed. A
// source that cannot be opened skips the first pass and gives one blank sheet. Write errors gather
// in write_failed_, which run looks at after closing each output.
enum ExitCode : int {
  EXIT_OK = 0,
  EXIT_USAGE = 1,
  EXIT_NO_TMP = 3,
  EXIT_NO_SAMPLE = 4,
  EXIT_SOURCE_IS_TMP = 9,
};

// Kept in capitals because is_tmp_name folds the argument to upper case before comparing. It has
// no path, so the file lands in the current directory.
constexpr char TMP_NAME[] = "QIVOGZ.TMP";
constexpr int DEFAULT_SIZE = 20;
constexpr int MIN_ROWS = 6, MAX_ROWS = 40;
constexpr int MIN_CELLS = 12, MAX_CELLS = 36;
constexpr size_t HEADER_TEXT_MAX = 95;

// The ranges and defaults in these texts are written out by hand and have to follow the constants
// above.
constexpr std::array<std::string_view, 8> USAGE = {
    "QIVOGZ 稿纸格式转换程序    QIVO tools on Linux",
    "用法: QIVOGZ 原稿文件名 [起始页号] [每页行数] [每行字数] [NOZY]",
    "      默认:  起始页号=1  计算总页数",
    "                 如果给出非零值起始页号           则不计算总页数",
    "                 如果给出起始页号＝0 (实际等同1)  则计算总页数",
    "             每页行数=20 每行字数=20",
    "             要左右边框  参数NOZY表示不要左右边框",
    "             6≤每页行数≤40     12≤每行字数≤36",
};

constexpr std::string_view TMP_FIRST_LINE =
    "^@本文件是稿纸打印过程中的临时文件，只供浏览和打印，修改无效";

// The footer's label: "QIVO" in a Latin face, raised, then "稿纸规格".
constexpr std::string_view LABEL_BEFORE = "\x96\x80QIVO\x92\x8B\x98\xC1";
constexpr std::string_view LABEL_AFTER = "\x98\xBD\x92\x8A\x97\x80\x96\x8B";

// The number at the start of a text as the C runtime's atoi reads it.
int leading_number(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  // A sign without digits leaves the value 0, as does text that begins with neither sign nor
  // digit.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // The cap at 100000 keeps a long run of digits from overflowing; the callers that check a
    // range reject such a number anyway.
    value = std::min(value * 10 + (text[i] - '0'), 100000L);
  }
  return static_cast<int>(negative ? -value : value);
}

int digits(int value) {
  return static_cast<int>(std::to_string(value).size());
}

// substr clips at the end of a short text, so "^" compared with "^@" is simply unequal.
bool begins_with(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

bool is_header_line(std::string_view line) {
  return begins_with(line, "^@%") || begins_with(line, "^@$");
}

// At most HEADER_TEXT_MAX bytes after the three marker bytes, never half a
// character.
std::string header_text_of(std::string_view line) {
  std::string text(line.substr(std::min<size_t>(3, line.size())));
  if (text.size() > HEADER_TEXT_MAX) {
    // With text longer than 95 bytes, byte 95 is the first one lost. If it is the second half of a
    // character, the cut moves to 94 so that its first half goes too.
    const int cut =
        qivo::is_char_start(text.c_str(), HEADER_TEXT_MAX) ? HEADER_TEXT_MAX : HEADER_TEXT_MAX - 1;
    text.resize(static_cast<size_t>(cut));
  }
  return text;
}

// Bytes no text holds: what a binary file is made of.
bool holds_binary_bytes(const char* line) {
  for (const char* p = line; *p != '\0'; ++p) {
    // Without the unsigned cast, the high bytes of Chinese text could be negative and pass for
    // control codes below 0x20.
    const auto b = static_cast<unsigned char>(*p);
    if (b < 0x20 && b != '\t' && b != '\f') return true;
  }
  return false;
}

struct Layout {
  int rows = DEFAULT_SIZE;   // L
  int cells = DEFAULT_SIZE;  // W
  bool framed = true;
  int first_page = 1;
  bool show_total = true;
  // The side frames together widen the paper by as much as one cell; the width sums below add this
  // to the cell count.
  int frame_cells() const { return framed ? 1 : 0; }  // F
};

class QivoGz : public pc::Program {
 public:
  int run(pc::Process& process) override {
    dos_ = &process.machine().dos();
    const std::vector<std::string> args = process.arguments();
    if (args.size() < 2) {
      for (std::string_view line : USAGE) say(pc::gb(line));
      return EXIT_USAGE;
    }
    const std::string& source = args[1];
    if (is_tmp_name(source)) return EXIT_SOURCE_IS_TMP;

    std::unique_ptr<pc::Stream> input = pc::Stream::open(*dos_, source, "rb");
    blank_sheet_ = !input;
    if (blank_sheet_) say(pc::gb(" ☆☆ 给定文件不存在"));
    read_layout(args);

    // Both files are written beside their names and renamed over them when
    // whole: a stopped run never leaves a sheet or a sample cut short.
    std::unique_ptr<pc::Stream> sample;
    std::string sample_name;
    if (!blank_sheet_) {
      sample_name = qivo::set_extension(source, "GZX", qivo::DotRule::last);
      qivo::OutputFile sample_out(*dos_, sample_name);
      if (same_file(sample_name, source) || !sample_out.create()) {
        say(pc::gb("无法创建小样文件.GZX"));
        return EXIT_NO_SAMPLE;
      }
      build_sample(*input, sample_out.stream());
      input->close();
      if (qivo::close_text_file(sample_out.stream()) != 0 || write_failed_ ||
          !sample_out.commit()) {
        say(pc::gb("无法写完小样文件 ") + sample_name);
        return EXIT_NO_SAMPLE;
      }
      sample = pc::Stream::open(*dos_, sample_name, "rb");
      if (!sample) {
        say(pc::gb("无法创建小样文件.GZX"));
        return EXIT_NO_SAMPLE;
      }
    }

    qivo::OutputFile tmp(*dos_, TMP_NAME);
    if (!tmp.create()) {
      say(pc::gb("当前目录下无法创建QIVOGZ.TMP"));
      return EXIT_NO_TMP;
    }
    tmp_ = &tmp.stream();
    write_pages(sample.get());
    if (sample) sample->close();
    if (qivo::close_text_file(tmp.stream()) != 0 || write_failed_ || !tmp.commit()) {
      say(pc::gb("无法写完 QIVOGZ.TMP"));
      return EXIT_NO_TMP;
    }
    if (binary_lines_ > 0) {
      say(pc::gb(" ☆☆ 原稿有 ") + std::to_string(binary_lines_) +
          pc::gb(" 行含有非文本字符，已略去"));
    }
    say(pc::gb(" ☆☆ 已经产生稿纸格式文件 QIVOGZ.TMP 于当前目录中"));
    if (!blank_sheet_) say(pc::gb(" ☆☆ 并产生稿纸小样文件 ") + sample_name);
    return EXIT_OK;
  }

 private:
  void say(std::string_view text) {
    qivo::print_str(*dos_, text);
    qivo::print_newline(*dos_);
  }

  // Only the part after the last backslash or colon counts, so a file of this name in any
  // directory is refused.
  static bool is_tmp_name(const std::string& source) {
    const size_t cut = source.find_last_of("\\:");
    std::string name = source.substr(cut == std::string::npos ? 0 : cut + 1);
    for (char& c : name) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return name == TMP_NAME;
  }

  bool same_file(const std::string& a, const std::string& b) {
    const auto ta = dos_->truename(a);
    const auto tb = dos_->truename(b);
    // When either name cannot be resolved, the two count as different files.
    return ta.ok() && tb.ok() && ta.value == tb.value;
  }

  void read_layout(const std::vector<std::string>& args) {
    const int start = args.size() > 2 ? leading_number(args[2]) : 0;
    // A missing, zero or negative start page means numbering from 1 with the total shown; an
    // explicit 1 also starts at 1 but hides the total.
    layout_.show_total = start < 1;
    layout_.first_page = start < 1 ? 1 : start;
    if (args.size() > 3) layout_.rows = leading_number(args[3]);
    // A value out of range falls back to 20 and is not moved to the nearest limit: 41 rows give
    // 20, not 40.
    if (layout_.rows < MIN_ROWS || layout_.rows > MAX_ROWS) layout_.rows = DEFAULT_SIZE;
    if (args.size() > 4) layout_.cells = leading_number(args[4]);
    if (layout_.cells < MIN_CELLS || layout_.cells > MAX_CELLS) layout_.cells = DEFAULT_SIZE;
    // The count of arguments alone decides: a fifth one after the program name drops the side
    // frames, whatever it says.
    layout_.framed = args.size() < 6;
  }

  // --- pass 1: the sample file ---

  void write_line(pc::Stream& out, std::string_view text, bool soft) {
    const std::string terminated(text);
    if (qivo::write_text_line(terminated.c_str(), out, soft) != 0) write_failed_ = true;
  }

  // Every grid row of the sample passes through here, so rows_ stays the exact row count that page
  // filling and the page total depend on. Control and header lines use write_line and are not
  // counted.
  void write_row(pc::Stream& out, std::string_view text, bool soft) {
    write_line(out, gzx_row_text(text), soft);
    ++rows_;
  }

  void flush_pending(pc::Stream& out) {
    // has_pending_ is kept apart from the text because an empty paragraph is pending too and must
    // still produce its empty row.
    if (!has_pending_) return;
    write_row(out, pending_, false);
    pending_.clear();
    pending_cells_ = 0;
    has_pending_ = false;
  }

  void build_sample(pc::Stream& input, pc::Stream& sample) {
    const int version = qivo::skip_document_header(input);
    const int old_codes = qivo::old_code_class(version);
    char buffer[qivo::LINE_BUFFER_SIZE];
    bool previous_soft = false;
    for (;;) {
      const int result = qivo::read_raw_line(buffer, input);
      if (result == qivo::LINE_AT_EOF) break;
      if (old_codes != qivo::OLD_CODES_NONE) qivo::convert_old_codes(buffer, old_codes);
      if (holds_binary_bytes(buffer)) ++binary_lines_;
      const bool soft = result == qivo::LINE_ENDED_SOFT;
      const std::string_view line(buffer);
      // These lines are copied before to_grid_text sees them, because it would drop them.
      if (begins_with(line, "^@") && !is_header_line(line)) {
        write_line(sample, line, false);
        continue;
      }
      GridText grid = to_grid_text(line);
      if (grid.flags & GRID_DROP) continue;
      if (grid.flags & (GRID_HEADER_PAGE | GRID_HEADER_FOOT)) {
        // The codes are stripped in place, source and target being the same buffer, and the
        // returned length then shortens the string.
        grid.text.resize(static_cast<size_t>(
            qivo::strip_control_codes(grid.text.data(), grid.text.c_str(), false)));
        // The first header line fixes the kind for the whole document and the text for the first
        // page. Later ones can change only the text, in pass 2.
        if (header_kind_ == 0) {
          header_kind_ = grid.text[2];
          header_text_ = header_text_of(grid.text);
        }
        write_line(sample, grid.text, false);
        continue;
      }
      if (grid.flags & (GRID_CENTRED | GRID_RIGHT)) {
        place_aligned(sample, grid);
        // An aligned line ends its paragraph even if its own end was soft, so the next line keeps
        // its leading blanks.
        previous_soft = false;
      } else {
        place_paragraph(sample, grid.text, previous_soft, soft);
        previous_soft = soft;
      }
      if (grid.flags & GRID_PAGE_BREAK) {
        // The pending row must be counted before the page is filled up. With 20 rows a page and 23
        // written, 17 empty rows follow; at an exact multiple none do.
        flush_pending(sample);
        while (rows_ % layout_.rows != 0) write_row(sample, "", false);
      }
    }
    flush_pending(sample);
  }

  // A centred or right-aligned line: rows of its own.
  void place_aligned(pc::Stream& sample, const GridText& grid) {
    Cells c = cells_of(grid.text, true);
    flush_pending(sample);
    std::string_view text = c.text;
    int count = c.count;
    while (count > layout_.cells) {
      const int cut = cell_bytes(text, layout_.cells);
      write_row(sample, text.substr(0, static_cast<size_t>(cut)), true);
      text.remove_prefix(static_cast<size_t>(cut));
      count -= layout_.cells;
    }
    const int room = layout_.cells - count;
    // Padding is in whole cells of two blanks. With 20 cells and 5 in use, room is 15, so centring
    // pads 7 cells, or 14 blanks, and right alignment 15.
    const int pad = grid.flags & GRID_CENTRED ? room / 2 : room;
    if (text.find_first_not_of(' ') == std::string_view::npos) return;
    write_row(sample, std::string(static_cast<size_t>(2 * pad), ' ') + std::string(text), false);
  }

  // A line of a paragraph: it fills the pending row and as many rows as it
  // needs; a soft end leaves the last row pending.
  void place_paragraph(pc::Stream& sample, const std::string& grid_text, bool continued,
                       bool soft) {
    Cells c = cells_of(grid_text, continued);
    std::string_view text = c.text;
    int count = c.count;
    int room = layout_.cells - pending_cells_;
    // Strictly greater, so a row that is exactly full stays pending and no empty row follows it.
    // With 20 cells, 5 pending and a line of 40, the loop takes 15, then 20, and leaves 5 pending.
    while (count > room) {
      const int cut = cell_bytes(text, room);
      pending_.append(text.substr(0, static_cast<size_t>(cut)));
      write_row(sample, pending_, true);
      pending_.clear();
      pending_cells_ = 0;
      text.remove_prefix(static_cast<size_t>(cut));
      count -= room;
      room = layout_.cells;
    }
    pending_.append(text);
    pending_cells_ += count;
    has_pending_ = true;
    if (!soft) flush_pending(sample);
  }

  // --- pass 2: the pages ---

  struct SampleItem {
    enum Kind { row, control, header } kind = row;
    std::string text;
  };

  std::vector<SampleItem> read_sample(pc::Stream* sample) {
    std::vector<SampleItem> items;
    if (sample == nullptr) return items;
    std::string line;
    while (qivo::read_raw_line(line, *sample) != qivo::LINE_AT_EOF) {
      // Header lines begin with "^@" as well, so they have to be recognised before the general
      // control lines.
      if (is_header_line(line)) {
        items.push_back({SampleItem::header, header_text_of(line)});
      } else if (begins_with(line, "^@")) {
        items.push_back({SampleItem::control, line});
      } else {
        items.push_back({SampleItem::row, line});
      }
    }
    return items;
  }

  void put(std::string_view text) {
    const std::string terminated(text);
    if (qivo::write_text_line(terminated.c_str(), *tmp_, false) != 0) write_failed_ = true;
  }

  // The next row of the sample; control lines on the way are copied, header
  // lines change the header text; empty rows after the end.
  std::string next_row() {
    // Header text found here is used by whatever is drawn afterwards: a '$' footer of the same
    // page shows it, but a '%' header line is already written and changes only on the next page.
    while (next_item_ < items_.size()) {
      const SampleItem& item = items_[next_item_++];
      if (item.kind == SampleItem::row) return item.text;
      if (item.kind == SampleItem::header) {
        header_text_ = item.text;
      } else {
        put(item.text);
      }
    }
    return "";
  }

  bool rows_left() const {
    for (size_t i = next_item_; i < items_.size(); ++i) {
      if (items_[i].kind == SampleItem::row) return true;
    }
    return false;
  }

  std::string grid_size_text() const {
    const int l = layout_.rows, w = layout_.cells;
    return std::to_string(l) + pc::gb("×") + std::to_string(w) + "=" + std::to_string(l * w);
  }

  // "  ", the states off, the header text, blanks and the page number with
  // the paper's size, as wide as the grid.
  std::string header_page_line(int page) const {
    const int l = layout_.rows, w = layout_.cells;
    // The 12 is the fixed text: two leading blanks and the bytes around the numbers. For 20 by 20
    // framed, page 1 and a 10-byte header, 84-10-3-1-2-2-12 leaves 54 blanks and the line is 84
    // wide. The minimum of 1 also keeps a long header from giving a negative length.
    const int blanks =
        std::max(1, 4 * (w + layout_.frame_cells()) - static_cast<int>(header_text_.size()) -
                        digits(l * w) - digits(page) - digits(w) - digits(l) - 12);
    return "  " + tracker_.close_attributes() + header_text_ +
           std::string(static_cast<size_t>(blanks), ' ') + pc::gb("第 ") + std::to_string(page) +
           pc::gb(" 页 ") + grid_size_text();
  }

  std::string frame_line(bool top) const {
    std::string line = top ? "\x92\x8A\x99\xBF\x96\x8B\xA9\xB3" : "\xA9\xBB";  // ┏ / ┗
    // Each cell is two line characters wide. 20 framed cells give 1 + 2*20 + 2 = 43 characters,
    // the same as a row with 21 bars, 20 contents and two side frames.
    for (int i = 0; i < layout_.cells + layout_.frame_cells() - 1; ++i) line += "\xA9\xA5\xA9\xA5";
    line += top ? "\xA9\xA5\xA9\xB7" : "\xA9\xA5\xA9\xBF";  // ━┓ / ━┛
    return line;
  }

  std::string standard_footer(int page) const {
    const int l = layout_.rows, w = layout_.cells;
    int blanks =
        4 * (w + layout_.frame_cells()) - digits(w) - digits(l) - digits(l * w) - digits(page) - 36;
    // The 9 gives back the fixed bytes of the total's text when it is left out. A blank sheet
    // prints three blanks for the number, hence the width of 100.
    blanks += layout_.show_total ? -digits(blank_sheet_ ? 100 : total_pages_) : 9;
    std::string line = "  " + tracker_.close_attributes() + std::string(LABEL_BEFORE) +
                       pc::gb("稿纸规格") + std::string(LABEL_AFTER) + "  " + std::to_string(l) +
                       pc::gb("×") + std::to_string(w) + pc::gb("＝") + std::to_string(l * w) +
                       pc::gb("字") + std::string(static_cast<size_t>(std::max(1, blanks)), ' ');
    if (layout_.show_total) {
      line +=
          pc::gb("共 ") + (blank_sheet_ ? "   " : std::to_string(total_pages_)) + pc::gb(" 页   ");
    }
    line += pc::gb("第 ") + (blank_sheet_ ? "   " : std::to_string(page)) + pc::gb(" 页");
    return line;
  }

  void write_page(int page) {
    const bool framed = layout_.framed;
    if (header_kind_ == '%') {
      // The states left by the previous page are switched off for the header and on again after
      // it, so they reach this page's rows unchanged.
      put(header_page_line(page) + tracker_.reopen_attributes() + "\x88\x83");
    }
    put(frame_line(true) + (framed ? "\x9B\x80" : "\x88\x83"));
    for (int r = 0; r < layout_.rows; ++r) {
      const std::string row = next_row();
      // At least 6 rows a page means that the first and the last row are never the same one, so
      // RowKind::only does not arise.
      const RowKind kind = r == 0                  ? RowKind::first
                           : r == layout_.rows - 1 ? RowKind::last
                                                   : RowKind::middle;
      const GridRow lines = build_grid_row(row, layout_.cells, framed, kind);
      // Followed after each row, so that the footer closes and reopens what is in force at the end
      // of the page.
      tracker_.follow(row);
      put(lines.top + (r == 0 && framed ? "\x88\x83" : ""));
      put(lines.text);
      put(lines.bottom + (r == layout_.rows - 1 && framed ? "\x9B\x80" : ""));
    }
    // With a '%' header there is no footer line, so the page break has to sit on the frame's lower
    // edge.
    put(frame_line(false) + (framed ? "\x88\x83" : "") + (header_kind_ == '%' ? "^^" : ""));
    if (header_kind_ == '%') return;
    const std::string footer = header_kind_ == '$' ? header_page_line(page) : standard_footer(page);
    put(footer + (blank_sheet_ ? "" : "^^") + tracker_.reopen_attributes());
  }

  void write_pages(pc::Stream* sample) {
    items_ = read_sample(sample);
    // Rounded up: 41 rows at 20 a page make 3 pages. A text without rows still counts as one.
    total_pages_ = std::max(1, (rows_ + layout_.rows - 1) / layout_.rows);
    put(pc::gb(TMP_FIRST_LINE));
    int page = layout_.first_page;
    do {
      write_page(page++);
    } while (!blank_sheet_ && rows_left());
    // Control lines after the last row still belong to the text.
    while (next_item_ < items_.size()) next_row();
  }

  pc::Dos* dos_ = nullptr;
  // Borrowed from the unique_ptr in run, which sets it before write_pages and keeps the stream
  // alive throughout.
  pc::Stream* tmp_ = nullptr;
  Layout layout_;
  bool blank_sheet_ = false;
  bool write_failed_ = false;
  int binary_lines_ = 0;

  // Pass 1.
  int rows_ = 0;
  std::string pending_;
  int pending_cells_ = 0;
  bool has_pending_ = false;
  char header_kind_ = 0;  // '%', '$' or none
  std::string header_text_;

  // Pass 2.
  std::vector<SampleItem> items_;
  size_t next_item_ = 0;
  int total_pages_ = 1;
  AttributeTracker tracker_;
};

}  // namespace

// The factory makes a new object on each call, which matters because the counters, the pending row
// and the tracker are never reset.
void register_qivogz(pc::ProgramRegistry& registry) {
  registry.add(pc::ProgramInfo{"QIVOGZ.EXE",
                               "manuscript paper: QIVOGZ.TMP and the .GZX sample of a text",
                               [] { return std::make_unique<QivoGz>(); }, pc::usage_text(USAGE)});
}

}  // namespace gridpaper
