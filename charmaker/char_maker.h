// The character maker's program object: the state of one run and the
// operations of its parts (start-up in qivozz.cpp, the screen and the work
// glyph in editor_screen.cpp, records and the list in editor_records.cpp,
// the keys in editor_commands.cpp). Only the program's own files include it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "charmaker/editor_link.h"
#include "charmaker/qivozz.h"
#include "charmaker/recipe.h"
#include "common/console.h"
#include "fontclient/font_client.h"
#include "fontproto/font_request.h"
#include "pc/machine/program.h"

namespace charmaker {

class CharPicker;
class MadeFile;

namespace editor {

namespace field = fontproto::field;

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

inline std::string code_text(uint16_t code) {
  return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

inline std::string hex4(uint16_t code) {
  char digits[5];
  std::snprintf(digits, sizeof digits, "%04X", code);
  return digits;
}

inline std::string row_cell_digits(uint16_t code) {
  auto two = [](int v) {
    v = ((v % 100) + 100) % 100;
    return std::string{static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)};
  };
  return two((code >> 8) - 0xA0) + two((code & 0xFF) - 0xA0);
}

inline uint8_t upper_char(uint16_t key) {
  uint8_t c = static_cast<uint8_t>(key & 0xFF);
  return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c;
}

struct QuitProgram {
  int code;
};

class CharMaker : public pc::Program {
 public:
  explicit CharMaker(HzDataOpener opener);
  ~CharMaker() override;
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
  fontproto::FontRequestBlock::Proper template_{};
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

}  // namespace editor
}  // namespace charmaker
