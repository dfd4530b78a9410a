// PCXMONO: turns a 16-colour PCX image into a black-and-white one for
// printing; every pixel becomes a 4 x 4 block of dots chosen by its colour
// from the pattern file beside the program.
#pragma once

#include <array>
#include <cstdint>

#include "pc/machine/program.h"

namespace pc {
class Stream;
}

namespace pcxmono {

inline constexpr int COLOURS = 16;
inline constexpr int PATTERN_ROWS = 4;
inline constexpr int PATTERN_DOTS = 4;

// 16 colours x 4 rows, each row's four dots in the low 4 bits, the leftmost
// dot highest; colours the file gives no group keep all rows 0 (white).
using DotPatterns = std::array<std::array<uint8_t, PATTERN_ROWS>, COLOURS>;

// Reads the groups of a pattern file: a title line, then four lines whose
// first four characters are the dots ('.' white, anything else black).
DotPatterns read_dot_patterns(pc::Stream& file);

// Adds PCXMONO.EXE to the machine's programs.
void register_pcxmono(pc::ProgramRegistry& registry);

}  // namespace pcxmono
