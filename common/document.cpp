// Document header, old codes, sizes, escapes, control lines and headers.
#include "common/document.h"

#include <cstring>

#include "common/textline.h"
#include "pc/dos/stream.h"

namespace qivo {
namespace {

uint8_t byte_at(const char* text, size_t i) {
  return static_cast<uint8_t>(text[i]);
}

}  // namespace

// ---------------------------------------------------------------------------
// Header and old codes

int document_version(const uint8_t* first_bytes, size_t size) {
  if (size < static_cast<size_t>(DOCUMENT_HEADER_SIZE)) return 0;
  if (first_bytes[0] < 1 || first_bytes[0] > 4 || first_bytes[1] != DOCUMENT_HEADER_MARK) return 0;
  return first_bytes[0];
}

int skip_document_header(pc::Stream& stream, DocumentHeader* header) {
  DocumentHeader local;
  uint8_t* block = header != nullptr ? header->bytes : local.bytes;
  const size_t got = stream.read(block, DOCUMENT_HEADER_SIZE);
  const int version = document_version(block, got);
  if (version == 0) {
    stream.clear_error();
    stream.seek(0, pc::SeekFrom::start);
  }
  return version;
}

void convert_old_codes(char* line, int version_class) {
  size_t i = 0;
  for (;;) {
    const uint8_t lead = byte_at(line, i);
    if (lead == 0) return;
    if (lead < 0x80) {
      ++i;
      continue;
    }
    const uint8_t x = byte_at(line, i + 1);
    if (x == 0) return;
    if (version_class == OLD_CODES_V12 && lead == CODE_SIZE && x >= 0x80) {
      // The old sizes came in one run of 24; the new tables interleave the
      // square, narrow and wide forms and keep the big sizes at 0xB0.
      if (x < 0x98) {
        line[i + 1] = static_cast<char>(2 * x - 0x80);
      } else if (x <= 0x9F) {
        line[i + 1] = static_cast<char>(x + 24);
      }
    } else if (version_class == OLD_CODES_V34 && lead >= 0x9A && lead <= 0x9E) {
      line[i] = static_cast<char>(lead + 1);
    }
    i += 2;
  }
}

int read_document_line(char* buffer, pc::Stream& stream, int version_class) {
  // The codes are found on the cleaned line: a fixed blank 0xA0 is a unit of
  // one byte there, so the code after it is seen as a code.
  const int result = read_text_line(buffer, stream);
  if (result < 0) return result;
  convert_old_codes(buffer, version_class);
  return result;
}

// ---------------------------------------------------------------------------
// Character sizes

std::optional<CharSize> char_size_of_code(uint8_t lead, uint8_t x) {
  CharSize size;
  if (lead == CODE_SIZE && x >= 0x80 && x <= 0xAF) {
    const int d = (SIZE_TABLE[x & 0x0F] * 36 + 30) / 120;
    size.height = 2 * d;
    size.width = x < 0x90 ? 2 * d : x < 0xA0 ? d * 8 / 5 : d * 10 / 4;
  } else if (lead == CODE_SIZE && x >= 0xB0 && x <= 0xB7) {
    size.height = size.width = BIG_SIZE_TABLE[x - 0xB0];
  } else if (lead == CODE_FREE_SIZE && x >= 0x80 && x <= 0xF6) {
    size.height = size.width = (x - 0x7E) * 32;
  } else if (lead >= CODE_SHAPED_SIZE && lead <= CODE_SHAPED_SIZE_LAST && x >= 0x80) {
    const int n = (lead - CODE_SHAPED_SIZE) * 16 + ((x >> 3) & 0x0F) + 1;
    const int w = 8 * n;
    constexpr int NUMERATOR[8] = {1, 1, 2, 3, 4, 3, 2, 3};
    constexpr int DENOMINATOR[8] = {3, 2, 3, 4, 3, 2, 1, 1};
    size.width = w;
    size.height = NUMERATOR[x & 7] * w / DENOMINATOR[x & 7];
  } else {
    return std::nullopt;
  }
  size.width += size.width & 1;
  return size;
}

// ---------------------------------------------------------------------------
// Escapes

namespace {

// One character as escapes see it: a plain ASCII byte or a marked ASCII pair
// (value 0..0x7F), any other unit (value OTHER), or the end (bytes 0).
constexpr int OTHER = -2;
struct EscChar {
  int value = 0;
  size_t bytes = 0;
};

EscChar char_at(const char* line, size_t i) {
  const uint8_t c = byte_at(line, i);
  if (c == 0) return {0, 0};
  if (c < 0x80) return {c, 1};
  const uint8_t x = byte_at(line, i + 1);
  if (x == 0) return {OTHER, 1};
  if (is_marked_ascii(c, x)) return {x - 0x80, 2};
  return {OTHER, 2};
}

bool is_digit(int value) {
  return value >= '0' && value <= '9';
}

// A signed decimal field of a box or image escape: an optional '-' and at
// least one digit, within 16 bits.
bool parse_signed(const char* text, size_t size, int& value) {
  size_t i = 0;
  const bool negative = size > 0 && text[0] == '-';
  if (negative) ++i;
  if (i == size) return false;
  long magnitude = 0;
  for (; i < size; ++i) {
    if (!is_digit(text[i])) return false;
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > 32768) return false;
  }
  const long signed_value = negative ? -magnitude : magnitude;
  if (signed_value > 32767) return false;
  value = static_cast<int>(signed_value);
  return true;
}

// Collects the ASCII text of "(...)" starting at `at` (the '('), at most
// `max_chars` characters, into `text`; returns the offset after the ')', or
// 0 when the parentheses do not close in time. Non-ASCII units are copied
// byte for byte when `allow_other`, else they fail.
size_t collect_parenthesised(const char* line, size_t at, int max_chars, bool allow_other,
                             char* text, size_t capacity, size_t& size) {
  const EscChar open = char_at(line, at);
  if (open.value != '(') return 0;
  size_t i = at + open.bytes;
  size = 0;
  for (int chars = 0;; ++chars) {
    const EscChar c = char_at(line, i);
    if (c.bytes == 0) return 0;
    if (c.value == ')') return i + c.bytes;
    if (chars == max_chars) return 0;
    if (c.value == OTHER) {
      if (!allow_other || size + c.bytes > capacity) return 0;
      std::memcpy(text + size, line + i, c.bytes);
      size += c.bytes;
    } else {
      if (size + 1 > capacity) return 0;
      text[size++] = static_cast<char>(c.value);
    }
    i += c.bytes;
  }
}

EscapeKind parse_box(const char* line, size_t at, bool shaded, Escape& escape) {
  char text[BOX_TEXT_MAX];
  size_t size = 0;
  const size_t end = collect_parenthesised(line, at, BOX_TEXT_MAX, false, text, sizeof text, size);
  if (end == 0) return ESC_NONE;
  int numbers[3] = {0, 0, 0};
  int count = 0;
  size_t field = 0;
  for (size_t i = 0; i <= size; ++i) {
    if (i < size && text[i] != ',') {
      if (!is_digit(text[i]) && text[i] != '-') return ESC_NONE;
      continue;
    }
    if (count == 3 || !parse_signed(text + field, i - field, numbers[count])) return ESC_NONE;
    ++count;
    field = i + 1;
  }
  if (count < 2 || (count == 3 && !shaded)) return ESC_NONE;
  escape.shaded = shaded;
  escape.rows = numbers[0];
  escape.columns = numbers[1];
  escape.pattern =
      count == 3 && numbers[2] >= 1 && numbers[2] <= 7 ? numbers[2] : BOX_DEFAULT_PATTERN;
  escape.length = static_cast<int>(end);
  return ESC_BOX;
}

EscapeKind parse_image(const char* line, size_t at, Escape& escape) {
  char text[2 * IMAGE_TEXT_MAX];
  size_t size = 0;
  const size_t end = collect_parenthesised(line, at, IMAGE_TEXT_MAX, true, text, sizeof text, size);
  if (end == 0) return ESC_NONE;
  size_t name_end = 0;
  while (name_end < size && text[name_end] != ',') ++name_end;
  if (name_end > static_cast<size_t>(IMAGE_NAME_MAX)) return ESC_NONE;
  int numbers[IMAGE_NUMBERS] = {};
  int count = 0;
  size_t field = name_end + 1;
  for (size_t i = field; name_end < size && i <= size; ++i) {
    if (i < size && text[i] != ',') continue;
    if (count == IMAGE_NUMBERS) return ESC_NONE;
    // An empty field is a missing number: 0.
    if (i > field && !parse_signed(text + field, i - field, numbers[count])) return ESC_NONE;
    ++count;
    field = i + 1;
  }
  // Only the offsets (fourth to sixth numbers) may be negative.
  for (int k : {0, 1, 2, 6}) {
    if (numbers[k] < 0) return ESC_NONE;
  }
  std::memcpy(escape.file_name, text, name_end);
  escape.file_name[name_end] = '\0';
  std::memcpy(escape.numbers, numbers, sizeof numbers);
  escape.length = static_cast<int>(end);
  return ESC_IMAGE;
}

// "^(" decimal ")" inside raw data: the offset after it and the byte value,
// or 0 when the text at `at` is no such form (or its value is above 255).
size_t byte_form_at(const char* line, size_t at, size_t limit, uint8_t& value) {
  const EscChar caret = char_at(line, at);
  if (caret.value != '^') return 0;
  size_t i = at + caret.bytes;
  const EscChar open = char_at(line, i);
  if (open.value != '(') return 0;
  i += open.bytes;
  int number = 0;
  int digits = 0;
  for (;;) {
    if (i >= limit) return 0;
    const EscChar c = char_at(line, i);
    if (c.value == ')' && digits > 0) {
      value = static_cast<uint8_t>(number);
      return i + c.bytes;
    }
    if (!is_digit(c.value)) return 0;
    number = number * 10 + (c.value - '0');
    if (number > 255) return 0;
    ++digits;
    i += c.bytes;
  }
}

EscapeKind parse_raw(const char* line, size_t start, Escape& escape) {
  size_t i = start;
  size_t content_end = 0;
  size_t escape_end = 0;
  for (int chars = 0;; ++chars) {
    const EscChar c = char_at(line, i);
    if (c.bytes == 0) return ESC_NONE;  // no closing "$^": text
    if (c.value == '$') {
      const EscChar next = char_at(line, i + c.bytes);
      if (next.value == '^') {
        content_end = i;
        escape_end = i + c.bytes + next.bytes;
        break;
      }
    }
    if (chars == RAW_TEXT_MAX) return ESC_NONE;
    i += c.bytes;
  }
  int size = 0;
  for (i = start; i < content_end;) {
    uint8_t value = 0;
    if (const size_t after = byte_form_at(line, i, content_end, value)) {
      if (size == RAW_DATA_MAX) return ESC_NONE;
      escape.raw[size++] = value;
      i = after;
      continue;
    }
    const EscChar c = char_at(line, i);
    if (c.value == OTHER) {
      // Characters and codes go out as they stand.
      for (size_t k = 0; k < c.bytes; ++k) {
        if (size == RAW_DATA_MAX) return ESC_NONE;
        escape.raw[size++] = byte_at(line, i + k);
      }
    } else {
      if (size == RAW_DATA_MAX) return ESC_NONE;
      escape.raw[size++] = static_cast<uint8_t>(c.value);
    }
    i += c.bytes;
  }
  escape.raw_length = size;
  escape.length = static_cast<int>(escape_end);
  return ESC_RAW;
}

}  // namespace

int caret_length(const char* line, int position) {
  if (position < 0) return 0;
  const EscChar c = char_at(line, static_cast<size_t>(position));
  return c.value == '^' ? static_cast<int>(c.bytes) : 0;
}

EscapeKind parse_escape(const char* line, int position, Escape& escape) {
  escape = Escape{};
  const int caret = caret_length(line, position);
  if (caret == 0) return ESC_NONE;
  const size_t at = static_cast<size_t>(position);
  const size_t form_at = at + static_cast<size_t>(caret);
  const EscChar form = char_at(line, form_at);
  const size_t after_form = form_at + form.bytes;
  EscapeKind kind = ESC_NONE;
  switch (form.value) {
    case '^':
      kind = ESC_PAGE_BREAK;
      escape.length = static_cast<int>(after_form);
      break;
    case '@':
      kind = ESC_CONTROL_LINE;
      escape.length = static_cast<int>(std::strlen(line));
      break;
    case '$':
      kind = parse_raw(line, after_form, escape);
      break;
    case '\\':
    case '*':
      kind = parse_box(line, after_form, form.value == '*', escape);
      break;
    case '&':
      kind = parse_image(line, after_form, escape);
      break;
    default:
      break;
  }
  if (kind == ESC_NONE) {
    escape = Escape{};
    return ESC_NONE;
  }
  // The parsers measured to an offset in the line; the length counts from
  // the caret.
  escape.kind = kind;
  escape.length -= position;
  return kind;
}

int parse_merge_field(const char* line, int position, int& length) {
  length = 0;
  const int caret = caret_length(line, position);
  if (caret == 0) return -1;
  size_t i = static_cast<size_t>(position + caret);
  int number = 0;
  int digits = 0;
  while (digits < 4) {
    const EscChar c = char_at(line, i);
    if (!is_digit(c.value)) break;
    number = number * 10 + (c.value - '0');
    ++digits;
    i += c.bytes;
  }
  if (digits == 0) return -1;
  length = static_cast<int>(i) - position;
  return number;
}

// ---------------------------------------------------------------------------
// Control lines and running headers

namespace {

// The offset after "^@" at the start of the line, 0 when it does not begin so.
size_t after_control_mark(const char* line) {
  const int caret = caret_length(line, 0);
  if (caret == 0) return 0;
  const EscChar at = char_at(line, static_cast<size_t>(caret));
  return at.value == '@' ? static_cast<size_t>(caret) + at.bytes : 0;
}

}  // namespace

bool is_control_line(const char* line) {
  return after_control_mark(line) != 0;
}

bool is_marker_line(const char* line) {
  const size_t at = after_control_mark(line);
  return at != 0 && char_at(line, at).value == '$';
}

bool take_running_header(const char* line, RunningHeaders& headers) {
  const size_t at = after_control_mark(line);
  if (at == 0) return false;
  const EscChar percent = char_at(line, at);
  if (percent.value != '%') return false;

  const char* part = line + at + percent.bytes;
  size_t size = std::strlen(part);
  if (size > static_cast<size_t>(RUNNING_HEADER_MAX)) {
    size = is_char_start(part, RUNNING_HEADER_MAX) ? RUNNING_HEADER_MAX : RUNNING_HEADER_MAX - 1;
  }
  const char marker = size > 0 ? part[0] : '\0';
  const bool odd_only = marker == '<';
  const bool even_only = marker == '>';
  const size_t skip = odd_only || even_only ? 1 : 0;

  char text[RUNNING_HEADER_MAX + 1];
  std::memcpy(text, part + skip, size - skip);
  text[size - skip] = '\0';

  if (!even_only) std::strcpy(headers.odd, text);
  if (!odd_only) std::strcpy(headers.even, text);
  if (odd_only && headers.even[0] == '\0') std::strcpy(headers.even, text);
  if (even_only && headers.odd[0] == '\0') std::strcpy(headers.odd, text);
  return true;
}

// ---------------------------------------------------------------------------
// Line-start punctuation

bool is_line_start_punct_wide(uint8_t lead, uint8_t second) {
  for (size_t i = 0; LINE_START_PUNCT_WIDE[i] != '\0'; i += 2) {
    if (byte_at(LINE_START_PUNCT_WIDE, i) == lead &&
        byte_at(LINE_START_PUNCT_WIDE, i + 1) == second) {
      return true;
    }
  }
  return false;
}

bool is_line_start_punct_ascii(uint8_t c) {
  return c != 0 && std::strchr(LINE_START_PUNCT_ASCII, c) != nullptr;
}

}  // namespace qivo
