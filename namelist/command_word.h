// How EACHDO hands a line of its list to the command interpreter: as one
// word that the interpreter never reads as anything but text.
#pragma once

#include <string>
#include <string_view>

namespace namelist {

// True when every byte of 0x80 or more is the lead of a double-byte
// character (a second byte of 0xA1 or more follows it). Other lines hide an
// ASCII byte (a quote, a '>') behind a lead byte, which the interpreter and
// the programs would split differently: they are no names.
bool is_whole_characters(std::string_view line);

// The line as it stands when the interpreter would read it as one plain word
// anyway; otherwise in double quotes, each quote inside doubled, so that
// blanks, separators, redirections, quotes and '%' stay part of the word.
std::string one_command_word(std::string_view line);

}  // namespace namelist
