// The QIVOPCL program object: one run's state. qivopcl.cpp holds the start-up
// and the page loop, line_layout.cpp the layout of one line, decorations.cpp
// the spans, lines, relief and box figures, images.cpp the embedded images.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/document.h"
#include "common/output_file.h"
#include "common/textline.h"
#include "drawing/display_list.h"
#include "pc/machine/program.h"
#include "pclprint/options.h"
#include "pclprint/pcl_commands.h"

namespace pc {
class Dos;
class Machine;
class Stream;
}  // namespace pc
namespace qivo {
class Console;
class KeyInput;
}  // namespace qivo

namespace drawing {
class PdfWriter;
}  // namespace drawing

namespace qivopcl {

class PrinterPort;
class ServiceGlyphs;

enum ExitCode : int {
  EXIT_OK = 0,
  EXIT_ARGUMENTS = 1,
  EXIT_NO_DOCUMENT = 2,
  EXIT_NO_PARAMETER_FILE = 3,
  EXIT_NO_PAPER = 4,
  EXIT_OUTPUT_FAILED = 5,
  EXIT_READ_FAILED = 6,
  EXIT_NO_ROOM = 7,
  EXIT_NO_FONTS = 8,
};

enum Rotation : int { ROTATE_NONE = 0, ROTATE_90 = 90, ROTATE_180 = 180, ROTATE_270 = 270 };
enum Slant : int { SLANT_NONE = 0, SLANT_LEFT = 1, SLANT_RIGHT = 2 };
enum Script : int { SCRIPT_NONE = 0, SCRIPT_SUPER = 1, SCRIPT_SUB = 2 };
enum Alignment : int { ALIGN_NONE = 0, ALIGN_CENTRE = 1, ALIGN_RIGHT = 2 };

// What formatting codes change. The first group carries over from line to
// line; the per-line group starts afresh with every line.
struct PrintState {
  int chinese_face = 0;
  int latin_face = 10;
  int height = qivo::DEFAULT_CHAR_HEIGHT;
  int width = qivo::DEFAULT_CHAR_WIDTH;
  int spacing = 0;
  int gap = qivo::DEFAULT_LINE_GAP;
  int slant = SLANT_NONE;
  int pattern = PATTERN_SOLID;  // 1-7 glyph patterns, 8 grey
  bool hollow = false;
  int relief = 0;
  int rotation = ROTATE_NONE;

  int script = SCRIPT_NONE;
  bool top_aligned = false;
  int alignment = ALIGN_NONE;

  void start_line() {
    script = SCRIPT_NONE;
    top_aligned = false;
    alignment = ALIGN_NONE;
  }
};

// Derived once from the paper line and the options.
struct PageGeometry {
  bool portrait = true;
  int x0 = 0;           // dots
  int y0 = 0;           // dots
  int bottom = 0;       // yb, dots
  int budget = 0;       // H, units
  int width = 0;        // W, dots
  int half_width = 0;   // with /MM
  int middle = 0;       // MM, dots
  int left_margin = 0;  // LM, dots
  bool headers = false;
};

// What measure_line finds in a line, positions relative to the left edge.
struct LineMeasure {
  int grid_end = 0;
  int natural_end = 0;
  int first_nonblank = -1;
  int positions = 0;  // N, from the first to the last non-blank
  int end_class = 0;  // 2 wide punctuation, 1 ASCII punctuation
  int alignment = ALIGN_NONE;
  bool has_table_char = false;
  bool has_backspace = false;
};

// The spans of a line, remembered from their opening code.
struct OpenSpan {
  bool open = false;
  int style = 0;
  int start_x = 0;
  size_t record_at = 0;  // where its drawing goes into the record
  size_t drawing_at = 0;  // and into the line's drawings
  int saved_y = Y_UNKNOWN;
};

// Where one line is laid out and how it is spread.
struct LineFrame {
  int left = 0;
  int column_width = 0;
  int top = 0;
  int bottom = 0;  // yl
  int height_units = 0;
  int gap = 0;  // the line's gap, units
  bool soft = false;
  bool body = false;  // a line of the document, not a header or page number
  // Spreading: slack div N per position, one more for the first |slack mod N|.
  bool spread = false;
  int share = 0;
  int extra = 0;
  int extra_sign = 0;
  int positions = 0;
};

class Qivopcl : public pc::Program {
 public:
  Qivopcl();
  ~Qivopcl() override;
  int run(pc::Process& process) override;

  // --- line_layout.cpp (public for the tests of the layout) ---
  LineMeasure measure_line(const char* line, PrintState state, bool soft) const;
  int measure_line_height(const char* line, PrintState& state, int& gap) const;
  // Rewrites the cursor moves of a record for centring or right alignment.
  // Gives how far the line moved (0 when it did not).
  static int align_line_output(std::string& record, int left, int column_width, int last_x,
                               int alignment);

 private:
  // --- qivopcl.cpp: start-up and the page loop ---
  void start(std::vector<std::string> arguments);
  void print_usage();
  [[noreturn]] void print_exit(int code);
  void say(std::string_view utf8);
  void fetch_merge_row(const std::string& address);
  void open_document(const std::string& argument);
  void scan_first_lines();
  void find_reference_end();
  void read_paper(const std::string& name);
  void open_output();
  void build_geometry();
  void check_room();
  void send_prologue();
  void print_document();
  bool read_line();
  void start_page();
  void end_page();
  int prompt_key();
  void print_header_phase();
  void print_page_number(int y, int alignment);
  void draw_double_rule(int y, int width);
  int page_left_edge() const;
  int column_left() const;
  int column_width() const;
  bool landscape_halves() const { return options_.middle_margin > 0 && !geometry_.portrait; }
  void body_line();
  void send(PclRecord& record);
  void finish_job();

  // --- line_layout.cpp ---
  int dots(int units) const { return units_to_dots(options_.printer_type, units); }
  // `body`: a line of the document (spread, punctuation, table rows);
  // header and page-number lines are not.
  void lay_out_line(const char* line, bool soft, bool body, int y, int left, int width,
                    int forced_alignment);
  void start_line_record();
  // The punctuation adjustment against the reference end, and the shares
  // of the slack (when the line may be spread at all).
  void plan_spreading(const LineMeasure& m, bool soft, bool may_spread);
  void apply_code(uint8_t lead, uint8_t x);
  void apply_attribute(uint8_t x);
  void apply_decoration(uint8_t x);
  void put_ascii(uint8_t c);
  void put_blank(bool fixed);
  void put_double(uint8_t lead, uint8_t second);
  void put_escape(const qivo::Escape& escape);
  void ensure_face(bool chinese);
  void ensure_slant(bool upright);
  void ensure_size();
  int char_y() const;
  int emit_y(int base) const;
  int baseline() const;
  int advance_a() const;  // A
  int char_dots() const;  // dots(min(height, width))
  void add_shares(int n);
  void extend_table_char(uint8_t second, int x, int y);
  void close_spans_at_line_end();

  // --- decorations.cpp ---
  void open_span(OpenSpan& span, int style);
  int span_end_x() const;
  void close_box(int end);
  void close_background(int end);
  void close_decoration(OpenSpan& span, int style, int end);
  void draw_span_box(const OpenSpan& span, int end);
  void draw_span_background(const OpenSpan& span, int end);
  void draw_decoration_line(int start, int end, int top, int bottom, int style);
  void draw_relief_char(const uint8_t* bytes, int n, bool ascii);
  void draw_cell_figure(const qivo::Escape& escape);
  void draw_raster_line(int ox, int oy, int dx, int dy);
  void insert_at(const OpenSpan& span, const PclRecord& commands, drawing::DisplayList&& drawn);

  // --- images.cpp ---
  void print_image(const qivo::Escape& escape);

  // --- pdf_output.cpp: what the layout draws, for the PDF ---
  bool pdf_on() const { return pdf_ != nullptr; }
  void open_pdf();
  bool commit_pdf();
  void discard_pdf();
  // The character at a cell whose bottom is `bottom` (the baseline a
  // character stands on when no HP offset is added), in the current face,
  // size, slant and glyph pattern unless a fill is given.
  void draw_char(const uint8_t* bytes, int n, int x, int bottom, bool decoration);
  void draw_char(const uint8_t* bytes, int n, int x, int bottom, bool decoration,
                 drawing::Fill fill, bool bold, int em_dots, int turn);
  // The glyph pattern for the next characters, in the record and for the PDF.
  void set_glyph_pattern(int pattern);
  const char* text_of(uint8_t lead, uint8_t second);

  pc::Process* process_ = nullptr;
  pc::Machine* machine_ = nullptr;
  pc::Dos* dos_ = nullptr;
  std::unique_ptr<qivo::Console> console_;
  std::unique_ptr<qivo::KeyInput> key_input_;
  std::unique_ptr<PrinterPort> port_;
  std::unique_ptr<pc::Stream> document_;
  std::unique_ptr<qivo::OutputFile> output_file_;
  long text_start_ = 0;
  int code_class_ = qivo::OLD_CODES_NONE;

  PrintOptions options_;
  PaperParams paper_;
  PageGeometry geometry_;
  qivo::RunningHeaders headers_;
  qivo::RunningHeaders pending_headers_;
  bool headers_changed_ = false;
  bool have_merge_row_ = false;
  std::string merge_row_;

  // The page loop.
  std::vector<char> line_;
  int line_result_ = 0;
  bool line_pending_ = false;  // read, waiting for the next page
  bool previous_hard_ = true;
  long line_number_ = 0;
  int page_ = 1;
  int half_ = 0;  // 0 first half (or unfolded), 1 second
  bool printing_ = false;
  bool sent_on_page_ = false;  // a record went out since the page started
  bool page_break_pending_ = false;
  int y_ = 0;
  int used_ = 0;
  int reference_end_ = -1;  // R, relative to the left edge; -1 unknown
  int previous_table_baseline_ = Y_UNKNOWN;

  // The line being laid out.
  PrintState state_;
  PclRecord record_{0};
  LineFrame frame_;
  int x_ = 0;
  int grid_x_ = 0;
  int table_column_ = 0;  // column width of the last table-line character, 0 none
  int spacing_dots_ = 0;
  int raise_ = 0;
  int line_end_x_ = 0;         // after the last non-blank character
  int position_ = 0;           // spread positions used
  bool started_text_ = false;  // a non-blank character of the line was laid out
  bool seen_other_ = false;    // any character but the fixed blank
  bool last_was_double_ = false;
  int style_ = 0;           // LX style word
  int face_in_use_ = 0;     // 0 none, 1 Chinese, 2 Latin
  bool face_dirty_ = true;  // a face or size changed: select before the next character
  bool size_dirty_ = true;
  bool printer_italic_ = false;
  bool table_on_line_ = false;
  int table_baseline_ = Y_UNKNOWN;
  OpenSpan box_;
  OpenSpan background_;
  OpenSpan underline_;
  OpenSpan overline_;
  bool white_for_background_ = false;
  int pattern_resend_ = -1;  // after an image, the glyph pattern goes again

  // With /PDF: the drawings of the record being built, the PDF they go to
  // when the record is sent, and the glyphs of the font service.
  drawing::DisplayList drawings_;
  drawing::Fill glyph_fill_;
  std::unique_ptr<ServiceGlyphs> glyphs_;
  std::unique_ptr<drawing::PdfWriter> pdf_;
  std::unique_ptr<pc::Stream> pdf_file_;
  bool pdf_write_failed_ = false;
  std::vector<std::array<char, 5>> utf8_of_code_;
};

}  // namespace qivopcl
