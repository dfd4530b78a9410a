// QIVOFONT.CFG as the font search writes it: 33 numbered rows of a 34-byte
// value field, the row marker and a description, the closing rule, CR LF
// line ends and a final 0x1A; GB2312.
#pragma once

#include <map>
#include <string>

namespace fontbuild {

// The file with the template's values, except the rows (1-33) in `values`.
std::string font_config_text(const std::map<int, std::string>& values);

}  // namespace fontbuild
