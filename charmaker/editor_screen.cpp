#include "charmaker/char_maker.h"

#include <span>

#include "charmaker/hz_data.h"
#include "charmaker/made_file.h"
#include "charmaker/vga_draw.h"
#include "fontclient/glyph_effects.h"
#include "pc/machine/charset.h"
#include "pc/machine/machine.h"

namespace charmaker::editor {

namespace {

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

}  // namespace

// The backdrop covers everything, so both boxes, the bevel and all text follow it. The glyph is
// not drawn here; that takes a call of render_recipe.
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
  // The line is blanked first because the readings differ in length and a longer old text would
  // show behind a shorter one.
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
  // Readings longer than 8 bytes take the caption's room; the digits follow in either case.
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
  // Row 1 belongs to the header, so component n stands in row n + 1.
  con_->box_goto(1, n + 1);
  con_->text_attr = attribute;
  // Numbers below 10 get a leading blank so that the text after them stays aligned.
  std::string number = (n < 10 ? " " : "") + std::to_string(n);
  con_->put_str(pc::gb(" 第") + number + pc::gb("部件取自"));
  // Blanking the field before the lookup leaves the line empty when there is no such component, as
  // after a deletion.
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
  // Both tables hold 11 lines and so fill rows 2 to 12; added lines must stay above row BOX_H,
  // which is written next.
  int n = 2;
  for (const char* line : lines) {
    con_->box_goto(PANEL_COLUMN, n++);
    con_->put_str(pc::gb(line));
  }
  con_->box_goto(PANEL_COLUMN, BOX_H);
  con_->put_str(pc::gb("回车:取汉字   Ins:送出  Esc:结束"));
  // The masks are meant for the help lines, so they are cleared before other text is written.
  con_->class_masks = {};
}

void CharMaker::show_all_lines() {
  for (int n = 0; n <= COMPONENT_LINES; ++n) show_component_line(n, PLAIN);
}

void CharMaker::show_bottom_frame() {
  con_->class_masks = {};
  con_->text_attr = FRAME_TEXT;
  con_->box_goto(PATH_COLUMN, BOX_H + 1);
  // The path may run up to one column before the number, so a long path cannot overwrite it.
  con_->put_field(file_->path().c_str(), -(NUMBER_COLUMN - PATH_COLUMN - 1));
  con_->box_goto(NUMBER_COLUMN, BOX_H + 1);
  con_->put_field(std::to_string(shown_).c_str(), -10);
}

// Writes over the file path in the bottom frame, so the warning stays until show_bottom_frame puts
// the path back.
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
  fontproto::FontRequestBlock b = client_->block();
  b.restore_proper(template_);
  std::string sent(text.substr(0, fontproto::STRING_TEXT_BYTES));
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

// Draws up to three layers in a fixed order: the other components, the outline of the current
// component's whole source, and the current part last so that it lies on top. With three
// components and the second one current, the first and third form the bottom layer.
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
  // A first line without a component means an empty list, so the cleared area is the whole
  // picture.
  if (current == 1 && !part) return;
  // Nothing is left to draw here when the current component is the only one.
  if (find_component(rest, 1)) draw_text(rest, OTHER_PARTS, false);
  if (!part) return;
  RecipeComponent comp;
  parse_component(*part, comp);
  // For a partial component the full character is outlined with the same values, so the user can
  // see which piece of it is taken.
  if (comp.part != 'A') {
    comp.part = 'A';
    std::string whole;
    // This text is drawn alone and not stored in text_, so it may use the full limit; if
    // formatting fails, just the outline is left out.
    if (format_component(whole, comp, COMPONENT_LIST_LIMIT) == 0)
      draw_text(whole, SOURCE_OUTLINE, true);
  }
  draw_text(*part, CURRENT_PART, false);
}

}  // namespace charmaker::editor
