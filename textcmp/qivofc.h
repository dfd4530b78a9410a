// QIVOFC.EXE: compares two Chinese texts character by character and shows
// the text of the first with the characters missing from the second and the
// characters only the second has in their own colours.
#pragma once

#include <string>
#include <vector>

#include "pc/machine/program.h"
#include "textcmp/compare_engine.h"

namespace textcmp {

struct CommandLine {
  std::vector<std::string> names;  // upper-cased, at most two
  CompareOptions options;
};

// Every argument is upper-cased; options are cut off from its end, one '/'
// at a time (/S keeps blanks, /Z takes the first run, /B=n sets the step,
// clamped to 1600..16000), and what is left is a name.
CommandLine parse_command_line(const std::vector<std::string>& arguments);

// Adds QIVOFC.EXE to the machine's programs.
void register_qivofc(pc::ProgramRegistry& registry);

}  // namespace textcmp
