/*
 * Moves records between the file and text_ and lets the user choose one from a list. change_record
 * saves a changed text before load_record replaces it, comparing text_ with loaded_, the state as
 * last loaded or saved. A load sets shown_ and wanted_ to the same number and returns the cursor
 * to the header line.
 */
#include "charmaker/char_maker.h"

#include <algorithm>

#include "charmaker/made_file.h"
#include "common/keys.h"
#include "pc/machine/charset.h"

namespace charmaker::editor {

void CharMaker::load_record() {
  std::string found;
  int number = 0;
  // A record matching the editor's offer takes precedence over wanted_. Without a match the offer
  // stays pending until a load goes past the last record, and then it fills the new one.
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
      // Past the end, load gives the number of records: with 7 in the file the new one is shown as
      // 8.
      number = count + 1;
      if (offer_pending_) {
        text_ = *link_->offered_recipe;
        offer_pending_ = false;
      } else {
        text_ = code_text(DEFAULT_MADE_CODE) + ":";
      }
    }
  }
  // New and offered texts count as loaded too, so leaving them untouched saves nothing.
  loaded_ = text_;
  shown_ = wanted_ = number;
  line_ = 0;
  component_mode_ = false;
  show_command_help(false);
}

// Saves a changed record and loads the wanted one; false when the save
// failed, and then the record stays shown with the user's changes.
bool CharMaker::change_record() {
  // A text whose save has failed is not tried again until it changes, so a second attempt to move
  // on goes through without saving.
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

// Returns the chosen record's number counted from 1, or 0 after Esc or when there are no records.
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
  // The list counts from 0 and shown_ from 1; a new record that is not yet in the file starts the
  // cursor at the top.
  int current = shown_ >= 1 && shown_ <= count ? shown_ - 1 : 0;
  int top = std::max(0, current - (h - 1));
  bool count_known = false;
  int chosen = 0;
  for (;;) {
    // The window moves just far enough to keep the current line within its h rows.
    if (current < top) top = current;
    if (current >= top + h) top = current - h + 1;
    for (int n = 0; n < h; ++n) {
      int r = top + n;
      con_->box_goto(1, n + 1);
      con_->text_attr = r == current ? HIGHLIGHT : PLAIN;
      const char* shown = r < count ? records[static_cast<std::size_t>(r)].c_str() : "";
      con_->put_field(shown, -w);
    }
    // The total appears once the last record has come into view, or after Ctrl+PgDn, and then
    // stays.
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

}  // namespace charmaker::editor
