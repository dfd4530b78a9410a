#include "pc/host/terminal_session.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace pc {

namespace {

// One terminal per process, shared by every session object; restored from
// signal handlers, so kept in plain globals.
struct TerminalState {
  // Once set, `original` is not read again, so raw settings can never be saved as the ones to
  // restore.
  bool saved = false;
  bool raw = false;
  bool screen = false;
  termios original{};
};
TerminalState g_terminal;

// Messages kept while the screen is shown. A fixed buffer, so that the
// signal handlers that give the terminal back can print it too; what does
// not fit is dropped, with the dots saying so.
constexpr size_t KEPT_MESSAGES_LIMIT = 16 * 1024;
constexpr char MESSAGES_CUT[] = "...\n";
char g_kept[KEPT_MESSAGES_LIMIT];
volatile size_t g_kept_size = 0;
volatile bool g_kept_cut = false;
volatile sig_atomic_t g_hidden_messages = 0;
volatile sig_atomic_t g_messages_before_screen = 0;

void write_all(int fd, const char* bytes, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, bytes, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes += n;
    size -= static_cast<size_t>(n);
  }
}

void print_kept_messages() {
  write_all(2, g_kept, g_kept_size);
  if (g_kept_cut) write_all(2, MESSAGES_CUT, sizeof MESSAGES_CUT - 1);
  g_kept_size = 0;
  g_kept_cut = false;
  g_hidden_messages = 0;
}
volatile sig_atomic_t g_resized = 0;

void on_resize(int) {
  g_resized = 1;
}

void watch_resizes() {
  struct sigaction watcher {};
  watcher.sa_handler = on_resize;
  sigemptyset(&watcher.sa_mask);
  watcher.sa_flags = SA_RESTART;
  ::sigaction(SIGWINCH, &watcher, nullptr);
}
// Resets the colours, shows the cursor and leaves the alternate screen, in that order.
constexpr char LEAVE_SCREEN[] = "\x1B[0m\x1B[?25h\x1B[?1049l";

void restore_terminal() {
  // Keys pressed at a full screen are the program's, never the shell's; a
  // line typed ahead at the prompt is the shell's next line.
  const int when = g_terminal.screen ? TCSAFLUSH : TCSANOW;
  if (g_terminal.screen) {
    ssize_t ignored = ::write(1, LEAVE_SCREEN, sizeof LEAVE_SCREEN - 1);
    (void)ignored;
    g_terminal.screen = false;
  }
  if (g_terminal.raw) {
    ::tcsetattr(0, when, &g_terminal.original);
    g_terminal.raw = false;
  }
  print_kept_messages();
}

// Raising the signal again under its default action lets the parent see the true cause of death.
void on_fatal_signal(int signal_number) {
  restore_terminal();
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

void install_restorers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  std::atexit(restore_terminal);
  for (int s : {SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL})
    ::signal(s, on_fatal_signal);
}

}  // namespace

bool TerminalSession::available() {
  return ::isatty(0) == 1 && ::isatty(1) == 1;
}

bool TerminalSession::enable_raw_input() {
  if (g_terminal.raw) return true;
  if (!available()) return false;
  if (!g_terminal.saved) {
    if (::tcgetattr(0, &g_terminal.original) != 0) return false;
    g_terminal.saved = true;
  }
  install_restorers();
  termios raw = g_terminal.original;
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | ISTRIP | BRKINT);
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  // Ctrl+C is a key for the programs; Ctrl+\ still ends the machine.
  raw.c_cc[VINTR] = _POSIX_VDISABLE;
  raw.c_cc[VSUSP] = _POSIX_VDISABLE;
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  // TCSANOW: keys typed ahead (at the prompt, between two lines) stay.
  if (::tcsetattr(0, TCSANOW, &raw) != 0) return false;
  g_terminal.raw = true;
  return true;
}

bool TerminalSession::enter_screen() {
  if (g_terminal.screen) return true;
  if (!available()) return false;
  install_restorers();
  enable_raw_input();
  g_terminal.screen = true;
  g_hidden_messages = g_hidden_messages + g_messages_before_screen;
  g_messages_before_screen = 0;
  watch_resizes();
  write("\x1B[?1049h\x1B[2J");
  return true;
}

void TerminalSession::leave_screen() {
  if (!g_terminal.screen) return;
  write(LEAVE_SCREEN);
  g_terminal.screen = false;
}

bool TerminalSession::on_screen() const {
  return g_terminal.screen;
}

TerminalSession::~TerminalSession() {
  restore_terminal();
}

void TerminalSession::write(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(1, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

std::string TerminalSession::read_available() {
  std::string out;
  out.swap(unread_);
  char buffer[256];
  for (;;) {
    pollfd p{0, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) break;
    ssize_t n = ::read(0, buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  return out;
}

std::string TerminalSession::read_waiting(int timeout_ms) {
  if (!unread_.empty()) return read_available();
  pollfd p{0, POLLIN, 0};
  if (::poll(&p, 1, timeout_ms) <= 0) return {};
  return read_available();
}

int TerminalSession::hidden_messages() {
  return g_hidden_messages;
}

bool keep_hidden_message(std::string_view bytes) {
  if (!g_terminal.screen || ::isatty(2) != 1) return false;
  const size_t room = KEPT_MESSAGES_LIMIT - g_kept_size;
  const size_t taken = std::min(room, bytes.size());
  std::memcpy(g_kept + g_kept_size, bytes.data(), taken);
  g_kept_size = g_kept_size + taken;
  if (taken < bytes.size()) g_kept_cut = true;
  g_hidden_messages = g_hidden_messages + 1;
  return true;
}

void give_back_line_input() {
  // What was written before a line was typed has been seen.
  if (!g_terminal.screen) g_messages_before_screen = 0;
  if (!g_terminal.raw || g_terminal.screen) return;
  ::tcsetattr(0, TCSANOW, &g_terminal.original);
  g_terminal.raw = false;
}

void note_message_before_screen() {
  if (!g_terminal.screen && ::isatty(2) == 1)
    g_messages_before_screen = g_messages_before_screen + 1;
}

void TerminalSession::pixel_size(int& width, int& height) const {
  winsize ws{};
  width = height = 0;
  if (::ioctl(1, TIOCGWINSZ, &ws) != 0) return;
  width = ws.ws_xpixel;
  height = ws.ws_ypixel;
}

bool TerminalSession::take_resize() {
  if (!g_resized) return false;
  // Several changes since the last call count as one.
  g_resized = 0;
  return true;
}

bool TerminalSession::size(int& columns, int& rows) const {
  winsize ws{};
  // Zero columns means the size is unknown; the arguments then stay untouched.
  if (::ioctl(1, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0) return false;
  columns = ws.ws_col;
  rows = ws.ws_row;
  return true;
}

}  // namespace pc
