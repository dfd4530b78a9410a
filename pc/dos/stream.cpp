/*
 * Moves bytes between callers and a DOS handle through one buffer that holds either unread input
 * or unwritten output, never both. Reading refills it through fill, which flushes pending output
 * first; writing drops unread input after moving the handle back to where the reader stood. The
 * logical position is worked out from the handle's position and the buffer counts, so each
 * transfer has to update that position. A failed transfer sets an error flag that stays, and
 * refuses further writes, until clear_error.
 */
#include "pc/dos/stream.h"

#include <cstring>

namespace pc {

Stream::Stream(Dos& dos, uint16_t handle, bool readable, bool writable, bool append, bool text,
               bool owns)
    : dos_(dos),
      handle_(handle),
      readable_(readable),
      writable_(writable),
      append_(append),
      text_(text),
      owns_(owns),
      buffer_(new uint8_t[BUFFER_SIZE]) {}

Stream::~Stream() {
  // The result is lost here; a caller that must know whether the last bytes reached the file calls
  // close itself first.
  close();
}

std::unique_ptr<Stream> Stream::open(Dos& dos, std::string_view path, std::string_view mode,
                                     uint16_t* error) {
  if (mode.empty()) {
    if (error) *error = dos_error::INVALID_ACCESS_CODE;
    return nullptr;
  }
  char kind = mode[0];
  bool plus = mode.find('+') != std::string_view::npos;
  // Text is the default: without a 'b' anywhere in the mode the conversions apply, so "r" and "rt"
  // behave alike.
  bool text = mode.find('b') == std::string_view::npos;
  DosResult<uint16_t> r;
  switch (kind) {
    case 'r':
      r = dos.open(path, plus ? OpenMode::read_write : OpenMode::read);
      break;
    case 'w':
      r = dos.create(path);
      break;
    case 'a':
      r = dos.open(path, plus ? OpenMode::read_write : OpenMode::write);
      // Only a missing file is created; any other refusal is reported, so an existing file that
      // cannot be opened is not replaced.
      if (r.error == dos_error::FILE_NOT_FOUND) r = dos.create(path);
      break;
    default:
      if (error) *error = dos_error::INVALID_ACCESS_CODE;
      return nullptr;
  }
  if (!r.ok()) {
    if (error) *error = r.error;
    return nullptr;
  }
  bool readable = kind == 'r' || plus;
  bool writable = kind != 'r' || plus;
  auto s = std::unique_ptr<Stream>(
      new Stream(dos, r.value, readable, writable, kind == 'a', text, true));
  if (kind == 'a') dos.seek(r.value, 0, SeekFrom::end);
  return s;
}

std::unique_ptr<Stream> Stream::from_handle(Dos& dos, uint16_t handle, std::string_view mode) {
  bool text = mode.find('b') == std::string_view::npos;
  bool plus = mode.find('+') != std::string_view::npos;
  char kind = mode.empty() ? 'r' : mode[0];
  return std::unique_ptr<Stream>(new Stream(dos, handle, kind == 'r' || plus, kind != 'r' || plus,
                                            kind == 'a', text, handle > 4));
}

bool Stream::fill() {
  // Input and output share the buffer, so reading now would overwrite output that is still
  // pending.
  if (write_len_ && flush() != 0) return false;
  auto r = dos_.read(handle_, std::span<uint8_t>(buffer_.get(), BUFFER_SIZE));
  if (!r.ok()) {
    error_ = true;
    return false;
  }
  // The handle now stands behind the whole block, not at the byte getc returns next; tell
  // subtracts the unread rest.
  advance_host_position(r.value);
  read_pos_ = 0;
  read_len_ = r.value;
  if (read_len_ == 0) {
    eof_ = true;
    return false;
  }
  return true;
}

int Stream::raw_getc() {
  if (read_pos_ >= read_len_ && !fill()) return END_OF_FILE;
  return buffer_[read_pos_++];
}

int Stream::getc_slowly() {
  if (closed_ || !readable_) {
    error_ = true;
    return END_OF_FILE;
  }
  // A pushed-back byte is returned untranslated, so a pushed CR or 0x1A comes back as itself, even
  // after Ctrl-Z has ended the input.
  if (pushed_ != END_OF_FILE) {
    int c = pushed_;
    pushed_ = END_OF_FILE;
    return c;
  }
  if (saw_ctrl_z_) {
    eof_ = true;
    return END_OF_FILE;
  }
  int c = raw_getc();
  if (!text_ || c == END_OF_FILE) return c;
  if (c == 0x1A) {
    // In text mode Ctrl-Z ends the file; the byte stays where it is.
    saw_ctrl_z_ = true;
    eof_ = true;
    // With "AB" before the Ctrl-Z, tell then gives 2, the offset of the Ctrl-Z itself.
    --read_pos_;
    return END_OF_FILE;
  }
  if (c == '\r') {
    // This may refill the buffer when the CR was its last byte. Stepping back still works, because
    // the byte just read is then at index 0 of the new block.
    int next = raw_getc();
    if (next == '\n') return '\n';
    if (next != END_OF_FILE)
      --read_pos_;
    else
      eof_ = false;  // the CR itself is still a byte of the file
  }
  return c;
}

int Stream::ungetc(int c) {
  if (c == END_OF_FILE || pushed_ != END_OF_FILE) return END_OF_FILE;
  // The mask keeps a byte passed as a negative char apart from END_OF_FILE, which marks the slot
  // as empty.
  pushed_ = c & 0xFF;
  eof_ = false;
  return pushed_;
}

bool Stream::gets(char* buffer, size_t size) {
  if (size == 0) return false;
  size_t n = 0;
  // One place is kept for the NUL: size 4 takes at most three bytes, and size 1 takes none and
  // returns false.
  while (n + 1 < size) {
    int c = getc();
    if (c == END_OF_FILE) break;
    buffer[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buffer[n] = 0;
  return n > 0;
}

size_t Stream::read(void* buffer, size_t size) {
  auto* out = static_cast<uint8_t*>(buffer);
  size_t n = 0;
  while (n < size) {
    int c = getc();
    if (c == END_OF_FILE) break;
    out[n++] = static_cast<uint8_t>(c);
  }
  return n;
}

bool Stream::write_raw(const uint8_t* data, size_t size) {
  while (size > 0) {
    // A full buffer is flushed only when more bytes follow, so a write that just fills it stays
    // pending.
    if (write_len_ == BUFFER_SIZE && flush() != 0) return false;
    size_t room = BUFFER_SIZE - write_len_;
    size_t n = size < room ? size : room;
    std::memcpy(buffer_.get() + write_len_, data, n);
    write_len_ += n;
    data += n;
    size -= n;
  }
  return true;
}

int Stream::putc(int c) {
  uint8_t b = static_cast<uint8_t>(c);
  return write(&b, 1) == 1 ? b : END_OF_FILE;
}

int Stream::puts(std::string_view text) {
  return write(text.data(), text.size()) == text.size() ? 0 : END_OF_FILE;
}

size_t Stream::write(const void* data, size_t size) {
  if (closed_ || !writable_ || error_) {
    error_ = true;
    return 0;
  }
  if (read_len_ > read_pos_ || pushed_ != END_OF_FILE) {
    // Switching from reading to writing: put the file position where the
    // reader stands.
    long pos = tell();
    // tell must run before this, since it uses these counts: after a block of 100 bytes with 10
    // taken it gives 100 - 90 = 10.
    read_pos_ = read_len_ = 0;
    pushed_ = END_OF_FILE;
    auto moved = dos_.seek(handle_, static_cast<int32_t>(pos), SeekFrom::start);
    host_position_known_ = moved.ok() && host_position_known_;
    host_position_ = static_cast<long>(moved.value);
  }
  read_pos_ = read_len_ = 0;
  // Bytes already pending will follow the earlier ones, so the end is sought only when a new
  // buffer is started.
  if (append_ && write_len_ == 0) {
    auto end = dos_.seek(handle_, 0, SeekFrom::end);
    if (host_position_known_) {
      host_position_known_ = end.ok();
      host_position_ = static_cast<long>(end.value);
    }
  }
  const auto* in = static_cast<const uint8_t*>(data);
  if (!text_) return write_raw(in, size) ? size : 0;
  size_t done = write_text(in, size);
  // Console handles are written at once, so prompts show before input.
  if (handle_ <= 2) flush();
  // The flush above can fail after every byte was accepted into the buffer, so the count alone
  // would not show it.
  return error_ ? 0 : done;
}

// Text mode: each line feed goes out as CR LF; the bytes between line feeds
// are copied as whole runs. Returns the bytes of `data` taken.
size_t Stream::write_text(const uint8_t* data, size_t size) {
  static constexpr uint8_t CR_LF[2] = {'\r', '\n'};
  size_t done = 0;
  while (done < size) {
    const void* found = std::memchr(data + done, '\n', size - done);
    // For "A\nB" the run "A" goes out, then CR LF, then "B": four bytes written, but 3 returned,
    // as the added CR is not counted.
    size_t run_end = found ? static_cast<size_t>(static_cast<const uint8_t*>(found) - data) : size;
    if (!write_raw(data + done, run_end - done)) return done;
    done = run_end;
    if (done == size) break;
    if (!write_raw(CR_LF, 2)) return done;
    ++done;
  }
  return done;
}

void Stream::advance_host_position(size_t bytes) {
  if (host_position_known_) host_position_ += static_cast<long>(bytes);
}

int Stream::flush() {
  // An earlier error is reported even with nothing pending, which also makes seek fail until the
  // error is cleared.
  if (write_len_ == 0) return error_ ? END_OF_FILE : 0;
  auto r = dos_.write(handle_, std::span<const uint8_t>(buffer_.get(), write_len_));
  // DOS can succeed with a smaller count, for example on a full disk; that counts as a failure
  // too.
  bool complete = r.ok() && r.value == write_len_;
  if (r.ok())
    advance_host_position(r.value);
  else
    host_position_known_ = false;
  write_len_ = 0;
  if (!complete) {
    error_ = true;
    return END_OF_FILE;
  }
  return 0;
}

bool Stream::is_device() const {
  auto info = dos_.device_info(handle_);
  return info.ok() && (info.value & 0x80);
}

int Stream::seek(long offset, SeekFrom from) {
  if (closed_ || is_device()) return -1;
  if (from == SeekFrom::current) {
    // Resolved while the buffer counts still hold, because the handle is ahead of the reader: at
    // logical position 10 in a block of 100, an offset of 5 means 15, not 105.
    offset += tell();
    from = SeekFrom::start;
  }
  if (flush() != 0) return -1;
  read_pos_ = read_len_ = 0;
  pushed_ = END_OF_FILE;
  // Going back before a Ctrl-Z makes the text readable again; the reader stops when it meets the
  // byte anew.
  saw_ctrl_z_ = false;
  auto r = dos_.seek(handle_, static_cast<int32_t>(offset), from);
  host_position_known_ = r.ok();
  if (!r.ok()) return -1;
  host_position_ = static_cast<long>(r.value);
  eof_ = false;
  return 0;
}

long Stream::tell() {
  if (!host_position_known_) {
    auto r = dos_.seek(handle_, 0, SeekFrom::current);
    if (!r.ok()) return -1;
    // A device's answer is not remembered, so the next tell asks again.
    if (is_device())
      return static_cast<long>(r.value) - static_cast<long>(read_len_ - read_pos_) +
             static_cast<long>(write_len_) - (pushed_ != END_OF_FILE ? 1 : 0);
    host_position_ = static_cast<long>(r.value);
    host_position_known_ = true;
  }
  long pos =
      host_position_ - static_cast<long>(read_len_ - read_pos_) + static_cast<long>(write_len_);
  if (pushed_ != END_OF_FILE) --pos;
  return pos;
}

int Stream::close() {
  if (closed_) return 0;
  int rc = flush();
  // Set even when the flush failed, so a second close, such as the destructor's, does not close
  // the handle again.
  closed_ = true;
  if (owns_ && dos_.close(handle_) != 0) rc = END_OF_FILE;
  return rc;
}

}  // namespace pc
