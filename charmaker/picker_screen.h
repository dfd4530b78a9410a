// Small drawing helpers shared by the two pickers: text at a position of
// the current box with an attribute of its own, and the codes they show.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/console.h"

namespace charmaker::picker_screen {

inline constexpr uint8_t HIGHLIGHT_ATTR = 0x4E;  // yellow on red

inline uint8_t attribute(int fg, int bg) {
  return static_cast<uint8_t>((fg & 0x0F) | ((bg << 4) & 0xF0));
}

inline uint8_t interior_attr(const qivo::Console& con) {
  return attribute(con.box_colors.interior_fg, con.box_colors.interior_bg);
}

inline uint8_t frame_attr(const qivo::Console& con) {
  return attribute(con.box_colors.frame_fg, con.box_colors.frame_bg);
}

// Writes `text` at box position (x, y) in `attr`.
inline void write_at(qivo::Console& con, int x, int y, std::string_view text, uint8_t attr) {
  con.box_goto(x, y);
  con.text_attr = attr;
  con.put_text(text.data(), static_cast<int>(text.size()));
}

// Writes `text` at the cursor in `attr`.
inline void write(qivo::Console& con, std::string_view text, uint8_t attr) {
  con.text_attr = attr;
  con.put_text(text.data(), static_cast<int>(text.size()));
}

// A whole box line, frame columns included, as blanks in `attr`.
inline void blank_line(qivo::Console& con, int y, uint8_t attr) {
  con.box_goto(0, y);
  con.text_attr = attr;
  con.put_chars(' ', con.box().w() + 2);
}

// Two decimal digits of 0..99.
inline std::string two_digits(int value) {
  return {static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

// The two bytes of a code word.
inline std::string code_bytes(uint16_t code) {
  return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

// The code word of two bytes.
inline uint16_t code_word(std::string_view bytes) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[0]) << 8 |
                               static_cast<uint8_t>(bytes[1]));
}

}  // namespace charmaker::picker_screen
