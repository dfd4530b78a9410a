#include "pc/host/hostio.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "pc/host/terminal_session.h"

namespace pc {
namespace {

// Output gathered before it goes to the host: enough for a pipe's worth, and
// a delay short enough that a progress line still looks live.
constexpr size_t OUT_BUFFER_LIMIT = 64 * 1024;
constexpr auto OUT_DELAY_LIMIT = std::chrono::milliseconds(10);
// Within a burst the clock is asked only every so many writes: a counter
// rewritten per record otherwise spends more time reading the clock than
// writing. At a few microseconds per write the delay stays far below the
// limit above.
constexpr unsigned WRITES_PER_CLOCK_READ = 32;

volatile sig_atomic_t g_break_pressed = 0;

void note_break(int) {
  g_break_pressed = 1;
}

// While the machine waits for a line typed at the terminal, Ctrl+C breaks
// the line off instead of ending the machine, as it did at a DOS prompt. The
// terminal's own handling of the key stays: it drops the line and may echo
// "^C". Outside such a wait the signal does what it did before.
class BreakWhileReading {
 public:
  BreakWhileReading() {
    g_break_pressed = 0;
    struct sigaction catcher {};
    catcher.sa_handler = note_break;
    sigemptyset(&catcher.sa_mask);
    catcher.sa_flags = 0;  // no restart: the read returns at once
    active_ = ::sigaction(SIGINT, &catcher, &previous_) == 0;
  }
  ~BreakWhileReading() {
    if (active_) ::sigaction(SIGINT, &previous_, nullptr);
  }
  BreakWhileReading(const BreakWhileReading&) = delete;
  BreakWhileReading& operator=(const BreakWhileReading&) = delete;
  bool pressed() const { return g_break_pressed != 0; }

 private:
  struct sigaction previous_ {};
  bool active_ = false;
};

bool terminal_echoes_break() {
  termios t{};
  if (::tcgetattr(0, &t) != 0) return false;
  return (t.c_lflag & ECHO) && (t.c_lflag & ECHOCTL);
}

class ProcessHostIo : public HostIo {
 public:
  ~ProcessHostIo() override { flush(); }

  void write_out(std::string_view bytes) override {
    // The first write after a quiet spell goes out at once (a message before
    // a long computation shows); a burst is gathered.
    if (pending_out_.empty() && bytes.size() >= OUT_BUFFER_LIMIT) {
      write_all(1, bytes);  // a large write needs no gathering
      last_flush_ = std::chrono::steady_clock::now();
      return;
    }
    const bool quiet_before = pending_out_.empty();
    pending_out_.append(bytes);
    if (pending_out_.size() >= OUT_BUFFER_LIMIT) {
      flush();
      last_flush_ = std::chrono::steady_clock::now();
      return;
    }
    if (!quiet_before && ++writes_since_clock_ < WRITES_PER_CLOCK_READ) return;
    writes_since_clock_ = 0;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_flush_ >= OUT_DELAY_LIMIT) {
      flush();
      last_flush_ = now;
    }
  }
  void write_err(std::string_view bytes) override {
    flush();
    if (keep_hidden_message(bytes)) return;
    note_message_before_screen();
    write_all(2, bytes);
  }
  void flush() override {
    if (pending_out_.empty()) return;
    write_all(1, pending_out_);
    pending_out_.clear();
  }
  size_t read_in(char* buffer, size_t size) override {
    flush();
    if (::isatty(0) != 1) return read_plain(buffer, size);
    BreakWhileReading breaks;
    for (;;) {
      if (breaks.pressed()) return broken_off();
      ssize_t n = ::read(0, buffer, size);
      if (n >= 0) return static_cast<size_t>(n);
      if (errno != EINTR) return 0;
    }
  }
  bool take_break(bool& echoed) override {
    echoed = break_echoed_;
    const bool taken = break_;
    break_ = false;
    return taken;
  }
  bool out_is_terminal() const override { return ::isatty(1) == 1; }
  bool in_is_terminal() const override { return ::isatty(0) == 1; }

 private:
  static size_t read_plain(char* buffer, size_t size) {
    for (;;) {
      ssize_t n = ::read(0, buffer, size);
      if (n >= 0) return static_cast<size_t>(n);
      if (errno != EINTR) return 0;
    }
  }
  size_t broken_off() {
    break_ = true;
    break_echoed_ = terminal_echoes_break();
    return 0;
  }

  bool break_ = false;
  bool break_echoed_ = false;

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

  std::string pending_out_;
  std::chrono::steady_clock::time_point last_flush_{};
  unsigned writes_since_clock_ = 0;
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
