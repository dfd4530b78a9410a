// The DOS console device CON: standard output and error go to the host's
// (GB2312 converted to UTF-8 when the host wants it) until a program takes the
// screen, then into the screen through the installed teletype writer;
// standard input comes from the host's standard input (UTF-8 converted to
// GB2312 when the host speaks it), or from the keyboard once the screen is
// taken. A line the user broke off with Ctrl+C reads as the byte 03h, its
// "^C" and line end already shown.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "pc/dos/console_input.h"
#include "pc/host/hostio.h"
#include "pc/machine/charset.h"

namespace pc {

class Console {
 public:
  // `pad_ambiguous`: the host's standard output is a terminal that draws
  // characters of ambiguous width (box drawing) in one column; each is
  // completed to the two columns its GB2312 bytes take, so that tables
  // written in line mode line up as on the full screen.
  Console(std::shared_ptr<HostIo> host, bool utf8, bool pad_ambiguous = false)
      : host_(std::move(host)), utf8_(utf8), pad_ambiguous_(utf8 && pad_ambiguous) {}

  void write_out(std::string_view bytes);
  void write_err(std::string_view bytes);
  // DOS reads from CON: up to `size` bytes of the host's input.
  size_t read(char* buffer, size_t size);
  // The byte a broken-off line reads as.
  static constexpr char BREAK_BYTE = 0x03;
  // At the end and when the screen is taken: a lead byte left without its
  // trail byte shows as one "?", and the host hands on what it held back.
  void flush();

  // Once set, console output goes to the screen through this writer (the
  // BIOS teletype) instead of the host's standard output.
  void set_screen_writer(std::function<void(std::string_view)> writer) {
    screen_writer_ = std::move(writer);
  }
  bool screen_taken() const { return static_cast<bool>(screen_writer_); }
  // Console input served from elsewhere (the keyboard when the screen is
  // taken); returns false when it has nothing to give.
  void set_input_reader(std::function<size_t(char*, size_t)> reader) {
    input_reader_ = std::move(reader);
  }

 private:
  std::shared_ptr<HostIo> host_;
  bool utf8_;
  bool pad_ambiguous_;
  Gb2312ToUtf8Stream out_stream_;
  Gb2312ToUtf8Stream err_stream_;
  bool read_host_input(size_t size);
  Utf8ToGb2312Input in_stream_;
  std::string input_;  // GB2312 bytes read from the host, not yet taken
  std::function<void(std::string_view)> screen_writer_;
  std::function<size_t(char*, size_t)> input_reader_;
};

}  // namespace pc
