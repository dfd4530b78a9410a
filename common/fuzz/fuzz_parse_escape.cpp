// Fuzzes the document parsers: parse_escape and parse_merge_field at every
// unit of a line, the control-line and running-header readers, and the
// old-code conversion.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/document.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The line as the readers hand it over: NUL-terminated, exactly as long
  // as the input, so that any read past its end is caught.
  std::vector<char> line(data, data + size);
  line.push_back('\0');
  const size_t length = std::strlen(line.data());

  qivo::Escape escape;
  size_t i = 0;
  while (i < length) {
    const int position = static_cast<int>(i);
    const qivo::EscapeKind kind = qivo::parse_escape(line.data(), position, escape);
    check(kind == escape.kind);
    if (kind == qivo::ESC_NONE) {
      check(escape.length == 0);
    } else {
      check(escape.length >= 2 && i + static_cast<size_t>(escape.length) <= length);
      check(qivo::caret_length(line.data(), position) > 0);
    }
    if (kind == qivo::ESC_RAW)
      check(escape.raw_length >= 0 && escape.raw_length <= qivo::RAW_DATA_MAX);
    if (kind == qivo::ESC_BOX) check(escape.pattern >= 1 && escape.pattern <= 7);
    if (kind == qivo::ESC_IMAGE) {
      check(std::strlen(escape.file_name) <= static_cast<size_t>(qivo::IMAGE_NAME_MAX));
      for (int k : {0, 1, 2, 6}) check(escape.numbers[k] >= 0);
    }
    int field = -1;
    const int number = qivo::parse_merge_field(line.data(), position, field);
    check(number == -1 ? field == 0 : (number <= 9999 && field >= 2 && i + field <= length));
    i += static_cast<uint8_t>(line[i]) >= 0x80 && line[i + 1] != '\0' ? 2 : 1;
  }

  qivo::is_control_line(line.data());
  qivo::is_marker_line(line.data());
  qivo::RunningHeaders headers;
  if (qivo::take_running_header(line.data(), headers)) {
    check(std::strlen(headers.odd) <= static_cast<size_t>(qivo::RUNNING_HEADER_MAX));
    check(std::strlen(headers.even) <= static_cast<size_t>(qivo::RUNNING_HEADER_MAX));
  }

  for (int version_class : {qivo::OLD_CODES_V12, qivo::OLD_CODES_V34}) {
    std::vector<char> copy = line;
    qivo::convert_old_codes(copy.data(), version_class);
    check(std::strlen(copy.data()) == length);
  }
  return 0;
}
