// Fuzzes the line reader itself from memory, in both line-end sets, with the
// cleaning that read_text_line and read_table_line apply after it.
//
// Checked for every line: at most 1497 bytes stored and never more than the
// buffer; a line cut at the limit ends on a whole character; every call
// consumes input, and the end of the text is reached; the cleaned line keeps
// within 1500 bytes and leaves no lead byte without its second byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/detail/line_reader.h"
#include "common/textline.h"
#include "pc/machine/charset.h"

namespace {

using qivo::detail::LineEnds;

void check(bool ok) {
  if (!ok) std::abort();
}

bool whole_units(const char* line) {
  for (size_t i = 0; line[i] != '\0'; ++i) {
    if (static_cast<uint8_t>(line[i]) >= 0x80) {
      if (line[i + 1] == '\0') return false;
      ++i;
    }
  }
  return true;
}

// The stored bytes end on a whole unit (a byte of 0x80 or more and the byte
// after it), NUL bytes of the file counting as bytes.
bool ends_whole(const char* bytes, int size) {
  int i = 0;
  while (i < size) i += pc::gb_unit_length(static_cast<uint8_t>(bytes[i]));
  return i == size;
}

// The same memory handed out a byte per call: the buffered reading must give
// the very lines of reading byte by byte.
class ByteAtATime {
 public:
  ByteAtATime(const uint8_t* data, size_t size) : inner_(data, size) {}
  int get() { return inner_.get(); }
  bool can_step_back() const { return true; }
  bool unread(int n) { return inner_.unread(n); }
  bool failed() const { return false; }
  size_t position() const { return inner_.position(); }

 private:
  qivo::detail::MemorySource inner_;
};

void read_through(const uint8_t* data, size_t size, LineEnds ends) {
  qivo::detail::MemorySource source(data, size);
  ByteAtATime bytes(data, size);
  char reference[qivo::LINE_BUFFER_SIZE];
  // Guard bytes after the line buffer catch a write past its end.
  char buffer[qivo::LINE_BUFFER_SIZE + 16];
  std::memset(buffer, 0x55, sizeof buffer);
  size_t before = 0;
  for (;;) {
    qivo::detail::LineInfo info;
    const int result = qivo::detail::read_line(buffer, source, ends, &info);
    for (size_t i = qivo::LINE_BUFFER_SIZE; i < sizeof buffer; ++i) check(buffer[i] == 0x55);
    qivo::detail::LineInfo reference_info;
    check(qivo::detail::read_line(reference, bytes, ends, &reference_info) == result);
    check(reference_info.stored == info.stored && reference_info.at_limit == info.at_limit);
    check(std::memcmp(reference, buffer, static_cast<size_t>(info.stored)) == 0);
    check(bytes.position() == source.position());
    if (result < 0) break;
    check(result == 0 || (result == 1 && ends == LineEnds::document));
    check(source.position() > before);
    before = source.position();
    check(info.stored <= 1497 && buffer[info.stored] == '\0');
    if (info.at_limit) check(ends_whole(buffer, info.stored));

    qivo::expand_tabs(buffer, qivo::LINE_EXPANDED_MAX);
    check(std::strlen(buffer) <= static_cast<size_t>(qivo::LINE_EXPANDED_MAX));
    std::memcpy(reference, buffer, std::strlen(buffer) + 1);
    qivo::normalize_gb_blanks(buffer);
    check(whole_units(buffer));
    if (ends == LineEnds::table) {
      // The one-pass cleaning gives what the two passes give.
      const int length = qivo::clean_table_text(reference);
      char two_passes[qivo::LINE_BUFFER_SIZE];
      std::memcpy(two_passes, buffer, std::strlen(buffer) + 1);
      check(qivo::strip_control_codes(two_passes, two_passes, false) == length);
      check(std::strcmp(two_passes, reference) == 0);
    }
    if (ends == LineEnds::table) {
      const size_t length = std::strlen(buffer);
      check(qivo::strip_control_codes(buffer, buffer, false) <= static_cast<int>(length));
      check(whole_units(buffer));
    }
  }
  // The end stays the end, and it is the 0x1A or the real end.
  check(qivo::detail::read_line(buffer, source, ends) == -1);
  const size_t end = source.position();
  check(end == size || data[end] == 0x1A);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  read_through(data, size, LineEnds::document);
  read_through(data, size, LineEnds::table);
  return 0;
}
