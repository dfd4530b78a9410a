#include "pc/xmem/xmem.h"

#include <cctype>
#include <charconv>

namespace pc {

// "16M" gives 16384, and "640" and "640K" both give 640. `kb` is written only on success, so a
// caller's default survives a bad text.
bool parse_size_kb(const std::string& text, uint32_t& kb) {
  if (text.empty()) return false;
  uint32_t multiplier = 1;
  std::string digits = text;
  // toupper is undefined for negative values, which a plain char above 7Fh may be, hence the cast
  // to unsigned char first.
  char unit = static_cast<char>(std::toupper(static_cast<unsigned char>(digits.back())));
  if (unit == 'K' || unit == 'M') {
    multiplier = unit == 'M' ? 1024 : 1;
    digits.pop_back();
  }
  uint64_t value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Parsing must consume the whole text: "16MB" ends in no known unit, stops at the M and is
  // refused. A lone "K" leaves no digits and is refused too.
  if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty()) return false;
  value *= multiplier;
  if (value > 0xFFFFFFFFu) return false;
  kb = static_cast<uint32_t>(value);
  return true;
}

}  // namespace pc
