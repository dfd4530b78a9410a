// QIVOZZ.HZK, the user's made characters: one recipe a line.
#pragma once

#include <string>

namespace pc {
class Stream;
}  // namespace pc

namespace charmaker {

inline constexpr const char* MADE_FILE_NAME = "QIVOZZ.HZK";

// The made codes of every usable recipe of the file, read from its start,
// each code once, in file order, as a list of code pairs.
std::string collect_made_codes(pc::Stream& made_file);

}  // namespace charmaker
