#include "pc/shell/line_editor.h"

#include <algorithm>

namespace pc {
namespace {

// Scan codes of the editing keys (the character byte is 00h, or E0h for the
// keys of the separate block).
constexpr uint8_t SCAN_F3 = 0x3D;
constexpr uint8_t SCAN_HOME = 0x47;
constexpr uint8_t SCAN_UP = 0x48;
constexpr uint8_t SCAN_LEFT = 0x4B;
constexpr uint8_t SCAN_RIGHT = 0x4D;
constexpr uint8_t SCAN_END = 0x4F;
constexpr uint8_t SCAN_DOWN = 0x50;
constexpr uint8_t SCAN_INSERT = 0x52;
constexpr uint8_t SCAN_DELETE = 0x53;
constexpr uint16_t BREAK_WORD = 0x0000;  // Ctrl+Break
constexpr char BACKSPACE = 0x08;
constexpr char CTRL_C = 0x03;
constexpr char CTRL_D = 0x04;
constexpr char ESCAPE = 0x1B;

bool is_lead(unsigned char byte) {
  return byte >= 0xA1 && byte <= 0xFE;
}

std::string backspaces(size_t n) {
  return std::string(n, BACKSPACE);
}

}  // namespace

void LineEditor::begin() {
  line_.clear();
  cursor_ = 0;
  pending_lead_.clear();
  recalled_ = history_.size();
}

// GB2312 pairs are read from the start of the line, so a trail byte that
// happens to lie in the lead range is never taken for a lead.
size_t LineEditor::char_length_at(size_t at) const {
  size_t i = 0;
  while (i < at) i += i + 1 < line_.size() && is_lead(static_cast<unsigned char>(line_[i])) ? 2 : 1;
  if (i >= line_.size()) return 0;
  return i + 1 < line_.size() && is_lead(static_cast<unsigned char>(line_[i])) ? 2 : 1;
}

size_t LineEditor::char_length_before(size_t at) const {
  size_t i = 0, last = 0;
  while (i < at) {
    last = i + 1 < line_.size() && is_lead(static_cast<unsigned char>(line_[i])) ? 2 : 1;
    i += last;
  }
  return last;
}

void LineEditor::insert(std::string_view bytes, std::string& echo) {
  size_t replaced = overtype_ ? char_length_at(cursor_) : 0;
  if (line_.size() - replaced + bytes.size() > limit_) return;  // full: DOS beeps, we ignore
  const size_t old_size = line_.size();
  line_.replace(cursor_, replaced, bytes);
  cursor_ += bytes.size();
  const std::string tail = line_.substr(cursor_);
  // Overtyping a single byte with a pair (or the other way round) changes
  // the length of what follows; the rest is written again in both cases.
  const size_t shrink = old_size > line_.size() ? old_size - line_.size() : 0;
  echo += std::string(bytes) + tail + std::string(shrink, ' ') + backspaces(tail.size() + shrink);
}

void LineEditor::erase_at(size_t at, size_t length, std::string& echo) {
  if (length == 0) return;
  echo += backspaces(cursor_ - at);
  line_.erase(at, length);
  cursor_ = at;
  const std::string tail = line_.substr(cursor_);
  echo += tail + std::string(length, ' ') + backspaces(tail.size() + length);
}

void LineEditor::replace_line(const std::string& text, std::string& echo) {
  echo += backspaces(cursor_);
  const size_t old_size = line_.size();
  line_ = text.substr(0, limit_);
  cursor_ = line_.size();
  echo += line_;
  if (old_size > line_.size()) {
    const size_t rest = old_size - line_.size();
    echo += std::string(rest, ' ') + backspaces(rest);
  }
}

void LineEditor::remember(const std::string& text) {
  if (text.find_first_not_of(' ') == std::string::npos) return;
  if (!history_.empty() && history_.back() == text) return;
  history_.push_back(text);
}

LineEditor::Result LineEditor::feed(uint16_t key, std::string& echo) {
  const auto character = static_cast<char>(key & 0xFF);
  const auto scan = static_cast<uint8_t>(key >> 8);
  if (!pending_lead_.empty()) {
    // The second byte of a character typed as two key words.
    std::string pair = pending_lead_ + character;
    pending_lead_.clear();
    if (static_cast<unsigned char>(character) >= 0xA1) {
      insert(pair, echo);
      return Result::editing;
    }
  }
  if (key == BREAK_WORD || character == CTRL_C) {
    echo += "^C\r\n";
    begin();
    return Result::cancelled;
  }
  if (character == '\r' || character == '\n') {
    echo += line_.substr(cursor_) + "\r\n";
    cursor_ = line_.size();
    remember(line_);
    return Result::done;
  }
  if (character == CTRL_D && line_.empty()) return Result::end_of_input;
  if (character == ESCAPE) {
    replace_line("", echo);
    recalled_ = history_.size();
    return Result::editing;
  }
  if (character == BACKSPACE) {
    const size_t n = char_length_before(cursor_);
    erase_at(cursor_ - n, n, echo);
    return Result::editing;
  }
  if (character == 0 || static_cast<unsigned char>(character) == 0xE0) {
    switch (scan) {
      case SCAN_LEFT:
        if (cursor_ > 0) {
          const size_t n = char_length_before(cursor_);
          cursor_ -= n;
          echo += backspaces(n);
        }
        break;
      case SCAN_RIGHT:
        if (const size_t n = char_length_at(cursor_)) {
          echo += line_.substr(cursor_, n);
          cursor_ += n;
        }
        break;
      case SCAN_HOME:
        echo += backspaces(cursor_);
        cursor_ = 0;
        break;
      case SCAN_END:
        echo += line_.substr(cursor_);
        cursor_ = line_.size();
        break;
      case SCAN_DELETE:
        erase_at(cursor_, char_length_at(cursor_), echo);
        break;
      case SCAN_INSERT:
        overtype_ = !overtype_;
        break;
      case SCAN_UP:
        if (recalled_ > 0) replace_line(history_[--recalled_], echo);
        break;
      case SCAN_DOWN:
        if (recalled_ + 1 < history_.size()) {
          replace_line(history_[++recalled_], echo);
        } else if (recalled_ < history_.size()) {
          recalled_ = history_.size();
          replace_line("", echo);
        }
        break;
      case SCAN_F3:
        // The rest of the last line, from where this one ends.
        if (!history_.empty() && history_.back().size() > line_.size()) {
          echo += line_.substr(cursor_);
          cursor_ = line_.size();
          insert(history_.back().substr(line_.size()), echo);
        }
        break;
      default:
        break;
    }
    return Result::editing;
  }
  const auto byte = static_cast<unsigned char>(character);
  if (byte >= 0xA1) {
    pending_lead_ = character;
    return Result::editing;
  }
  if (byte >= 0x20 && byte != 0x7F) insert(std::string(1, character), echo);
  return Result::editing;
}

}  // namespace pc
