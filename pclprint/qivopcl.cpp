// QIVOPCL's start-up and page loop: the command line and the parameter file,
// the document and its running headers, the output (LPT1 or QIVO.PCL), the
// job prologue, pages with their header and page-number phases, page ends
// with the pause between pages, and the final reset.
#include <algorithm>
#include <cstring>

#include "common/console.h"
#include "common/document.h"
#include "common/encoding_check.h"
#include "common/key_input.h"
#include "common/keys.h"
#include "common/textline.h"
#include "drawing/pdf_writer.h"
#include "pc/dos/dos.h"
#include "pc/dos/stream.h"
#include "pc/machine/charset.h"
#include "pc/machine/machine.h"
#include "pc/machine/memory.h"
#include "pclprint/detail/qivopcl.h"
#include "pclprint/detail/service_glyphs.h"
#include "pclprint/printer_port.h"
#include "pclprint/qivopcl.h"

namespace qivopcl {
namespace {

struct ExitMessage {
  int code;
  const char* text;
};
constexpr ExitMessage EXIT_MESSAGES[] = {
    {EXIT_OK, "程序正常运行结束"},
    {EXIT_ARGUMENTS, "参数个数不正确"},
    {EXIT_NO_DOCUMENT, "被打印的文件不存在"},
    {EXIT_NO_PARAMETER_FILE, "参数文件不存在"},
    {EXIT_NO_PAPER, "参数文件中没有纸张参数"},
    {EXIT_OUTPUT_FAILED, "写输出文件QIVO.PCL时出错"},
    {EXIT_READ_FAILED, "读被打印的文件时出错"},
    {EXIT_NO_ROOM, "纸上没有打印的地方"},
};

constexpr const char* USAGE_LINES[] = {
    "该程序可利用 HP-4VC/4LC/4MV 打印机硬字库打印 QIVO 文件 ",
    "━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━",
    "用法: QIVOPCL 文件名[/PRN=n/TC=n/SP=n/PS=n/CP=n/MM=n......] 参数文件名",
    "      /PRN 打印机类型(0=HP 1=LX3A 2=LX4B 3=LX6A 4=LX6B) [缺省值=0]",
    "      /TC  文件第一页的页码(Top Code)      [缺省值=1]",
    "      /SP  开始打印的页码(Start Page)      [缺省值=1]",
    "      /BL  从文件第几行开始打印(Begin Line)[缺省值=1]",
    "      /NL  总共打印几行(Number of Lines)   [缺省时表示打印到文尾]",
    "      /PS  纸张大小代码(Page Size)         [缺省值=1]",
    "      /CP  页码位置代号(Code Pos.)         [缺省时表示不要页码]",
    "      /MM  折页打印时的中空(Middle Margin) [缺省时表示不折页]",
    "      /LM  左边空(Left Margin)             [缺省值=0]",
    "      /NC  打印份数(Number of Copies)      [缺省值=1]",
    "      /NP  表示页间不停顿(Not Pause)       [缺省时表示页间停顿]",
    "      /DPI 打印镶嵌图象时的分辨率          [缺省值=300]",
    "      /F   表示将打印结果输出到文件        [缺省时表示到打印机]",
    "      /PDF 表示将打印结果输出到 QIVO.PDF   [缺省时表示到打印机]",
    "      /WP  打印机错误处理方案              [缺省值=3,表示多重处理]",
};

constexpr const char* OUTPUT_FILE = "QIVO.PCL";
constexpr const char* PDF_WRITE_FAILED = "写输出文件QIVO.PDF时出错";
constexpr const char* PAUSE_HINT = "打印过程中可按任意键暂停.....";
constexpr const char* PAGE_PROMPT = "请选择:  Esc----中止打印并返回   C----继续打印下页....";

constexpr int HEADER_ROOM = 60;       // units above the body for a running header
constexpr int NUMBER_ROOM = 48;       // units for a page-number line
constexpr int RULE_OFFSET = 28;       // units from a header line down to its rules
constexpr int RULE_DISTANCE = 4;      // units between the two rules
constexpr int BOTTOM_NUMBER_UP = 24;  // units above the bottom limit
constexpr int BOTTOM_RULE_UP = 36;
constexpr int PAGE_FACE_LATIN = 0;
constexpr int PAGE_FACE_CHINESE = 2;
constexpr int PAGE_CHAR_SIZE = 22;
constexpr int PAGE_SPACING = 1;
constexpr int GAP_FIT_MAX = 4;
constexpr int PROLOGUE_SIZE_UNITS = 6;
constexpr int HALF_COLUMN_UNITS = 12;
// Ten inches are 254 mm and 1800 layout units.
constexpr int MM_PER_TEN_INCHES = 254;
constexpr int UNITS_PER_TEN_INCHES = 1800;

constexpr const char MIDDLE_DOT[] = "\xA1\xA4";

bool top_number(int cp) {
  return cp == 1 || cp == 2 || cp == 3 || cp == 7;
}
bool bottom_number(int cp) {
  return cp == 4 || cp == 5 || cp == 6 || cp == 8;
}

constexpr int ESC_KEY_CHAR = 0x1B;

}  // namespace

void register_qivopcl(pc::ProgramRegistry& registry) {
  std::string usage;
  for (const char* line : USAGE_LINES) usage += std::string(line) + "\n";
  registry.add(pc::ProgramInfo{"QIVOPCL.EXE",
                               "prints a QIVO document in PCL on LPT1 or into QIVO.PCL: "
                               "QIVOPCL document[/PRN=n/PS=n/CP=n/F...] parameter-file",
                               [] { return std::make_unique<Qivopcl>(); }, usage});
}

Qivopcl::Qivopcl() : line_(qivo::LINE_BUFFER_SIZE, '\0') {}
Qivopcl::~Qivopcl() = default;

int Qivopcl::run(pc::Process& process) {
  process_ = &process;
  machine_ = &process.machine();
  dos_ = &machine_->dos();
  console_ = std::make_unique<qivo::Console>(*machine_);
  start(process.arguments());
  return EXIT_OK;
}

void Qivopcl::say(std::string_view utf8) {
  qivo::print_str(*dos_, pc::gb(utf8));
  qivo::print_newline(*dos_);
}

void Qivopcl::print_exit(int code) {
  if (pdf_file_) {
    // Stopped on the way (Esc, Q) the PDF keeps the pages so far; a failed
    // write leaves nothing under the name.
    if (code == EXIT_OUTPUT_FAILED) {
      discard_pdf();
    } else if (!commit_pdf()) {
      code = EXIT_OUTPUT_FAILED;
    }
  }
  if (output_file_) {
    // The file keeps what was written, closed with its end byte.
    output_file_->stream().putc(qivo::TEXT_END);
    output_file_->commit();
    output_file_.reset();
  }
  qivo::print_newline(*dos_);
  for (const ExitMessage& m : EXIT_MESSAGES) {
    if (m.code != code) continue;
    say(code == EXIT_OUTPUT_FAILED && options_.to_pdf ? PDF_WRITE_FAILED : m.text);
  }
  process_->exit(code);
}

void Qivopcl::print_usage() {
  for (const char* line : USAGE_LINES) say(line);
}

// ---------------------------------------------------------------------------
// Start-up

void Qivopcl::start(std::vector<std::string> arguments) {
  if (arguments.size() < 3 || arguments.size() > 4) {
    print_usage();
    print_exit(EXIT_ARGUMENTS);
  }
  if (arguments.size() == 4) fetch_merge_row(arguments[3]);
  options_ = parse_print_options(arguments[1]);
  record_ = PclRecord(options_.printer_type);
  open_document(arguments[1]);
  scan_first_lines();
  read_paper(arguments[2]);
  build_geometry();
  check_room();
  open_output();
  find_reference_end();
  send_prologue();
  print_document();
  finish_job();
  print_exit(EXIT_OK);
}

void Qivopcl::fetch_merge_row(const std::string& address) {
  const std::optional<MergeAddress> at = parse_merge_address(address);
  // An address that does not parse leaves merging off; the run goes on without it.
  if (!at) return;
  std::string raw(qivo::LINE_EXPANDED_MAX, '\0');
  // A fixed length is copied whatever the row's own length; clean_merge_row() makes the usable row
  // out of it.
  machine_->memory().read(pc::FarPtr{at->segment, at->offset},
                          std::span<uint8_t>(reinterpret_cast<uint8_t*>(raw.data()), raw.size()));
  merge_row_ = clean_merge_row(raw);
  have_merge_row_ = true;
}

void Qivopcl::open_document(const std::string& argument) {
  document_ = pc::Stream::open(*dos_, document_name(argument), "rb");
  if (!document_) print_exit(EXIT_NO_DOCUMENT);
  const int version = qivo::skip_document_header(*document_);
  code_class_ = qivo::old_code_class(version);
  // The first position after any document header. Both advance passes, for running headers and for
  // the reference end, return here before the printing pass.
  text_start_ = document_->tell();
  // The editor's header block is binary: only plain texts are looked at.
  if (version == 0) qivo::warn_if_not_gb2312(*dos_, document_name(argument));
}

// Running headers defined in the first ten lines apply from the first page
// and reserve their room on every page.
void Qivopcl::scan_first_lines() {
  for (int i = 0; i < qivo::RUNNING_HEADER_SCAN_LINES; ++i) {
    if (qivo::read_document_line(line_.data(), *document_, code_class_) < 0) break;
    if (qivo::take_running_header(line_.data(), headers_)) geometry_.headers = true;
  }
  // Starts as a copy because start_page() replaces the whole set once a later header has changed
  // the pending one.
  pending_headers_ = headers_;
  // A state left by reading to the end in this pass must not last, or read_line() could take the
  // real end of the document for a read failure.
  document_->clear_error();
  document_->seek(text_start_, pc::SeekFrom::start);
}

void Qivopcl::read_paper(const std::string& name) {
  std::unique_ptr<pc::Stream> file = pc::Stream::open(*dos_, name, "rb");
  if (!file) print_exit(EXIT_NO_PARAMETER_FILE);
  std::vector<char> line(qivo::LINE_BUFFER_SIZE, '\0');
  while (qivo::read_text_line(line.data(), *file) >= 0) {
    // The first line that parses for the chosen paper code wins; later ones are not read.
    if (auto paper = parse_paper_line(line.data(), options_.paper_code)) {
      paper_ = *paper;
      return;
    }
  }
  print_exit(EXIT_NO_PAPER);
}

void Qivopcl::open_output() {
  if (options_.to_pdf) {
    open_pdf();
    return;
  }
  if (options_.to_file) {
    // Written beside QIVO.PCL and renamed over it, so a stopped run never
    // leaves a job cut short under the name a printing batch sends.
    output_file_ = std::make_unique<qivo::OutputFile>(*dos_, OUTPUT_FILE);
    if (!output_file_->create()) {
      output_file_.reset();
      print_exit(EXIT_OUTPUT_FAILED);
    }
    return;
  }
  port_ = std::make_unique<PrinterPort>(*machine_, *console_, options_.wait_level,
                                        [this] { print_exit(EXIT_OK); });
  port_->start_job();
}

void Qivopcl::build_geometry() {
  const int type = options_.printer_type;
  PageGeometry& g = geometry_;
  g.portrait = paper_.height > paper_.width;
  const Unprintable minimum = unprintable(type, g.portrait);
  // The larger of the paper's margin and the printer's own counts, and the printer's part is then
  // taken off, since positions start at the printable edge. On type 0 a top margin of 25 mm gives
  // y0 = 12 mm = 141 dots, and one of 10 mm gives 0.
  const int top = std::max(paper_.top, minimum.top);
  const int left = std::max(paper_.left, minimum.left);
  g.y0 = mm_to_dots(type, top - minimum.top);
  g.x0 = mm_to_dots(type, left - minimum.left);
  g.bottom = mm_to_dots(type, paper_.height) - mm_to_dots(type, paper_.bottom) -
             mm_to_dots(type, minimum.top);
  // The budget is a height in layout units, so the full top margin comes off, not just the part
  // beyond the printer's own. Paper 297 mm high with 25 mm at the top and 20 mm at the bottom
  // leaves 2104 - 141 - 177 = 1786 units.
  g.budget = mm_to_units(paper_.height) - mm_to_units(paper_.bottom) - mm_to_units(top);
  g.left_margin = dots(12 * options_.left_margin);
  g.width = mm_to_dots(type, paper_.width - paper_.right - left) - g.left_margin;
  g.middle = dots(12 * options_.middle_margin);
  // The gap comes off before halving: a width of 2000 dots with a middle of 100 gives two columns
  // of 950.
  g.half_width = g.middle > 0 ? (g.width - g.middle) / 2 : g.width;
  const int cp = options_.number_position;
  if (g.headers) {
    g.budget -= HEADER_ROOM;
    g.y0 += dots(HEADER_ROOM);
    // A number at the top shares the header's line and needs no room of its own; only one at the
    // bottom takes more. With headers, 1786 units become 1726, and 1678 with a bottom number.
    if (bottom_number(cp)) g.budget -= NUMBER_ROOM;
  } else if (cp != 0) {
    g.budget -= NUMBER_ROOM;
    if (top_number(cp)) g.y0 += dots(NUMBER_ROOM);
  }
}

// A job whose margins leave no room is refused before anything is sent:
// laid out anyway it would send negative widths and positions off the
// sheet, or drop every line and still call the job done.
void Qivopcl::check_room() {
  const PageGeometry& g = geometry_;
  const Unprintable minimum = unprintable(options_.printer_type, g.portrait);
  const int top = std::max(paper_.top, minimum.top);
  const int left = std::max(paper_.left, minimum.left);
  const std::string paper_code = "/PS=" + std::to_string(options_.paper_code);
  const int column = dots(HALF_COLUMN_UNITS);
  const int between_margins = mm_to_dots(options_.printer_type, paper_.width - paper_.right - left);
  std::string problem;
  if (between_margins <= 0) {
    problem = paper_code + " 的纸宽 " + std::to_string(paper_.width) + " 毫米, 左右边距 " +
              std::to_string(left) + "+" + std::to_string(paper_.right) + " 毫米: 没有剩下宽度";
  } else if (paper_.height - top - paper_.bottom <= 0) {
    problem = paper_code + " 的纸高 " + std::to_string(paper_.height) + " 毫米, 上下边距 " +
              std::to_string(top) + "+" + std::to_string(paper_.bottom) + " 毫米: 没有剩下高度";
  } else if (g.width <= 0) {
    problem = "/LM=" + std::to_string(options_.left_margin) + " 太大: 左右边距之间只有 " +
              std::to_string(between_margins / column) + " 个半角字宽";
  } else if (g.middle > 0 && g.half_width <= 0) {
    problem = "/MM=" + std::to_string(options_.middle_margin) + " 太大: 栏宽只有 " +
              std::to_string(g.width / column) + " 个半角字宽, 中空要比它小";
  } else if (g.budget <= qivo::DEFAULT_CHAR_HEIGHT + GAP_FIT_MAX) {
    const int room_mm = std::max(g.budget, 0) * MM_PER_TEN_INCHES / UNITS_PER_TEN_INCHES;
    problem = paper_code + " 的上下边距之间除去页眉和页码只剩 " + std::to_string(room_mm) +
              " 毫米: 放不下一行字";
  }
  if (problem.empty()) return;
  say(problem);
  print_exit(EXIT_NO_ROOM);
}

// The grid end of the first soft-ended line that ends in no punctuation is
// the reference end the punctuation adjustment measures against.
void Qivopcl::find_reference_end() {
  PrintState state;
  for (;;) {
    const int result = qivo::read_document_line(line_.data(), *document_, code_class_);
    if (result < 0) break;
    // Fields are filled before measuring, as in the printing pass, because their contents change
    // where the line ends.
    if (have_merge_row_) fill_merge_fields(line_.data(), qivo::LINE_BUFFER_SIZE, merge_row_);
    if (qivo::is_control_line(line_.data())) continue;
    state.start_line();
    const bool soft = result == qivo::LINE_ENDED_SOFT;
    const LineMeasure m = measure_line(line_.data(), state, soft);
    int gap = state.gap;
    measure_line_height(line_.data(), state, gap);
    // The gap is carried to the next line, so each line is measured under the codes of those
    // before it. Nothing is sent in this pass.
    state.gap = gap;
    if (soft && m.end_class == 0) {
      reference_end_ = m.grid_end;
      break;
    }
  }
  document_->clear_error();
  document_->seek(text_start_, pc::SeekFrom::start);
}

void Qivopcl::send_prologue() {
  PclRecord r(options_.printer_type);
  r.esc("E");
  // The job-language lines go only to type 0, and only at waiting level 3 or above.
  if (!r.lx() && options_.wait_level > 2) {
    r.esc("%-12345X@PJL SET PAGEPROTECT = AUTO\r\n@PJL ENTER LANGUAGE = PCL\r\n");
  }
  // The paper's own setup string must follow the reset, which would undo it.
  r.put(paper_.setup);
  r.esc("&l0u0Z");
  r.esc("*v0n1O");
  r.esc("&t38P");
  r.esc("&l", options_.copies, "X");
  if (!r.lx()) {
    r.esc("(18C");
    r.esc("(s1p", dots(PROLOGUE_SIZE_UNITS), "v0s0b37058T");
  } else {
    r.esc("%1C");
    r.esc("(s1p", dots(PROLOGUE_SIZE_UNITS), "v0s0b-1T");
  }
  if (port_) port_->wait_printer_ready();
  // Printing may still be off here, and send() would then drop the prologue, so it is switched on
  // for this one record. print_document() sets the real value afterwards.
  const bool was = printing_;
  printing_ = true;
  send(r);
  printing_ = was;
}

// ---------------------------------------------------------------------------
// Output

void Qivopcl::send(PclRecord& record) {
  if (!printing_) {
    drawings_.clear();
    return;
  }
  sent_on_page_ = true;
  if (pdf_on()) {
    drawings_.replay(*pdf_);
    drawings_.clear();
    return;
  }
  if (output_file_) {
    const std::string& bytes = record.bytes();
    pc::Stream& out = output_file_->stream();
    if (out.write(bytes.data(), bytes.size()) != bytes.size() || out.write("\r\n", 2) != 2) {
      output_file_.reset();
      print_exit(EXIT_OUTPUT_FAILED);
    }
    return;
  }
  port_->send_record(record.bytes());
}

void Qivopcl::finish_job() {
  PclRecord r(options_.printer_type);
  r.esc("E");
  printing_ = true;
  send(r);
  if (pdf_file_ && !commit_pdf()) print_exit(EXIT_OUTPUT_FAILED);
  if (output_file_) {
    const bool ok = output_file_->stream().putc(qivo::TEXT_END) != pc::Stream::END_OF_FILE;
    const bool committed = ok && output_file_->commit();
    output_file_.reset();
    if (!committed) print_exit(EXIT_OUTPUT_FAILED);
  }
}

// ---------------------------------------------------------------------------
// The page loop

bool Qivopcl::read_line() {
  const int result = qivo::read_document_line(line_.data(), *document_, code_class_);
  if (result < 0) {
    // A disk that fails under the document is no end of the document: what
    // was printed stays, the job is closed, and the run says so.
    if (document_->error()) {
      finish_job();
      print_exit(EXIT_READ_FAILED);
    }
    return false;
  }
  ++line_number_;
  if (options_.line_count != ALL_LINES &&
      line_number_ > static_cast<long>(options_.begin_line) + options_.line_count - 1) {
    return false;
  }
  // A begin line of 2 or more starts the printing by line number. The start page has a say only
  // when the begin line is 1, as the tests in print_document() and end_page() show.
  if (options_.begin_line >= 2 && line_number_ >= options_.begin_line) printing_ = true;
  line_result_ = result;
  if (have_merge_row_) fill_merge_fields(line_.data(), qivo::LINE_BUFFER_SIZE, merge_row_);
  // A header defined after the first ten lines counts from the next page.
  if (line_number_ > qivo::RUNNING_HEADER_SCAN_LINES &&
      qivo::take_running_header(line_.data(), pending_headers_)) {
    headers_changed_ = true;
  }
  return true;
}

void Qivopcl::print_document() {
  page_ = options_.top_code;
  printing_ = options_.begin_line == 1 && page_ == options_.start_page;
  sent_on_page_ = false;
  start_page();
  while (read_line()) body_line();
}

int Qivopcl::page_left_edge() const {
  const int cp = options_.number_position;
  const bool even = page_ % 2 == 0;
  // With codes 7 and 8 even pages start without the left margin. The text width already lacks it,
  // so the free strip falls on the right there and on the left of odd pages.
  if (even && (cp == 7 || cp == 8)) return geometry_.x0;
  return geometry_.x0 + geometry_.left_margin;
}

int Qivopcl::column_left() const {
  if (half_ == 0 || geometry_.middle == 0) return page_left_edge();
  // The second column starts after the first and the gap: with halves of 950 and a middle of 100
  // it begins 1050 dots from the edge.
  return page_left_edge() + geometry_.half_width + geometry_.middle;
}

int Qivopcl::column_width() const {
  return geometry_.middle > 0 ? geometry_.half_width : geometry_.width;
}

void Qivopcl::start_page() {
  page_break_pending_ = false;
  // Changed headers are taken over only here, so a page under way keeps the ones it began with.
  if (headers_changed_) {
    headers_ = pending_headers_;
    headers_changed_ = false;
  }
  if (printing_) say(PAUSE_HINT);
  print_header_phase();
  y_ = geometry_.y0;
  used_ = 0;
  previous_table_baseline_ = Y_UNKNOWN;
}

void Qivopcl::draw_double_rule(int y, int width) {
  PclRecord r(options_.printer_type);
  const int left = landscape_halves() ? column_left() : page_left_edge();
  for (int rule = 0; rule < 2; ++rule) {
    // On type 0 the two rules lie 6 dots apart: y = 100 gives rows 100 and 106, each rule 2 dots
    // high.
    r.position(left, y + rule * dots(RULE_DISTANCE));
    r.esc("*c", width, "a2B");
    r.esc("*c0P");
  }
  send(r);
}

void Qivopcl::print_header_phase() {
  const PrintState saved = state_;
  state_ = PrintState{};
  state_.latin_face = PAGE_FACE_LATIN;
  state_.chinese_face = PAGE_FACE_CHINESE;
  state_.height = PAGE_CHAR_SIZE;
  state_.width = PAGE_CHAR_SIZE;
  state_.spacing = PAGE_SPACING;
  state_.gap = saved.gap;
  face_dirty_ = true;

  PclRecord r(options_.printer_type);
  select_size(r, state_.height, state_.width, false);
  style_ = 0;
  select_glyph_pattern(r, PATTERN_SOLID, char_dots(), style_);
  glyph_fill_ = drawing::Fill::black();
  send(r);
  size_dirty_ = false;

  const int cp = options_.number_position;
  const bool odd = page_ % 2 != 0;
  const int left = landscape_halves() ? column_left() : page_left_edge();
  const int width = landscape_halves() ? column_width() : geometry_.width;
  const int header_y = geometry_.y0 - dots(HEADER_ROOM);
  if (geometry_.headers) {
    const bool right = cp == 0 || cp == 2 || cp == 4 || cp == 5 || cp == 6 || (cp == 7 && !odd) ||
                       (cp == 8 && odd);
    const char* text = odd ? headers_.odd : headers_.even;
    lay_out_line(text, false, false, header_y, left, width, right ? ALIGN_RIGHT : ALIGN_NONE);
    send(record_);
    draw_double_rule(header_y + dots(RULE_OFFSET), width);
  }
  if (cp != 0) {
    int alignment = ALIGN_NONE;
    if (cp == 1 || cp == 4) alignment = ALIGN_CENTRE;
    if (cp == 3 || cp == 6) alignment = ALIGN_RIGHT;
    if (cp == 7 || cp == 8) alignment = odd ? ALIGN_RIGHT : ALIGN_NONE;
    if (geometry_.headers && (cp == 1 || cp == 3)) alignment = ALIGN_RIGHT;
    if (top_number(cp)) {
      const int y = geometry_.headers ? header_y : geometry_.y0 - dots(NUMBER_ROOM);
      print_page_number(y, alignment);
      if (cp == 1 && !geometry_.headers) draw_double_rule(y + dots(RULE_OFFSET), width);
    } else {
      print_page_number(geometry_.bottom - dots(BOTTOM_NUMBER_UP), alignment);
      if (cp == 4 && geometry_.headers) {
        draw_double_rule(geometry_.bottom - dots(BOTTOM_RULE_UP), width);
      }
    }
  }
  state_ = saved;
  face_dirty_ = true;
  size_dirty_ = true;
  // The page lines left the pattern solid: a glyph pattern in force goes again.
  if (state_.pattern != PATTERN_SOLID) pattern_resend_ = state_.pattern;
}

void Qivopcl::print_page_number(int y, int alignment) {
  std::string text = MIDDLE_DOT + std::to_string(page_) + MIDDLE_DOT;
  const int left = landscape_halves() ? column_left() : page_left_edge();
  const int width = landscape_halves() ? column_width() : geometry_.width;
  lay_out_line(text.c_str(), false, false, y, left, width, alignment);
  send(record_);
}

void Qivopcl::body_line() {
  const char* line = line_.data();
  if (qivo::is_control_line(line)) return;
  const bool soft = line_result_ == qivo::LINE_ENDED_SOFT;
  for (;;) {
    // Measured on a copy: if the line moves to the next page, its codes must not have been applied
    // already when it is measured again.
    PrintState measured = state_;
    measured.start_line();
    int gap = state_.gap;
    const int h = measure_line_height(line, measured, gap);
    // At most 4 units of the gap count for the fit, and a negative gap counts as none, yet the
    // whole gap is used up below. With 1786 units, a line of 22 and a gap of 10 still fits after
    // 1759 used (1785), but not after 1760.
    const int fit = std::min(std::max(gap, 0), GAP_FIT_MAX);
    // Without this test such a line would end page after page and never be placed. Any other line
    // fits on an empty page, so the loop comes to an end.
    if (h + fit >= geometry_.budget) {
      // Taller than any page: skipped, its codes still count.
      state_ = measured;
      state_.gap = gap;
      return;
    }
    if (used_ + h + fit >= geometry_.budget || page_break_pending_) {
      end_page();
      continue;
    }
    lay_out_line(line, soft, true, y_, column_left(), column_width(), ALIGN_NONE);
    send(record_);
    // Two tallies run side by side: y_ in dots from the frame as laid out, used_ in layout units
    // for the page test.
    y_ = frame_.bottom + 1 + dots(gap);
    used_ += h + gap;
    state_.gap = gap;
    previous_hard_ = !soft;
    return;
  }
}

// A key of the page prompt: from the keyboard while it has keys to give (a
// key script, the terminal), else a byte of standard input as DOS reads it
// (a user at a shell, a file); -1 when neither will give one.
int Qivopcl::prompt_key() {
  if (!key_input_) key_input_ = std::make_unique<qivo::KeyInput>(*machine_);
  return key_input_->read_key();
}

void Qivopcl::end_page() {
  if (geometry_.middle > 0 && half_ == 0) {
    half_ = 1;
    y_ = geometry_.y0;
    used_ = 0;
    page_break_pending_ = false;
    previous_table_baseline_ = Y_UNKNOWN;
    if (landscape_halves()) {
      ++page_;
      if (!printing_ && options_.begin_line == 1 && page_ == options_.start_page) {
        printing_ = true;
      }
      start_page();
    }
    return;
  }
  half_ = 0;
  // Printing that /BL switched on at a line that opens the next page has
  // put nothing on this one: it is not ejected as a blank sheet.
  if (printing_ && sent_on_page_) {
    PclRecord eject(options_.printer_type);
    eject.esc("&l0H");
    send(eject);
    if (pdf_on()) pdf_->end_page();
    qivo::print_str(*dos_, pc::gb("第 " + std::to_string(page_) + " 页打印完毕!"));
    qivo::print_newline(*dos_);
    if (!options_.no_pause || console_->read_key(1) != 0) {
      say(PAGE_PROMPT);
      console_->flush_keys();
      for (;;) {
        const int key = prompt_key();
        // No key will ever come (standard input at its end): go on, so
        // that nothing of the document is lost.
        if (key < 0) break;
        if (key == ESC_KEY_CHAR) print_exit(EXIT_OK);
        if (key == 'c' || key == 'C') break;
      }
    }
    if (port_) port_->wait_printer_ready();
  }
  sent_on_page_ = false;
  ++page_;
  if (!printing_ && options_.begin_line == 1 && page_ == options_.start_page) printing_ = true;
  start_page();
}

}  // namespace qivopcl
