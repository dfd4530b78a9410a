// Conversions between the GB2312 bytes the programs see and the UTF-8 of the
// host. GB2312 here is EUC-CN as iconv knows it: ASCII below 0x80, double
// bytes of 0xA1..0xFE.
#pragma once

#include <string>
#include <string_view>

namespace pc {

// UTF-8 to GB2312. Characters without a GB2312 form become '?'.
std::string gb(std::string_view utf8);

// GB2312 to UTF-8. Bytes that are no GB2312 character are kept when below
// 0x80 and shown as U+FFFD otherwise; a lead byte at the end is dropped.
std::string utf8(std::string_view gb2312);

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
