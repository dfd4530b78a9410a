#include "pc/dos/console.h"

#include <algorithm>

#include "pc/display/terminal.h"

namespace pc {

void Console::write_out(std::string_view bytes) {
  if (screen_writer_) {
    screen_writer_(bytes);
    return;
  }
  if (!utf8_) {
    host_->write_out(bytes);
    return;
  }
  std::string text = out_stream_.feed(bytes);
  host_->write_out(pad_ambiguous_ ? pad_to_double_width(text) : text);
}

void Console::write_err(std::string_view bytes) {
  if (screen_writer_) {
    screen_writer_(bytes);
    return;
  }
  host_->write_err(utf8_ ? err_stream_.feed(bytes) : std::string(bytes));
}

size_t Console::read(char* buffer, size_t size) {
  if (input_reader_ && input_.empty()) return input_reader_(buffer, size);
  while (input_.empty()) {
    if (!read_host_input(size)) return 0;
  }
  const size_t n = std::min(size, input_.size());
  input_.copy(buffer, n);
  input_.erase(0, n);
  return n;
}

// Reads no more of the host's input than DOS asked for, so that what a
// program leaves unread stays for whoever reads the host's input next; a
// character that came in part is completed by the next read. False at the
// end of the input.
bool Console::read_host_input(size_t size) {
  std::string chunk(std::max<size_t>(size, 1), '\0');
  const size_t n = host_->read_in(chunk.data(), chunk.size());
  if (n == 0) {
    bool echoed = false;
    if (host_->take_break(echoed)) {
      write_out(echoed ? "\r\n" : "^C\r\n");
      input_ = BREAK_BYTE;
      return true;
    }
    input_ = in_stream_.finish();
    return !input_.empty();
  }
  chunk.resize(n);
  input_ = utf8_ ? in_stream_.feed(chunk) : chunk;
  return true;
}

void Console::flush() {
  if (utf8_) {
    std::string rest = out_stream_.flush();
    if (!rest.empty()) host_->write_out(pad_ambiguous_ ? pad_to_double_width(rest) : rest);
    rest = err_stream_.flush();
    if (!rest.empty()) host_->write_err(rest);
  }
  host_->flush();
}

}  // namespace pc
