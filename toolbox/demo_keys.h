// Demonstration files: recordings of 16-bit BIOS key words (low byte the
// character, high byte the scan code) that the editor plays back, and their
// editable text form: "<Name>n" lines for named keys, quoted runs for typed
// characters. The key names come from QIVO60.DAT.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace toolbox {

inline constexpr int KEY_INDEX_MAX = 198;
inline constexpr int SPECIAL_KEYS_FIRST = 179;
inline constexpr uint16_t SPECIAL_KEYS[20] = {
    0x0E08, 0x0F09, 0x1C0A, 0xE00A, 0x1C0D, 0xE00D, 0x1A1B, 0x2B1C, 0x1B1D, 0x0C1F,
    0x011B, 0x0300, 0x071E, 0x0E7F, 0x0E01, 0x021B, 0xF700, 0x0000, 0x302E, 0x312F,
};
inline constexpr uint16_t KEY_ENTER = 0x1C0D;
inline constexpr uint16_t KEY_CURSOR_RIGHT = 0x4D00;
inline constexpr uint16_t KEY_SPACE_BAR = 0x3920;
// The end of a recording made from a text.
inline constexpr uint16_t DEMO_END[2] = {0x0011, 0x1559};

// The index (1-198) of a named key, 0 for a character key.
int key_index(uint16_t word);
// The key word of an index; false for an index without a key.
bool index_to_key(int index, uint16_t& word);
// The key word that types a byte on a US keyboard: a printable ASCII
// character with its key's scan code, any other byte as it is.
uint16_t character_key(uint8_t byte);

using KeyNames = std::vector<std::string>;  // name of index k at k - 1

// Mode 1: the keys that type the line and Enter; a blank is the cursor-right
// key.
void text_line_to_demo(std::string_view line, std::vector<uint16_t>& words);

// Mode 2: the text form of a recording, lines ending in CR LF.
class DemoToText {
 public:
  explicit DemoToText(const KeyNames& names) : names_(names) {}
  void add(uint16_t word);
  // Ends what is pending; the text so far is taken with take_text().
  void finish();
  std::string take_text();

 private:
  void end_named();
  void end_run();
  const KeyNames& names_;
  std::string text_;
  int named_ = 0;  // the index of the pending named key
  long repeats_ = 0;
  bool in_run_ = false;
};

// Mode 3: the keys of one line of the text form.
void text_format_line_to_demo(std::string_view line, const KeyNames& names,
                              std::vector<uint16_t>& words);

}  // namespace toolbox
