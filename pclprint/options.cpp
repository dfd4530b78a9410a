#include "pclprint/options.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/document.h"
#include "common/tableline.h"
#include "common/textline.h"

namespace qivopcl {
namespace {

// Byte offsets into the paper line. A number must start exactly at its offset, as number_at does
// not skip blanks.
constexpr size_t PAPER_MARK_AT = 2;
constexpr size_t PAPER_CODE_AT = 6;
constexpr size_t SETUP_AT = 24;
constexpr size_t SETUP_END = 38;  // bytes 24..37
constexpr size_t PAPER_HEIGHT_AT = 40;
constexpr size_t PAPER_WIDTH_AT = 46;
constexpr size_t PAPER_TOP_AT = 52;
constexpr size_t PAPER_BOTTOM_AT = 58;
constexpr size_t PAPER_LEFT_AT = 64;
constexpr size_t PAPER_RIGHT_AT = 70;

constexpr size_t MERGE_ROW_MAX = 1500;

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The decimal number at the offset up to the first non-digit (at most five
// digits count, so a run of digits cannot overflow); nothing without digits.
std::optional<int> number_at(std::string_view text, size_t at) {
  if (at >= text.size() || !is_digit(text[at])) return std::nullopt;
  long value = 0;
  for (size_t i = at; i < text.size() && is_digit(text[i]); ++i) {
    // Saturates instead of overflowing: 1234567 reads as 999999, which is above the maxima
    // parse_print_options passes and so leads to the default.
    value = std::min(value * 10 + (text[i] - '0'), 999999L);
  }
  return static_cast<int>(value);
}

std::string upper_ascii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

int hex_digit(char c) {
  // Upper-case A-F is refused, so an address written with capitals does not parse.
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<uint16_t> hex_word(std::string_view text) {
  int value = 0;
  for (char c : text) {
    const int d = hex_digit(c);
    if (d < 0) return std::nullopt;
    value = value * 16 + d;
  }
  // The caller passes four digits, so the value is at most 0xFFFF and the cast loses nothing.
  return static_cast<uint16_t>(value);
}

bool is_row9(std::string_view row, size_t i) {
  return i + 1 < row.size() && static_cast<uint8_t>(row[i]) == qivo::TABLE_LINE_LEAD;
}

bool is_table_char(std::string_view row, size_t i) {
  return is_row9(row, i) && qivo::is_table_line_second(static_cast<uint8_t>(row[i + 1]));
}

// Reads the byte after i without a check, so is_table_char must have accepted i first; the callers
// ensure this through the order of their && conditions.
int arm(std::string_view row, size_t i, int k) {
  return qivo::table_line_arm(static_cast<uint8_t>(row[i + 1]), k);
}

size_t unit_length(std::string_view text, size_t i) {
  // A high byte at the very end counts as one, which keeps a scan from stepping past the text.
  return static_cast<uint8_t>(text[i]) >= 0x80 && i + 1 < text.size() ? 2 : 1;
}

}  // namespace

int parse_int_option(std::string_view options, std::string_view key, int default_value, int min,
                     int max) {
  const size_t at = options.find(key);
  if (at == std::string_view::npos) return default_value;
  const std::optional<int> value = number_at(options, at + key.size());
  // An out-of-range value is dropped, not clamped: /NC=200 gives the default 1, not 99.
  if (!value || *value < min || *value > max) return default_value;
  return *value;
}

PrintOptions parse_print_options(std::string_view argument) {
  const std::string upper = upper_ascii(argument);
  PrintOptions o;
  o.printer_type = parse_int_option(upper, "/PRN=", 1, 1, 5) - 1;
  o.top_code = parse_int_option(upper, "/TC=", 1, 1, 9999);
  o.start_page = std::max(parse_int_option(upper, "/SP=", 1, 1, 9999), o.top_code);
  o.paper_code = parse_int_option(upper, "/PS=", 1, 1, 18);
  o.number_position = parse_int_option(upper, "/CP=", 0, 1, 8);
  o.middle_margin = parse_int_option(upper, "/MM=", 0, 1, 200);
  o.begin_line = parse_int_option(upper, "/BL=", 1, 1, 32000);
  o.line_count = parse_int_option(upper, "/NL=", ALL_LINES, 1, 32000);
  o.left_margin = parse_int_option(upper, "/LM=", 0, 0, 500);
  o.copies = parse_int_option(upper, "/NC=", 1, 1, 99);
  o.wait_level = parse_int_option(upper, "/WP=", 3, 0, 3);
  o.image_dpi = parse_int_option(upper, "/DPI=", 300, 75, 600);
  o.no_pause = upper.find("/NP") != std::string::npos;
  o.to_file = upper.find("/F") != std::string::npos;
  o.to_pdf = upper.find("/PDF") != std::string::npos;
  return o;
}

std::string document_name(std::string_view argument) {
  // Without a '/' find returns npos, and substr then takes the whole argument.
  return std::string(argument.substr(0, argument.find('/')));
}

std::optional<PaperParams> parse_paper_line(std::string_view line, int paper_code) {
  // The length test comes first because substr throws when its start lies past the end.
  if (line.size() <= PAPER_CODE_AT || line.substr(PAPER_MARK_AT, 2) != "#2") return std::nullopt;
  // An absent number compares unequal to any code, so it is rejected here as well.
  if (number_at(line, PAPER_CODE_AT) != paper_code) return std::nullopt;
  PaperParams paper;
  if (line.size() > SETUP_AT) {
    std::string_view setup = line.substr(SETUP_AT, SETUP_END - SETUP_AT);
    while (!setup.empty() && setup.back() == ' ') setup.remove_suffix(1);
    paper.setup = std::string(setup);
  }
  // A line that stops short, or has no digit at an offset, gives 0 for that measure.
  paper.height = number_at(line, PAPER_HEIGHT_AT).value_or(0);
  paper.width = number_at(line, PAPER_WIDTH_AT).value_or(0);
  paper.top = number_at(line, PAPER_TOP_AT).value_or(0);
  paper.bottom = number_at(line, PAPER_BOTTOM_AT).value_or(0);
  paper.left = number_at(line, PAPER_LEFT_AT).value_or(0);
  paper.right = number_at(line, PAPER_RIGHT_AT).value_or(0);
  return paper;
}

std::optional<MergeAddress> parse_merge_address(std::string_view text) {
  if (text.size() != 9) return std::nullopt;
  const auto segment = hex_word(text.substr(0, 4));
  const auto offset = hex_word(text.substr(5, 4));
  if (!segment || !offset) return std::nullopt;
  return MergeAddress{*segment, *offset};
}

std::string clean_merge_row(std::string_view raw) {
  // The length is given explicitly because the set begins with a NUL, which would otherwise end
  // the literal at once.
  constexpr std::string_view ENDS("\0\x0A\x0C\x0D\x8A\x8C\x8D", 7);
  // When no end byte is found, npos loses to MERGE_ROW_MAX in the min, so the row is cut at 1500
  // bytes.
  raw = raw.substr(0, std::min(raw.find_first_of(ENDS), MERGE_ROW_MAX));
  // The zero fill supplies the terminating NUL after the copied bytes.
  std::vector<char> buffer(qivo::LINE_BUFFER_SIZE, 0);
  std::memcpy(buffer.data(), raw.data(), raw.size());
  qivo::expand_tabs(buffer.data(), qivo::LINE_EXPANDED_MAX);
  qivo::normalize_gb_blanks(buffer.data());
  qivo::strip_control_codes(buffer.data(), buffer.data(), false);
  return std::string(buffer.data());
}

// In a row of vertical borders such as │AB  │C│, cell 1 is "AB" and cell 2 is "C". The last border
// opens a cell 3, but no border closes it, so the result is nothing.
std::optional<std::string> merge_cell(std::string_view row, int k) {
  int cell = 0;
  size_t i = 0;
  while (i < row.size()) {
    const size_t n = unit_length(row, i);
    // A border with no right arm that a row-9 character does not follow at
    // once opens a cell.
    const bool opens =
        is_table_char(row, i) && arm(row, i, qivo::ARM_RIGHT) == 0 && !is_row9(row, i + 2);
    i += n;
    if (!opens) continue;
    if (++cell != k) continue;
    size_t end = i;
    // The cell closes at the first border without a left arm; horizontal line pieces, which have
    // one, stay part of the text.
    while (end < row.size() && !(is_table_char(row, end) && arm(row, end, qivo::ARM_LEFT) == 0)) {
      end += unit_length(row, end);
    }
    if (end >= row.size()) return std::nullopt;
    std::string_view text = row.substr(i, end - i);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return std::string(text);
  }
  return std::nullopt;
}

void fill_merge_fields(char* line, int capacity, std::string_view row) {
  // Works on a copy, since the line itself is overwritten only at the end.
  std::string text(line);
  std::string result;
  size_t i = 0;
  while (i < text.size()) {
    int length = 0;
    const int field = qivo::parse_merge_field(text.c_str(), static_cast<int>(i), length);
    if (field < 0) {
      const size_t n = unit_length(text, i);
      result.append(text, i, n);
      i += n;
      continue;
    }
    // A field's room is its own characters plus the blanks behind it. With "^1   x" the room is 5:
    // "AB" gives "AB   x" and "ABCDEFG" gives "ABCDE" followed by x, so the text after the field
    // keeps its column.
    size_t room_end = i + static_cast<size_t>(length);
    while (room_end < text.size() && text[room_end] == ' ') ++room_end;
    const size_t room = room_end - i;
    // A missing cell is treated like an empty one and leaves blanks.
    const std::string cell = merge_cell(row, field).value_or("");
    // Nothing follows the last field, so its cell may run past the room and is bounded only by the
    // capacity check below.
    if (room_end >= text.size()) {
      result.append(cell.empty() ? std::string(room, ' ') : cell);
    } else {
      size_t take = std::min(cell.size(), room);
      // If the cut would fall inside a double-byte character, its first half is dropped too and a
      // blank pads the gap.
      if (take < cell.size() && !qivo::is_char_start(cell.c_str(), static_cast<int>(take))) --take;
      result.append(cell, 0, take);
      result.append(room - take, ' ');
    }
    i = room_end;
  }
  // Keeps one byte for the NUL that the final copy includes.
  const size_t limit = static_cast<size_t>(std::max(capacity - 1, 0));
  if (result.size() > limit) {
    size_t cut = limit;
    if (!qivo::is_char_start(result.c_str(), static_cast<int>(cut))) --cut;
    result.resize(cut);
  }
  std::memcpy(line, result.c_str(), result.size() + 1);
}

}  // namespace qivopcl
