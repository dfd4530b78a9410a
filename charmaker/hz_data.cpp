#include "charmaker/hz_data.h"

namespace charmaker {

// Placeholder until the reader lands: every file counts as missing.
std::unique_ptr<HzData> HzData::open(pc::Dos&, std::string_view path, std::string& error) {
  error = std::string(path) + " not exist";
  return nullptr;
}

}  // namespace charmaker
