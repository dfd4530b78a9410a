#include "charmaker/char_maker.h"

#include <algorithm>

#include "charmaker/made_file.h"
#include "charmaker/picker.h"
#include "common/keys.h"
#include "pc/machine/machine.h"

namespace charmaker::editor {

namespace {

// Size keys and what a second press in a row moves: W and Ctrl+W move X,
// H and Ctrl+H move Y, always so that the part stays centred.
struct SizeKey {
  uint16_t key;
  bool horizontal;
  int sign;  // +1 larger, -1 smaller
};
constexpr SizeKey SIZE_KEYS[] = {
    {'W', true, 1}, {qivo::KEY_CTRL_W, true, -1}, {'H', false, 1}, {qivo::KEY_CTRL_H, false, -1}};

}  // namespace

// Parses the component on the current line, lets `change` alter it, and writes the clamped result
// back over the same bytes of text_. On a line without a component nothing happens, and when
// format_component fails text_ keeps its old content.
void CharMaker::edit_component(const std::function<void(RecipeComponent&)>& change) {
  std::string listed = list();
  std::optional<ComponentSpan> span = find_component(listed, line_);
  if (!span) return;
  RecipeComponent comp;
  parse_component(std::string_view(listed).substr(span->offset, span->length), comp);
  change(comp);
  clamp_component(comp);
  std::string canonical;
  // The new form may use whatever the other components leave free: with 30 bytes listed and 10 of
  // them in this component, 20 are taken and the budget is COMPONENT_LIST_LIMIT - 20.
  int budget = COMPONENT_LIST_LIMIT - static_cast<int>(listed.size() - span->length);
  if (format_component(canonical, comp, budget) != 0) return;
  // The span counts from the start of the list, which begins just after the colon in text_.
  std::size_t start = text_.find(':') + 1 + span->offset;
  text_.replace(start, span->length, canonical);
  show_component_line(line_, PLAIN);
}

// The first press changes the size alone; a second press of the same key changes it again and
// shifts the offset once. From width 40 at x 10, W gives 41 at 10, then W gives 42 at 9, so the
// middle is at 30 again.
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
        // Forgetting the key makes the next press a first one, so size and offset stay paired two
        // to one.
        last_size_key_ = 0;
      } else {
        // This tests the size before edit_component clamps it. A W that takes the width from 64 to
        // 65 is not remembered, so the next W does not shift the part.
        bool in_range = s.sign > 0 ? size <= 64 : size >= 12;
        last_size_key_ = in_range ? s.key : 0;
      }
    });
    // The key counts as handled even when the line has no component and edit_component did
    // nothing.
    return true;
  }
  return false;
}

// Replaces the source character of the component on this line, or appends a new component on the
// first free line. The screen is redrawn before the result is looked at, so a cancelled pick
// restores it too.
void CharMaker::pick_into_line() {
  std::string listed = list();
  std::optional<ComponentSpan> span = find_component(listed, line_);
  // Past the last component the picker opens on the fallback syllable's
  // characters; a letter typed there opens the pinyin prompt anyway.
  std::string start = span ? listed.substr(span->offset, 2) : std::string("pp");
  uint16_t code = picker_->pick(start, file_->stream(), false);
  draw_editor_screen();
  if (code == 0) return;
  if (span) {
    edit_component([&](RecipeComponent& c) { c.source = code_text(code); });
  } else if (line_ == component_count() + 1 &&
             listed.size() + 2 <= static_cast<std::size_t>(COMPONENT_LIST_LIMIT)) {
    // A new component starts as the two code bytes alone, which is why the check above asks for
    // room for just two more.
    text_ += code_text(code);
    show_component_line(line_, PLAIN);
  }
}

// Down returns at once because the code is unchanged; the other keys handled here leave the switch
// and redraw the header line.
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
        [&](RecipeComponent& comp) { comp.part_size = step_part_size(comp.part_size, step); });
    return true;
  }
  return false;
}

// Only the lower end is bounded here: Home goes from 14 to 4 and from 3 to 1. A number past the
// last record needs no check, since load_record turns it into a new record.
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
      // A result of 0 means that nothing was chosen, and wanted_ stays as it is.
      if (int chosen = made_char_list(); chosen > 0) wanted_ = chosen;
      return true;
    case qivo::KEY_ESC:
      wanted_ = shown_ + 1;
      // With leaving_ set, change_record returns after saving and does not load the wanted record.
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
  // Blanking comes first so that no tail of a longer old text remains: with 20 old bytes and 11
  // new ones, the last 9 become spaces.
  m_->memory().fill(at, ' ', static_cast<std::size_t>(reply->blanks));
  m_->memory().write_string(at, reply->bytes, false);
  wanted_ = shown_ + 1;
  leaving_ = true;
  return true;
}

void CharMaker::act(uint16_t key, int count) {
  uint8_t c = static_cast<uint8_t>(key & 0xFF);
  if (c == ']' || c == '[' || c == '\\') {
    int now = template_[field::TYPEFACE] | template_[field::TYPEFACE + 1] << 8;
    int next = c == ']' ? (now + 1) % TYPEFACES : c == '[' ? (now + TYPEFACES - 1) % TYPEFACES : 0;
    template_[field::TYPEFACE] = static_cast<uint8_t>(next);
    template_[field::TYPEFACE + 1] = 0;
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

}  // namespace charmaker::editor
