#include "namelist/command_word.h"

namespace namelist {
namespace {

// What the interpreter treats as more than text: blanks and DOS's other
// separators, switches, redirection and pipes, quotes, batch parameters,
// and '&' (a command separator of later interpreters).
constexpr std::string_view SPECIAL = " \t,;=+/<>|\"%&";

}  // namespace

bool is_whole_characters(std::string_view line) {
  for (size_t i = 0; i < line.size(); ++i) {
    if (static_cast<unsigned char>(line[i]) < 0x80) continue;
    if (i + 1 >= line.size() || static_cast<unsigned char>(line[i + 1]) < 0xA1) return false;
    ++i;
  }
  return true;
}

std::string one_command_word(std::string_view line) {
  bool plain = !line.empty();
  for (size_t i = 0; i < line.size() && plain; ++i) {
    const auto byte = static_cast<unsigned char>(line[i]);
    if (byte >= 0x80) {
      ++i;  // a double-byte character is text
      continue;
    }
    if (byte < 0x20 || SPECIAL.find(static_cast<char>(byte)) != std::string_view::npos) {
      plain = false;
    }
  }
  if (plain) return std::string(line);
  std::string word = "\"";
  for (const char c : line) {
    word += c;
    if (c == '"') word += '"';
  }
  word += '"';
  return word;
}

}  // namespace namelist
