#include "charmaker/hz_data.h"

namespace charmaker {

// Placeholders until the reader lands: every file counts as missing.
int char_index(std::string_view) {
  return -1;
}

std::string index_to_code(int) {
  return "  ";
}

std::unique_ptr<HzData> HzData::open(pc::Dos&, std::string_view path, std::string& error) {
  error = std::string(path) + " not exist";
  return nullptr;
}

}  // namespace charmaker
