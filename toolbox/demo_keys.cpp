/*
 * Converts between text, key words and the editable text form of a recording. Key words and named
 * keys are linked by an index in three blocks: extended keys from 1, control characters from 153
 * and the table of special keys from 179. DemoToText takes words one at a time and holds back a
 * named key until its repeats end, so finish() must come before the last take_text(). The way back
 * parses one line at a time and looks names up in the same table.
 */
#include "toolbox/demo_keys.h"

namespace toolbox {
namespace {

constexpr int EXTENDED_LAST = 152;  // index of scan code 165
constexpr int SCAN_OFFSET = 13;
constexpr int CONTROL_FIRST = 153;  // Ctrl+A, the character 1
constexpr int CONTROL_LAST = 178;   // Ctrl+Z
constexpr int CONTROL_OFFSET = 152;
constexpr uint8_t SCAN_NOT_EXTENDED = 3;  // 0x0300 is one of the special keys
constexpr long REPEAT_MAX = 0xFFFF;

// The scan code (set 1) of the US key typing each character 0x20-0x7E.
constexpr uint8_t US_SCAN_CODES[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //   ! " # $ % & '
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ( ) * + , - . /
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 0 - 7
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 8 9 : ; < = > ?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ A - G
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // H - O
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // P - W
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // X Y Z [ \ ] ^ _
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // ` a - g
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // h - o
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // p - w
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // x y z { | } ~
};

// Changes ASCII letters only; bytes from 0x80 up must stay as they are.
char lower_ascii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower_ascii(a[i]) != lower_ascii(b[i])) return false;
  }
  return true;
}

// With duplicate names the first one wins. The result is the position plus 1, which leaves 0 free
// for "not found".
int index_of_name(std::string_view name, const KeyNames& names) {
  for (size_t k = 0; k < names.size(); ++k) {
    if (same_name(name, names[k])) return static_cast<int>(k) + 1;
  }
  return 0;
}

}  // namespace

// The blocks are tried in index order: 0x4D00 has scan code 77 and gives 77 - 13 = 64, 0x0001
// gives 153, and 0x1C0D is found fifth in the special table and gives 183.
int key_index(uint16_t word) {
  const int character = word & 0xFF;
  const int scan = word >> 8;
  const int extended = scan - SCAN_OFFSET;
  if (character == 0 && scan != SCAN_NOT_EXTENDED && extended >= 1 && extended <= EXTENDED_LAST) {
    return extended;
  }
  // The scan code must be 0, which keeps 0x000D (index 165) apart from the Enter key 0x1C0D.
  if (scan == 0 && character >= 1 && character <= CONTROL_LAST - CONTROL_OFFSET) {
    return character + CONTROL_OFFSET;
  }
  for (int k = 0; k < static_cast<int>(std::size(SPECIAL_KEYS)); ++k) {
    if (SPECIAL_KEYS[k] == word) return SPECIAL_KEYS_FIRST + k;
  }
  return 0;
}

// The inverse of key_index: 64 gives 0x4D00 again. On false the word is left untouched.
bool index_to_key(int index, uint16_t& word) {
  if (index >= 1 && index <= EXTENDED_LAST) {
    word = static_cast<uint16_t>((index + SCAN_OFFSET) << 8);
  } else if (index >= CONTROL_FIRST && index <= CONTROL_LAST) {
    word = static_cast<uint16_t>(index - CONTROL_OFFSET);
  } else if (index >= SPECIAL_KEYS_FIRST && index <= KEY_INDEX_MAX) {
    word = SPECIAL_KEYS[index - SPECIAL_KEYS_FIRST];
  } else {
    return false;
  }
  return true;
}

uint16_t character_key(uint8_t byte) {
  // The bounds keep the subscript inside the 95 entries: 'A' reads entry 33, 0x1E, and gives
  // 0x1E41. A blank falls through as 0x0020, so callers that want a real key for it must choose
  // one first.
  if (byte > 0x20 && byte < 0x7F)
    return static_cast<uint16_t>(US_SCAN_CODES[byte - 0x20] << 8 | byte);
  return byte;
}

// "a b" becomes 0x1E61, 0x4D00, 0x3062, 0x1C0D.
void text_line_to_demo(std::string_view line, std::vector<uint16_t>& words) {
  for (const char c : line) {
    const auto byte = static_cast<uint8_t>(c);
    words.push_back(byte == ' ' ? KEY_CURSOR_RIGHT : character_key(byte));
  }
  words.push_back(KEY_ENTER);
}

// A count is written only from 2 up; the parser reads a name without one as a single press.
void DemoToText::end_named() {
  if (named_ == 0) return;
  text_ += "<" + names_[static_cast<size_t>(named_) - 1] + ">";
  if (repeats_ >= 2) text_ += std::to_string(repeats_);
  text_ += "\r\n";
  named_ = 0;
  repeats_ = 0;
}

void DemoToText::end_run() {
  if (!in_run_) return;
  text_ += "'\r\n";
  in_run_ = false;
}

// At most one of a pending named key and an open run exists at a time, so each branch ends the
// other kind first, which keeps the output in key order.
void DemoToText::add(uint16_t word) {
  const int index = key_index(word);
  // An index without a name in the table is typed as a character.
  if (index != 0 && static_cast<size_t>(index) <= names_.size()) {
    end_run();
    // At 65535 repeats the same key starts a new entry, because the parser caps a count there.
    if (index == named_ && repeats_ < REPEAT_MAX) {
      ++repeats_;
      return;
    }
    end_named();
    named_ = index;
    repeats_ = 1;
    return;
  }
  end_named();
  if (!in_run_) {
    text_ += "'";
    in_run_ = true;
  }
  // Only the character byte is kept; character_key finds a scan code again on the way back.
  text_.push_back(static_cast<char>(word & 0xFF));
}

void DemoToText::finish() {
  end_named();
  // A run at the end is closed too, so that mode 3 reads its characters back.
  end_run();
}

// The pending key and the open run are not touched, so this may be called between any two words.
std::string DemoToText::take_text() {
  std::string out;
  out.swap(text_);
  return out;
}

// Parsing stops at the first thing it cannot read, but the words already appended stay. No Enter
// is added at the end of the line.
void text_format_line_to_demo(std::string_view line, const KeyNames& names,
                              std::vector<uint16_t>& words) {
  size_t i = 0;
  for (;;) {
    while (i < line.size() && line[i] == ' ') ++i;
    if (i >= line.size()) return;
    if (line[i] == '<') {
      const size_t close = line.find('>', i + 1);
      if (close == std::string_view::npos) return;
      const int index = index_of_name(line.substr(i + 1, close - i - 1), names);
      uint16_t word = 0;
      if (index == 0 || !index_to_key(index, word)) return;
      i = close + 1;
      long count = 0;
      while (i < line.size() && line[i] >= '0' && line[i] <= '9') {
        // Growth stops once the cap is reached, so a long row of digits cannot overflow, yet all
        // its digits are still skipped.
        if (count < REPEAT_MAX) count = count * 10 + (line[i] - '0');
        ++i;
      }
      if (count == 0) count = 1;
      if (count > REPEAT_MAX) count = REPEAT_MAX;
      words.insert(words.end(), static_cast<size_t>(count), word);
      continue;
    }
    if (line[i] == '\'') {
      // The last quote on the line closes the run, so 'it's' gives it's. A run must therefore be
      // the last quoted item on its line, as DemoToText writes it.
      const size_t close = line.rfind('\'');
      if (close <= i) return;
      for (size_t k = i + 1; k < close; ++k) {
        const auto byte = static_cast<uint8_t>(line[k]);
        // Here a blank is the space bar, unlike mode 1, where it moves the cursor right.
        words.push_back(byte == ' ' ? KEY_SPACE_BAR : character_key(byte));
      }
      i = close + 1;
      continue;
    }
    return;
  }
}

}  // namespace toolbox
