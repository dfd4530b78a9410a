// The one-line field editor. GB2312 characters arrive as two typed keys, one
// per byte; the editor keeps the pairs together when it moves, deletes and
// cuts the text at the field's end.
#include <algorithm>
#include <cstring>

#include "common/console.h"
#include "common/textline.h"

namespace qivo {

namespace {

constexpr uint16_t EXIT_KEYS[] = {
    KEY_UP, KEY_PGUP,   KEY_DOWN, KEY_PGDN,      KEY_F10,       KEY_ENTER,    KEY_PAD_ENTER,
    KEY_F1, KEY_CTRL_Q, KEY_ESC,  KEY_CTRL_PGUP, KEY_CTRL_HOME, KEY_CTRL_END, KEY_CTRL_PGDN,
};

bool is_exit_key(uint16_t key) {
  return std::find(std::begin(EXIT_KEYS), std::end(EXIT_KEYS), key) != std::end(EXIT_KEYS);
}

// Keys whose character byte is printable (GB2312 bytes included) are typed;
// 0x1B too, as the words that carry it without being Esc are typed in the
// editor's world.
bool is_typed_key(uint16_t key) {
  const uint8_t ch = static_cast<uint8_t>(key & 0xFF);
  return !(ch < 0x20 || ch == 0x7F) || ch == 0x1B;
}

bool is_digit_field_char(uint8_t ch) {
  return (ch >= '0' && ch <= '9') || ch == '.' || ch == '-';
}

uint8_t byte_at(const char* buf, int i) {
  return static_cast<uint8_t>(buf[i]);
}

int text_length(const char* buf) {
  return static_cast<int>(std::strlen(buf));
}

// Ends the text at maxlen bytes, one less when that would leave the first
// byte of a double-byte character alone at the end.
void cut_to_field(char* buf, int maxlen) {
  buf[maxlen] = '\0';
  if (maxlen > 0 && text_length(buf) == maxlen && byte_at(buf, maxlen - 1) >= 0x80 &&
      is_char_start(buf, maxlen - 1)) {
    buf[maxlen - 1] = '\0';
  }
}

struct FieldShape {
  int width;
  bool digits_only;
  bool from_buffer;  // keys straight from the BIOS key buffer
  bool preloaded;    // the first key is already in last_key
};

FieldShape decode_shape(int shape) {
  FieldShape f{};
  f.preloaded = shape < 0;
  if (f.preloaded) shape = -shape;
  const bool flagged = (shape & (EDIT_DIGITS | EDIT_BUFFERED)) != 0;
  f.width = flagged ? (shape & 0xFF) : shape;
  f.digits_only = (shape & EDIT_DIGITS) != 0 && (shape & EDIT_BUFFERED) == 0;
  f.from_buffer = flagged;
  return f;
}

}  // namespace

int Console::edit_field(char* buf, int shape) {
  const FieldShape field = decode_shape(shape);
  const int maxlen = std::max(0, field.width - 1);
  const int x0 = cursor_x();
  const int y0 = cursor_y();
  const int visible = std::min(SCREEN_COLUMNS - x0, maxlen);
  int cur = 0;
  int len = 0;
  bool changed = false;
  bool redraw = true;
  bool key_waiting = field.preloaded;

  for (;;) {
    if (redraw) {
      cursor_to(x0, y0);
      put_field(buf, -visible);
      len = text_length(buf);
      redraw = false;
    }
    cursor_to(x0 + cur, y0);
    if (key_waiting) {
      key_waiting = false;
    } else {
      last_key = field.from_buffer ? read_key(0) : bios_key(0);
    }
    cursor_to(x0 + cur, y0);
    const uint16_t key = last_key;

    if (is_exit_key(key)) return changed ? 1 : (field.preloaded ? -1 : 0);

    if (is_typed_key(key)) {
      const uint8_t ch = static_cast<uint8_t>(key & 0xFF);
      if (field.digits_only && !is_digit_field_char(ch)) continue;
      if (cur > len) {
        std::fill(buf + len, buf + cur, ' ');
        buf[cur + 1] = '\0';
      } else {
        for (int i = maxlen - 1; i > cur; --i) buf[i] = buf[i - 1];
      }
      buf[cur] = static_cast<char>(ch);
      if (cur + 1 < maxlen) ++cur;
      cut_to_field(buf, maxlen);
      changed = redraw = true;
      continue;
    }

    // Past the end of the text the buffer holds no characters, only what an
    // earlier edit left there: the cursor moves one column at a time.
    const bool on_double = cur < len && byte_at(buf, cur) >= 0x80;
    switch (key) {
      case KEY_RIGHT:
        if (on_double && cur + 2 < maxlen) {
          cur += 2;
        } else if (!on_double && cur + 1 < maxlen) {
          cur += 1;
        }
        break;
      case KEY_HOME:
        cur = 0;
        break;
      case KEY_END:
        if (len < maxlen) {
          cur = len;
        } else if (maxlen > 0) {
          cur = maxlen - 1;
          if (!is_char_start(buf, cur)) --cur;
        }
        break;
      case KEY_F9:
        if (cur <= len) buf[cur] = '\0';
        changed = redraw = true;
        break;
      case KEY_LEFT:
      case KEY_BACKSPACE:
        if (cur > 0) {
          --cur;
          if (cur > 0 && cur < len && byte_at(buf, cur) >= 0x80) --cur;
        }
        if (key == KEY_LEFT) break;
        [[fallthrough]];
      case KEY_DEL:
        if (cur < len) {
          const int width = (byte_at(buf, cur) >= 0x80 && cur + 1 < len) ? 2 : 1;
          std::memmove(buf + cur, buf + cur + width, static_cast<size_t>(len - cur - width + 1));
          changed = redraw = true;
        }
        break;
      default:
        break;
    }
  }
}

}  // namespace qivo
