// Console input from a UTF-8 host (a terminal, a pipe, a file) to the GB2312
// bytes DOS programs read, a character at a time as it becomes whole.
#pragma once

#include <string>
#include <string_view>

namespace pc {

// Feeds host bytes in any pieces and hands back GB2312: a UTF-8 character
// split between two reads waits for its rest, so it is never cut. Input that
// is no UTF-8 (a GB2312 file given to a UTF-8 console) is passed on as it
// is, and from the first such sequence on the whole stream is, so that its
// double bytes are never taken for UTF-8 by chance.
class Utf8ToGb2312Input {
 public:
  std::string feed(std::string_view bytes);
  // The end of the input: an unfinished character goes on as its bytes.
  std::string finish();

 private:
  std::string pending_;
  bool raw_ = false;
};

}  // namespace pc
