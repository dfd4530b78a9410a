#include "font/dot/dot_driver.h"

#include "font/detail/library_file.h"

namespace font {

uint32_t DotOpening::length() const {
  return font_file_length(dos, handle);
}

std::vector<DotNameAttempt> DotDriver::attempts(const FontSettings& settings,
                                                const std::string& program_dir, int n) const {
  if (!serves(n)) return {};
  if (names) return names(*this, settings, program_dir, n);
  const std::string& name = settings.*file_settings[static_cast<std::size_t>(n - first_library)];
  return {name_attempt(*this, name, name)};
}

DotNameAttempt name_attempt(const DotDriver& driver, std::string name, const std::string& setting) {
  bool absent = names_absent_library(setting) || names_absent_library(name);
  return DotNameAttempt{std::move(name), &driver, absent};
}

std::string with_program_dir(const std::string& program_dir, const std::string& head) {
  return head.find('\\') != std::string::npos ? head : program_dir + head;
}

std::string two_digits(int n) {
  return {static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
}

}  // namespace font
