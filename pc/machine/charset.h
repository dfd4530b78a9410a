// Conversions between the GB2312 bytes the programs see and the UTF-8 of the
// host. GB2312 here is EUC-CN as iconv knows it: ASCII below 0x80, double
// bytes of 0xA1..0xFE.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

// Bytes of the text unit a byte starts: a byte of 0x80 or more and the one
// after it are one character or code, anything below 0x80 stands alone.
constexpr int gb_unit_length(uint8_t lead) {
  return lead >= 0x80 ? 2 : 1;
}

// Bytes of the UTF-8 sequence a lead byte starts; 1 for a byte that starts
// none (a continuation byte, or one UTF-8 never uses).
constexpr int utf8_sequence_length(uint8_t lead) {
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

// UTF-8 to GB2312. Characters without a GB2312 form become '?'.
std::string gb(std::string_view utf8);

// GB2312 to UTF-8. Bytes that are no GB2312 character are kept when below
// 0x80 and shown as U+FFFD otherwise; a lead byte at the end is dropped.
std::string utf8(std::string_view gb2312);

// True when the text is well-formed UTF-8 (GB2312 double bytes seldom are:
// their second byte lies above the UTF-8 continuation bytes for most
// characters).
bool is_valid_utf8(std::string_view text);

// True when the whole text converts to GB2312 and back without loss.
bool is_gb2312_convertible(std::string_view utf8);

// Streaming GB2312 to UTF-8 for console output: a lead byte at the end of one
// write waits for its trail byte in the next.
class Gb2312ToUtf8Stream {
 public:
  std::string feed(std::string_view bytes);
  std::string flush();

 private:
  std::string pending_;
};

}  // namespace pc
