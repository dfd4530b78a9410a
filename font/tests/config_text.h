// QIVOFONT.CFG for the service's tests, as the font search writes it.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "font/detail/font_config.h"
#include "tests/harness/harness.h"

namespace font_test {

using font::FontSettings;

// QIVOFONT.CFG as QIVOFD writes it, from a set of settings.
inline std::string config_text(const FontSettings& s) {
  std::vector<std::string> values;
  for (const font::StringSetting& setting : font::STRING_SETTINGS)
    values.push_back(s.*setting.value);
  values.push_back(s.curve_first ? "P" : "S");
  auto fill = [](int method) {
    return method == font::FILL_AUTOMATIC ? std::string("A") : std::to_string(method);
  };
  values.push_back(fill(s.vector_fill));
  values.push_back(fill(s.curve_fill));
  values.push_back(std::string(1, s.cache_mode));
  std::string text;
  for (size_t i = 0; i < values.size(); ++i) {
    std::string value = values[i];
    value.resize(std::max<size_t>(value.size(), 34), ' ');
    char row[3] = {static_cast<char>('0' + (i + 1) / 10), static_cast<char>('0' + (i + 1) % 10), 0};
    text += value + qivo_test::gb("│第") + row + qivo_test::gb("行│") + "\r\n";
  }
  return text + "\x1a";
}

}  // namespace font_test
