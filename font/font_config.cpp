#include "font/detail/font_config.h"

#include <memory>

#include "pc/dos/dos.h"
#include "pc/dos/stream.h"
#include "pc/machine/charset.h"

namespace font {
namespace {

constexpr uint16_t STANDARD_ERROR = 2;

char upper_ascii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

char first_letter_upper(std::string_view value) {
  return value.empty() ? '\0' : upper_ascii(value.front());
}

bool is_lead_byte(char c) {
  return static_cast<unsigned char>(c) >= 0x80;
}

// Cuts a value to its capacity without splitting a double-byte character.
std::string cut_to_capacity(std::string_view value, std::size_t capacity) {
  if (value.size() <= capacity) return std::string(value);
  std::size_t end = 0;
  while (end < capacity) {
    std::size_t unit = is_lead_byte(value[end]) && end + 1 < value.size() ? 2 : 1;
    if (end + unit > capacity) break;
    end += unit;
  }
  return std::string(value.substr(0, end));
}

// The value of a line: what stands before its first blank. A value that runs
// up to the line end would keep the line end, which can never be part of a
// file name, so it is dropped here.
std::string_view value_of(std::string_view line) {
  std::string_view value = line.substr(0, line.find(' '));
  while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.remove_suffix(1);
  return value;
}

int fill_method(std::string_view value) {
  char c = first_letter_upper(value);
  return c >= '0' && c <= '4' ? c - '0' : FILL_AUTOMATIC;
}

}  // namespace

bool apply_config_line(FontSettings& settings, int line_number, std::string_view line) {
  std::string_view value = value_of(line);
  switch (line_number) {
    case CURVE_FIRST_LINE:
      settings.curve_first = first_letter_upper(value) == 'P';
      return true;
    case VECTOR_FILL_LINE:
      settings.vector_fill = fill_method(value);
      return true;
    case CURVE_FILL_LINE:
      settings.curve_fill = fill_method(value);
      return true;
    case CACHE_MODE_LINE:
      settings.cache_mode = first_letter_upper(value);
      return true;
    default:
      break;
  }
  if (line_number < 0 || line_number >= STRING_SETTING_LINES) return true;
  const StringSetting& setting = STRING_SETTINGS[line_number];
  if (formats::value_too_long(line_number + 1, value)) {
    settings.*setting.value = "_";
    return false;
  }
  settings.*setting.value = cut_to_capacity(value, setting.capacity);
  return true;
}

void read_font_config(pc::Dos& dos, const std::string& path, FontSettings& settings) {
  std::unique_ptr<pc::Stream> file = pc::Stream::open(dos, path, "r");
  if (!file) return;
  char line[CONFIG_LINE_BUFFER];
  std::string refused;
  for (int i = 0; i < CONFIG_LINES; ++i) {
    if (!file->gets(line, sizeof line)) break;
    if (apply_config_line(settings, i, line)) continue;
    std::string row = std::to_string(i + 1);
    if (row.size() < 2) row = "0" + row;
    refused += pc::gb("QIVOFONT.CFG 第" + row + "行的值长于 " +
                      std::to_string(STRING_SETTINGS[i].capacity) + " 个字符, 不用它: ") +
               std::string(value_of(line)) + "\n";
  }
  file->close();
  if (refused.empty()) return;
  std::unique_ptr<pc::Stream> error = pc::Stream::from_handle(dos, STANDARD_ERROR, "w");
  error->puts(refused);
  error->close();
}

}  // namespace font
