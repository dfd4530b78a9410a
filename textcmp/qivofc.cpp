/*
 * Runs the file comparison as a full-screen program: it reads the command line, opens both texts,
 * reserves memory, lets a Comparer walk the texts and draws what the Comparer reports. QivoFc is
 * both the program and the Comparer's view, so control goes from run through run_screens into
 * compare_texts and returns through show_step, passed and text1_moved. These callbacks share the
 * display state, the line counters and the place in text 1 where context may begin. Matching text
 * stays off the screen until a difference comes, then runs on until new_window_line finds the page
 * full and pauses. Esc at that pause unwinds to run, which restores the screen.
 */
#include "textcmp/qivofc.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/console.h"
#include "common/encoding_check.h"
#include "common/textline.h"
#include "pc/dos/dos.h"
#include "pc/dos/drives.h"
#include "pc/machine/charset.h"
#include "pc/machine/machine.h"
#include "textcmp/compare_engine.h"
#include "textcmp/text_file.h"

namespace textcmp {
namespace {

constexpr int EXIT_CODE = 0;

// The text window inside the frame: columns 2..79, rows 2..24.
constexpr int WINDOW_LEFT = 2;
constexpr int WINDOW_RIGHT = 79;
constexpr int WINDOW_TOP = 2;
constexpr int WINDOW_BOTTOM = 24;
constexpr int WINDOW_COLUMNS = WINDOW_RIGHT - WINDOW_LEFT + 1;
constexpr int BAR_ROW = 25;

struct Color {
  int fg, bg;
};
constexpr Color FRAME_COLOR{15, 2};
constexpr Color WINDOW_COLOR{1, 1};
constexpr Color SAME_COLOR{14, 1};
constexpr Color MISSING_COLOR{14, 4};
constexpr Color EXTRA_COLOR{0, 3};
constexpr Color SEPARATOR_COLOR{14, 9};
constexpr Color SCROLL_COLOR{15, 1};
constexpr Color PROMPT_COLOR{14, 2};
constexpr Color NAME1_COLOR{15, 2};
constexpr Color BRACKET1_COLOR{5, 2};
constexpr Color NAME2_COLOR{0, 2};
constexpr Color BRACKET2_COLOR{10, 2};

constexpr std::string_view BANNER = "QIVO tools on Linux";
constexpr int BANNER_COLUMN = 59;
constexpr int NAME_FIELD = 38;
constexpr int STATUS_COLUMN = 3;
constexpr int PROMPT_COLUMN = 3;
constexpr int PROMPT_BLANKS = 40;
constexpr int RESULT_COLUMN = 49;
constexpr int NOTICE_COLUMN = 6;
constexpr std::string_view PAUSE_PROMPT = "按 Esc 退出  其它键继续...";
constexpr std::string_view RESULT_TEXT = "比较完毕 两文匹配字数＝";
constexpr std::string_view NO_FILE = "文件不存在!";
constexpr std::string_view NO_MEMORY = "内存不足!";

// A page is full once this many lines followed its first difference (more
// when the window has not filled yet).
constexpr int PAGE_LINES_AFTER_DIFF = 18;
constexpr int PAGE_LINES_MOST = 22;
constexpr int WINDOW_FILLED_LINES = 24;

// The memory the buffers come from: a 16-bit program's heap lies in one
// segment, and the buffer counters are 16-bit.
constexpr uint32_t HEAP_MOST = 0xFFF0;
constexpr uint32_t MEMORY_LEFT_FREE = 2800;

constexpr uint16_t VIDEO_MODE_CGA_MONO = 6;
constexpr uint16_t CGA_COLOR_SELECT_PORT = 0x3D9;
constexpr uint8_t CGA_COLOR_SELECT_VALUE = 6;

// DISPLAY_WHOLE_RUN is only a starting state: the first show_step turns it into DISPLAY_ON. While
// no difference follows, lines_since_diff_ stays 0, no page counts as full and the whole text
// scrolls by without a pause.
enum Display { DISPLAY_OFF = 0, DISPLAY_ON = 1, DISPLAY_WHOLE_RUN = 2 };

// The help screen: pieces written one after another from (x, y) of the
// window (x, y as window_goto counts), each in its colour.
struct HelpPiece {
  Color color;
  std::string_view text;
};
struct HelpLine {
  int x, y;
  // Unused pieces stay empty and end the line in put_help_line; the longest line fills all nine.
  std::array<HelpPiece, 9> pieces;
};
constexpr std::array<HelpLine, 18> HELP_LINES = {{
    {0, 24, {{{{14, 2}, "  请按任意键返回..."}}}},
    {8, 2, {{{{14, 4}, "      欢迎您使用中文文本文件比较程序 QIVOFC.EXE Ver 2.0     "}}}},
    {10, 4, {{{{15, 1}, "对于不同时间修改过的文档，或者不同的人修改过的文稿，您想知道"}}}},
    {6, 5, {{{{15, 1}, "前后两个文件之间的具体差别吗？ QIVOFC.EXE 会告诉您理想的答案。"}}}},
    {10, 6, {{{{15, 1}, "这是 QIVO 系列软件又一个真诚的奉献。"}}}},
    {10, 7, {{{{11, 1}, "或许您曾用过 DOS 6.x 中提供的文件比较程序 FC.EXE，现在，请来"}}}},
    {6, 8, {{{{11, 1}, "感受一下 QIVOFC.EXE， 她可以告诉您一个文件比另一个文件具体多了哪"}}}},
    {6, 9, {{{{11, 1}, "几个字，以及少了哪几个字，哪怕是其中的一个文件经过了段落重排！"}}}},
    {10,
     10,
     {{{{14, 1}, "启动方法 "}, {{15, 5}, " QIVOFC 文件1 [文件2] [/S/B=步长[4000]] ＜回车＞"}}}},
    {10, 11, {{{{10, 1}, "缺省文件2时，是将文件2同其.BAK文件比较；/S 表示带空格比较。"}}}},
    {10,
     12,
     {{{{14, 1}, "启动方法 "}, {{15, 5}, " QIVOFC 文件1 目录2 [/S/B=步长[4000]] ＜回车＞"}}}},
    {19, 13, {{{{10, 1}, "是将文件1与目录2下的同名文件比较。"}}}},
    {10,
     14,
     {{{{14, 1}, "屏幕显示  正文区: "},
       {{14, 1}, "两个文件相匹配的文字"},
       {{10, 1}, "    /B=1600￣16000"}}}},
    {28, 15, {{{{14, 4}, "文件2相对文件1缺少的文字"}}}},
    {28, 16, {{{{0, 3}, "文件2相对文件1多出来的文字"}}}},
    {10,
     17,
     {{{{14, 1}, "屏幕右下方:"},
       {{15, 2}, " 文件1名 "},
       {{5, 2}, "["},
       {{15, 2}, "行数1"},
       {{5, 2}, "]    "},
       {{0, 2}, "文件2名 "},
       {{10, 2}, "["},
       {{0, 2}, "行数2"},
       {{10, 2}, "] "}}}},
    {16, 18, {{{{10, 1}, "其中: 行数1＝当前屏幕最后一个不同之处在文件1中的行数"}}}},
    {22, 19, {{{{10, 1}, "行数2＝当前屏幕最后一个不同之处在文件2中的行数"}}}},
}};
constexpr HelpLine HELP_CONTACT_LINE{
    10, 21, {{{{14, 1}, "如果您认为本程序好用或者有何建议，请与QIVO研制人联系。"}}}};
constexpr HelpLine HELP_SUITE_LINE{6, 22, {{{{15, 1}, BANNER}}}};

// Esc at a page pause ends the program from deep inside the comparison.
struct EndRequested {};

// Cuts after the last backslash or colon, so "C:\DOC\A.TXT" and "C:A.TXT" both give "A.TXT". A
// forward slash needs no case here, because parse_command_line takes it as the start of a switch.
std::string without_directory(const std::string& name) {
  const size_t cut = name.find_last_of("\\:");
  return cut == std::string::npos ? name : name.substr(cut + 1);
}

// The counters and display state are set only by their initializers, so one object serves one run;
// the registry's factory makes a new one each time.
class QivoFc : public pc::Program, public CompareView {
 public:
  int run(pc::Process& process) override {
    machine_ = &process.machine();
    qivo::Console con(*machine_);
    con_ = &con;
    std::vector<uint8_t> screen(qivo::FULL_SCREEN_SAVE_SIZE);
    con.save_area(screen, 1, 1, qivo::SCREEN_ROWS, qivo::SCREEN_COLUMNS);
    // The handler stands inside the save and restore of the screen, so Esc in the middle of a
    // comparison still gives the user the old screen back.
    try {
      run_screens(process);
    } catch (const EndRequested&) {
    }
    con.restore_area(screen, 1, 1, qivo::SCREEN_ROWS, qivo::SCREEN_COLUMNS);
    set_color(7, 0);
    con_ = nullptr;
    return EXIT_CODE;
  }

  // --- what the comparison shows ---

  void show_step(StepKind kind, const uint8_t* pos1, const uint8_t* pos2) override {
    if (display_ == DISPLAY_WHOLE_RUN && lines_since_diff_ == 0) display_ = DISPLAY_ON;
    if (kind != StepKind::SAME) {
      // show_context must run before the display is switched on and before line counting starts:
      // the lines it opens then neither move the context start nor count towards the page.
      if (display_ == DISPLAY_OFF) {
        show_context(pos1);
        display_ = DISPLAY_ON;
      }
      // Only the first difference of a page starts the count; later ones leave it running.
      if (lines_since_diff_ == 0) lines_since_diff_ = 1;
      if (line1_ != shown_line1_ || line2_ != shown_line2_) show_status_line();
    }
    switch (kind) {
      case StepKind::SAME:
        if (display_ != DISPLAY_OFF) {
          set_color(SAME_COLOR);
          show_char(pos1, char_width(pos1));
        }
        break;
      case StepKind::MISSING:
        set_color(MISSING_COLOR);
        show_char(pos1, char_width(pos1));
        break;
      case StepKind::EXTRA:
        set_color(EXTRA_COLOR);
        show_char(pos2, char_width(pos2));
        break;
    }
    // A wrap in show_char, or an earlier line end, may have asked for a new context start. Taking
    // the current place in text 1 keeps the next show_context from repeating the lines above.
    if (context_reset_) {
      context_start_ = offset_in_text1(pos1);
      context_reset_ = false;
    }
  }

  // Each NUL counts as a line end even when nothing is displayed, so the line numbers in the
  // status line stay right after text that was passed over silently.
  void passed(int file, const uint8_t* from, const uint8_t* to, bool display) override {
    for (const uint8_t* p = from; p < to;) {
      if (*p == 0) {
        if (file == 1) {
          ++line1_;
          // This settles a request made earlier. The new_window_line below may make another, which
          // waits for text 1's next line end or the next step.
          if (context_reset_) {
            context_start_ = offset_in_text1(p + 1);
            context_reset_ = false;
          }
        } else {
          ++line2_;
        }
        if (display && display_ != DISPLAY_OFF) new_window_line();
        ++p;
        continue;
      }
      const int width = passed_unit_width(p, to);
      if (display && display_ != DISPLAY_OFF) {
        set_color(SAME_COLOR);
        show_char(p, width);
      }
      p += width;
    }
  }

  // Keeps context_start_ on the same byte after a refill. If old offset 20000 moves to 0, a
  // context start of 20100 becomes 100, while one of 19000 has lost its text and becomes 0, the
  // first byte kept.
  void text1_moved(long old_offset, long new_offset) override {
    if (old_offset >= 0 && context_start_ > old_offset)
      context_start_ = context_start_ - old_offset + new_offset;
    else
      context_start_ = new_offset;
  }

 private:
  // --- the run ---

  void run_screens(pc::Process& process) {
    const CommandLine line = parse_command_line(process.arguments());
    pc::Dos& dos = machine_->dos();
    std::unique_ptr<TextFileSource> text1, text2;
    if (!line.names.empty()) {
      name1_ = line.names[0];
      name2_ = line.names.size() > 1 ? line.names[1]
                                     : qivo::set_extension(name1_, "BAK", qivo::DotRule::first);
      text1 = TextFileSource::open(dos, name1_);
      // The second name is tried only once the first file is open, since the last fallback is to
      // open that same file again.
      if (text1) text2 = open_second_text(dos);
    }
    // Said before the frame takes the screen, so that it stays readable.
    if (text1) qivo::warn_if_not_gb2312(dos, name1_);
    // open_second_text may have changed name2_ to name1_; the test avoids giving the same warning
    // twice.
    if (text2 && name2_ != name1_) qivo::warn_if_not_gb2312(dos, name2_);
    draw_frame();
    const int half = take_buffer_memory(dos);
    CompareOptions options = line.options;
    // A half of 0 gives step 0, which leads to the help screen below. Otherwise the step is cut to
    // half - 1600 - 3600, so a half under 6200 bytes is also too small for STEP_USABLE_MIN.
    options.step = half > 0 ? step_for(options.step, half) : 0;
    if (!text1 || options.step < STEP_USABLE_MIN) {
      const std::string_view notice = line.names.empty() ? std::string_view()
                                      : text1            ? NO_MEMORY
                                                         : NO_FILE;
      show_help(notice);
      return;
    }
    show_names();
    con_->cursor_to(WINDOW_LEFT, WINDOW_TOP);
    Comparer comparer(*text1, *text2, *this, options, half);
    // The callbacks turn positions into offsets through comparer_, so it has to be set before
    // compare_texts starts.
    comparer_ = &comparer;
    const uint32_t matched = comparer.compare_texts();
    comparer_ = nullptr;
    show_result(matched);
  }

  // The second name as given, else a directory holding the first name,
  // else the first file itself, shown whole.
  std::unique_ptr<TextFileSource> open_second_text(pc::Dos& dos) {
    // Each try updates name2_, so the screen shows the name really opened. With A.TXT and a second
    // name of B:\DOC, the tries are B:\DOC itself, then A.TXT in that directory, then A.TXT as
    // given. A default .BAK name goes the same way.
    if (auto text = TextFileSource::open(dos, name2_)) return text;
    name2_ = qivo::join_path(name2_, without_directory(name1_));
    if (auto text = TextFileSource::open(dos, name2_)) return text;
    name2_ = name1_;
    display_ = DISPLAY_WHOLE_RUN;
    return TextFileSource::open(dos, name2_);
  }

  // Measures the largest free block, leaves some of it free and takes the
  // rest for the two buffers; returns the size of one half, 0 when there
  // is too little.
  int take_buffer_memory(pc::Dos& dos) {
    // Asking DOS for 0xFFFF paragraphs normally fails and reports the largest free block, which is
    // what is wanted; if it succeeds, the block is given back at once.
    const pc::DosMemory::Result probe = dos.allocate(0xFFFF);
    uint32_t largest = probe.error == 0 ? 0xFFFFu * 16 : uint32_t{probe.largest} * 16;
    if (probe.error == 0) dos.free(probe.segment);
    largest = std::min(largest, HEAP_MOST);
    const uint32_t block = largest > MEMORY_LEFT_FREE ? largest - MEMORY_LEFT_FREE : largest;
    // Rounds down to whole paragraphs. With the full 65520 bytes, 62720 remain after the reserve,
    // which is 3920 paragraphs and 31360 bytes for each half. Only the size is used: the Comparer
    // keeps its text in vectors.
    const uint16_t paragraphs = static_cast<uint16_t>(block / 16);
    if (paragraphs == 0 || dos.allocate(paragraphs).error != 0) return 0;
    return static_cast<int>(uint32_t{paragraphs} * 16 / 2);
  }

  // --- colours and the window ---

  // Also programs the colour select of a CGA in its 640 x 200 mode.
  void set_color(int fg, int bg) {
    con_->set_color(fg, bg);
    const uint8_t mode = machine_->memory().peek8({pc::bda::SEGMENT, pc::bda::VIDEO_MODE});
    if (mode == VIDEO_MODE_CGA_MONO) machine_->out(CGA_COLOR_SELECT_PORT, CGA_COLOR_SELECT_VALUE);
  }
  void set_color(Color c) { set_color(c.fg, c.bg); }

  // Takes coordinates counted from 0 and limits them to the screen: (0, 24) is column 1 of row 25.
  void window_goto(int x, int y) {
    con_->cursor_to(std::min(x + 1, qivo::SCREEN_COLUMNS), std::min(y + 1, qivo::SCREEN_ROWS));
  }

  void draw_frame() {
    con_->box_colors = {static_cast<uint8_t>(WINDOW_COLOR.fg),
                        static_cast<uint8_t>(WINDOW_COLOR.bg), static_cast<uint8_t>(FRAME_COLOR.fg),
                        static_cast<uint8_t>(FRAME_COLOR.bg)};
    con_->current_box = 0;
    con_->draw_box(WINDOW_LEFT, WINDOW_TOP, WINDOW_COLUMNS, WINDOW_BOTTOM - WINDOW_TOP + 1);
    set_color(FRAME_COLOR);
    con_->cursor_to(BANNER_COLUMN, BAR_ROW);
    con_->put_str(BANNER);
    set_color(SAME_COLOR);
    con_->cursor_to(WINDOW_LEFT, WINDOW_TOP);
  }

  void show_names() {
    window_goto(0, BAR_ROW - 1);
    set_color(NAME1_COLOR);
    con_->put_str("        ");
    con_->put_field(name1_.c_str(), NAME_FIELD);
    set_color(NAME2_COLOR);
    con_->put_str("  ");
    con_->put_field(name2_.c_str(), NAME_FIELD);
  }

  static int char_width(const uint8_t* p) { return pc::gb_unit_length(p[0]); }

  // The units the comparison passes over: a lead byte with a second byte
  // below 0xA0 goes as a pair, every other byte alone.
  static int passed_unit_width(const uint8_t* p, const uint8_t* end) {
    // Has to cut the bytes as Comparer::skip_insignificant does: 0xB0 0x41 is one unit of two
    // bytes, while 0xFF goes alone. The test against `end` keeps the look at the second byte
    // inside the range.
    return p[0] >= 0xA0 && p[0] <= 0xFE && p + 1 < end && p[1] < 0xA0 ? 2 : 1;
  }

  long offset_in_text1(const uint8_t* p) const { return p - comparer_->buffer_start(1); }

  // Wraps before writing, not after, so a line that exactly fills the window opens no new one
  // until more text comes. A two-byte character at column 79 moves down whole.
  void show_char(const uint8_t* p, int width) {
    const int x = con_->cursor_x();
    if (x > WINDOW_RIGHT || (x == WINDOW_RIGHT && width == 2)) new_window_line();
    con_->put_text(reinterpret_cast<const char*>(p), width);
  }

  void new_window_line() {
    // The count is 1 at the first difference and grows with each new line. Once more than 24 lines
    // have been opened in the run, the 18th call after the difference pauses; before that, the
    // 23rd does.
    const bool page_full =
        (lines_since_diff_ >= PAGE_LINES_AFTER_DIFF && window_lines_ > WINDOW_FILLED_LINES) ||
        lines_since_diff_ > PAGE_LINES_MOST;
    if (page_full) {
      if (pause_prompt() == qivo::KEY_ESC) throw EndRequested{};
      // After the pause, matching text is no longer written; the next difference switches the
      // display on again and starts a new count.
      lines_since_diff_ = 0;
      if (display_ == DISPLAY_ON) {
        display_ = DISPLAY_OFF;
        context_reset_ = true;
      }
    } else if (display_ != DISPLAY_OFF) {
      context_reset_ = true;
    }
    const int y = con_->cursor_y();
    if (y < WINDOW_BOTTOM) {
      con_->cursor_to(WINDOW_LEFT, y + 1);
    } else {
      // Callers choose their colour before show_char, which may wrap first, so the scroll must
      // leave the attribute as it was.
      const uint8_t saved = con_->text_attr;
      set_color(SCROLL_COLOR);
      con_->scroll_region(WINDOW_TOP, WINDOW_LEFT, WINDOW_BOTTOM, WINDOW_RIGHT, 6);
      con_->text_attr = saved;
      con_->cursor_to(WINDOW_LEFT, WINDOW_BOTTOM);
    }
    if (lines_since_diff_ != 0) ++lines_since_diff_;
    // This count is never reset, so the longer first page applies only near the start of the run.
    ++window_lines_;
  }

  // May be called halfway through writing a character, so cursor and attribute are put back before
  // it returns.
  uint16_t pause_prompt() {
    const int x = con_->cursor_x(), y = con_->cursor_y();
    const uint8_t saved = con_->text_attr;
    con_->cursor_to(PROMPT_COLUMN, 1);
    set_color(PROMPT_COLOR);
    con_->put_str(pc::gb(PAUSE_PROMPT));
    const uint16_t key = con_->read_key(0);
    con_->cursor_to(PROMPT_COLUMN, 1);
    // Blanks columns 3 to 42: enough for the prompt, but short of the result at column 49, which
    // has to stay while show_result asks again.
    con_->put_chars(' ', PROMPT_BLANKS);
    con_->cursor_to(x, y);
    con_->flush_keys();
    con_->text_attr = saved;
    return key;
  }

  // The text before a difference, from where the display may start: at
  // most CONTEXT_BYTES back, from the start of a line, after a separator
  // bar when earlier text was left out.
  void show_context(const uint8_t* pos1) {
    const uint8_t* text = comparer_->buffer_start(1);
    const long at = offset_in_text1(pos1);
    // For a difference at offset 1000 the search starts at 720. If the next NUL is at 750, the
    // context begins at 751 after a separator bar. If 720 lies before context_start_, the context
    // begins there instead, without a bar.
    long start = at - CONTEXT_BYTES;
    if (start < context_start_) {
      start = context_start_;
    } else {
      while (start < at && text[start] != 0) ++start;
      // Steps over the NUL. When no line began within the window, start ends up beyond `at`, and
      // neither bar nor context is written.
      ++start;
      if (start < at) {
        set_color(SEPARATOR_COLOR);
        for (int i = 0; i < WINDOW_COLUMNS; ++i)
          show_char(reinterpret_cast<const uint8_t*>(" "), 1);
      }
    }
    set_color(SAME_COLOR);
    for (long i = start; i < at;) {
      if (text[i] == 0) {
        new_window_line();
        ++i;
        continue;
      }
      // Keeps a double-byte character together at a wrap. A high byte just before `at` goes alone,
      // so nothing of the difference itself is written here.
      const int width = text[i] >= 0x80 && i + 1 < at ? 2 : 1;
      show_char(text + i, width);
      i += width;
    }
  }

  void show_status_line() {
    // The status line lies outside the text window; without restoring the cursor the next
    // character would land on the bottom row.
    const int x = con_->cursor_x(), y = con_->cursor_y();
    const uint8_t saved = con_->text_attr;
    con_->cursor_to(STATUS_COLUMN, BAR_ROW);
    set_color(NAME1_COLOR);
    con_->put_str(name1_ + " ");
    set_color(BRACKET1_COLOR);
    con_->put_str("[");
    set_color(NAME1_COLOR);
    con_->put_str(std::to_string(line1_));
    set_color(BRACKET1_COLOR);
    con_->put_str("]    ");
    set_color(NAME2_COLOR);
    con_->put_str(name2_ + " ");
    set_color(BRACKET2_COLOR);
    con_->put_str("[");
    set_color(NAME2_COLOR);
    con_->put_str(std::to_string(line2_));
    set_color(BRACKET2_COLOR);
    con_->put_str("]");
    shown_line1_ = line1_;
    shown_line2_ = line2_;
    con_->text_attr = saved;
    con_->cursor_to(x, y);
  }

  void show_result(uint32_t matched) {
    con_->cursor_to(RESULT_COLUMN, 1);
    set_color(PROMPT_COLOR);
    con_->put_str(pc::gb(RESULT_TEXT) + std::to_string(matched));
    // Here the prompt's key is only returned, so Esc and the two Enter keys leave normally; any
    // other key shows the prompt again.
    for (;;) {
      const uint16_t key = pause_prompt();
      if (key == qivo::KEY_ESC || key == qivo::KEY_ENTER || key == qivo::KEY_PAD_ENTER) return;
    }
  }

  void put_help_line(const HelpLine& line) {
    window_goto(line.x, line.y);
    for (const HelpPiece& piece : line.pieces) {
      if (piece.text.empty()) break;
      set_color(piece.color);
      con_->put_str(pc::gb(piece.text));
    }
  }

  void show_help(std::string_view notice) {
    for (const HelpLine& line : HELP_LINES) put_help_line(line);
    put_help_line(HELP_CONTACT_LINE);
    put_help_line(HELP_SUITE_LINE);
    if (!notice.empty()) {
      con_->cursor_to(NOTICE_COLUMN, 1);
      set_color(FRAME_COLOR);
      con_->put_str(pc::gb(notice));
    }
    con_->read_key(0);
  }

  pc::Machine* machine_ = nullptr;
  qivo::Console* con_ = nullptr;
  Comparer* comparer_ = nullptr;
  std::string name1_, name2_;
  Display display_ = DISPLAY_OFF;
  // An offset into text 1's buffer, not into the file, so it holds only as long as text1_moved
  // adjusts it.
  long context_start_ = 0;
  bool context_reset_ = false;
  long line1_ = 1, line2_ = 1;
  // Starting at 0 while the line counters start at 1 makes the first difference draw the status
  // line.
  long shown_line1_ = 0, shown_line2_ = 0;
  int lines_since_diff_ = 0;
  int window_lines_ = 0;
};

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& arguments) {
  CommandLine line;
  for (size_t i = 1; i < arguments.size(); ++i) {
    std::string arg = pc::dos_upper(arguments[i]);
    // Switches are taken from the right and cut off, so they may be attached to a name:
    // "A.TXT/S/B=4000" sets the step, then the blanks, and leaves "A.TXT". Letters not tested here
    // are dropped.
    for (size_t slash = arg.rfind('/'); slash != std::string::npos; slash = arg.rfind('/')) {
      const char letter = slash + 1 < arg.size() ? arg[slash + 1] : '\0';
      if (letter == 'S') line.options.ignore_blanks = false;
      if (letter == 'Z') line.options.first_run_only = true;
      if (letter == 'B') {
        // Skips three characters, as in "/B=". A bare "/B" reads as 0 and is raised to 1600, and
        // "/B=20000" is lowered to 16000.
        const std::string number = slash + 3 < arg.size() ? arg.substr(slash + 3) : "";
        const int step = std::atoi(number.c_str());
        line.options.step = std::clamp(step, STEP_MIN, STEP_MAX);
      }
      arg.resize(slash);
    }
    // An argument made up of switches alone is empty by now; names after the second are ignored.
    if (!arg.empty() && line.names.size() < 2) line.names.push_back(arg);
  }
  return line;
}

void register_qivofc(pc::ProgramRegistry& registry) {
  registry.add(pc::ProgramInfo{
      "QIVOFC.EXE",
      "compares two Chinese texts character by character: QIVOFC file1 "
      "[file2|directory2] [/S/B=step]",
      [] { return std::make_unique<QivoFc>(); },
      "QIVOFC 文件1 [文件2] [/S/B=步长]\n"
      "QIVOFC 文件1 目录2 [/S/B=步长]\n"
      "  缺省文件2时，是将文件2同其.BAK文件比较；目录2: 与目录2下的同名文件比较\n"
      "  /S 带空格比较；/B=1600..16000 向前查找的步长（缺省 3888）\n"
      "  屏幕: 匹配的文字 黄/蓝，文件2缺少的文字 黄/红，文件2多出来的文字 黑/青\n"});
}

}  // namespace textcmp
