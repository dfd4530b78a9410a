// The 16-bit key words the suite's programs compare against: scan code in the
// high byte, character code in the low byte, as the BIOS keyboard service
// delivers them.
#pragma once

#include <cstdint>

namespace qivo {

inline constexpr uint16_t KEY_ESC = 0x011B;
inline constexpr uint16_t KEY_ENTER = 0x1C0D;
inline constexpr uint16_t KEY_PAD_ENTER = 0xE00D;  // Enter on the keypad
inline constexpr uint16_t KEY_TAB = 0x0F09;
inline constexpr uint16_t KEY_BACKSPACE = 0x0E08;
inline constexpr uint16_t KEY_F1 = 0x3B00;
inline constexpr uint16_t KEY_F9 = 0x4300;
inline constexpr uint16_t KEY_F10 = 0x4400;
inline constexpr uint16_t KEY_UP = 0x4800;
inline constexpr uint16_t KEY_DOWN = 0x5000;
inline constexpr uint16_t KEY_LEFT = 0x4B00;
inline constexpr uint16_t KEY_RIGHT = 0x4D00;
inline constexpr uint16_t KEY_HOME = 0x4700;
inline constexpr uint16_t KEY_END = 0x4F00;
inline constexpr uint16_t KEY_PGUP = 0x4900;
inline constexpr uint16_t KEY_PGDN = 0x5100;
inline constexpr uint16_t KEY_INS = 0x5200;
inline constexpr uint16_t KEY_DEL = 0x5300;
inline constexpr uint16_t KEY_CTRL_PGUP = 0x8400;
inline constexpr uint16_t KEY_CTRL_PGDN = 0x7600;
inline constexpr uint16_t KEY_CTRL_HOME = 0x7700;
inline constexpr uint16_t KEY_CTRL_END = 0x7500;
inline constexpr uint16_t KEY_CTRL_LEFT = 0x7300;
inline constexpr uint16_t KEY_CTRL_RIGHT = 0x7400;
inline constexpr uint16_t KEY_CTRL_UP = 0x8D00;
inline constexpr uint16_t KEY_CTRL_DOWN = 0x9100;
inline constexpr uint16_t KEY_CTRL_INS = 0x9200;
inline constexpr uint16_t KEY_CTRL_Q = 0x1011;
inline constexpr uint16_t KEY_CTRL_W = 0x1117;
inline constexpr uint16_t KEY_CTRL_H = 0x2308;

// What Ctrl-Break leaves in the key buffer is an all-zero word; the readers
// hand it on as the Ctrl+C word so that zero can keep meaning "no key".
inline constexpr uint16_t KEY_BREAK = 0x2E03;
// wait_key's answer when no key came in time.
inline constexpr uint16_t KEY_TIMEOUT = 0x180D;

}  // namespace qivo
