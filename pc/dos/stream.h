// Buffered streams over DOS handles, as the DOS C runtime's FILE: fopen
// modes, text mode (CR LF read as LF, LF written as CR LF, 0x1A ends the
// input) or binary mode, byte reads with push-back, the end-of-file and error
// flags, and writes that report failure instead of losing data silently.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "pc/dos/dos.h"

namespace pc {

class Stream {
 public:
  static constexpr int END_OF_FILE = -1;

  // Opens like fopen: "r", "w", "a", "r+", "w+", "a+", each with an optional
  // "b" (binary) or "t" (text, the default). nullptr when DOS refuses;
  // `error` then holds the DOS error.
  static std::unique_ptr<Stream> open(Dos& dos, std::string_view path, std::string_view mode,
                                      uint16_t* error = nullptr);
  // A stream over an open handle (0 = standard input, 1 = output, 2 = error);
  // closing it does not close handles 0 to 4.
  static std::unique_ptr<Stream> from_handle(Dos& dos, uint16_t handle, std::string_view mode);

  ~Stream();
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  // Reads one byte (0..255) or END_OF_FILE. A byte that needs no text-mode care
  // comes straight from the buffer: files are read a byte at a time.
  int getc() {
    if (read_pos_ < read_len_ && pushed_ == END_OF_FILE && readable_ && !closed_ && !saw_ctrl_z_) {
      const uint8_t c = buffer_[read_pos_];
      if (!text_ || (c != 0x1A && c != '\r')) {
        ++read_pos_;
        return c;
      }
    }
    return getc_slowly();
  }
  // The bytes already read from the file that getc would return next as
  // they are, for readers that scan a whole buffer; empty when the next byte
  // needs getc's own care (text mode, a pushed-back byte, nothing buffered).
  std::span<const uint8_t> buffered() const {
    if (text_ || pushed_ != END_OF_FILE || !readable_ || closed_ || saw_ctrl_z_) return {};
    return {buffer_.get() + read_pos_, read_len_ - read_pos_};
  }
  // Takes `count` (at most buffered().size()) bytes, as that many getc calls.
  void skip_buffered(size_t count) { read_pos_ += count; }
  // Pushes one byte back; the next getc returns it.
  int ungetc(int c);
  // fgets: reads up to size - 1 bytes, through the line feed, NUL-terminated.
  // Returns false when nothing was read.
  bool gets(char* buffer, size_t size);
  size_t read(void* buffer, size_t size);

  // Returns c, or END_OF_FILE when the byte could not be written.
  int putc(int c);
  // fputs: 0 on success, END_OF_FILE on failure.
  int puts(std::string_view text);
  // Returns the bytes taken; fewer means the stream is in error.
  size_t write(const void* data, size_t size);

  // fseek: 0 on success, -1 on failure; clears end of file.
  int seek(long offset, SeekFrom from);
  long tell();
  bool eof() const { return eof_; }
  bool error() const { return error_; }
  void clear_error() {
    eof_ = false;
    error_ = false;
  }
  // Writes what is buffered; 0 on success, END_OF_FILE when a write failed.
  int flush();
  // Flushes and closes; 0 on success, END_OF_FILE when anything failed.
  int close();

  uint16_t handle() const { return handle_; }
  // A character device (console, NUL, printer): no position to seek to.
  bool is_device() const;

 private:
  Stream(Dos& dos, uint16_t handle, bool readable, bool writable, bool append, bool text,
         bool owns);
  int getc_slowly();
  bool fill();
  int raw_getc();
  bool write_raw(const uint8_t* data, size_t size);
  size_t write_text(const uint8_t* data, size_t size);
  void advance_host_position(size_t bytes);

  Dos& dos_;
  uint16_t handle_;
  bool readable_, writable_, append_, text_, owns_;
  bool closed_ = false;
  bool eof_ = false;
  bool error_ = false;
  bool saw_ctrl_z_ = false;
  // Tens of KiB: a file read line by line costs a host read per buffer, not
  // per line. Still below the 16-bit count of one DOS read.
  static constexpr size_t BUFFER_SIZE = 32 * 1024;
  std::unique_ptr<uint8_t[]> buffer_;
  // The handle's file position as this stream moved it, so that tell needs
  // no seek; unknown until the first tell or seek asks the file (and always
  // for devices, which have no position).
  long host_position_ = 0;
  bool host_position_known_ = false;
  size_t read_pos_ = 0, read_len_ = 0;  // pending input
  size_t write_len_ = 0;                // pending output
  int pushed_ = END_OF_FILE;
};

}  // namespace pc
