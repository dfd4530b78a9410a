#include "pc/dos/console.h"

namespace pc {

void Console::write_out(std::string_view bytes) {
  if (screen_writer_) {
    screen_writer_(bytes);
    return;
  }
  host_->write_out(utf8_ ? out_stream_.feed(bytes) : std::string(bytes));
}

void Console::write_err(std::string_view bytes) {
  if (screen_writer_) {
    screen_writer_(bytes);
    return;
  }
  host_->write_err(utf8_ ? err_stream_.feed(bytes) : std::string(bytes));
}

size_t Console::read(char* buffer, size_t size) {
  if (input_reader_) return input_reader_(buffer, size);
  return host_->read_in(buffer, size);
}

void Console::flush() {
  if (utf8_) {
    std::string rest = out_stream_.flush();
    if (!rest.empty()) host_->write_out(rest);
    rest = err_stream_.flush();
    if (!rest.empty()) host_->write_err(rest);
  }
  host_->flush();
}

}  // namespace pc
