#include "pc/display/terminal.h"

#include <cstdlib>
#include <cstring>

#include "pc/bios/keyboard.h"
#include "pc/machine/charset.h"

namespace pc {
namespace {

// Right arm of each GB2312 row-9 character (U+2500..U+254B in order):
// 0 none, 1 light, 2 heavy. The arm completes a one-column glyph to the two
// columns of its cell pair so that table lines stay joined.
constexpr uint8_t RIGHT_ARM[76] = {1, 2, 0, 0, 1, 2, 0, 0, 1, 2, 0, 0, 1, 2, 1, 2, 0, 0, 0,
                                   0, 1, 2, 1, 2, 0, 0, 0, 0, 1, 2, 1, 1, 1, 2, 2, 2, 0, 0,
                                   0, 0, 0, 0, 0, 0, 1, 1, 2, 2, 1, 1, 2, 2, 1, 1, 2, 2, 1,
                                   1, 2, 2, 1, 1, 2, 2, 1, 1, 1, 1, 2, 1, 2, 2, 2, 1, 2, 2};

// DOS colour numbers to ANSI colour numbers.
constexpr int ANSI_COLOUR[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Expects exactly one character, since the length of the string selects the form, and does not
// check the continuation bytes. E2 94 80 gives 0x2000 | 0x500 | 0 = U+2500; an empty string gives
// 0.
uint32_t decode_utf8(std::string_view s) {
  auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(s[i])); };
  if (s.empty()) return 0;
  if (b(0) < 0x80) return b(0);
  if (s.size() == 2) return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
  if (s.size() == 3) return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
  if (s.size() == 4)
    return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
  return 0;
}

// Code points that terminals always draw two columns wide.
bool is_wide(uint32_t cp) {
  return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0x303E) ||
         (cp >= 0x3041 && cp <= 0x33FF) || (cp >= 0x3400 && cp <= 0x4DBF) ||
         (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xA000 && cp <= 0xA4CF) ||
         (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
         (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
         (cp >= 0xFFE0 && cp <= 0xFFE6);
}

// The values are the bits of the terminal's modifier parameter less one: ";2" leaves 1 for Shift,
// ";5" leaves 4 for Ctrl.
enum Modifier { MODIFIER_NONE = 0, MODIFIER_SHIFT = 1, MODIFIER_ALT = 2, MODIFIER_CTRL = 4 };

// The key word of a named key with the modifiers the terminal reported,
// through the names of the key script; a chord the PC has no word for is the
// plain key.
uint16_t named(std::string_view name, int modifiers) {
  // Only one prefix is tried, Ctrl before Alt before Shift, so Ctrl+Shift+Left is looked up as
  // "ctrl+left".
  std::string base(name);
  std::string prefix = (modifiers & MODIFIER_CTRL)    ? "ctrl+"
                       : (modifiers & MODIFIER_ALT)   ? "alt+"
                       : (modifiers & MODIFIER_SHIFT) ? "shift+"
                                                      : "";
  if (!prefix.empty()) {
    if (auto word = key_word_of_name(prefix + base)) return *word;
  }
  return key_word_of_name(base).value_or(0);
}

uint16_t function_key(int n, int modifiers) {
  return named("f" + std::to_string(n), modifiers);
}

// The numbers skip 16 and 22, so the offset grows by one after each gap: 15 is F5, 17 is F6, 21 is
// F10 and 23 is F11. A result of 0 means no key.
uint16_t tilde_key(int number, int modifiers) {
  switch (number) {
    case 1:
    case 7:
      return named("home", modifiers);
    case 2:
      return named("ins", modifiers);
    case 3:
      return named("del", modifiers);
    case 4:
    case 8:
      return named("end", modifiers);
    case 5:
      return named("pgup", modifiers);
    case 6:
      return named("pgdn", modifiers);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return function_key(number - 10, modifiers);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return function_key(number - 11, modifiers);
    case 23:
    case 24:
      return function_key(number - 12, modifiers);
    default:
      return 0;
  }
}

// The bytes 'P' to 'S' follow one another, so the distance from 'P' plus one gives F1 to F4.
uint16_t letter_key(char final, int modifiers) {
  switch (final) {
    case 'A':
      return named("up", modifiers);
    case 'B':
      return named("down", modifiers);
    case 'C':
      return named("right", modifiers);
    case 'D':
      return named("left", modifiers);
    case 'H':
      return named("home", modifiers);
    case 'F':
      return named("end", modifiers);
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return function_key(final - 'P' + 1, modifiers);
    case 'M':
      return named("padenter", MODIFIER_NONE);  // keypad Enter in application mode
    default:
      return 0;
  }
}

}  // namespace

// Each byte must yield exactly one column, or the rest of the row would shift: a stray high byte
// becomes "?", other bytes without a glyph here a blank.
std::string text_of_single_byte(uint8_t byte) {
  if (byte >= 0x20 && byte < 0x7F) return std::string(1, static_cast<char>(byte));
  switch (byte) {
    case 0x10:
      return "\xE2\x96\xBA";  // ►
    case 0x11:
      return "\xE2\x97\x84";  // ◄
    case 0x18:
      return "\xE2\x86\x91";  // ↑
    case 0x19:
      return "\xE2\x86\x93";  // ↓
    case 0x1A:
      return "\xE2\x86\x92";  // →
    case 0x1B:
      return "\xE2\x86\x90";  // ←
    case 0x1E:
      return "\xE2\x96\xB2";  // ▲
    case 0x1F:
      return "\xE2\x96\xBC";  // ▼
    default:
      break;
  }
  return byte >= 0x80 ? "?" : " ";
}

std::string gb2312_text_of_single_byte(uint8_t byte) {
  switch (byte) {
    case 0x10:
    case 0x1A:
      return ">";
    case 0x11:
    case 0x1B:
      return "<";
    case 0x18:
    case 0x1E:
      return "^";
    case 0x19:
    case 0x1F:
      return "v";
    default:
      return text_of_single_byte(byte);
  }
}

std::string utf8_of_code_point(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

// What completes a one-column glyph to two columns: its right arm (so table
// lines stay joined) or a blank.
std::string_view completion_of(uint32_t cp) {
  if (cp >= 0x2500 && cp <= 0x254B) {
    uint8_t arm = RIGHT_ARM[cp - 0x2500];
    if (arm == 1) return "\xE2\x94\x80";  // ─
    if (arm == 2) return "\xE2\x94\x81";  // ━
  }
  return " ";
}

std::string text_of_double_byte(uint8_t lead, uint8_t trail, AmbiguousWidth ambiguous) {
  char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
  std::string text = utf8(std::string_view(pair, 2));
  uint32_t cp = decode_utf8(text);
  if (cp == 0 || cp == 0xFFFD) return "  ";
  if (is_wide(cp) || ambiguous == AmbiguousWidth::wide) return text;
  return text + std::string(completion_of(cp));
}

std::string pad_to_double_width(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  for (size_t at = 0; at < text.size();) {
    const auto lead = static_cast<uint8_t>(text[at]);
    const size_t n = lead < 0x80 ? 1 : std::max(utf8_sequence_length(lead), 1);
    const std::string_view character = text.substr(at, n);
    out += character;
    at += n;
    if (lead < 0x80 || character.size() < 2) continue;
    const uint32_t cp = decode_utf8(character);
    if (!is_wide(cp)) out += completion_of(cp);
  }
  return out;
}

std::vector<TerminalRenderer::Unit> TerminalRenderer::units_of_row(const TextFrame& frame,
                                                                   int y) const {
  std::vector<Unit> units;
  const int row = y * TEXT_COLUMNS;
  for (int x = 0; x < TEXT_COLUMNS;) {
    uint8_t c = static_cast<uint8_t>(frame.cells[row + x]);
    uint8_t next = x + 1 < TEXT_COLUMNS ? static_cast<uint8_t>(frame.cells[row + x + 1]) : 0;
    const bool text_pair =
        x + 1 < TEXT_COLUMNS && frame.symbols[row + x] == 0 && frame.symbols[row + x + 1] == 0;
    if (text_pair && c >= 0xA1 && c <= 0xFE && next >= 0xA1 && next <= 0xFE) {
      units.push_back(Unit{x, 2});
      x += 2;
    } else {
      units.push_back(Unit{x, 1});
      x += 1;
    }
  }
  return units;
}

// Frame positions count from 0 and the terminal's from 1. The unknown position -1 matches no cell
// and so forces the sequence out.
void TerminalRenderer::move_to(std::string& out, int x, int y) {
  if (x == term_x_ && y == term_y_) return;
  out += "\x1B[" + std::to_string(y + 1) + ";" + std::to_string(x + 1) + "H";
  term_x_ = x;
  term_y_ = y;
}

// Attribute 1Eh has foreground 14 and background 1, giving codes 90 + 3 and 40 + 4, hence
// "0;93;44". The top bit selects a bright background, not blinking.
void TerminalRenderer::set_attribute(std::string& out, uint8_t attribute) {
  if (attribute == term_attr_) return;
  int fg = attribute & 0x0F;
  int bg = (attribute >> 4) & 0x0F;
  int fg_code = (fg < 8 ? 30 : 90) + ANSI_COLOUR[fg & 7];
  int bg_code = (bg < 8 ? 40 : 100) + ANSI_COLOUR[bg & 7];
  out += "\x1B[0;" + std::to_string(fg_code) + ";" + std::to_string(bg_code) + "m";
  term_attr_ = attribute;
}

void TerminalRenderer::emit_unit(std::string& out, const TextFrame& frame, int x, int y,
                                 int width) {
  uint16_t cell = frame.cells[y * TEXT_COLUMNS + x];
  move_to(out, x, y);
  set_attribute(out, static_cast<uint8_t>(cell >> 8));
  const bool gb2312 = charset_ == TerminalCharset::gb2312;
  if (char32_t symbol = frame.symbols[y * TEXT_COLUMNS + x]) {
    out += utf8_of_code_point(symbol);
  } else if (width == 2) {
    uint8_t trail = static_cast<uint8_t>(frame.cells[y * TEXT_COLUMNS + x + 1]);
    if (gb2312) {
      out += static_cast<char>(cell);
      out += static_cast<char>(trail);
    } else {
      out += text_of_double_byte(static_cast<uint8_t>(cell), trail, ambiguous_);
    }
  } else {
    const auto byte = static_cast<uint8_t>(cell);
    out += gb2312 ? gb2312_text_of_single_byte(byte) : text_of_single_byte(byte);
  }
  // Writing the last column leaves terminals in a pending wrap; never trust
  // the position there.
  term_x_ = x + width >= TEXT_COLUMNS ? -1 : x + width;
  if (term_x_ < 0) term_y_ = -1;
}

std::string TerminalRenderer::render(const TextFrame& frame) {
  std::string out;
  if (have_last_ && last_.rows != frame.rows) have_last_ = false;
  if (!have_last_) {
    out += "\x1B[0m\x1B[2J";
    term_x_ = term_y_ = term_attr_ = -1;
  }
  if (term_cursor_visible_) out += "\x1B[?25l";
  for (int y = 0; y < frame.rows; ++y) {
    std::vector<Unit> now = units_of_row(frame, y);
    std::vector<Unit> before;
    if (have_last_) before = units_of_row(last_, y);
    size_t j = 0;
    for (const Unit& u : now) {
      bool changed = !have_last_;
      if (!changed) {
        while (j < before.size() && before[j].x < u.x) ++j;
        bool same_shape = j < before.size() && before[j].x == u.x && before[j].width == u.width;
        for (int k = 0; k < u.width && !changed; ++k) {
          const int at = y * TEXT_COLUMNS + u.x + k;
          changed = frame.cells[at] != last_.cells[at] || frame.symbols[at] != last_.symbols[at];
        }
        changed = changed || !same_shape;
      }
      if (changed) emit_unit(out, frame, u.x, y, u.width);
    }
  }
  out +=
      "\x1B[" + std::to_string(frame.cursor_y + 1) + ";" + std::to_string(frame.cursor_x + 1) + "H";
  term_x_ = frame.cursor_x;
  term_y_ = frame.cursor_y;
  term_cursor_visible_ = frame.cursor_visible;
  if (frame.cursor_visible) out += "\x1B[?25h";
  last_ = frame;
  have_last_ = true;
  return out;
}

size_t KeyDecoder::decode(std::vector<uint16_t>& keys, bool final) {
  const std::string& b = buffer_;
  unsigned char c = static_cast<unsigned char>(b[0]);
  if (c == 0x1B) {
    if (b.size() == 1) {
      if (!final) return 0;
      keys.push_back(0x011B);
      return 1;
    }
    char kind = b[1];
    if (kind == '[' || kind == 'O') {
      // CSI or SS3: parameters, then a final byte 0x40..0x7E.
      size_t i = 2;
      while (i < b.size() && static_cast<unsigned char>(b[i]) >= 0x20 &&
             static_cast<unsigned char>(b[i]) < 0x40)
        ++i;
      if (i >= b.size()) {
        if (!final) return 0;
        keys.push_back(0x011B);
        return 1;
      }
      char end = b[i];
      std::string params = b.substr(2, i - 2);
      int first = 0, modifiers = MODIFIER_NONE;
      size_t semi = params.find(';');
      first = std::atoi(params.substr(0, semi).c_str());
      if (semi != std::string::npos)
        modifiers = std::max(0, std::atoi(params.substr(semi + 1).c_str()) - 1);
      uint16_t word = end == '~' ? tilde_key(first, modifiers) : letter_key(end, modifiers);
      if (word) keys.push_back(word);
      return i + 1;
    }
    // Esc followed by a letter is Alt+letter; anything else is a lone Esc.
    unsigned char next = static_cast<unsigned char>(kind);
    if (std::isalpha(next)) {
      uint8_t lower = static_cast<uint8_t>(std::tolower(next));
      keys.push_back(static_cast<uint16_t>(key_word_of_ascii(lower) & 0xFF00));
      return 2;
    }
    keys.push_back(0x011B);
    return 1;
  }
  if (c >= 0x80 && charset_ == TerminalCharset::gb2312) {
    keys.push_back(c);  // a GB2312 terminal types the bytes themselves
    return 1;
  }
  if (c >= 0x80) {
    size_t n = static_cast<size_t>(utf8_sequence_length(static_cast<uint8_t>(c)));
    if (b.size() < n) return final ? b.size() : 0;
    std::string g = gb(std::string_view(b).substr(0, n));
    if (g.size() == 2) {
      keys.push_back(static_cast<uint8_t>(g[0]));
      keys.push_back(static_cast<uint8_t>(g[1]));
    }
    return n;
  }
  if (uint16_t word = key_word_of_ascii(c)) keys.push_back(word);
  return 1;
}

void KeyDecoder::feed(std::string_view bytes, std::vector<uint16_t>& keys) {
  buffer_.append(bytes);
  while (!buffer_.empty()) {
    size_t used = decode(keys, false);
    // The unfinished bytes stay in the buffer, where pending reports them, until more input or
    // flush.
    if (used == 0) break;
    buffer_.erase(0, used);
  }
}

void KeyDecoder::flush(std::vector<uint16_t>& keys) {
  while (!buffer_.empty()) {
    size_t used = decode(keys, true);
    // At least one byte goes in each round, so the loop ends.
    buffer_.erase(0, std::max<size_t>(used, 1));
  }
}

}  // namespace pc
