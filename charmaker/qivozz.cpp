#include "charmaker/qivozz.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "charmaker/editor_keys.h"
#include "charmaker/editor_link.h"
#include "charmaker/hz_data.h"
#include "charmaker/made_file.h"
#include "charmaker/picker.h"
#include "charmaker/recipe.h"
#include "charmaker/vga_draw.h"
#include "common/console.h"
#include "common/keys.h"
#include "common/textline.h"
#include "font/fontreq.h"
#include "fontclient/font_client.h"
#include "fontclient/glyph_effects.h"
#include "pc/bios/bios.h"
#include "pc/dos/dos.h"
#include "pc/dos/stream.h"
#include "pc/machine/charset.h"
#include "pc/machine/machine.h"
#include "pc/machine/program.h"

namespace charmaker {
namespace {

namespace field = font::field;

constexpr char DEFAULT_PROGRAM_DIR[] = "C:\\QIVO\\";
constexpr uint8_t GRAPHICS_MODE = 0x12;
constexpr int BOX_BUFFER_SIZE = 8000;

// The work glyph: where it is drawn and how large.
constexpr int WORK_X = 448, WORK_Y = 146, WORK_SIZE = 128;
constexpr int WORK_BACKGROUND = 7, OTHER_PARTS = 0, SOURCE_OUTLINE = 2, CURRENT_PART = 4;
constexpr uint16_t OUT_ROWS = 497;
constexpr std::size_t OUT_BYTES = fontclient::CLIENT_ROW_BYTES * std::size_t{OUT_ROWS};
constexpr uint16_t RECIPE_BUFFER_PARAGRAPHS = 12;  // the list, its zero and room to spare

// The main box and its lines.
constexpr int BOX_X = 7, BOX_Y = 9, BOX_W = 66, BOX_H = 13;
constexpr int COMPONENT_LINES = 12;
constexpr int TEXT_COLUMN = 14, TEXT_WIDTH = 20;
constexpr int LINE_WIDTH = 34;
constexpr int PANEL_COLUMN = 35, PANEL_NARROW = 15, PANEL_WIDE = 32, PANEL_NARROW_LINES = 7;
constexpr int PATH_COLUMN = 12, NUMBER_COLUMN = 56;
constexpr uint8_t PLAIN = 0x3F, HIGHLIGHT = 0x4E, CODE_ATTR = 0x70, GAP_ATTR = 0x10,
                  ROW_CELL_ATTR = 0x1E, FRAME_TEXT = 0x31, WARNING = 0x4F, LIST_LEFT = 0x1F;

constexpr int NEW_RECORD = 28888;
constexpr uint16_t KEY_SPACE = 0x3920;
constexpr int TYPEFACES = 24;

constexpr const char* COMPONENT_HELP[] = {
    "A : 取全部字型",
    "U : 取上半部分",
    "D : 取下半部分",
    "L : 取左半部分",
    "R : 取右半部分",
    "+ : 半部分加大",
    "- : 半部分减少",
    "空格键:连笔转换    F10 : 删部件",
    "Ctrl+光标键 :  上下左右移动部件",
    "W : 横向放大   Ctrl+W: 横向缩小",
    "H : 纵向放大   Ctrl+H: 纵向缩小",
};
constexpr const char* GLOBAL_HELP[] = {
    "↓: 下一个部件",
    "↑: 屏幕上一行",
    "] : 后一种字体",
    "[ : 前一种字体",
    "\\ : 回到宋体字",
    "PgUp: 上一个字",
    "PgDn: 下一个字",
    "Tab键 : 列表所有已造的字",
    "Ctrl+PgUp : 第一个被造的字",
    "Ctrl+PgDn : 建立新的被造字",
    "→ ← : 改变替代字或切换帮助",
};

// Size keys and what a second press in a row moves: W and Ctrl+W move X,
// H and Ctrl+H move Y, always so that the part stays centred.
struct SizeKey {
  uint16_t key;
  bool horizontal;
  int sign;  // +1 larger, -1 smaller
};
constexpr SizeKey SIZE_KEYS[] = {
    {'W', true, 1}, {qivo::KEY_CTRL_W, true, -1}, {'H', false, 1}, {qivo::KEY_CTRL_H, false, -1}};

std::string code_text(uint16_t code) {
  return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

std::string hex4(uint16_t code) {
  char digits[5];
  std::snprintf(digits, sizeof digits, "%04X", code);
  return digits;
}

std::string row_cell_digits(uint16_t code) {
  auto two = [](int v) {
    v = ((v % 100) + 100) % 100;
    return std::string{static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)};
  };
  return two((code >> 8) - 0xA0) + two((code & 0xFF) - 0xA0);
}

uint8_t upper_char(uint16_t key) {
  uint8_t c = static_cast<uint8_t>(key & 0xFF);
  return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c;
}

struct QuitProgram {
  int code;
};

class CharMaker : public pc::Program {
 public:
  explicit CharMaker(HzDataOpener opener) : opener_(std::move(opener)) {}
  int run(pc::Process& process) override;

 private:
  // --- start-up and leaving ---
  void start_up(pc::Process& process);
  void print(std::string_view text);
  void open_made_file(const std::string& dir);
  void set_up_template();
  void leave();

  // --- the screen ---
  void draw_editor_screen();
  void show_component_line(int n, uint8_t attribute);
  void show_header_line(uint8_t attribute);
  void show_command_help(bool component_mode);
  void show_all_lines();
  void show_bottom_frame();
  void show_warning(std::string_view utf8);
  uint8_t line_attribute(int n) const { return n == line_ ? HIGHLIGHT : PLAIN; }

  // --- the work glyph ---
  void render_recipe(std::string_view list, int current);
  void draw_text(std::string_view text, int colour, bool hollow);

  // --- records ---
  void char_maker_main();
  bool change_record();
  void load_record();
  int made_char_list();

  // --- keys ---
  void act(uint16_t key, int count);
  bool header_key(uint16_t key);
  bool component_key(uint16_t key, int count);
  bool size_key(uint16_t key, int count);
  void edit_component(const std::function<void(RecipeComponent&)>& change);
  void pick_into_line();
  bool navigation_key(uint16_t key);
  bool send_to_editor(uint16_t key);

  std::string list() const { return std::string(component_list(text_)); }
  int component_count() const { return count_components(component_list(text_)); }

  HzDataOpener opener_;
  pc::Machine* m_ = nullptr;
  std::unique_ptr<qivo::Console> con_;
  std::unique_ptr<HzData> data_;
  std::unique_ptr<MadeFile> file_;
  std::unique_ptr<fontclient::FontClient> client_;
  std::unique_ptr<CharPicker> picker_;
  font::FontRequestBlock::Proper template_{};
  pc::FarPtr recipe_buffer_{};

  std::optional<EditorLink> link_;
  bool offer_pending_ = false;
  std::vector<uint8_t> screen_;
  uint8_t video_mode_ = 0;
  std::size_t main_box_ = 0;

  std::string text_;     // the shown record
  std::string loaded_;   // its text when it was loaded or saved
  std::string unsaved_;  // the text whose save failed last
  int shown_ = 0;
  int wanted_ = NEW_RECORD;
  int line_ = 0;  // 0 header, 1..12 components
  bool component_mode_ = false;
  uint16_t last_size_key_ = 0;
  bool leaving_ = false;
};

// ---------------------------------------------------------------- start-up

void CharMaker::print(std::string_view text) {
  std::unique_ptr<pc::Stream> out = pc::Stream::from_handle(m_->dos(), 1, "w");
  out->puts(text);
  out->close();
}

void CharMaker::open_made_file(const std::string& dir) {
  std::string path = dir + MADE_FILE_NAME;
  file_ = MadeFile::open(m_->dos(), path);
  if (file_) return;
  path = MADE_FILE_NAME;
  file_ = MadeFile::open(m_->dos(), path);
  if (file_) return;
  print("Error on creating following file\n" + path + "\n");
  throw QuitProgram{0};
}

void CharMaker::set_up_template() {
  font::FontRequestBlock b = client_->block();
  b.set(field::width, WORK_SIZE);
  b.set(field::height, WORK_SIZE);
  b.set(field::char_code, font::STRING_MODE_CHAR);
  b.set(field::status, recipe_buffer_.segment);
  b.set(field::advance, recipe_buffer_.offset);
  template_ = b.save_proper();
}

void CharMaker::start_up(pc::Process& process) {
  std::vector<std::string> args = process.arguments();
  if (args.size() > 1) {
    if (std::optional<FarAddress> address = parse_link_argument(args[1])) {
      std::vector<uint8_t> copied(LINK_COPY_SIZE);
      m_->memory().read(pc::FarPtr{address->segment, address->offset}, copied);
      link_ = read_editor_link(
          *address, std::string_view(reinterpret_cast<const char*>(copied.data()), copied.size()));
      offer_pending_ = link_ && link_->offered_recipe.has_value();
    }
  }
  std::string dir = program_directory(process.program_path());
  std::string data_path = dir + HZ_DATA_FILE_NAME;
  std::string error;
  data_ = opener_(m_->dos(), data_path, error);
  if (!data_) {
    print(data_path + " not exist\n");
    throw QuitProgram{2};
  }
  open_made_file(dir);
  client_ =
      std::make_unique<fontclient::FontClient>(process, fontclient::CLIENT_ROW_BYTES, OUT_ROWS);
  if (client_->start_font_service(fontclient::QIVOZZ_PROFILE) != 0) {
    print("Fail to read Chinese Fonts!\n");
    file_.reset();
    throw QuitProgram{0};
  }
  recipe_buffer_ = pc::FarPtr{m_->dos().allocate(RECIPE_BUFFER_PARAGRAPHS).segment, 0};
  set_up_template();
  picker_ = std::make_unique<CharPicker>(*con_, *data_);
  if (!link_) {
    screen_.assign(qivo::FULL_SCREEN_SAVE_SIZE, 0);
    con_->save_area(screen_, 1, 1, qivo::SCREEN_ROWS, qivo::SCREEN_COLUMNS);
  }
  video_mode_ = m_->bios().video_mode();
  if (video_mode_ != GRAPHICS_MODE) m_->bios().set_video_mode(GRAPHICS_MODE);
  con_->box_buffer.assign(BOX_BUFFER_SIZE, 0);
  draw_editor_screen();
}

void CharMaker::leave() {
  client_->release_font_service();
  file_.reset();
  if (video_mode_ != GRAPHICS_MODE) m_->bios().set_video_mode(video_mode_);
  if (!link_) con_->restore_area(screen_, 1, 1, qivo::SCREEN_ROWS, qivo::SCREEN_COLUMNS);
}

// ---------------------------------------------------------------- screen

void CharMaker::draw_editor_screen() {
  std::vector<char> backdrop(qivo::BACKDROP_BUFFER_SIZE);
  con_->draw_backdrop(backdrop);
  con_->current_box = 0;
  con_->box_colors = {14, 4, 14, 4};
  con_->text_attr = 0x4E;
  main_box_ = static_cast<std::size_t>(con_->draw_box(16, 4, 48, 1));
  con_->box_goto(1, 1);
  con_->put_centered(pc::gb("造字(兼偏难字查找)软件 V2.0 QIVO tools on Linux"), 48);
  con_->current_box = main_box_;
  con_->box_colors = {15, 3, 1, 3};
  con_->draw_box(BOX_X, BOX_Y, BOX_W, BOX_H);
  vga_bevel_frame(*m_, WORK_X, WORK_Y, WORK_SIZE, WORK_SIZE, true);
  show_command_help(component_mode_);
  show_all_lines();
  show_bottom_frame();
}

void CharMaker::show_header_line(uint8_t attribute) {
  uint16_t code = made_code_of(text_);
  con_->class_masks = {};
  con_->box_goto(1, 1);
  con_->text_attr = attribute;
  con_->put_chars(' ', LINE_WIDTH);
  con_->box_goto(1, 1);
  con_->put_str(pc::gb(" 替代字 "));
  con_->text_attr = CODE_ATTR;
  con_->put_str(hex4(code));
  con_->text_attr = GAP_ATTR;
  con_->put_char(' ');
  con_->text_attr = attribute;
  std::string readings = data_->char_readings(code_text(code));
  con_->put_str(code_text(code) + " " + readings);
  if (readings.size() <= 8) {
    con_->text_attr = ROW_CELL_ATTR;
    con_->put_str(pc::gb(" 区位"));
  }
  con_->text_attr = CODE_ATTR;
  con_->put_str(row_cell_digits(code));
}

void CharMaker::show_component_line(int n, uint8_t attribute) {
  if (n == 0) {
    show_header_line(attribute);
    return;
  }
  con_->class_masks = {};
  con_->box_goto(1, n + 1);
  con_->text_attr = attribute;
  std::string number = (n < 10 ? " " : "") + std::to_string(n);
  con_->put_str(pc::gb(" 第") + number + pc::gb("部件取自"));
  con_->put_chars(' ', TEXT_WIDTH);
  std::string listed = list();
  if (std::optional<ComponentSpan> span = find_component(listed, n)) {
    con_->box_goto(TEXT_COLUMN, n + 1);
    std::string piece = listed.substr(span->offset, span->length);
    con_->put_field(piece.c_str(), -TEXT_WIDTH);
  }
}

void CharMaker::show_command_help(bool component_mode) {
  con_->class_masks = {};
  con_->text_attr = PLAIN;
  for (int n = 1; n <= BOX_H; ++n) {
    con_->box_goto(PANEL_COLUMN, n);
    con_->put_chars(' ', n <= PANEL_NARROW_LINES ? PANEL_NARROW : PANEL_WIDE);
  }
  con_->box_goto(PANEL_COLUMN, 1);
  con_->put_str(pc::gb(component_mode ? " 部件操作命令  " : " 全局操作命令  "));
  con_->class_masks.letters = con_->class_masks.digits = con_->class_masks.other = 1;
  auto lines = component_mode ? std::span<const char* const>(COMPONENT_HELP)
                              : std::span<const char* const>(GLOBAL_HELP);
  int n = 2;
  for (const char* line : lines) {
    con_->box_goto(PANEL_COLUMN, n++);
    con_->put_str(pc::gb(line));
  }
  con_->box_goto(PANEL_COLUMN, BOX_H);
  con_->put_str(pc::gb("回车:取汉字   Ins:送出  Esc:结束"));
  con_->class_masks = {};
}

void CharMaker::show_all_lines() {
  for (int n = 0; n <= COMPONENT_LINES; ++n) show_component_line(n, PLAIN);
}

void CharMaker::show_bottom_frame() {
  con_->class_masks = {};
  con_->text_attr = FRAME_TEXT;
  con_->box_goto(PATH_COLUMN, BOX_H + 1);
  con_->put_field(file_->path().c_str(), -(NUMBER_COLUMN - PATH_COLUMN - 1));
  con_->box_goto(NUMBER_COLUMN, BOX_H + 1);
  con_->put_field(std::to_string(shown_).c_str(), -10);
}

void CharMaker::show_warning(std::string_view utf8) {
  con_->class_masks = {};
  con_->text_attr = WARNING;
  con_->box_goto(PATH_COLUMN, BOX_H + 1);
  con_->put_field(pc::gb(utf8).c_str(), -(NUMBER_COLUMN - PATH_COLUMN - 1));
}

// ---------------------------------------------------------------- work glyph

void CharMaker::draw_text(std::string_view text, int colour, bool hollow) {
  pc::Memory& memory = m_->memory();
  pc::FarPtr bitmap = client_->bitmap();
  memory.fill(bitmap, 0, OUT_BYTES);
  font::FontRequestBlock b = client_->block();
  b.restore_proper(template_);
  std::string sent(text.substr(0, font::STRING_TEXT_BYTES));
  memory.fill(recipe_buffer_, 0, RECIPE_BUFFER_PARAGRAPHS * 16u);
  memory.write_string(recipe_buffer_, sent);
  int16_t kind = 0;
  client_->request_glyph(kind);
  std::vector<uint8_t> rows(fontclient::CLIENT_ROW_BYTES * std::size_t{WORK_SIZE});
  memory.read(bitmap, rows);
  if (hollow)
    fontclient::hollow_with_shadow(fontclient::GlyphBuffer{rows, fontclient::CLIENT_ROW_BYTES},
                                   WORK_SIZE, WORK_SIZE, 0, 0);
  vga_draw_bitmap(*m_, WORK_X, WORK_Y, rows, fontclient::CLIENT_ROW_BYTES, WORK_SIZE, WORK_SIZE,
                  colour);
}

void CharMaker::render_recipe(std::string_view list, int current) {
  std::string rest(list);
  std::optional<std::string> part;
  if (std::optional<ComponentSpan> span = find_component(list, current)) {
    part = rest.substr(span->offset, span->length);
    rest.erase(span->offset, span->length);
  }
  vga_fill_rows(*m_, WORK_X, WORK_Y, WORK_SIZE, WORK_SIZE, WORK_BACKGROUND);
  // Text written beside the area may have drawn over its frame.
  vga_bevel_frame(*m_, WORK_X, WORK_Y, WORK_SIZE, WORK_SIZE, true);
  if (current == 1 && !part) return;
  if (find_component(rest, 1)) draw_text(rest, OTHER_PARTS, false);
  if (!part) return;
  RecipeComponent comp;
  parse_component(*part, comp);
  if (comp.part != 'A') {
    comp.part = 'A';
    std::string whole;
    if (format_component(whole, comp, COMPONENT_LIST_LIMIT) == 0)
      draw_text(whole, SOURCE_OUTLINE, true);
  }
  draw_text(*part, CURRENT_PART, false);
}

// ---------------------------------------------------------------- records

void CharMaker::load_record() {
  std::string found;
  int number = 0;
  if (offer_pending_) {
    number = file_->find_matching(*link_->offered_recipe, found);
    if (number > 0) {
      offer_pending_ = false;
      text_ = found;
    }
  }
  if (number == 0) {
    int count = file_->load(wanted_, found);
    if (count == -1) {
      number = wanted_;
      text_ = found;
    } else {
      number = count + 1;
      if (offer_pending_) {
        text_ = *link_->offered_recipe;
        offer_pending_ = false;
      } else {
        text_ = code_text(DEFAULT_MADE_CODE) + ":";
      }
    }
  }
  loaded_ = text_;
  shown_ = wanted_ = number;
  line_ = 0;
  component_mode_ = false;
  show_command_help(false);
}

// Saves a changed record and loads the wanted one; false when the save
// failed, and then the record stays shown with the user's changes.
bool CharMaker::change_record() {
  if (shown_ > 0 && text_ != loaded_ && text_ != unsaved_) {
    if (file_->save(shown_, text_) != 0) {
      unsaved_ = text_;
      wanted_ = shown_;
      show_warning("写不成 QIVOZZ.HZK (磁盘已满或不可写), 原有文件未改动");
      return false;
    }
    loaded_ = text_;
    unsaved_.clear();
  }
  if (leaving_) return true;
  load_record();
  show_bottom_frame();
  show_all_lines();
  return true;
}

int CharMaker::made_char_list() {
  std::vector<std::string> records = read_all_records(file_->stream());
  if (records.empty()) return 0;
  const int h = BOX_H, w = BOX_W;
  const int count = static_cast<int>(records.size());
  con_->current_box = main_box_;
  con_->text_attr = PLAIN;
  for (int n = 1; n <= h; ++n) {
    con_->box_goto(w - 1, n);
    con_->put_chars(' ', 2);
  }
  con_->class_masks = {};
  con_->class_masks.letters = 1;
  con_->class_masks.digits = 4;
  con_->text_attr = 0x3F;
  con_->box_goto(2, 0);
  con_->put_str(pc::gb("↑↓PgUp PgDn Ctrl+PgUp Ctrl+PgDn 移动光标  回车键选择  Esc键放弃"));
  con_->class_masks = {};
  int current = shown_ >= 1 && shown_ <= count ? shown_ - 1 : 0;
  int top = std::max(0, current - (h - 1));
  bool count_known = false;
  int chosen = 0;
  for (;;) {
    if (current < top) top = current;
    if (current >= top + h) top = current - h + 1;
    for (int n = 0; n < h; ++n) {
      int r = top + n;
      con_->box_goto(1, n + 1);
      con_->text_attr = r == current ? HIGHLIGHT : PLAIN;
      const char* shown = r < count ? records[static_cast<std::size_t>(r)].c_str() : "";
      con_->put_field(shown, -w);
    }
    if (top + h >= count) count_known = true;
    con_->text_attr = FRAME_TEXT;
    con_->box_goto(NUMBER_COLUMN, BOX_H + 1);
    std::string number = std::to_string(current + 1);
    if (count_known) number += "/" + std::to_string(count);
    con_->put_field(number.c_str(), -10);
    uint16_t key = con_->read_key(0);
    if (key == qivo::KEY_UP && current > 0) --current;
    if (key == qivo::KEY_DOWN && current < count - 1) ++current;
    if (key == qivo::KEY_PGUP) current = std::max(0, current - (h - 1));
    if (key == qivo::KEY_PGDN) current = std::min(count - 1, current + (h - 1));
    if (key == qivo::KEY_CTRL_PGUP) current = 0;
    if (key == qivo::KEY_CTRL_PGDN) {
      current = count - 1;
      count_known = true;
    }
    if (key == qivo::KEY_ENTER || key == qivo::KEY_PAD_ENTER) {
      chosen = current + 1;
      break;
    }
    if (key == qivo::KEY_ESC) break;
  }
  con_->text_attr = PLAIN;
  for (int n = 1; n <= h; ++n) {
    con_->box_goto(1, n);
    con_->put_chars(' ', w);
  }
  con_->text_attr = LIST_LEFT;
  draw_editor_screen();
  return chosen;
}

// ---------------------------------------------------------------- keys

void CharMaker::edit_component(const std::function<void(RecipeComponent&)>& change) {
  std::string listed = list();
  std::optional<ComponentSpan> span = find_component(listed, line_);
  if (!span) return;
  RecipeComponent comp;
  parse_component(std::string_view(listed).substr(span->offset, span->length), comp);
  change(comp);
  clamp_component(comp);
  std::string canonical;
  int budget = COMPONENT_LIST_LIMIT - static_cast<int>(listed.size() - span->length);
  if (format_component(canonical, comp, budget) != 0) return;
  std::size_t start = text_.find(':') + 1 + span->offset;
  text_.replace(start, span->length, canonical);
  show_component_line(line_, PLAIN);
}

bool CharMaker::size_key(uint16_t key, int count) {
  for (const SizeKey& s : SIZE_KEYS) {
    bool matches = s.key < 0x100 ? upper_char(key) == s.key : key == s.key;
    if (!matches) continue;
    edit_component([&](RecipeComponent& c) {
      int& size = s.horizontal ? c.width : c.height;
      int& offset = s.horizontal ? c.x : c.y;
      size += s.sign * count;
      if (last_size_key_ == s.key) {
        // The second press in a row moves the part by half of both.
        offset -= s.sign * count;
        last_size_key_ = 0;
      } else {
        bool in_range = s.sign > 0 ? size <= 64 : size >= 12;
        last_size_key_ = in_range ? s.key : 0;
      }
    });
    return true;
  }
  return false;
}

void CharMaker::pick_into_line() {
  std::string listed = list();
  std::optional<ComponentSpan> span = find_component(listed, line_);
  std::string start = span ? listed.substr(span->offset, 2) : std::string();
  uint16_t code = picker_->pick(start, file_->stream(), false);
  draw_editor_screen();
  if (code == 0) return;
  if (span) {
    edit_component([&](RecipeComponent& c) { c.source = code_text(code); });
  } else if (line_ == component_count() + 1 &&
             listed.size() + 2 <= static_cast<std::size_t>(COMPONENT_LIST_LIMIT)) {
    text_ += code_text(code);
    show_component_line(line_, PLAIN);
  }
}

bool CharMaker::header_key(uint16_t key) {
  uint16_t code = made_code_of(text_);
  switch (key) {
    case qivo::KEY_DOWN:
      line_ = 1;
      component_mode_ = true;
      show_command_help(true);
      return true;
    case qivo::KEY_LEFT:
      set_made_code(text_, previous_made_code(code));
      break;
    case qivo::KEY_RIGHT:
      set_made_code(text_, next_made_code(code));
      break;
    case qivo::KEY_F10:
      set_made_code(text_, DEFAULT_MADE_CODE);
      break;
    case qivo::KEY_ENTER:
    case qivo::KEY_PAD_ENTER:
    case KEY_SPACE: {
      bool made_codes = key == KEY_SPACE;
      uint16_t picked = picker_->pick(code_text(code), file_->stream(), made_codes);
      draw_editor_screen();
      if (picked != 0) set_made_code(text_, picked);
      break;
    }
    default:
      return false;
  }
  show_header_line(PLAIN);
  return true;
}

bool CharMaker::component_key(uint16_t key, int count) {
  switch (key) {
    case qivo::KEY_DOWN:
      if (find_component(list(), line_) && line_ < COMPONENT_LINES) ++line_;
      return true;
    case qivo::KEY_UP:
      if (--line_ == 0) {
        component_mode_ = false;
        show_command_help(false);
      }
      return true;
    case qivo::KEY_LEFT:
    case qivo::KEY_RIGHT:
      component_mode_ = !component_mode_;
      show_command_help(component_mode_);
      return true;
    case qivo::KEY_F10: {
      std::string listed = list();
      if (std::optional<ComponentSpan> span = find_component(listed, line_)) {
        text_.erase(text_.find(':') + 1 + span->offset, span->length);
        show_all_lines();
      }
      return true;
    }
    case qivo::KEY_ENTER:
    case qivo::KEY_PAD_ENTER:
      pick_into_line();
      return true;
    case KEY_SPACE:
      edit_component([](RecipeComponent& c) { c.part_size = -c.part_size; });
      return true;
    case qivo::KEY_CTRL_LEFT:
      edit_component([&](RecipeComponent& c) { c.x -= count; });
      return true;
    case qivo::KEY_CTRL_RIGHT:
      edit_component([&](RecipeComponent& c) { c.x += count; });
      return true;
    case qivo::KEY_CTRL_UP:
      edit_component([&](RecipeComponent& c) { c.y -= count; });
      return true;
    case qivo::KEY_CTRL_DOWN:
      edit_component([&](RecipeComponent& c) { c.y += count; });
      return true;
    default:
      break;
  }
  if (size_key(key, count)) return true;
  uint8_t c = upper_char(key);
  bool plain = c >= 0x20 && c < 0x7F;
  if (plain && (c == 'A' || c == 'U' || c == 'D' || c == 'L' || c == 'R')) {
    edit_component([&](RecipeComponent& comp) { comp.part = static_cast<char>(c); });
    return true;
  }
  if (plain && (c == '+' || c == '-')) {
    int step = c == '+' ? count : -count;
    edit_component(
        [&](RecipeComponent& comp) { comp.part_size += comp.part_size < 0 ? -step : step; });
    return true;
  }
  return false;
}

bool CharMaker::navigation_key(uint16_t key) {
  switch (key) {
    case qivo::KEY_PGUP:
      wanted_ = std::max(1, shown_ - 1);
      return true;
    case qivo::KEY_PGDN:
      wanted_ = shown_ + 1;
      return true;
    case qivo::KEY_HOME:
      wanted_ = std::max(1, shown_ - 10);
      return true;
    case qivo::KEY_END:
      wanted_ = shown_ + 10;
      return true;
    case qivo::KEY_CTRL_PGUP:
      wanted_ = 1;
      return true;
    case qivo::KEY_CTRL_PGDN:
      wanted_ = NEW_RECORD;
      return true;
    case qivo::KEY_TAB:
      if (int chosen = made_char_list(); chosen > 0) wanted_ = chosen;
      return true;
    case qivo::KEY_ESC:
      wanted_ = shown_ + 1;
      leaving_ = true;
      return true;
    default:
      return false;
  }
}

bool CharMaker::send_to_editor(uint16_t key) {
  if (!link_) return false;
  con_->flush_keys();
  std::optional<EditorReply> reply = editor_reply(*link_, text_, key == qivo::KEY_CTRL_INS);
  if (!reply) return false;
  pc::FarPtr at{link_->address.segment, link_->address.offset};
  m_->memory().fill(at, ' ', static_cast<std::size_t>(reply->blanks));
  m_->memory().write_string(at, reply->bytes, false);
  wanted_ = shown_ + 1;
  leaving_ = true;
  return true;
}

void CharMaker::act(uint16_t key, int count) {
  uint8_t c = static_cast<uint8_t>(key & 0xFF);
  if (c == ']' || c == '[' || c == '\\') {
    int now = template_[field::typeface] | template_[field::typeface + 1] << 8;
    int next = c == ']' ? (now + 1) % TYPEFACES : c == '[' ? (now + TYPEFACES - 1) % TYPEFACES : 0;
    template_[field::typeface] = static_cast<uint8_t>(next);
    template_[field::typeface + 1] = 0;
    return;
  }
  if (key == qivo::KEY_INS || key == qivo::KEY_CTRL_INS) {
    send_to_editor(key);
    return;
  }
  if (navigation_key(key)) return;
  if (line_ == 0)
    header_key(key);
  else
    component_key(key, count);
}

void CharMaker::char_maker_main() {
  bool first_pass = true;
  for (;;) {
    if (wanted_ != shown_ || leaving_) {
      if (!change_record()) leaving_ = false;
      if (leaving_) return;
    }
    con_->flush_keys();
    show_component_line(line_, HIGHLIGHT);
    std::string listed = list();
    if (listed.empty() && line_ == 0 && made_code_of(text_) != DEFAULT_MADE_CODE)
      render_recipe(code_text(made_code_of(text_)), 0);
    else
      render_recipe(listed, line_);
    int count = 1;
    uint16_t key = first_pass && !link_ ? qivo::KEY_TAB : read_key_counted(*con_, count);
    first_pass = false;
    show_component_line(line_, PLAIN);
    act(key, count);
  }
}

int CharMaker::run(pc::Process& process) {
  m_ = &process.machine();
  con_ = std::make_unique<qivo::Console>(*m_);
  try {
    start_up(process);
    char_maker_main();
    leave();
  } catch (const QuitProgram& quit) {
    return quit.code;
  }
  return 0;
}

}  // namespace

std::string program_directory(std::string_view program_path) {
  std::size_t slash = program_path.find_last_of('\\');
  if (slash == std::string_view::npos) return DEFAULT_PROGRAM_DIR;
  return std::string(program_path.substr(0, slash + 1));
}

void register_qivozz(pc::ProgramRegistry& registry, HzDataOpener opener) {
  registry.add(pc::ProgramInfo{"QIVOZZ.EXE",
                               "composes made characters from parts of existing glyphs",
                               [opener] { return std::make_unique<CharMaker>(opener); },
                               "QIVOZZ [SSSS:OOOO]\n  SSSS:OOOO  the editor's line buffer "
                               "(hexadecimal segment and offset)\n"});
}

void register_qivozz(pc::ProgramRegistry& registry) {
  register_qivozz(registry, [](pc::Dos& dos, std::string_view path, std::string& error) {
    return HzData::open(dos, path, error);
  });
}

}  // namespace charmaker
