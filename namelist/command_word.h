// How EACHDO hands a line of its list to the command interpreter: as one
// word that the interpreter never reads as anything but text.
#pragma once

#include <string>
#include <string_view>

namespace namelist {

// The line as it stands when the interpreter would read it as one plain word
// anyway; otherwise in double quotes, each quote inside doubled, so that
// blanks, separators, redirections, quotes and '%' stay part of the word.
std::string one_command_word(std::string_view line);

}  // namespace namelist
