#include "pc/host/hostio.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace pc {
namespace {

class ProcessHostIo : public HostIo {
 public:
  void write_out(std::string_view bytes) override { write_all(1, bytes); }
  void write_err(std::string_view bytes) override { write_all(2, bytes); }
  size_t read_in(char* buffer, size_t size) override {
    for (;;) {
      ssize_t n = ::read(0, buffer, size);
      if (n >= 0) return static_cast<size_t>(n);
      if (errno != EINTR) return 0;
    }
  }
  bool out_is_terminal() const override { return ::isatty(1) == 1; }
  bool in_is_terminal() const override { return ::isatty(0) == 1; }

 private:
  static void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t n = ::write(fd, bytes.data(), bytes.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return;  // a closed pipe: nothing more can be shown
      }
      bytes.remove_prefix(static_cast<size_t>(n));
    }
  }
};

}  // namespace

std::shared_ptr<HostIo> make_process_host_io() {
  return std::make_shared<ProcessHostIo>();
}

size_t MemoryHostIo::read_in(char* buffer, size_t size) {
  size_t n = std::min(size, input_.size() - position_);
  std::memcpy(buffer, input_.data() + position_, n);
  position_ += n;
  return n;
}

}  // namespace pc
