// The character picker: a box over the editing screen with a list of
// candidates found by pinyin, by shape, by combination or among the made
// codes, browsed with the cursor keys.
#include "charmaker/picker.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string>

#include "charmaker/hz_data.h"
#include "charmaker/made_file.h"
#include "charmaker/picker_screen.h"
#include "charmaker/recipe.h"
#include "common/console.h"
#include "common/keys.h"
#include "common/textline.h"
#include "pc/machine/charset.h"

namespace charmaker {

namespace {

using namespace picker_screen;

// The box: 40 columns by 8 lines; the frame lines 0 and 9 carry texts too.
constexpr int BOX_X = 28;
constexpr int BOX_Y = 11;
constexpr int BOX_W = 40;
constexpr int BOX_H = 8;
constexpr int TOP_LINE = 0;
constexpr int BOTTOM_LINE = BOX_H + 1;
constexpr uint8_t GREEN = 2;

constexpr int CODES_PER_LINE = BOX_W / 2;
constexpr int BYTES_PER_LINE = BOX_W;
constexpr int VIEW_LINES = BOX_H;
constexpr int BYTES_PER_VIEW = BYTES_PER_LINE * VIEW_LINES;

constexpr size_t INPUT_TAKEN = 4;   // bytes of the caller's text that count
constexpr int PROMPT_FIELD = 18;    // so at most 17 bytes are typed
constexpr size_t READING_KEPT = 6;  // bytes of the shown reading
constexpr int SHAPE_BUDGET = 1480;  // bytes of candidates in shape mode
constexpr int INFO_COLUMN = 15;     // the highlighted code's line on the top frame
constexpr int INFO_WIDTH = 25;
constexpr const char* FALLBACK_SYLLABLE = "pp";
// On the help line's place when a combination search stopped at its budget.
constexpr const char* SEARCH_CUT_NOTE = "组合查找超出限度而中断，所列不全";

constexpr uint8_t PROMPT_ATTR = 0x2E;
constexpr uint8_t BRACKET_ATTR = 0x2B;
constexpr uint8_t INPUT_ATTR = 0x20;
constexpr uint8_t CODE_ATTR = 0x2E;
constexpr uint8_t READING_ATTR = 0x2F;
constexpr uint8_t ROW_CELL_ATTR = 0x21;
constexpr uint8_t INFO_BLANK_ATTR = 0x2F;
constexpr uint8_t HELP_KEY_ATTR = 0x2F;
constexpr uint8_t HELP_TEXT_ATTR = 0x2E;
constexpr uint8_t HELP_OTHER_MASK = 15;
constexpr uint8_t BLANK_PLACE_ATTR = 0x17;
// The list's three parts on blue, or on red under the highlight.
constexpr std::array<uint8_t, 3> PART_FOREGROUNDS = {14, 15, 11};
constexpr uint8_t LIST_BACKGROUND = 1;
constexpr uint8_t HIGHLIGHT_BACKGROUND = 4;

// The editor's main box, as the picker leaves it.
constexpr qivo::BoxColors MAIN_BOX_COLORS = {15, 3, 1, 3};
constexpr uint8_t MAIN_INTERIOR_ATTR = 0x3F;
constexpr uint8_t EDITOR_TEXT_ATTR = 0x1F;

struct HelpPiece {
  const char* utf8;
  uint8_t attr;
};
constexpr std::array<HelpPiece, 6> HELP_LINE = {{{"空格:", HELP_KEY_ATTR},
                                                 {"音形变换 ", HELP_TEXT_ATTR},
                                                 {"字母键:", HELP_KEY_ATTR},
                                                 {"拼音输入 ", HELP_TEXT_ATTR},
                                                 {"Tab键:", HELP_KEY_ATTR},
                                                 {"区位", HELP_TEXT_ATTR}}};

bool is_character(std::string_view code) {
  return code.size() >= 2 && static_cast<uint8_t>(code[0]) >= 0xB0 &&
         static_cast<uint8_t>(code[1]) >= 0xA1;
}

bool is_gb_code(std::string_view code) {
  return code.size() >= 2 && static_cast<uint8_t>(code[0]) >= 0xA1 &&
         static_cast<uint8_t>(code[1]) >= 0xA1;
}

bool is_letter_key(uint16_t key) {
  return std::isalpha(key & 0xFF) != 0 && (key & 0xFF) < 0x80;
}

bool has_code(std::string_view list, std::string_view code, size_t from) {
  for (size_t i = from; i + 1 < list.size(); i += 2) {
    if (list.compare(i, 2, code) == 0) return true;
  }
  return false;
}

std::string trimmed(std::string text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

enum class Mode { pinyin, shape };

// One opening of the picker.
class PickerSession {
 public:
  PickerSession(qivo::Console& con, HzData& data, std::string& remembered)
      : con_(con), data_(data), remembered_(remembered) {}

  uint16_t run(std::string_view text, pc::Stream& made_file, bool start_with_made_codes) {
    const size_t main_box = con_.current_box;
    open_box();
    input_ = std::string(text.substr(0, std::min(text.size(), INPUT_TAKEN)));
    con_.last_key = 0;
    uint16_t result = 0;
    bool made_codes_pass = start_with_made_codes;
    for (;;) {
      if (std::optional<uint16_t> picked = build_list(made_file, made_codes_pass)) {
        result = *picked;
        break;
      }
      made_codes_pass = false;
      if (std::optional<uint16_t> picked = browse()) {
        result = *picked;
        break;
      }
    }
    leave(main_box);
    return result;
  }

 private:
  // --- the box ---

  void open_box() {
    qivo::BoxColors& colors = con_.box_colors;
    colors.frame_bg = GREEN;
    colors.interior_fg = colors.frame_fg;
    colors.interior_bg = GREEN;
    con_.current_box = next_box_offset();
    con_.draw_box(BOX_X, BOX_Y, BOX_W, BOX_H);
  }

  // The picker's record goes behind the current one, which stays intact.
  size_t next_box_offset() {
    const size_t current = con_.current_box;
    if (current + qivo::BoxRecord::SAVED > con_.box_buffer.size()) return current;
    qivo::BoxRecord record = con_.box();
    return current + static_cast<size_t>(qivo::BoxRecord::size(record.w(), record.h()));
  }

  void leave(size_t main_box) {
    for (int line = TOP_LINE; line <= BOTTOM_LINE; ++line) blank_line(con_, line, frame_attr(con_));
    con_.box_colors = MAIN_BOX_COLORS;
    con_.current_box = main_box;
    con_.text_attr = MAIN_INTERIOR_ATTR;
    con_.box_clear();
    con_.text_attr = EDITOR_TEXT_ATTR;
  }

  // --- building the list ---

  // Builds the list for the input; a code when the symbol picker chose one.
  std::optional<uint16_t> build_list(pc::Stream& made_file, bool made_codes_pass) {
    if (made_codes_pass && take_made_codes(made_file)) return std::nullopt;
    if (is_character(input_)) {
      build_shape_list();
      return std::nullopt;
    }
    if (is_gb_code(input_)) {
      const uint16_t picked = row_cell_picker(con_, code_word(input_));
      if (picked != 0) return picked;
    }
    build_pinyin_list();
    return std::nullopt;
  }

  bool take_made_codes(pc::Stream& made_file) {
    std::string codes = collect_made_codes(made_file);
    if (codes.size() < 2) return false;
    mode_ = Mode::pinyin;  // Space on a made code shows its shape relatives
    set_list(std::move(codes));
    if (input_.size() >= 2 && code_word(input_) == DEFAULT_MADE_CODE) {
      input_ = list_.substr(list_.size() - 2);
    }
    input_.resize(std::min(input_.size(), first_unit_length()));
    return true;
  }

  size_t first_unit_length() const {
    if (input_.empty()) return 0;
    return static_cast<size_t>(pc::gb_unit_length(static_cast<uint8_t>(input_[0])));
  }

  void build_shape_list() {
    input_.resize(2);
    mode_ = Mode::shape;
    search_cut_ = false;
    const DecompositionRecord record =
        data_.read_record(char_index(input_)).value_or(DecompositionRecord{"  ", "  "});
    CandidateList list;
    list.budget = SHAPE_BUDGET;
    data_.leaf_components(list, 0, record);
    if (list.budget >= 3 && !has_code(list.codes, input_, 0)) {
      list.codes += input_;
      list.budget -= 2;
    }
    data_.shape_search(list, 0, input_);
    const size_t part1 = list.codes.size();
    data_.shape_search(list, 0, record.first);
    const size_t part2 = list.codes.size() - part1;
    data_.shape_search(list, 0, record.second);
    list.codes.resize(list.codes.size() / 2 * 2);
    if (list.codes.empty() || list.codes == input_) {
      mode_ = Mode::pinyin;
      set_list(characters_of(FALLBACK_SYLLABLE));
      return;
    }
    list_ = std::move(list.codes);
    part_sizes_ = {part1, part2, list_.size() - part1 - part2};
  }

  void build_pinyin_list() {
    mode_ = Mode::pinyin;
    search_cut_ = false;
    bool typed = false;
    if (input_.empty()) {
      input_ = typed_at_prompt();
      typed = true;
    }
    for (char& c : input_) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string list =
        input_.find('+') == std::string::npos ? characters_of(input_) : combination();
    if (list.size() < 2) {
      list = characters_of(FALLBACK_SYLLABLE);
      input_ = FALLBACK_SYLLABLE;
    }
    set_list(std::move(list));
    if (!typed) input_ = shown_reading_;
  }

  // The list of "a+b": the characters holding a character of a (or the
  // remembered one when a is empty) and one of b.
  std::string combination() {
    const size_t plus = input_.find('+');
    const std::string before = trimmed(input_.substr(0, plus));
    const std::string after = trimmed(input_.substr(plus + 1));
    const std::string set_a = before.empty() ? remembered_ : characters_of(before);
    const std::string set_b = characters_of(after);
    if (set_a.empty()) {
      input_ = after;
      return set_b;
    }
    if (set_b.empty()) return set_a;
    std::string found = data_.combine_search(set_a, set_b);
    search_cut_ = data_.last_search_cut();
    return found;
  }

  std::string characters_of(std::string_view pinyin) {
    if (pinyin.empty()) return {};
    const std::string syllables = data_.pinyin_to_codes(pinyin);
    if (syllables.empty()) return {};
    return data_.codes_to_chars(syllables);
  }

  void set_list(std::string codes) {
    codes.resize(codes.size() / 2 * 2);
    list_ = std::move(codes);
    part_sizes_ = {0, list_.size(), 0};
  }

  std::string typed_at_prompt() {
    blank_line(con_, TOP_LINE, frame_attr(con_));
    blank_line(con_, BOTTOM_LINE, frame_attr(con_));
    static const std::string prompt = pc::gb("请输入相关汉字的全拼音: ");
    write_at(con_, 1, TOP_LINE, prompt, PROMPT_ATTR);
    con_.flush_keys();
    std::array<char, PROMPT_FIELD + 1> field{};
    con_.edit_field(field.data(), -(qivo::EDIT_BUFFERED | PROMPT_FIELD));
    return trimmed(field.data());
  }

  // --- showing and browsing ---

  // Browses the list; the picked code, 0 for Esc, or nothing when the input
  // changed and the list must be built again.
  std::optional<uint16_t> browse() {
    show_frame_lines();
    highlight_ = initial_highlight();
    int top = -1;
    for (;;) {
      top = scroll_to_highlight(top);
      const bool has_code = !list_.empty();
      if (has_code) show_highlighted();
      const uint16_t key = con_.read_key(0);
      if (has_code) draw_code(highlight_, false);
      write_at(con_, INFO_COLUMN, TOP_LINE, std::string(INFO_WIDTH, ' '), INFO_BLANK_ATTR);

      if (key == qivo::KEY_ESC) return 0;
      if (key == qivo::KEY_TAB) {
        if (const uint16_t picked = row_cell_picker(con_, 0)) return picked;
        show_frame_lines();
        highlight_ = initial_highlight();
        top = -1;
        continue;
      }
      if (!has_code && is_action_on_code(key)) continue;
      if (key == qivo::KEY_ENTER || key == qivo::KEY_PAD_ENTER) {
        // A shape without a character of its own (a pseudo-component name)
        // is no code a caller can use.
        if (is_gb_code(highlighted())) return code_word(highlighted());
        continue;
      }
      if ((key & 0xFF) == '+') {
        remembered_ = highlighted();
        return rebuild_with_key('+');
      }
      if (is_letter_key(key)) {
        return rebuild_with_key(static_cast<uint16_t>(std::tolower(key & 0xFF)));
      }
      if ((key & 0xFF) == ' ') {
        toggle_sound_and_shape();
        return std::nullopt;
      }
      move_highlight(key);
    }
  }

  static bool is_action_on_code(uint16_t key) {
    const int ch = key & 0xFF;
    return key == qivo::KEY_ENTER || key == qivo::KEY_PAD_ENTER || ch == '+' || ch == ' ';
  }

  std::optional<uint16_t> rebuild_with_key(uint16_t first_key) {
    con_.last_key = first_key;
    input_.clear();
    return std::nullopt;
  }

  // Space: a character's shape relatives, or the homophones of a reading.
  void toggle_sound_and_shape() {
    if (mode_ == Mode::pinyin) {
      input_ = highlighted();
      return;
    }
    input_ = shown_reading_.empty() ? FALLBACK_SYLLABLE : shown_reading_;
    shown_reading_ = highlighted();
  }

  void move_highlight(uint16_t key) {
    if (key == qivo::KEY_RIGHT) {
      highlight_ += 2;
    } else if (key == qivo::KEY_LEFT) {
      if (highlight_ >= 3) highlight_ -= 2;
    } else if (key == qivo::KEY_UP) {
      if (highlight_ > BYTES_PER_LINE) highlight_ -= BYTES_PER_LINE;
    } else if (key == qivo::KEY_DOWN) {
      highlight_ += BYTES_PER_LINE;
    } else if (key == qivo::KEY_PGDN) {
      highlight_ += BYTES_PER_VIEW;
    } else if (key == qivo::KEY_PGUP) {
      highlight_ = std::max(1, highlight_ - BYTES_PER_VIEW);
    }
  }

  void show_frame_lines() {
    con_.text_attr = interior_attr(con_);
    con_.box_clear();
    con_.last_key = 0;
    blank_line(con_, BOTTOM_LINE, frame_attr(con_));
    con_.box_goto(1, BOTTOM_LINE);
    con_.class_masks.other = HELP_OTHER_MASK;
    if (search_cut_) {
      // A damaged QIVOHZ.DAT: the combination stopped at its budget.
      write(con_, pc::gb(SEARCH_CUT_NOTE), HELP_KEY_ATTR);
    } else {
      for (const HelpPiece& piece : HELP_LINE) write(con_, pc::gb(piece.utf8), piece.attr);
    }
    con_.class_masks.other = 0;
    blank_line(con_, TOP_LINE, frame_attr(con_));
    write_at(con_, 1, TOP_LINE, "[", BRACKET_ATTR);
    write(con_, input_, INPUT_ATTR);
    write(con_, "]", BRACKET_ATTR);
  }

  // The 1-based odd byte position of the input's character, else 1.
  int initial_highlight() const {
    if (input_.size() < 2 || static_cast<uint8_t>(input_[0]) < 0x80) return 1;
    for (size_t i = 0; i + 1 < list_.size(); i += 2) {
      if (list_.compare(i, 2, input_, 0, 2) == 0) return static_cast<int>(i) + 1;
    }
    return 1;
  }

  // Keeps the highlight inside the list and its line inside the view;
  // draws the view when it moved. The view's first line.
  int scroll_to_highlight(int top) {
    const int last = static_cast<int>(list_.size()) - 1;
    if (highlight_ > last) highlight_ = std::max(1, last);
    const int line = (highlight_ - 1) / BYTES_PER_LINE;
    int wanted = top < 0 ? 0 : top;
    if (line < wanted) wanted = line;
    if (line > wanted + VIEW_LINES - 1) wanted = line - (VIEW_LINES - 1);
    if (wanted != top) draw_view(wanted);
    return wanted;
  }

  void draw_view(int top) {
    view_top_ = top;
    for (int line = 0; line < VIEW_LINES; ++line) {
      for (int slot = 0; slot < CODES_PER_LINE; ++slot) {
        draw_code((top + line) * BYTES_PER_LINE + 2 * slot + 1, false);
      }
    }
  }

  // The code at a 1-based byte position in its colours, if it is in view.
  void draw_code(int position, bool highlighted) {
    const int index = position - 1;
    const int line = index / BYTES_PER_LINE - view_top_;
    if (line < 0 || line >= VIEW_LINES) return;
    const int column = index % BYTES_PER_LINE + 1;
    if (index + 1 >= static_cast<int>(list_.size())) {
      write_at(con_, column, line + 1, "  ", BLANK_PLACE_ATTR);
      return;
    }
    const uint8_t background = highlighted ? HIGHLIGHT_BACKGROUND : LIST_BACKGROUND;
    write_at(con_, column, line + 1, list_.substr(static_cast<size_t>(index), 2),
             attribute(PART_FOREGROUNDS[part_of(static_cast<size_t>(index))], background));
  }

  size_t part_of(size_t index) const {
    if (index < part_sizes_[0]) return 0;
    if (index < part_sizes_[0] + part_sizes_[1]) return 1;
    return 2;
  }

  std::string highlighted() const { return list_.substr(static_cast<size_t>(highlight_ - 1), 2); }

  // The highlight in red, and the code, its readings and its row and
  // position on the top frame line.
  void show_highlighted() {
    draw_code(highlight_, true);
    const std::string code = highlighted();
    const std::string readings = data_.char_readings(code);
    write_at(con_, INFO_COLUMN, TOP_LINE, code, CODE_ATTR);
    write(con_, " " + readings + " ", READING_ATTR);
    write(con_, row_and_position(code), ROW_CELL_ATTR);
    shown_reading_ = readings.substr(0, std::min(readings.find('/'), READING_KEPT));
    const int index = highlight_ - 1;
    con_.box_goto(index % BYTES_PER_LINE + 1, index / BYTES_PER_LINE - view_top_ + 1);
  }

  // Four digits for a GB2312 code; blanks for a code outside it (a shape
  // without a character of its own).
  static std::string row_and_position(std::string_view code) {
    if (!is_gb_code(code)) return "    ";
    return two_digits(static_cast<uint8_t>(code[0]) - 0xA0) +
           two_digits(static_cast<uint8_t>(code[1]) - 0xA0);
  }

  qivo::Console& con_;
  HzData& data_;
  std::string& remembered_;
  std::string input_;
  std::string shown_reading_;
  Mode mode_ = Mode::pinyin;
  std::string list_;
  std::array<size_t, 3> part_sizes_{};
  int highlight_ = 1;
  int view_top_ = 0;
  bool search_cut_ = false;  // the list of a combination search that stopped early
};

}  // namespace

CharPicker::CharPicker(qivo::Console& console, HzData& data) : console_(console), data_(data) {}

uint16_t CharPicker::pick(std::string_view text, pc::Stream& made_file,
                          bool start_with_made_codes) {
  PickerSession session(console_, data_, remembered_);
  return session.run(text, made_file, start_with_made_codes);
}

}  // namespace charmaker
