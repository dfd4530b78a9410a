/*
 * Builds the text of the configuration file row by row from the template in `CONFIG_ROWS`, putting
 * a caller's value in place of the template's where one is given. Map keys outside the template's
 * rows are ignored.
 */
#include "tools/fontbuild/config_file.h"

#include <array>
#include <string_view>

#include "formats/font_config_rows.h"
#include "pc/machine/charset.h"

namespace fontbuild {
namespace {

using formats::CLOSING_RULE;
using formats::CONFIG_ROWS;
using formats::ConfigRow;

constexpr std::size_t VALUE_FIELD = 34;

// Holds for 0 to 99: 7 gives "07".
std::string two_digits(int n) {
  return {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
}

}  // namespace

std::string font_config_text(const std::map<int, std::string>& values) {
  std::string text;
  for (int row = 1; row <= static_cast<int>(CONFIG_ROWS.size()); ++row) {
    const ConfigRow& r = CONFIG_ROWS[static_cast<std::size_t>(row - 1)];
    std::string field = pc::gb(r.field);
    auto given = values.find(row);
    // The caller's value goes in unconverted, so it must already be in GB2312.
    if (given != values.end()) field = given->second;
    // A value longer than the field runs on over the marker, as it would.
    if (field.size() < VALUE_FIELD) field.resize(VALUE_FIELD, ' ');
    text +=
        field + pc::gb("│第") + two_digits(row) + pc::gb("行│") + pc::gb(r.description) + "\r\n";
  }
  text += pc::gb(CLOSING_RULE) + "\r\n";
  return text + "\x1a";
}

}  // namespace fontbuild
