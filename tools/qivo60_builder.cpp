// Writes the QIVO60.DAT the suite ships: records of 80 bytes, the display
// settings of record 2 for a colour VGA with a soft Chinese system, and at
// byte 3040 the key names the toolbox's demonstration files use, our own
// English names of the PC keys (index 1-152: extended keys of scan code
// index + 13; 153-178: Ctrl+A to Ctrl+Z; 179-197: the special keys; loading
// makes "Wait" the 198th).
//
//   qivo60_builder OUTPUT
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "formats/qivo60.h"

namespace {

// Names of the extended keys by scan code, from 14 (index 1) to 165
// (index 152); codes no key produces are named by their number.
struct ScanName {
  int scan;
  const char* name;
};
constexpr ScanName SCAN_NAMES[] = {
    {0x0E, "Alt+Backspace"},
    {0x0F, "Shift+Tab"},
    {0x10, "Alt+Q"},
    {0x11, "Alt+W"},
    {0x12, "Alt+E"},
    {0x13, "Alt+R"},
    {0x14, "Alt+T"},
    {0x15, "Alt+Y"},
    {0x16, "Alt+U"},
    {0x17, "Alt+I"},
    {0x18, "Alt+O"},
    {0x19, "Alt+P"},
    {0x1A, "Alt+["},
    {0x1B, "Alt+]"},
    {0x1C, "Alt+Enter"},
    {0x1E, "Alt+A"},
    {0x1F, "Alt+S"},
    {0x20, "Alt+D"},
    {0x21, "Alt+F"},
    {0x22, "Alt+G"},
    {0x23, "Alt+H"},
    {0x24, "Alt+J"},
    {0x25, "Alt+K"},
    {0x26, "Alt+L"},
    {0x27, "Alt+;"},
    {0x28, "Alt+'"},
    {0x29, "Alt+`"},
    {0x2B, "Alt+\\"},
    {0x2C, "Alt+Z"},
    {0x2D, "Alt+X"},
    {0x2E, "Alt+C"},
    {0x2F, "Alt+V"},
    {0x30, "Alt+B"},
    {0x31, "Alt+N"},
    {0x32, "Alt+M"},
    {0x33, "Alt+,"},
    {0x34, "Alt+."},
    {0x35, "Alt+/"},
    {0x37, "Alt+Pad*"},
    {0x3B, "F1"},
    {0x3C, "F2"},
    {0x3D, "F3"},
    {0x3E, "F4"},
    {0x3F, "F5"},
    {0x40, "F6"},
    {0x41, "F7"},
    {0x42, "F8"},
    {0x43, "F9"},
    {0x44, "F10"},
    {0x47, "Home"},
    {0x48, "Up"},
    {0x49, "PgUp"},
    {0x4A, "Alt+Pad-"},
    {0x4B, "Left"},
    {0x4C, "Pad5"},
    {0x4D, "Right"},
    {0x4E, "Alt+Pad+"},
    {0x4F, "End"},
    {0x50, "Down"},
    {0x51, "PgDn"},
    {0x52, "Ins"},
    {0x53, "Del"},
    {0x54, "Shift+F1"},
    {0x55, "Shift+F2"},
    {0x56, "Shift+F3"},
    {0x57, "Shift+F4"},
    {0x58, "Shift+F5"},
    {0x59, "Shift+F6"},
    {0x5A, "Shift+F7"},
    {0x5B, "Shift+F8"},
    {0x5C, "Shift+F9"},
    {0x5D, "Shift+F10"},
    {0x5E, "Ctrl+F1"},
    {0x5F, "Ctrl+F2"},
    {0x60, "Ctrl+F3"},
    {0x61, "Ctrl+F4"},
    {0x62, "Ctrl+F5"},
    {0x63, "Ctrl+F6"},
    {0x64, "Ctrl+F7"},
    {0x65, "Ctrl+F8"},
    {0x66, "Ctrl+F9"},
    {0x67, "Ctrl+F10"},
    {0x68, "Alt+F1"},
    {0x69, "Alt+F2"},
    {0x6A, "Alt+F3"},
    {0x6B, "Alt+F4"},
    {0x6C, "Alt+F5"},
    {0x6D, "Alt+F6"},
    {0x6E, "Alt+F7"},
    {0x6F, "Alt+F8"},
    {0x70, "Alt+F9"},
    {0x71, "Alt+F10"},
    {0x72, "Ctrl+PrtSc"},
    {0x73, "Ctrl+Left"},
    {0x74, "Ctrl+Right"},
    {0x75, "Ctrl+End"},
    {0x76, "Ctrl+PgDn"},
    {0x77, "Ctrl+Home"},
    {0x78, "Alt+1"},
    {0x79, "Alt+2"},
    {0x7A, "Alt+3"},
    {0x7B, "Alt+4"},
    {0x7C, "Alt+5"},
    {0x7D, "Alt+6"},
    {0x7E, "Alt+7"},
    {0x7F, "Alt+8"},
    {0x80, "Alt+9"},
    {0x81, "Alt+0"},
    {0x82, "Alt+-"},
    {0x83, "Alt+="},
    {0x84, "Ctrl+PgUp"},
    {0x85, "F11"},
    {0x86, "F12"},
    {0x87, "Shift+F11"},
    {0x88, "Shift+F12"},
    {0x89, "Ctrl+F11"},
    {0x8A, "Ctrl+F12"},
    {0x8B, "Alt+F11"},
    {0x8C, "Alt+F12"},
    {0x8D, "Ctrl+Up"},
    {0x8E, "Ctrl+Pad-"},
    {0x8F, "Ctrl+Pad5"},
    {0x90, "Ctrl+Pad+"},
    {0x91, "Ctrl+Down"},
    {0x92, "Ctrl+Ins"},
    {0x93, "Ctrl+Del"},
    {0x94, "Ctrl+Tab"},
    {0x95, "Ctrl+Pad/"},
    {0x96, "Ctrl+Pad*"},
    {0x97, "Alt+Home"},
    {0x98, "Alt+Up"},
    {0x99, "Alt+PgUp"},
    {0x9B, "Alt+Left"},
    {0x9D, "Alt+Right"},
    {0x9F, "Alt+End"},
    {0xA0, "Alt+Down"},
    {0xA1, "Alt+PgDn"},
    {0xA2, "Alt+Ins"},
    {0xA3, "Alt+Del"},
    {0xA4, "Alt+Pad/"},
    {0xA5, "Alt+Tab"},
};
constexpr int FIRST_SCAN = 14;
constexpr int LAST_SCAN = 165;

// Index 179 on: the keys of the toolbox's special-key list, in its order.
constexpr const char* SPECIAL_NAMES[] = {
    "Backspace", "Tab",    "Ctrl+Enter", "Ctrl+PadEnter", "Enter",   "PadEnter", "Ctrl+[",
    "Ctrl+\\",   "Ctrl+]", "Ctrl+-",     "Esc",           "Ctrl+2",  "Ctrl+6",   "Ctrl+Backspace",
    "Alt+BS",    "Esc2",   "KeyF7",      "Null",          "Key302E",
};

std::vector<std::string> key_names() {
  std::vector<std::string> names;
  for (int scan = FIRST_SCAN; scan <= LAST_SCAN; ++scan) {
    std::string name;
    for (const ScanName& s : SCAN_NAMES) {
      if (s.scan == scan) name = s.name;
    }
    if (name.empty()) {
      char number[16];
      std::snprintf(number, sizeof number, "Scan%02X", scan);
      name = number;
    }
    names.push_back(name);
  }
  for (char letter = 'A'; letter <= 'Z'; ++letter) names.push_back(std::string("Ctrl+") + letter);
  for (const char* name : SPECIAL_NAMES) names.push_back(name);
  return names;
}

// Record 2: 25 text rows, a soft Chinese system writing to the screen, colour,
// a colour VGA, no character card.
void put_display_settings(std::vector<uint8_t>& file) {
  const auto at = [&](int offset) -> uint8_t& {
    return file[static_cast<size_t>(
        formats::qivo60_position(formats::DISPLAY_SETTINGS_RECORD, offset))];
  };
  at(formats::SETTING_TEXT_ROWS) = 24;
  at(formats::SETTING_SYSTEM_TYPE) = 5;
  at(formats::SETTING_COLOUR) = 2;
  at(formats::SETTING_ADAPTER) = 1;
  at(formats::SETTING_CHARACTER_CARD) = 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: qivo60_builder OUTPUT\n";
    return 2;
  }
  const std::vector<uint8_t> list = formats::encode_key_names(key_names());
  const size_t used = static_cast<size_t>(formats::KEY_NAMES_OFFSET) + list.size();
  const size_t records = (used + formats::QIVO60_RECORD_SIZE - 1) / formats::QIVO60_RECORD_SIZE;
  std::vector<uint8_t> file(records * formats::QIVO60_RECORD_SIZE, 0);
  put_display_settings(file);
  std::copy(list.begin(), list.end(), file.begin() + formats::KEY_NAMES_OFFSET);

  std::ofstream out(argv[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  out.close();
  if (!out) {
    std::cerr << "qivo60_builder: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
