#include "charmaker/picker.h"

namespace charmaker {

// Placeholders until the picker lands: nothing is ever picked.
CharPicker::CharPicker(qivo::Console& console, HzData& data) : console_(console), data_(data) {}

uint16_t CharPicker::pick(std::string_view, pc::Stream&, bool) {
  return 0;
}

uint16_t row_cell_picker(qivo::Console&, uint16_t) {
  return 0;
}

}  // namespace charmaker
