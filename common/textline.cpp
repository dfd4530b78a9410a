// Line readers, line cleaning and the string and name helpers.
#include "common/textline.h"

#include <array>
#include <cstring>

#include "common/detail/line_reader.h"
#include "pc/dos/stream.h"

namespace qivo {
namespace {

// The unsigned value matters: where char is signed, a byte such as 0xB0 would be negative and
// every comparison with 0x80 or 0xA0 would go wrong.
uint8_t byte_at(const char* text, size_t i) {
  return static_cast<uint8_t>(text[i]);
}

// The line readers' view of a pc::Stream. One byte goes back through the
// stream's push-back (which its position counts), more through a seek, and
// only on streams that DOS opened as files (handles above the five standard
// ones): a device "seeks" without moving and would lose the bytes.
class StreamSource {
 public:
  explicit StreamSource(pc::Stream& stream)
      : stream_(stream), seekable_(stream.handle() > 4 && stream.tell() >= 0) {}

  int get() {
    const int c = stream_.getc();
    if (c == pc::Stream::END_OF_FILE) return -1;
    last_ = c;
    return c;
  }
  std::span<const uint8_t> buffered() const { return stream_.buffered(); }
  // n must not exceed the size of buffered(). The last skipped byte is noted before the stream
  // moves on, so that unread(1) works after a skip just as after get().
  void skip(size_t n) {
    if (n == 0) return;
    last_ = stream_.buffered()[n - 1];
    stream_.skip_buffered(n);
  }
  bool can_step_back() const { return seekable_; }
  // One step back pushes last_ again, so it needs a byte already taken through this object and
  // fails while last_ is still -1. Larger steps fail on a stream that is not seekable.
  bool unread(int n) {
    if (n == 1) return last_ >= 0 && stream_.ungetc(last_) != pc::Stream::END_OF_FILE;
    return seekable_ && stream_.seek(-n, pc::SeekFrom::current) == 0;
  }
  bool failed() const { return stream_.error(); }

 private:
  pc::Stream& stream_;
  bool seekable_;
  int last_ = -1;
};

// A new source for each call is enough, because the reading position lives in the stream. Only
// last_ is lost, so unread(1) cannot reach back into the line before.
int read_stored_line(char* buffer, pc::Stream& stream) {
  StreamSource source(stream);
  return detail::read_line(buffer, source, detail::LineEnds::document);
}

}  // namespace

// ---------------------------------------------------------------------------
// Line reading

int read_text_line(char* buffer, pc::Stream& stream) {
  const int result = read_stored_line(buffer, stream);
  if (result >= 0) {
    // Tabs go first: normalize_gb_blanks turns a 0x89 before an ASCII byte into 0x09, and that
    // byte must not be expanded as if it had been a stored tab.
    expand_tabs(buffer, LINE_EXPANDED_MAX);
    normalize_gb_blanks(buffer);
  }
  return result;
}

int read_raw_line(char* buffer, pc::Stream& stream) {
  return read_stored_line(buffer, stream);
}

char* read_table_line(char* buffer, pc::Stream& stream) {
  StreamSource source(stream);
  if (detail::read_line(buffer, source, detail::LineEnds::table) < 0) return nullptr;
  expand_tabs(buffer, LINE_EXPANDED_MAX);
  clean_table_text(buffer);
  return buffer;
}

int read_text_line(std::string& line, pc::Stream& stream) {
  char buffer[LINE_BUFFER_SIZE];
  const int result = read_text_line(buffer, stream);
  // On -1 the local buffer is not looked at and the caller's string is emptied, so no text of an
  // earlier line remains in it.
  line.assign(result >= 0 ? buffer : "");
  return result;
}

int read_raw_line(std::string& line, pc::Stream& stream) {
  char buffer[LINE_BUFFER_SIZE];
  const int result = read_raw_line(buffer, stream);
  line.assign(result >= 0 ? buffer : "");
  return result;
}

bool read_table_line(std::string& line, pc::Stream& stream) {
  char buffer[LINE_BUFFER_SIZE];
  const char* got = read_table_line(buffer, stream);
  line.assign(got ? got : "");
  return got != nullptr;
}

// ---------------------------------------------------------------------------
// Cleaning

int expand_tabs(char* buffer, int limit) {
  int length = static_cast<int>(std::strlen(buffer));
  int room = limit - length;
  int scan = 0;  // always a multiple of 8, so columns count from the line start
  // One tab adds at most 7 bytes, so a line with more than 10 bytes of room cannot pass the limit.
  // Once the room is used up, the remaining tabs stay as they are, a final one included.
  while (room > 10) {
    const char* tab = std::strchr(buffer + scan, '\t');
    if (tab == nullptr) break;
    const int at = static_cast<int>(tab - buffer);
    if (at == length - 1) {
      buffer[at] = '\0';
      --length;
      break;
    }
    // For "ab\tc" the tab is at 2, so 6 blanks put 'c' at column 8 and the length goes from 4 to
    // 9. The move below takes length - at bytes, which includes the NUL.
    const int blanks = 8 - (at - scan) % 8;
    std::memmove(buffer + at + blanks, buffer + at + 1, static_cast<size_t>(length - at));
    std::memset(buffer + at, ' ', static_cast<size_t>(blanks));
    length += blanks - 1;
    room -= blanks - 1;
    scan = at + blanks;
  }
  return length;
}

// Walks character by character, so the second byte of a pair is never taken for a lead byte. 0xA0
// is the exception among the high bytes: it stands alone and is replaced without touching its
// neighbour. A lead 0xB0 before 'a' becomes '0', and the 'a' is passed over unchanged.
void normalize_gb_blanks(char* buffer) {
  size_t i = 0;
  for (;;) {
    const uint8_t c = byte_at(buffer, i);
    if (c == 0) return;
    if (c == 0xA0) {
      buffer[i++] = static_cast<char>(FIXED_BLANK);
      continue;
    }
    if (c < 0x80) {
      if (c == 0x1E) buffer[i] = '-';
      ++i;
      continue;
    }
    const uint8_t second = byte_at(buffer, i + 1);
    if (c == 0xA1 && second == 0xA1) {
      buffer[i] = ' ';
      buffer[i + 1] = ' ';
    } else if (second < 0x80) {
      // A lead byte without its second byte cannot stand: it becomes the
      // ASCII byte it was most likely meant to be.
      buffer[i] = static_cast<char>(c ^ 0x80);
    }
    // Stepping on by 2 here would jump over the NUL and run past the text.
    if (second == 0) return;
    i += 2;
  }
}

// Every step writes no more bytes than it reads, so out never overtakes in; this is what allows
// destination and source to be the same buffer. A 0xA0 counts as a code here and takes the next
// byte with it, which is why normalize_gb_blanks has to turn it into 0x7F beforehand.
int strip_control_codes(char* destination, const char* source, bool keep_marks) {
  size_t in = 0;
  size_t out = 0;
  for (;;) {
    const uint8_t c = byte_at(source, in);
    if (c == 0) break;
    if (c > 0xA0) {
      const char second = source[in + 1];
      destination[out++] = static_cast<char>(c);
      if (second == '\0') break;
      destination[out++] = second;
      in += 2;
    } else if (c >= 0x80) {
      const uint8_t second = byte_at(source, in + 1);
      if (second == 0) break;
      // The mark 0x89 0xC1, for example, yields 0x41, 'A'; the range gives 0x21 to 0x7E, and 0x9B
      // gives 0x1B.
      if (keep_marks && c == 0x89 && ((second >= 0xA1 && second <= 0xFE) || second == 0x9B)) {
        destination[out++] = static_cast<char>(second - 0x80);
      }
      in += 2;
    } else {
      destination[out++] = c == FIXED_BLANK ? ' ' : static_cast<char>(c);
      ++in;
    }
  }
  destination[out] = '\0';
  return static_cast<int>(out);
}

namespace {

char shown_ascii(uint8_t c) {
  return c == FIXED_BLANK ? ' ' : static_cast<char>(c);
}

}  // namespace

namespace {

// ASCII that cleaning leaves as it is.
constexpr std::array<bool, 128> ASCII_KEPT = [] {
  std::array<bool, 128> kept{};
  // Entry 0 stays false, so the scan in unchanged_front also stops at the NUL.
  for (size_t c = 1; c < kept.size(); ++c) kept[c] = c != 0x1E && c != FIXED_BLANK;
  return kept;
}();

// The length of the front of a line that cleaning would not change: most
// table lines are that to their end, and need no byte written.
size_t unchanged_front(const char* text) {
  size_t i = 0;
  for (;;) {
    const uint8_t c = byte_at(text, i);
    if (c < 0x80) {
      if (!ASCII_KEPT[c]) return i;
      ++i;
      continue;
    }
    const uint8_t second = byte_at(text, i + 1);
    // A NUL as second byte is below 0x80 and stops the scan at its lead byte, so the step of 2
    // cannot pass the end.
    if (c <= 0xA0 || second < 0x80 || (c == 0xA1 && second == 0xA1)) return i;
    i += 2;
  }
}

}  // namespace

int clean_table_text(char* buffer) {
  // The front ends on a character boundary, so the loop can start there with both indexes equal.
  size_t in = unchanged_front(buffer);
  size_t out = in;
  for (;;) {
    const uint8_t c = byte_at(buffer, in);
    if (c == 0) break;
    if (c < 0x80) {
      buffer[out++] = c == 0x1E ? '-' : shown_ascii(c);
      ++in;
      continue;
    }
    if (c == 0xA0) {
      buffer[out++] = ' ';
      ++in;
      continue;
    }
    const uint8_t second = byte_at(buffer, in + 1);
    if (second < 0x80) {
      // A lead byte alone becomes ASCII (0x80 a NUL, which ends the text);
      // the byte after it is kept as it stands.
      const uint8_t alone = c ^ 0x80;
      if (alone == 0) break;
      // A lone 0xFF becomes 0x7F and so a blank, as the two separate passes would make it.
      buffer[out++] = shown_ascii(alone);
      if (second == 0) break;
      buffer[out++] = shown_ascii(second);
    } else if (c == 0xA1 && second == 0xA1) {
      buffer[out++] = ' ';
      buffer[out++] = ' ';
    } else if (c > 0xA0) {
      buffer[out++] = static_cast<char>(c);
      buffer[out++] = static_cast<char>(second);
    }  // else a formatting code, dropped with its parameter
    in += 2;
  }
  buffer[out] = '\0';
  return static_cast<int>(out);
}

// Leading blanks stay in the buffer and are only stepped over, so the result may point inside
// text. An all-blank text is emptied by the first loop.
char* trim_spaces(char* text) {
  size_t length = std::strlen(text);
  while (length > 0 && text[length - 1] == ' ') text[--length] = '\0';
  while (*text == ' ') ++text;
  return text;
}

std::string_view trim_spaces(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}

// ---------------------------------------------------------------------------
// Strings and names

int char_position(const char* text, int character) {
  const uint8_t wanted = static_cast<uint8_t>(character);
  if (wanted == 0) return 0;
  for (size_t i = 0; text[i] != '\0'; ++i) {
    if (byte_at(text, i) == wanted) return static_cast<int>(i + 1);
  }
  return 0;
}

int numeric_field_kind(const char* text, bool allow_slash) {
  bool seen = false;
  for (size_t i = 0; text[i] != '\0'; ++i) {
    const char c = text[i];
    if (c == ' ') continue;
    seen = true;
    if ((c >= '0' && c <= '9') || c == '.' || c == ',' || c == '+' || c == '-') continue;
    if (c == '/' && allow_slash) continue;
    const bool exponent = c == 'E' || c == 'D' || c == 'e' || c == 'd';
    // "1E+5" passes but "1E5" gives -1. Only the kinds of bytes are checked, not their order.
    if (exponent && (text[i + 1] == '+' || text[i + 1] == '-')) continue;
    return -1;
  }
  return seen ? 1 : 0;
}

int append_string(char* text, const char* tail) {
  std::strcat(text, tail);
  return static_cast<int>(std::strlen(text));
}

namespace {

// Where the file name proper begins: after the last '\' or ':'.
size_t file_name_start(std::string_view name) {
  const size_t cut = name.find_last_of("\\:");
  return cut == std::string_view::npos ? 0 : cut + 1;
}

size_t extension_dot(std::string_view name, DotRule rule) {
  if (rule == DotRule::first) return name.find('.');
  const size_t start = file_name_start(name);
  const size_t dot = name.rfind('.');
  // With the name "A.B\C" the last dot is at 1 but the file name starts at 4, so there is no
  // extension to replace.
  return dot != std::string_view::npos && dot >= start ? dot : std::string_view::npos;
}

}  // namespace

void set_extension(char* name, const char* extension, DotRule rule) {
  const size_t dot = extension_dot(name, rule);
  if (dot != std::string_view::npos) name[dot] = '\0';
  std::strcat(name, ".");
  std::strcat(name, extension);
}

std::string set_extension(std::string_view name, std::string_view extension, DotRule rule) {
  // Without a dot the count is npos, and substr then takes the whole name.
  std::string result(name.substr(0, extension_dot(name, rule)));
  result += '.';
  result += extension;
  return result;
}

namespace {

// The part of a name that join_path appends.
std::string_view joined_name(std::string_view name) {
  if (name.empty() || (name.front() != '\\' && name.find(':') == std::string_view::npos)) {
    return name;
  }
  // Getting here means the name starts with '\' or holds a ':', so one of the two searches
  // succeeds. "C:FILE" gives "FILE", while "SUB\FILE" has already been returned whole.
  size_t cut = name.rfind('\\');
  if (cut == std::string_view::npos) cut = name.rfind(':');
  return name.substr(cut + 1);
}

bool needs_separator(std::string_view directory) {
  // An empty directory gets a separator too, so joining it with "A" gives "\A".
  return directory.empty() || (directory.back() != ':' && directory.back() != '\\');
}

}  // namespace

void join_path(char* destination, const char* directory, const char* name) {
  // strcpy must not run on overlapping strings, so a join in place skips it.
  if (destination != directory) std::strcpy(destination, directory);
  size_t length = std::strlen(destination);
  while (length > 0 && destination[length - 1] == ' ') destination[--length] = '\0';
  if (needs_separator(std::string_view(destination, length))) {
    destination[length++] = '\\';
    destination[length] = '\0';
  }
  const std::string_view tail = joined_name(name);
  std::memcpy(destination + length, tail.data(), tail.size());
  destination[length + tail.size()] = '\0';
}

std::string join_path(std::string_view directory, std::string_view name) {
  while (!directory.empty() && directory.back() == ' ') directory.remove_suffix(1);
  std::string result(directory);
  if (needs_separator(directory)) result += '\\';
  result += joined_name(name);
  return result;
}

int is_char_start(const char* text, int position) {
  if (position < 0) return 1;
  for (int i = 0; i < position; ++i) {
    if (text[i] == '\0') return 1;  // past the end of the text
  }
  if (byte_at(text, static_cast<size_t>(position)) < 0x7F) return 1;
  int high_bytes = 0;
  for (int i = position - 1; i >= 0 && byte_at(text, static_cast<size_t>(i)) >= 0x80; --i) {
    ++high_bytes;
  }
  // Pairs are counted from the start of the run of high bytes. In B0 A1 B0 A2, position 2 has two
  // before it and starts a character; position 3 has three and is a second byte.
  return high_bytes % 2 == 0 ? 1 : 0;
}

}  // namespace qivo
