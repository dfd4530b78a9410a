// Any line of a name list, made one word for the interpreter, must come back
// as exactly that line when a program splits its command tail.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "namelist/command_word.h"
#include "pc/machine/program.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string line(reinterpret_cast<const char*>(data), size);
  // What EACHDO hands over: a trimmed line without its line end.
  line = line.substr(0, line.find_first_of(std::string("\0\r\n", 3)));
  const size_t first = line.find_first_not_of(' ');
  if (first == std::string::npos) return 0;
  line = line.substr(first);
  line = line.substr(0, line.find_last_not_of(' ') + 1);
  if (!namelist::is_whole_characters(line)) return 0;
  const std::vector<std::string> words =
      pc::split_command_tail(" X " + namelist::one_command_word(line) + " Y");
  if (words.size() != 3 || words[1] != line) std::abort();
  return 0;
}
