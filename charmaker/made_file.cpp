#include "charmaker/made_file.h"

namespace charmaker {

// Placeholder until the made-character file lands.
std::string collect_made_codes(pc::Stream&) {
  return {};
}

}  // namespace charmaker
