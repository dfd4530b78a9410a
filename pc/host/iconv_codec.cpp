/*
 * Converts text between UTF-8 and GB2312 through two iconv descriptors, one per direction, each
 * opened on first use and then kept. The public functions pick the converter by direction and
 * append to the caller's string. Each converter holds its own mutex for a whole call, so calls in
 * opposite directions do not wait for each other. A first use throws when iconv does not offer the
 * pair.
 */
#include "pc/host/iconv_codec.h"

#include <iconv.h>

#include <cerrno>
#include <mutex>
#include <stdexcept>

namespace pc {
namespace {

// iconv descriptors are not thread-safe; the suite is single-threaded per
// machine but tests may run machines on several threads.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open failed");
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool convert(std::string_view in, std::string& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Null buffers put the descriptor back in its initial state, so nothing carries over from an
    // earlier call.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char buffer[16];
    char* src = const_cast<char*>(in.data());
    size_t src_left = in.size();
    char* dst = buffer;
    size_t dst_left = sizeof buffer;
    size_t r = iconv(cd_, &src, &src_left, &dst, &dst_left);
    // `out` is touched only after this check, so a failed character leaves it unchanged.
    if (r == static_cast<size_t>(-1) || src_left != 0) return false;
    out.append(buffer, static_cast<size_t>(dst - buffer));
    return true;
  }

  size_t convert_run(std::string_view in, std::string& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    size_t src_left = in.size();
    while (src_left > 0) {
      char buffer[RUN_BUFFER_SIZE];
      char* dst = buffer;
      size_t dst_left = sizeof buffer;
      size_t r = iconv(cd_, &src, &src_left, &dst, &dst_left);
      out.append(buffer, static_cast<size_t>(dst - buffer));
      // E2BIG only means the buffer is full: `src` has moved on and the next round continues
      // there. Another error leaves the failing sequence in `src_left`: 10 bytes with a bad one at
      // offset 6 return 6.
      if (r == static_cast<size_t>(-1) && errno != E2BIG) break;
    }
    return in.size() - src_left;
  }

 private:
  static constexpr size_t RUN_BUFFER_SIZE = 16 * 1024;
  iconv_t cd_;
  std::mutex mutex_;
};

Converter& to_gb() {
  static Converter c("GB2312", "UTF-8");
  return c;
}
Converter& from_gb() {
  static Converter c("UTF-8", "GB2312");
  return c;
}

}  // namespace

bool convert_character(CodecDirection direction, std::string_view in, std::string& out) {
  return direction == CodecDirection::utf8_to_gb2312 ? to_gb().convert(in, out)
                                                     : from_gb().convert(in, out);
}

size_t convert_run(CodecDirection direction, std::string_view in, std::string& out) {
  return direction == CodecDirection::utf8_to_gb2312 ? to_gb().convert_run(in, out)
                                                     : from_gb().convert_run(in, out);
}

}  // namespace pc
