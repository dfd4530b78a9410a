// The character picker of the character maker: a character found by its
// pinyin, by its shape or by its GB2312 row and position.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pc {
class Stream;
}  // namespace pc

namespace qivo {
class Console;
}  // namespace qivo

namespace charmaker {

class HzData;

// One picker for the program's run: it keeps the character remembered by
// the '+' key from one opening to the next.
class CharPicker {
 public:
  CharPicker(qivo::Console& console, HzData& data);

  // Opens the picker on `text` (its first character counts, or a pinyin);
  // with start_with_made_codes the made codes of `made_file` are offered
  // first. The picked code (first byte * 256 + second) or 0. The editor's
  // main box is the current box again afterwards.
  uint16_t pick(std::string_view text, pc::Stream& made_file, bool start_with_made_codes);

 private:
  qivo::Console& console_;
  HzData& data_;
  std::string remembered_;
};

// A code picked by GB2312 row and position, starting from `code`; 0 for
// none.
uint16_t row_cell_picker(qivo::Console& console, uint16_t code);

}  // namespace charmaker
